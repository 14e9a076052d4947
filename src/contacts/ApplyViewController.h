#pragma once

#include "contacts/BelowBars.h"

#include "models/store/Records.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QHash>
#include <QVariantMap>

namespace contacts {

//! The row of a friend notice.
class ApplyItemCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "ApplyItemCellID";
    explicit ApplyItemCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ui::ImageView* headerImageView = nullptr;
    ui::Label* titleLabel = nullptr;
    ui::Label* contentLabel = nullptr;
    ui::Label* timeLabel = nullptr;
    ui::Label* groupLabel = nullptr; //!< group rows only
    ui::Button* addButton = nullptr;
    ui::ImageView* lineImage = nullptr;

protected:
    void layoutSubviews() override;
};

//! The row of a group notice: the friend row with the group's name under the title.
class ApplyGroupItemCell : public ApplyItemCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "ApplyGroupItemCellID";
    ApplyGroupItemCell();
};

//! The accept and refuse operations of an application row.
class ApplyFriendCellDelegate : public ui::WeakTarget {
public:
    virtual void applyCellAddFriendAtIndexPath(const ui::IndexPath& indexPath) = 0;
    virtual void applyCellRefuseFriendAtIndexPath(const ui::IndexPath& indexPath) = 0;
};

//! An application row with an accept and a refuse button, reporting to its delegate.
class ApplyFriendCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit ApplyFriendCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    ui::Weak<ApplyFriendCellDelegate> delegate;
    ui::IndexPath indexPath;
    ui::ImageView* headerImageView = nullptr;
    ui::Label* titleLabel = nullptr;
    ui::Label* contentLabel = nullptr;
    ui::Button* addButton = nullptr;
    ui::Button* refuseButton = nullptr;
    ui::View* bottomLineView = nullptr;
    void addFriend();
    void refuseFriend();
    //! The row height for a text: 60, or the text's height plus 40 when it needs more than 20 pt.
    static double heightWithContent(const QString& content);

protected:
    void layoutSubviews() override;
};

//! The list of applications and notices: every request notice stored for the
//! user, newest first; pending ones are accepted through the IM client, then
//! recorded in the store and on the server.
class ApplyViewController : public Screen,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ApplyFriendCellDelegate {
    Q_OBJECT
public:
    ApplyViewController();
    ~ApplyViewController() override;

    //! The one list (made again once a popped one is gone).
    static ApplyViewController* shareController();
    //! What the IM glue hands over for a received application; the notices reach the list through the store.
    void addNewApply(const QVariantMap& entry);

    QList<IMInfo> applyArray;
    QHash<QString, QString> nameDic;
    QHash<QString, QString> heaUrlDic;
    QStringList namelist;
    ui::TableView* tableView() const { return table_; }

    void friend_apply(int row);
    void applyCellAddFriendAtIndexPath(const ui::IndexPath& indexPath) override;
    void applyCellRefuseFriendAtIndexPath(const ui::IndexPath& indexPath) override;
    void back();
    void getContactList_byUser(const QString& ids);
    void chat_addfriend(const QString& userid);
    void getContactList();
    void getnamebyuid(const QString& uid, int count);

    int numberOfRows(ui::TableView&, int) override { return int(applyArray.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 60; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    //! Accepts row i through the IM client; `then` runs with the row, marked
    //! handled, once it went through (a refusal shows "acceptFail").
    void acceptRow(int row, std::function<void(const IMInfo& accepted)> then);
    //! Stores the name the row showed for an accepted requester in the
    //! contact cache (scope "2"), unless the cache already names them.
    void keepFriendName(const IMInfo& n);
    void reloadRows();

    ui::TableView* table_ = nullptr;
    bool accepting_ = false;
};

} // namespace contacts
