/*
 * Declares two table screens for the chat client, one that shows its version and one that edits
 * its push options. Each is data source and delegate of its own table. The push screen keeps its
 * unsaved choices in public members, filled by refreshPushOptions and sent by savePushOptions, so
 * code that sets them directly has to reload the table to show the change.
 */
#pragma once

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {
class Button;
class Switch;
}

namespace shell {

//! The chat client's diagnostics: its version, and a log-upload button.
class DebugViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    DebugViewController();
    void back();
    void uploadLogAction();
    // Null until viewDidLoad has run, as is the upload button.
    ui::TableView* tableView() const { return table_; }
    ui::Button* uploadButton() const { return upload_; }

    int numberOfRows(ui::TableView&, int) override { return 1; }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    ui::TableView* table_ = nullptr;
    ui::Button* upload_ = nullptr;
};

//! How the chat service's pushes reach the phone: with or without the
//! message's text, and the quiet hours (all day, 22 to 7, off). Saved to the
//! client when the save button is tapped.
class PushNotificationViewController : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ui::AlertViewDelegate {
    Q_OBJECT
public:
    PushNotificationViewController();

    void refreshPushOptions();
    void pushDisplayChanged();
    void savePushOptions();
    ui::Switch* pushDisplaySwitch();
    ui::TableView* tableView() const { return table_; }

    // 0 for the switch off, another value for on.
    qint64 _pushDisplayStyle = 0;
    bool _isNoDisturbing = false;
    // Hours of the day. An end below the start, as in 22 to 7, runs past midnight; both are -1
    // once quiet hours are switched off.
    qint64 _noDisturbingStart = -1;
    qint64 _noDisturbingEnd = -1;
    QString _nickName;

    int numberOfSections(ui::TableView&) override { return 2; }
    // One row for the switch; three for all day, night and off, in the order didSelectRow relies
    // on.
    int numberOfRows(ui::TableView&, int section) override { return section == 0 ? 1 : 3; }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    double heightForHeader(ui::TableView&, int section) override { return section == 1 ? 30 : 0; }
    QString titleForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    ui::TableView* table_ = nullptr;
    // Null until the first call of pushDisplaySwitch.
    ui::Switch* switch_ = nullptr;
};

} // namespace shell
