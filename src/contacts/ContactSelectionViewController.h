#pragma once

#include "foundation/screens/TSChooseViewController.h"

#include <optional>

namespace ui {
class Button;
class ScrollView;
}

namespace contacts {

//! The member picker: the user's friends (follow state 3) less the names not
//! offered, in letter sections, any number chosen; a strip of the chosen ones
//! and "确定(n)" at the bottom. Done hands the chosen user names (QString
//! items, in the order chosen) to the delegate and closes the picker.
class ContactSelectionViewController : public TSChooseViewController {
    Q_OBJECT
public:
    ContactSelectionViewController();
    //! Leaves these user names out (an empty list counts as none), and then
    //! reports only a non-empty choice.
    explicit ContactSelectionViewController(const QStringList& blockSelectedUsernames);

    QStringList contactsSource;
    QStringList selectedContacts;
    std::optional<QStringList> blockSelectedUsernames;

    ui::ScrollView* footerScrollView() const { return strip_; }
    ui::Button* doneButton() const { return done_; }
    void loadDataSource() override;
    void reloadFooterView();
    void done();
    //! Chooses or unchooses a user name as a tap on its row would.
    void choose(const QString& username, bool chosen);

    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void didDeselectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;

private:
    QString usernameAt(const ui::IndexPath& ip);
    ui::View* footer_ = nullptr;
    ui::ScrollView* strip_ = nullptr;
    ui::Button* done_ = nullptr;
    bool finished_ = false;
};

//! The name a picker row shows: the cached real name, "我" for the user, else nothing.
QString pickerName(const QString& username, QString* headurl = nullptr);

} // namespace contacts
