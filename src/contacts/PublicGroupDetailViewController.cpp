/*
 * Shows one public group and lets the user join it or apply to join. Loading builds the views with
 * the button disabled, then fetches the group by its id; a second request turns the owner's id
 * into a name, and reloadSubviewsInfo puts what is known so far on screen. A tap on the button
 * goes through joinAction, which joins at once or asks first, depending on the group's style.
 * Replies arrive later, so their callbacks hold a QPointer and stop when the screen is gone.
 */
#include "contacts/PublicGroupDetailViewController.h"

#include "contacts/ContactsSupport.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/core/Format.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/BlurredModalView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "serverclient/OAuthClient.h"

#include <QPointer>

namespace contacts {

PublicGroupDetailViewController::PublicGroupDetailViewController(const QString& id) : groupId(id) {}

void PublicGroupDetailViewController::viewDidLoad()
{
    isHaveSendRequest = false;
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setBackgroundColor(Qt::white);
    table_->setDataSource(this);
    table_->setDelegate(this);
    auto* header = new ui::View(ui::Rect(0, 0, 320, 90));
    header->setBackgroundColor(Qt::white);
    auto* picture = new ui::ImageView(ui::Rect(20, 20, 38, 38), header);
    picture->setImageNamed(QStringLiteral("groupHeader.png"));
    picture->setCornerRadius(20);
    picture->setClipsToBounds(true);
    picture->setUserInteractionEnabled(true);
    // Starts at 80 and is 220 wide, so it ends at 300 and leaves a margin of 20 in the 320 wide
    // header.
    nameLabel_ = new ui::Label(ui::Rect(80, 20, 320 - 100, 30), header);
    nameLabel_->setBackgroundColor(Qt::transparent);
    // At 90 - 0.5 = 89.5 with a height of 0.5, the line sits on the bottom edge of the 90 high
    // header.
    auto* line = new ui::View(ui::Rect(0, 90 - 0.5, 320, 0.5), header);
    line->setBackgroundColor(QColor(Qt::lightGray));
    table_->setTableHeaderView(header);
    auto* footer = new ui::View(ui::Rect(0, 0, 320, 80));
    footer->setBackgroundColor(Qt::white);
    auto* footerLine = new ui::View(ui::Rect(0, 0, 320, 0.5), footer);
    footerLine->setBackgroundColor(QColor(Qt::lightGray));
    join_ = new ui::Button(ui::Rect(40, 20, 320 - 80, 40), footer);
    join_->setBackgroundColor(QColor(87, 186, 205));
    join_->setTitleColor(Qt::white);
    join_->setTitleColor(Qt::white, ui::StateDisabled);
    join_->setTitle(text(QStringLiteral("group.join")));
    // Nothing can be joined until the group is known; reloadSubviewsInfo enables the button later.
    join_->setEnabled(false);
    QPointer<PublicGroupDetailViewController> self(this);
    join_->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->joinAction();
    });
    table_->setTableFooterView(footer);
    setBackButton(this, 44);
    // Comes last because the fetch lays its progress display over table_ and its reply fills the
    // label and button made above.
    fetchGroupInfo();
}

void PublicGroupDetailViewController::fetchGroupInfo()
{
    UIViewControllerHUD::showHudInView(this, table_, text(QStringLiteral("loadData")));
    QPointer<PublicGroupDetailViewController> self(this);
    im().asyncFetchGroupInfo(groupId, [self](const platform::im::Group& g, const platform::im::OptionalError& error) {
        if (!self)
            return;
        UIViewControllerHUD::hideHud(self);
        // Only code 404 stops here, with the button still disabled from loading. After any other
        // error the code goes on, and the id of the returned group decides what is shown.
        if (error && error->errorCode == 404) {
            UIViewControllerHUD::showHint(self, QStringLiteral("未查到此聊天组信息"));
            return;
        }
        // A group without an id counts as no group, so the rest of the class has just the optional
        // to test.
        if (g.groupId.isEmpty())
            self->group.reset();
        else
            self->group = g;
        // The group carries only its owner's id, so the name takes a second request. If that fails
        // or finds nobody, ownerName stays as it was.
        if (self->group && !self->group->owner.isEmpty()) {
            serverclient::OAuthClient::sharedClient().chat_getuserinfobyuserids(
                self->group->owner,
                [self](const Chat_FriendList& reply) {
                    // The code is text, so it is compared with the string "0". The empty list must
                    // be ruled out before first(), which needs at least one element.
                    if (!self || reply.code != QLatin1String("0") || reply.userlist.isEmpty())
                        return;
                    self->ownerName = reply.userlist.first().name;
                    self->reloadSubviewsInfo();
                },
                {});
        }
        // Does not wait for the owner's name; the rows appear now and are reloaded once the name
        // arrives.
        self->reloadSubviewsInfo();
    });
}

// Tells whether the current user is in the group: as its owner, or because the joined list holds
// it. No group means not joined.
bool PublicGroupDetailViewController::isJoined(const std::optional<platform::im::Group>& g) const
{
    if (!g)
        return false;
    // Its owner is in the group, whether or not the joined list has it yet.
    if (!g->owner.isEmpty() && g->owner == imUsername())
        return true;
    // Both the id and the public flag must agree; an equal id with a different flag is no match.
    for (const auto& joined : im().groupList())
        if (joined.isPublic == g->isPublic && joined.groupId == g->groupId)
            return true;
    return false;
}

// Brings the name, button and rows in line with the current state. The work is queued on the main
// queue and reads the fields when it runs, so it shows changes made after the call. The label,
// button and table must exist by then, which viewDidLoad sees to.
void PublicGroupDetailViewController::reloadSubviewsInfo()
{
    QPointer<PublicGroupDetailViewController> self(this);
    platform::MainQueue::async([self] {
        if (!self)
            return;
        const QString subject = self->group ? self->group->groupSubject : QString();
        self->nameLabel_->setText(subject.isEmpty() ? self->groupId : subject);
        if (self->isJoined(self->group)) {
            self->join_->setEnabled(false);
            // Set for the disabled state, as that is the state the button is in here; the join
            // title below goes to the default state.
            self->join_->setTitle(text(QStringLiteral("group.joined")), ui::StateDisabled);
        } else {
            self->join_->setEnabled(true);
            self->join_->setTitle(text(QStringLiteral("group.join")));
        }
        self->table_->reloadData();
    });
}

// Gives the placeholder text both when no group is loaded and when its description is empty. The
// row and the full view use this method, so they agree.
QString PublicGroupDetailViewController::description() const
{
    const QString d = group ? group->groupDescription : QString();
    return d.isEmpty() ? QStringLiteral("无") : d;
}

ui::TableViewCell* PublicGroupDetailViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    ui::TableViewCell* cell = t.dequeueReusableCell(QStringLiteral("DetailCell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Value1, QStringLiteral("DetailCell"));
    // Both rows share one reuse identifier, so a recycled cell may have served the other row; each
    // branch therefore sets both labels.
    if (ip.row == 0) {
        cell->textLabel()->setText(text(QStringLiteral("group.owner")));
        cell->detailTextLabel()->setText(ownerName);
    } else {
        cell->textLabel()->setText(QStringLiteral("聊天组简介"));
        cell->detailTextLabel()->setText(description());
        // The row keeps to one line; a tap opens the whole text in didSelectRow.
        cell->detailTextLabel()->setNumberOfLines(1);
    }
    return cell;
}

void PublicGroupDetailViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    if (ip.row == 1)
        (new ui::BlurredModalView(QStringLiteral("聊天组简介"), description()))->show();
}

// Chooses by the group's style. An open group is joined at once; one that needs approval first
// asks through an alert, whose answer arrives in alertViewClickedButtonAtIndex. Other styles do
// nothing.
void PublicGroupDetailViewController::joinAction()
{
    if (!group)
        return;
    if (group->groupStyle == platform::im::GroupStyle::PublicJoinNeedApproval) {
        if (isHaveSendRequest) {
            UIViewControllerHUD::showHint(this, QStringLiteral("申请已发送"));
            return;
        }
        (new ui::AlertView(QStringLiteral("是否加入聊天组"), QStringLiteral(""), this, QStringLiteral("取消"),
                           {QStringLiteral("确定")}))
            ->show();
    } else if (group->groupStyle == platform::im::GroupStyle::PublicOpenJoin) {
        joinGroup(groupId);
    }
}

void PublicGroupDetailViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // The group is tested again because the answer comes later than the tap, and a fetch in
    // between can have cleared it.
    if (buttonIndex == alert.cancelButtonIndex() || !group)
        return;
    // The message is built from the subject: "Chess" gives "请求加入Chess".
    applyJoinGroup(groupId, group->groupSubject,
                   platform::stringWithFormat(QStringLiteral("请求加入%@"), {group->groupSubject}));
}

void PublicGroupDetailViewController::joinGroup(const QString& id)
{
    UIViewControllerHUD::showHudInView(this, table_, text(QStringLiteral("group.join.ongoing")));
    QPointer<PublicGroupDetailViewController> self(this);
    im().asyncJoinPublicGroup(id, [self](const platform::im::Group&, const platform::im::OptionalError& error) {
        if (!self)
            return;
        UIViewControllerHUD::hideHud(self);
        if (error) {
            UIViewControllerHUD::showHint(self, text(QStringLiteral("group.join.fail")));
            return;
        }
        // A successful join leaves the screen; after a failure it stays open, so the user can try
        // again.
        if (self->navigationController())
            self->navigationController()->popViewController(true);
    });
}

void PublicGroupDetailViewController::applyJoinGroup(const QString& id, const QString& name, const QString& message)
{
    UIViewControllerHUD::showHudInView(this, table_, text(QStringLiteral("group.sendingApply")));
    QPointer<PublicGroupDetailViewController> self(this);
    im().asyncApplyJoinPublicGroup(id, name, message,
                                   [self](const platform::im::Group&, const platform::im::OptionalError& error) {
                                       if (!self)
                                           return;
                                       UIViewControllerHUD::hideHud(self);
                                       if (error) {
                                           // Shows the error's own description, where joinGroup
                                           // uses a fixed text.
                                           UIViewControllerHUD::showHint(self, error->description);
                                           return;
                                       }
                                       // Set only on success, so a failed application can be sent
                                       // again, while joinAction turns a second one away.
                                       self->isHaveSendRequest = true;
                                       UIViewControllerHUD::showHint(self, text(QStringLiteral("group.sendApplyRepeat")));
                                   });
}

} // namespace contacts
