/*
 * Lets the user tick classes, grouped by school, and hands the ticked ones to classSelectCallBack.
 * The server's reply is sorted into mKey, which holds the school order and so the table's
 * sections, and mDic, which holds the classes of each school. The tick lives in those entries, so
 * a tap changes the data and reloads the table. With isPublish set one class is chosen at a time;
 * otherwise each tap toggles its class. isPublish and roleId are read as the view loads, so they
 * must be set before that.
 */
#include "classcircle/ClassCircleMemberViewController.h"

#include "classcircle/ClassCircleViews.h"
#include "classcircle/PostListController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/ReplyRule.h"
#include "votes/cells/MemberSelectCell.h"

namespace classcircle {

void ClassCircleMemberViewController::viewDidLoad()
{
    ui::View* root = view();
    const double W = root->width();
    root->setBackgroundColor(QColor(239, 239, 239));
    // The table leaves 60 points at the bottom for the button. On a 568 point high view it ends at
    // 508 and the button spans 518 to 558, with 10 points free on either side.
    mTableView = new ui::TableView(ui::Rect(0, 64, W, root->height() - 64 - 60), ui::TableViewStyle::Plain, root);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mTableView->setTableFooterView(new ui::View(ui::Rect()));
    mTableView->setBackgroundColor(QColor(239, 239, 239));

    navgationBar_ = circleTitleBar(root, isPublish ? QStringLiteral("发布动态") : QStringLiteral("筛选班级"), &mTitleLab,
                                   [this] { backAction(); });
    mTitleLab->setTextAlignment(ui::TextAlignment::Left);

    sureButton_ = new ui::Button(ui::Rect(20, root->height() - 50, W - 40, 40), root);
    sureButton_->setTitle(QStringLiteral("确定"));
    sureButton_->setTitleColor(Qt::white);
    sureButton_->setBackgroundColor(QColor(74, 174, 204));
    sureButton_->setCornerRadius(5);
    sureButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { doneAction(); });

    // The reply may come after the user has gone back, and then the null QPointer makes it a
    // no-op.
    QPointer<ClassCircleMemberViewController> self(this);
    serverclient::OAuthClient::sharedClient().getblogclasslistbyuid(
        roleId,
        [self](const QVariantMap& reply) {
            if (self)
                self->handleReply(reply);
        },
        {});
}

void ClassCircleMemberViewController::viewWillAppear(bool)
{
    // This screen draws its own title bar, so the navigation controller's bar is hidden whenever
    // the screen is about to appear.
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    navgationBar_->setBackgroundColor(QColor(74, 174, 204));
}

void ClassCircleMemberViewController::handleReply(const QVariantMap& reply)
{
    // A refusal says why rather than showing an empty list without a word.
    if (!serverclient::replySucceeded(QVariant(reply))) {
        showActionMessage(replyMessage(QVariant(reply)));
        return;
    }
    const ClassList list = ClassList::fromDict(QVariant(reply));
    // Cleared only once the reply is known to be good, so a refusal leaves the rows as they were.
    // For classes of schools A, B, A, mKey becomes A, B and mDic holds two classes under A.
    mKey.clear();
    mDic.clear();
    // The entry is taken by value so that its tick can be set before it is stored. A class whose
    // id is also in mClassAry starts out ticked.
    for (ClassListInfo entry : list.classList) {
        for (const ClassListInfo& before : std::as_const(mClassAry)) {
            if (before.classid == entry.classid)
                entry.selected = true;
        }
        if (!mKey.contains(entry.schoolid))
            mKey.append(entry.schoolid);
        mDic[entry.schoolid].append(entry);
    }
    mTableView->reloadData();
}

int ClassCircleMemberViewController::numberOfRows(ui::TableView&, int section)
{
    // value() looks up without inserting, so asking about a section does not add an empty school
    // to mDic.
    return int(mDic.value(mKey.value(section)).size());
}

ui::View* ClassCircleMemberViewController::viewForHeader(ui::TableView& table, int section)
{
    const double W = table.width();
    auto* header = new ui::View(ui::Rect(0, 0, W, 50));
    header->setBackgroundColor(Qt::white);
    if (section > 0) {
        auto* line = new ui::View(ui::Rect(10, 0, W - 20, 0.5), header);
        line->setBackgroundColor(QColor(239, 239, 239));
    }
    auto* label = new ui::Label(ui::Rect(20, 17, 260, 16), header);
    label->setFont(ui::Font::systemFont(13));
    label->setTextColor(QColor(150, 150, 150));
    // The classes of a section share one school id, so the first of them supplies the school name
    // for the header.
    const QList<ClassListInfo> classes = mDic.value(mKey.value(section));
    label->setText(classes.isEmpty() ? QString() : classes.first().schoolName);
    return header;
}

ui::TableViewCell* ClassCircleMemberViewController::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto* cell = qobject_cast<MemberSelectCell*>(
        table.dequeueReusableCell(QString::fromLatin1(MemberSelectCell::kReuseIdentifier)));
    if (!cell)
        cell = new MemberSelectCell;
    const QList<ClassListInfo> classes = mDic.value(mKey.value(indexPath.section));
    if (indexPath.row >= classes.size())
        return cell;
    const ClassListInfo& entry = classes[indexPath.row];
    // Both texts go into a single arg() call, so a percent sign followed by a digit in the grade
    // name is not taken for a placeholder.
    cell->titleLab->setText(QStringLiteral("     %1 %2").arg(entry.gradename, entry.name));
    // Cells are reused, so both images and the tick are set for every filled row.
    cell->checkBtn->setImageNamed(isPublish ? QStringLiteral("vote_check_no") : QStringLiteral("classCircle_uncheck"));
    cell->checkBtn->setImageNamed(isPublish ? QStringLiteral("vote_check_ok") : QStringLiteral("classCircle_check"),
                                  ui::StateSelected);
    cell->checkBtn->setSelected(entry.selected);
    cell->checkBtn->setAccessibilityLabel(entry.selected ? QStringLiteral("已选") : QStringLiteral("未选"));
    return cell;
}

void ClassCircleMemberViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    const QString school = mKey.value(indexPath.section);
    // Checked before the operator[] below, which would otherwise insert an empty list for an
    // unknown school.
    if (!mDic.contains(school) || indexPath.row >= mDic[school].size())
        return;
    ClassListInfo& tapped = mDic[school][indexPath.row];
    if (isPublish) {
        // In publish mode a tap on the ticked class changes nothing, so a choice can be moved but
        // not taken back.
        if (tapped.selected)
            return;
        for (auto it = mDic.begin(); it != mDic.end(); ++it)
            for (ClassListInfo& entry : it.value())
                entry.selected = false;
        // Looked up again rather than through tapped, since the non-const begin() above may detach
        // the container and leave that reference on the old copy.
        mDic[school][indexPath.row].selected = true;
    } else {
        tapped.selected = !tapped.selected;
    }
    table.reloadData();
}

QList<ClassListInfo> ClassCircleMemberViewController::tickedClasses() const
{
    QList<ClassListInfo> ticked;
    // Walks mKey rather than mDic, so the result follows the order on screen: with A1, B1 and A2
    // ticked it is A1, A2, B1.
    for (const QString& school : mKey)
        for (const ClassListInfo& entry : mDic.value(school))
            if (entry.selected)
                ticked.append(entry);
    return ticked;
}

void ClassCircleMemberViewController::doneAction()
{
    const QList<ClassListInfo> ticked = tickedClasses();
    if (ticked.isEmpty()) {
        showActionMessage(QStringLiteral("请选择班级！"));
        return;
    }
    if (!classSelectCallBack)
        return;
    // The callback runs before the pop, so the caller already holds the new choice when its screen
    // comes back. Without a callback the screen stays open.
    classSelectCallBack(ticked);
    backAction();
}

// Also the title bar's back action. Leaving that way skips classSelectCallBack, so the caller
// keeps its earlier choice.
void ClassCircleMemberViewController::backAction()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

} // namespace classcircle
