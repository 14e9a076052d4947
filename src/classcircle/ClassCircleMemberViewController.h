/*
 * Declares a table screen that is its own data source and delegate. mKey gives one section per
 * entry, and classSelectCallBack takes classes back as a list. The view pointers start null, so
 * tableView() and titleLabel() answer null until something assigns them.
 */
#pragma once
// The classes a class-circle role may address, by school: one class to
// publish to, or any number to filter the feed by.

#include "models/reply/DirectoryModels.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QHash>
#include <functional>

namespace ui {
class Button;
class Label;
}

namespace classcircle {

class ClassCircleMemberViewController : public ui::ViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
    Q_OBJECT
public:
    ClassCircleMemberViewController() = default;

    bool isPublish = false;
    QString roleId;
    QList<ClassListInfo> mClassAry;
    // An empty std::function throws when it is called, so test this one before use.
    std::function<void(const QList<ClassListInfo>&)> classSelectCallBack;

    // The list fixes which section stands where. A QHash keeps no dependable order, so mDic alone
    // could not do it.
    QStringList mKey;
    QHash<QString, QList<ClassListInfo>> mDic;

    ui::TableView* tableView() const { return mTableView; }
    ui::Label* titleLabel() const { return mTitleLab; }
    void backAction();
    void doneAction();
    //! The ticked classes, school by school.
    QList<ClassListInfo> tickedClasses() const;

    // Counts mKey, not mDic: three keys give three sections whatever mDic holds.
    int numberOfSections(ui::TableView&) override { return int(mKey.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 30; }
    double heightForHeader(ui::TableView&, int) override { return 40; }
    ui::View* viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void handleReply(const QVariantMap& reply);
    ui::View* navgationBar_ = nullptr;
    ui::Label* mTitleLab = nullptr;
    ui::Button* sureButton_ = nullptr;
    ui::TableView* mTableView = nullptr;
};

} // namespace classcircle
