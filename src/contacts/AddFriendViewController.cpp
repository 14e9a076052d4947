/*
 * Finds users by a search on the server and sends them friend requests. A search runs from
 * searchAction through getContactList into dataSource, which the table draws. statusOf sorts each
 * user into pending, friend or addable, and both the label in cellForRow and the effect of a tap
 * in didSelectRow follow from it. For an addable user the tap opens an alert, whose answer sends
 * the request for the row kept in selectedIndexPath.
 */
#include "contacts/AddFriendViewController.h"

#include "contacts/ContactsSupport.h"
#include "foundation/alerts/BackdropAlertView.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "models/store/ChatDB.h"
#include "models/store/NoticeCommand.h"
#include "platform/core/Format.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthClient.h"

#include <QPointer>

namespace contacts {

AddFriendCell::AddFriendCell(const QString& reuseIdentifier) : BaseTableViewCell(ui::CellStyle::Default, reuseIdentifier)
{
    // A cell without a width yet is laid out as if 320 wide, which puts the label at 260 with 10
    // points free to its right.
    const double w = frame().width() > 0 ? frame().width() : 320;
    addLabel = new ui::Label(QStringLiteral("添加"), ui::Rect(w - 60, 10, 50, 30), contentView());
    addLabel->setBackgroundColor(QColor(10, 82, 104));
    addLabel->setTextColor(Qt::white);
    addLabel->setFont(ui::Font::systemFont(12));
    addLabel->setTextAlignment(ui::TextAlignment::Center);
}

void AddFriendCell::layoutSubviews()
{
    // The base layout has to run first, because the 70 points below are taken off whatever width
    // the text label has at that moment.
    BaseTableViewCell::layoutSubviews();
    const ui::Rect t = textLabel()->frame();
    // 70 points cover the label's 60 from the right edge and a gap of 10, so a long name does not
    // run under it; max keeps a very narrow cell from getting a negative width.
    textLabel()->setFrame(ui::Rect(t.x(), t.y(), std::max(0.0, t.width() - 70), t.height()));
    const ui::Rect a = addLabel->frame();
    // Centres the 30-point label on the actual row height: a content view 50 high puts it at 10.
    addLabel->setFrame(ui::Rect(a.x(), (contentView()->bounds().height() - 30) / 2, a.width(), a.height()));
}

AddFriendViewController::AddFriendViewController() = default;

QString AddFriendViewController::requestMessage(const QString& text)
{
    // The user's own name goes in front, so "Li" and the text "hello" give "Li,hello".
    return platform::stringWithFormat(QStringLiteral("%@,%@"),
                                      {platform::UserDefaults::standard().stringForKey(QStringLiteral("userName")), text});
}

// Creates the field on first use and hands out the same one afterwards, so the field in the table
// header is the one searchAction reads. The return key only closes the keyboard; the search starts
// from the bar button.
ui::TextField* AddFriendViewController::textField()
{
    if (!field_) {
        field_ = searchField(QStringLiteral("姓名或者手机号"), view()->bounds().width());
        field_->shouldReturn = [this] {
            field_->resignFirstResponder();
            return true;
        };
    }
    return field_;
}

void AddFriendViewController::viewDidLoad()
{
    setTitle(QStringLiteral("添加好友"));
    view()->setBackgroundColor(Qt::white);
    QPointer<AddFriendViewController> self(this);
    navigationItem()->setRightBarButtonItem(textBarButton(QStringLiteral("搜索"), 60, [self] {
        if (self)
            self->searchAction();
    }));
    setBackButton(this, 26);
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    table_->setBackgroundColor(Qt::white);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setTableHeaderView(searchHeader(textField(), view()->bounds().width()));
    table_->setTableFooterView(new ui::View());
    // statusOf looks through this list for each found user, so it is filled before any row is
    // drawn.
    buddyList = im().buddyList();
    table_->reloadData();
}

void AddFriendViewController::searchAction()
{
    textField()->resignFirstResponder();
    const QString text = textField()->text();
    if (text.isEmpty()) {
        UIViewControllerHUD::showHint(this, QStringLiteral("请输入要查找的好友"));
        return;
    }
    // Catches only the user's own account name typed as the search text; an own entry found by
    // another text is dropped when the reply is stored.
    if (text == imUsername()) {
        (new ui::AlertView(QStringLiteral("提示"), QStringLiteral("不能添加自己为好友"), nullptr, QStringLiteral("确定")))->show();
        return;
    }
    getContactList(text, true);
}

void AddFriendViewController::getContactList(const QString& text, bool flag)
{
    LoadingClass::shared().showLoading(QStringLiteral("正在努力获取中，请稍候"));
    auto& defaults = platform::UserDefaults::standard();
    QString classid = QStringLiteral("");
    // Only a "P_USER" searching with flag false is limited to the class in "studentclassid".
    // searchAction passes true, so its searches carry no class id.
    if (defaults.stringForKey(QStringLiteral("roleid")) == QLatin1String("P_USER") && !flag) {
        classid = defaults.stringForKey(QStringLiteral("studentclassid"));
        if (classid.isNull())
            classid = QStringLiteral("");
    }
    QPointer<AddFriendViewController> self(this);
    serverclient::OAuthClient::sharedClient().searchcontact(
        text, classid,
        [self](const Chat_FriendList& reply) {
            // Comes before every check, so that the overlay also goes on a refusal, an empty
            // result or a closed screen.
            LoadingClass::shared().hideLoading();
            if (reply.code != QLatin1String("0")) {
                LoadingClass::shared().showContent(platform::stringWithFormat(QStringLiteral("%@"), {reply.msg}));
                return;
            }
            // Returns before dataSource is cleared, so the rows of the previous search stay on
            // show under the message.
            if (reply.searchuserlist.isEmpty()) {
                LoadingClass::shared().showContent(QStringLiteral("没有找到对应的用户"));
                return;
            }
            if (!self)
                return;
            self->dataSource.clear();
            const QString me = owner();
            // The user's own account is left out, since nobody can add themselves.
            for (const Chat_FriendInfo& u : reply.searchuserlist)
                if (u.userid != me)
                    self->dataSource << u;
            self->table_->reloadData();
        },
        [](auto*, const auto&) { LoadingClass::shared().hideLoading(); });
}

// True only for a known buddy whose followState is not 0; an unknown user id gives false.
bool AddFriendViewController::didBuddyExist(const QString& userid) const
{
    const auto b = buddy(userid);
    return b && b->followState != 0;
}

// A request counts as sent when the buddy entry exists with followState 0 and is pending approval,
// so this and didBuddyExist are never both true for the same entry.
bool AddFriendViewController::hasSendBuddyRequest(const QString& userid) const
{
    const auto b = buddy(userid);
    return b && b->followState == 0 && b->isPendingApproval;
}

AddFriendViewController::RowStatus AddFriendViewController::statusOf(const Chat_FriendInfo& row) const
{
    // The probe describes a pending friend notice from this user. If the database holds one, it
    // wins over the buddy list, so a user who is in both shows as pending.
    IMInfo probe;
    probe.grouptype = NoticeCommand::kGroupTypeFriend;
    probe.commandtype = QStringLiteral("1");
    probe.commandflag = NoticeCommand::kFlagPending;
    probe.infouserid = row.userid;
    ChatDB db;
    db.createDataBase();
    if (db.selectIMInfobyfriend(probe))
        return RowStatus::Pending;
    for (const auto& b : buddyList)
        if (b.username == row.userid && b.followState != 0)
            return RowStatus::Friend;
    return RowStatus::Addable;
}

ui::TableViewCell* AddFriendViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    auto* cell = static_cast<AddFriendCell*>(t.dequeueReusableCell(QStringLiteral("AddFriendCell")));
    if (!cell)
        cell = new AddFriendCell;
    cell->textLabel()->setFont(ui::Font::systemFont(12));
    // A row past the found users is the hint row, which has neither picture nor label.
    if (ip.row >= dataSource.size()) {
        cell->imageView()->setHidden(true);
        cell->addLabel->setHidden(true);
        cell->textLabel()->setText(QStringLiteral("可通过搜索找到其他好友"));
        return cell;
    }
    const Chat_FriendInfo& row = dataSource.at(ip.row);
    // A reused cell may have served as the hint row, where both were hidden.
    cell->imageView()->setHidden(false);
    cell->addLabel->setHidden(false);
    QString name = row.name;
    // Adds the first non-empty membername in brackets after the name and ignores the later ones.
    if (row.schoolList)
        for (const MyClassInfo& c : *row.schoolList)
            if (!c.membername.isEmpty()) {
                name = platform::stringWithFormat(QStringLiteral("%@     (%@)"), {row.name, c.membername});
                break;
            }
    cell->textLabel()->setText(name);
    const RowStatus status = statusOf(row);
    cell->addLabel->setText(status == RowStatus::Pending  ? QStringLiteral("待审核")
                            : status == RowStatus::Friend ? QStringLiteral("已添加")
                                                          : QStringLiteral("添加"));
    // The label only shows the state; the tap itself is handled by didSelectRow for the whole row.
    cell->addLabel->setEnabled(status == RowStatus::Addable);
    cell->addLabel->setBackgroundColor(status == RowStatus::Addable ? QColor(10, 82, 104) : QColor(160, 160, 160));
    cell->imageView()->setCornerRadius(18);
    cell->imageView()->setClipsToBounds(true);
    setAvatar(cell->imageView(), row.headurl, QStringLiteral("chatListCellHead.png"));
    return cell;
}

void AddFriendViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    if (ip.row >= dataSource.size())
        return;
    // Kept for the alert's answer, which comes later and does not say which row it was for.
    selectedIndexPath = ip;
    const Chat_FriendInfo row = dataSource.at(ip.row);
    // The status is worked out again at the tap, so a notice stored since the row was drawn is
    // taken into account.
    switch (statusOf(row)) {
    case RowStatus::Pending:
        LoadingClass::shared().showContent(QStringLiteral("对方已申请加您为好友，请同意申请"));
        return;
    case RowStatus::Friend:
        return;
    case RowStatus::Addable:
        break;
    }
    auto styled = [](const QString& title) {
        auto* alert = BackdropAlertView::alertWithTitle(title, QString());
        alert->setCancelButtonWithTitle(QStringLiteral("确定"), {});
        alert->show();
    };
    // Addable means only that no pending notice and no friend in buddyList was found. buddy() is
    // asked as well, so an existing friend or a request already sent ends in a message instead of
    // a second request.
    if (didBuddyExist(row.userid)) {
        styled(platform::stringWithFormat(QStringLiteral("'%@'已经是你的好友了!"), {row.name}));
        return;
    }
    if (hasSendBuddyRequest(row.userid)) {
        styled(platform::stringWithFormat(QStringLiteral("您已向'%@'发送好友请求了!"), {row.name}));
        return;
    }
    (new ui::AlertView(QStringLiteral("是否添加好友"), QStringLiteral(""), this, QStringLiteral("取消"),
                       {QStringLiteral("确定")}))
        ->show();
}

void AddFriendViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // The alert has one other button, so whatever is not the cancel button confirms the request.
    if (buttonIndex == alert.cancelButtonIndex())
        return;
    sendFriendApplyAtIndexPath(selectedIndexPath, QStringLiteral("请求添加您为好友"));
}

void AddFriendViewController::sendFriendApplyAtIndexPath(const ui::IndexPath& ip, const QString& message)
{
    // The rows may have been replaced by a new search since the tap, so the stored path is checked
    // again before use.
    if (ip.row < 0 || ip.row >= dataSource.size())
        return;
    const QString userid = dataSource.at(ip.row).userid;
    if (userid.isEmpty())
        return;
    UIViewControllerHUD::showHudInView(this, view(), QStringLiteral("正在发送申请..."));
    const auto error = im().addBuddy(userid, requestMessage(message));
    // Hidden before the result is looked at, so the progress display goes on failure as well as on
    // success.
    UIViewControllerHUD::hideHud(this);
    // On failure the screen stays open for another try; only a request that went out leads back to
    // the previous screen.
    if (error) {
        UIViewControllerHUD::showHint(this, QStringLiteral("发送申请失败，请重新操作"));
        return;
    }
    UIViewControllerHUD::showHint(this, QStringLiteral("发送请求成功，等待对方验证"));
    if (navigationController())
        navigationController()->popViewController(true);
}

} // namespace contacts
