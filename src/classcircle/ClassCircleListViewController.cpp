/*
 * Runs the class circle list as the feed, as post management or as favourites, with circleType
 * choosing the buttons, the request and the row height. Posts and their layout records sit in two
 * arrays matched by index, so a removal has to touch both. The menu opens further screens,
 * including new instances of this class in another mode. Edit mode changes the left offset, so
 * switching it means rebuilding the layout before the table reloads. Deletion goes from the ticked
 * rows to the server, and the rows leave the arrays only after a successful reply.
 */
#include "classcircle/ClassCircleListViewController.h"

#include "classcircle/ClassCircleMemberViewController.h"
#include "classcircle/ClassCircleViews.h"
#include "classcircle/PersonCircleViewController.h"
#include "classcircle/PostCell.h"
#include "models/reply/DirectoryModels.h"
#include "models/reply/ReplyModel.h"
#include "models/session/LoginCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/RefreshControl.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/ReplyRule.h"

namespace classcircle {

namespace {
// A test's stand-in chooser does not outlive its test.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "ClassCircleChooserMaker",
                                                  [] { ClassCircleListViewController::classChooserMaker() = {}; });
} // namespace

// Handing out a reference to a function-local static lets callers assign or clear the maker
// through the call itself. The static is built on first use, so it does not depend on the order in
// which other globals are initialised.
std::function<ui::ViewController*(const QString&, std::function<void(const QList<ClassListInfo>&)>)>&
ClassCircleListViewController::classChooserMaker()
{
    static std::function<ui::ViewController*(const QString&, std::function<void(const QList<ClassListInfo>&)>)> maker;
    return maker;
}

void ClassCircleListViewController::viewDidLoad()
{
    // The inherited set-up runs first, because the code below relies on a title bar, title label
    // and refresh header that this class does not create itself.
    PostListController::viewDidLoad();
    const double W = view()->width();
    titleLabel_->setText(QStringLiteral("班级圈"));
    createButton_ = new ui::Button(ui::Rect(W - 88, 20, 44, 44), navgationBar_);
    createButton_->setImageNamed(QStringLiteral("classcircle_create"));
    createButton_->setAccessibilityLabel(QStringLiteral("发布"));
    createButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { publishNewMessage(); });
    moreButton_ = new ui::Button(ui::Rect(W - 44, 20, 44, 44), navgationBar_);
    moreButton_->setImageNamed(QStringLiteral("classcircle_menu"));
    moreButton_->setAccessibilityLabel(QStringLiteral("更多"));
    moreButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { moreAction(); });
    // The edit and sure buttons share one rectangle, which also overlaps the menu button, so
    // visibility decides which of them can be used. The feed shows create and menu; the other two
    // modes show edit in their place.
    editButton_ = new ui::Button(ui::Rect(W - 60, 20, 50, 44), navgationBar_);
    editButton_->setTitle(QStringLiteral("编辑"));
    editButton_->setTitleColor(Qt::white);
    editButton_->setFont(ui::Font::systemFont(15));
    editButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { editAction(); });
    editButton_->setHidden(true);
    sureButton_ = new ui::Button(ui::Rect(W - 60, 20, 50, 44), navgationBar_);
    sureButton_->setTitle(QStringLiteral("确定"));
    sureButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { sureAction(); });
    lineView_ = new ui::View(ui::Rect(0, 63.5, W, 0.5), navgationBar_);
    lineView_->setBackgroundColor(QColor(209, 212, 214));
    lineView_->setHidden(true);
    isInEdit = false;

    // circleType is read here once for the buttons and title, so it has to be set before the view
    // loads, as menuChosen does.
    if (circleType == ClassCircleModeManage || circleType == ClassCircleModeFavourite) {
        createButton_->setHidden(true);
        moreButton_->setHidden(true);
        editButton_->setHidden(false);
        titleLabel_->setText(circleType == ClassCircleModeManage ? QStringLiteral("动态管理")
                                                                 : QStringLiteral("我的收藏"));
        titleLabel_->setTextAlignment(ui::TextAlignment::Left);
        lineView_->setHidden(false);
    }
    sureButton_->setHidden(true);

    header_->beginRefreshing();

    auto& client = serverclient::OAuthClient::sharedClient();
    // The reply may arrive after the screen has been destroyed. QPointer then turns null and the
    // reply is ignored. Until a successful reply comes, manageflag keeps its initial "0", and
    // moreAction hands the menu whatever value is held at that tap.
    QPointer<ClassCircleListViewController> self(this);
    client.checkmanagerSuccess(
        [self](const QVariantMap& reply) {
            if (self && serverclient::replySucceeded(QVariant(reply)))
                self->manageflag = reply.value(QStringLiteral("manageflag"));
        },
        {});
    // Only refreshes the session's roles, which the class filter reads.
    client.getuserrolesSuccess([](const QVariantMap&) {}, {});
}

void ClassCircleListViewController::requestPage(const QString& anchor, std::function<void(const QVariant&)> success,
                                                std::function<void()> failure)
{
    auto& client = serverclient::OAuthClient::sharedClient();
    // These two adapt the client's callbacks to the simpler ones of the caller: the reply map is
    // wrapped in a QVariant, and the failure details are discarded.
    auto ok = [success](const QVariantMap& reply) { success(QVariant(reply)); };
    auto fail = [failure](auto*, const auto&) { failure(); };
    switch (circleType) {
    case ClassCircleModeManage:
        client.getmanageblogslistByblogId(anchor, 10, ok, fail);
        break;
    case ClassCircleModeFavourite:
        client.getmyfavourateblogsByblogId(anchor, QString(), 10, ok, fail);
        break;
    // The feed lands here, as does a circleType outside the enum. It is the one request that uses
    // the class filter kept in classIdList.
    default:
        client.getblogslistByblogId(anchor, classIdList.isEmpty() ? QString() : classIdList, 10, ok, fail);
        break;
    }
}

// Adds up stored numbers without measuring text. With content 20, pictures 70, likers 20 and a
// folded comment block of 89, a feed or management row is 44 + 20 + 70 + 30 + 20 + 89 + 5 = 278
// high, while a favourites row stops at 134.
double ClassCircleListViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= mCellDataArray.size())
        return 0;
    const ClassCircleData& d = mCellDataArray[indexPath.row];
    if (circleType == ClassCircleModeFavourite)
        return 44 + d.contentHeight + d.imageHeight;
    return 44 + d.contentHeight + d.imageHeight + 30 + d.favHeight + (d.isFold ? d.foldheight : d.replyHeight) + 5;
}

ui::TableViewCell* ClassCircleListViewController::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto* cell = qobject_cast<ClassCircleListCell*>(table.dequeueReusableCell(ClassCircleListCell::identifier()));
    if (!cell)
        cell = new ClassCircleListCell;
    const int row = indexPath.row;
    // Both arrays are checked because both are indexed below. A row beyond either one gets an
    // unfilled cell instead of an out-of-range access.
    if (row >= mDataArray.size() || row >= mCellDataArray.size())
        return cell;
    cell->setAccessoryType(ui::CellAccessory::None);
    cell->rowIndex = row;
    // Drawing takes its record through drawnRecord, unlike heightForRow, which needs just the
    // numbers and reads mCellDataArray directly.
    cell->classCircleWithInfo(mDataArray[row], drawnRecord(row), int(circleType));
    cell->checkBtn->setHidden(!isInEdit);
    // A reused cell still carries the state of its former row, so the box is set both ways.
    // Outside edit mode it is shown unticked whatever the selection says.
    cell->checkBtn->setSelected(isInEdit && mDataArray.isSelectAt(row));
    cell->checkBtn->setAccessibilityLabel(cell->checkBtn->isSelected() ? QStringLiteral("已选") : QStringLiteral("未选"));
    connectCell(cell);
    packRowsAway();
    return cell;
}

// --- menu --------------------------------------------------------------------------------------

void ClassCircleListViewController::moreAction()
{
    auto* menu = new ClassPopSelectView(ui::Rect(), manageflag);
    QPointer<ClassCircleListViewController> self(this);
    menu->buttonCallBack = [self](int tag) {
        if (self)
            self->menuChosen(tag);
    };
    view()->addSubview(menu);
    menu->show();
    menu->raise();
    // menu_ is a QPointer, so menu() answers null once the popup has been destroyed.
    menu_ = menu;
}

// Tag 3 opens the user's own posts, 4 the class filter, 5 management and 6 favourites. Other tags
// do nothing, and without a navigation controller there is nowhere to push, so the call ends at
// once.
void ClassCircleListViewController::menuChosen(int tag)
{
    ui::NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto& defaults = platform::UserDefaults::standard();
    switch (tag) {
    case 3: {
        auto* screen = new PersonCircleViewController;
        screen->isFavourite = false;
        screen->toUserId = defaults.stringForKey(QStringLiteral("userid"));
        screen->headUrl = defaults.stringForKey(QStringLiteral("user_pic"));
        screen->toUserName = defaults.stringForKey(QStringLiteral("userName"));
        nav->pushViewController(screen, true);
        break;
    }
    case 4: {
        QStringList roles;
        for (const RoleInfo& role : LoginCache::shareInstance().classCircleRoleAry)
            roles.append(role.roleid);
        QPointer<ClassCircleListViewController> self(this);
        // Runs when the chooser reports back. It only records the new filter and sets
        // isNeedReflesh; no request is sent from here. Class ids are joined with a bar, unlike the
        // role ids, which use a comma: with c1 and c3 selected out of three classes, classIdList
        // becomes "c1|c3".
        auto chosen = [self](const QList<ClassListInfo>& classes) {
            if (!self)
                return;
            if (!classes.isEmpty())
                self->isNeedReflesh = true;
            QStringList ids;
            for (const ClassListInfo& c : classes) {
                if (c.selected)
                    ids.append(c.classid);
            }
            self->classIdList = ids.join(QLatin1Char('|'));
        };
        ui::ViewController* chooser = nullptr;
        // Either chooser gets the same role ids and the same callback, so the filter is stored
        // alike whichever screen is pushed.
        if (classChooserMaker()) {
            chooser = classChooserMaker()(roles.join(QLatin1Char(',')), chosen);
        } else {
            auto* screen = new ClassCircleMemberViewController;
            screen->isPublish = false;
            screen->roleId = roles.join(QLatin1Char(','));
            screen->classSelectCallBack = chosen;
            chooser = screen;
        }
        nav->pushViewController(chooser,
                                true);
        break;
    }
    case 5:
    case 6: {
        auto* screen = new ClassCircleListViewController;
        screen->circleType = tag == 5 ? ClassCircleModeManage : ClassCircleModeFavourite;
        nav->pushViewController(screen, true);
        break;
    }
    default:
        break;
    }
}

// --- edit mode ---------------------------------------------------------------------------------

void ClassCircleListViewController::showEditPanel()
{
    // The panel is built anew each time, both on entering edit mode and after a failed deletion,
    // since deleteAction closes the one that was open.
    QPointer<ClassCircleListViewController> self(this);
    auto* button = actionButton(QStringLiteral("删除"), orangeTitle(), QColor(239, 239, 239), [self] {
        if (self)
            self->deleteAction();
    });
    auto* panel = new ClassActionView({button}, false);
    showActionView(panel, view());
    // Cancelling takes the same steps as leaveEditMode and sends nothing to the server.
    panel->cancelActionCallBack = [self] {
        if (!self)
            return;
        self->isInEdit = false;
        self->editButton_->setHidden(false);
        self->editButton_->setTitle(QStringLiteral("编辑"));
        self->closeActionView();
        self->rebuildLayout();
        self->mTableView->reloadData();
    };
}

void ClassCircleListViewController::editAction()
{
    // The flag has to change before the layout is rebuilt, because orignX() answers 80 in edit
    // mode and 55 outside it. On a 320 point screen the post text narrows from 245 to 220, so
    // records measured for the other mode no longer fit. The reload comes last, when the heights
    // are up to date.
    isInEdit = !isInEdit;
    if (isInEdit) {
        sureButton_->setHidden(true);
        editButton_->setHidden(true);
        showEditPanel();
    } else {
        editButton_->setTitle(QStringLiteral("编辑"));
        sureButton_->setHidden(true);
    }
    rebuildLayout();
    mTableView->reloadData();
}

void ClassCircleListViewController::leaveEditMode()
{
    isInEdit = false;
    editButton_->setHidden(false);
    closeActionView();
    rebuildLayout();
    editButton_->setTitle(QStringLiteral("编辑"));
    mTableView->reloadData();
}

// Sends the ticked posts as one comma-separated id list. Management deletes the posts themselves,
// while favourites only removes them from the user's favourites. With nothing ticked it shows a
// hint and returns before closeActionView, so the panel stays open.
void ClassCircleListViewController::deleteAction()
{
    QStringList ids;
    for (qsizetype i = 0; i < mDataArray.size(); ++i) {
        if (mDataArray.isSelectAt(i))
            ids.append(mDataArray.blogidAt(i));
    }
    if (ids.isEmpty()) {
        showActionMessage(QStringLiteral("请至少选择一项之后再删除"));
        return;
    }
    showActionLoading();
    // Captured by value, so the callback can still choose its message and notification when the
    // screen is gone.
    const bool manage = circleType == ClassCircleModeManage;
    QPointer<ClassCircleListViewController> self(this);
    auto success = [self, manage](const QVariantMap& map) {
        const QVariant reply(map);
        hideActionLoading();
        if (!serverclient::replySucceeded(reply)) {
            showActionMessage(replyMessage(reply));
            // Still in edit mode with the ticks kept: offer the panel again.
            if (self && self->isInEdit)
                self->showEditPanel();
            return;
        }
        showActionMessage(manage ? QStringLiteral("删除成功") : QStringLiteral("取消收藏成功"));
        // Posted before the check on self, so listeners hear of the deletion even if this screen
        // was closed while the request ran.
        if (manage)
            platform::NotificationCenter::defaultCenter().post({QStringLiteral("RefleshClassCircle"), {}, {}});
        if (!self)
            return;
        // Goes from the end because each removal shifts the later rows down. With rows 1 and 3
        // ticked, removing 3 first leaves 1 in place; the other way round, 3 would have become 2.
        // The record at the same index goes too, which keeps the arrays matched.
        for (int i = int(self->mDataArray.size()) - 1; i >= 0; --i) {
            if (self->mDataArray.isSelectAt(i)) {
                self->mDataArray.removeAt(i);
                if (i < self->mCellDataArray.size())
                    self->mCellDataArray.removeAt(i);
            }
        }
        self->leaveEditMode();
    };
    auto failure = [self](auto*, const auto&) {
        hideActionLoading();
        showActionMessage(QStringLiteral("网络接口异常"));
        // The rows and edit mode are untouched by a failed request, so a new panel lets the user
        // try again.
        if (self && self->isInEdit)
            self->showEditPanel();
    };
    if (manage)
        serverclient::OAuthClient::sharedClient().delblogByblogId(ids.join(QLatin1Char(',')), success, failure);
    else
        serverclient::OAuthClient::sharedClient().delblogsfavourateByblogId(ids.join(QLatin1Char(',')), success,
                                                                            failure);
    closeActionView();
}

void ClassCircleListViewController::sureAction()
{
    // Deletes nothing by itself: the button in this view leads to deleteAction, just as the one in
    // the edit panel does.
    QPointer<ClassCircleListViewController> self(this);
    auto* button = actionButton(QStringLiteral("删除"), orangeTitle(), Qt::white, [self] {
        if (self)
            self->deleteAction();
    });
    showActionView(new ClassActionView({button}, true), view());
}

} // namespace classcircle
