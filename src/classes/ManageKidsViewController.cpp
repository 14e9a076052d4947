/*
 * Shows a parent's children with their schools and classes, and lets the parent unbind one or go
 * on to bind another. getChildList fetches the rows, reloadViewWithData stores them in m_array and
 * picks between the table and the "no child" label, and the table callbacks build cells from
 * m_array. A successful unbinding and a finished binding both lead back to getChildList instead of
 * editing m_array. Replies reach the screen through a QPointer: the loading overlay is cleared
 * even when the screen is gone, while the rows are touched only if it still lives.
 */
#include "classes/ManageKidsViewController.h"

#include "classes/AddClassViewController.h"
#include "classes/ClassesLogic.h"
#include "classes/ClassesUi.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/screens/LeaveAfterSuccess.h"
#include "platform/ui/navigation/BarItemLabel.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "serverclient/QKHttpTool.h"

using classes::rgb;
using serverclient::JSONReplyOperation;
using serverclient::QKHttpTool;
using serverclient::ServerError;

namespace {
// A child without "schoolinfolist" counts as 0 classes, because toList() then gives an empty list.
int classCount(const QVariantMap& child) { return int(child.value(QStringLiteral("schoolinfolist")).toList().size()); }
} // namespace

// ManageKidsViewCell ------------------------------------------------------------

ManageKidsViewCell::ManageKidsViewCell(const QString& reuseIdentifier, double width)
    : ui::TableViewCell(ui::CellStyle::Default, reuseIdentifier), width_(width)
{
    setSelectionStyle(ui::CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::white);
}

// 30 points for the name plus 60 for each class, the same steps reloadData lays out, so the two
// must change together. One class gives 90 and three give 210; a child with no class still gets
// 90.
double ManageKidsViewCell::heightFor(const QVariantMap& child)
{
    const int n = classCount(child);
    return n <= 1 ? 90 : 60.0 * n + 30;
}

// Builds the whole content anew, since the number of class blocks differs from child to child. The
// earlier button and bottom strip are deleted on the way, so unbindBtn and bottomView must be read
// again after each call.
void ManageKidsViewCell::reloadData(const QVariantMap& child)
{
    ui::View* content = contentView();
    // A reused cell still carries the previous child's labels, which would otherwise stay among
    // the new ones.
    for (ui::View* sub : content->subviews())
        sub->removeFromSuperviewAndDelete();
    const double w = width_;
    const QFont bold = ui::Font::boldSystemFont(15);
    const QColor valueColour = rgb(108, 109, 110);
    classes::label(ui::Rect(15, 0, 100, 30), QStringLiteral("学生姓名:"), bold, Qt::black, content);
    classes::label(ui::Rect(90, 0, w - 90, 30), child.value(QStringLiteral("name")).toString(), bold, valueColour, content);
    // 3.5 points above and below the 23-point button centre it in the 30-point name line, and w -
    // 55 leaves 10 points to its right.
    unbindBtn = new ui::Button(ui::Rect(w - 55, 3.5, 45, 23), content);
    unbindBtn->setTitle(QStringLiteral("解绑"), ui::StateNormal);
    unbindBtn->setFont(ui::Font::systemFont(13));
    unbindBtn->setTitleColor(rgb(111, 111, 111), ui::StateNormal);
    unbindBtn->setBorder(1, rgb(188, 188, 188));
    unbindBtn->setCornerRadius(3);
    const QVariantList list = child.value(QStringLiteral("schoolinfolist")).toList();
    const int n = int(list.size());
    for (int k = 0; k < n; ++k) {
        const QVariantMap entry = list.at(k).toMap();
        // Each block starts below the name line and the blocks before it: k = 0 at 30, k = 1 at
        // 90. The school takes the first 30 points and the class the next 30.
        const double y = 30 + 60.0 * k;
        classes::label(ui::Rect(15, y, 100, 30), QStringLiteral("       学校:"), bold, Qt::black, content);
        classes::label(ui::Rect(90, y, w - 90, 30), entry.value(QStringLiteral("schoolname")).toString(), bold, valueColour,
                       content);
        classes::label(ui::Rect(15, y + 30, 100, 30), QStringLiteral("       班级:"), bold, Qt::black, content);
        classes::label(ui::Rect(90, y + 30, w - 90, 30),
                       entry.value(QStringLiteral("gradename")).toString() + entry.value(QStringLiteral("classname")).toString(),
                       bold, valueColour, content);
    }
    // Dividers are needed only between several classes. With three, a full-width line sits at 30
    // and indented ones at 90 and 150, the tops of the second and third blocks.
    if (n > 1) {
        auto* first = new ui::View(ui::Rect(0, 30, w, 1), content);
        first->setBackgroundColor(rgb(233, 233, 233));
        for (int k = 1; k < n; ++k) {
            auto* line = new ui::View(ui::Rect(15, 60.0 * k + 30, w - 15, 1), content);
            line->setBackgroundColor(rgb(233, 233, 233));
        }
    }
    // The strip starts where the class blocks end, at 150 for two classes, which is already the
    // full heightFor. It has room only when heightForRow adds its 5 points, so it begins hidden
    // and cellForRow decides.
    bottomView = new ui::View(ui::Rect(0, 30 + 60.0 * n, w, 5), content);
    bottomView->setBackgroundColor(rgb(233, 233, 233));
    bottomView->setHidden(true);
}

// The screen ----------------------------------------------------------------------

void ManageKidsViewController::viewDidLoad()
{
    QKBaseViewController::viewDidLoad();
    classes::loadResources();
    view()->setBackgroundColor(Qt::white);
    initNavigationBar();
    // The label and the table must exist before getChildList is called, as its reply shows one and
    // hides the other.
    initUI();
    m_array.clear();
    showLoadingView = true;
    getChildList();
}

void ManageKidsViewController::initNavigationBar()
{
    setTitle(QStringLiteral("子女管理"));
    auto* back = ui::BarButtonItem::withImage(QStringLiteral("back.png"), [this] { backBtnClicked(); });
    ui::setBarItemAccessibilityLabel(back, QStringLiteral("返回"));
    navigationItem()->setLeftBarButtonItem(back);
}

void ManageKidsViewController::initUI()
{
    // Frames inside the content view count from contentTop, not from the top of the screen: the
    // button fills 20 to 60 and the list begins at 80.
    const double top = contentTop(this);
    const double w = view()->bounds().width();
    const double h = view()->bounds().height() - top;
    auto* content = new ui::View(ui::Rect(0, top, w, h), view());
    bindButton = new ui::Button(ui::Rect(20, 20, w - 40, 40), content);
    bindButton->setBackgroundColor(rgb(255, 102, 102));
    bindButton->setAccessibilityLabel(QStringLiteral("绑定子女"));
    auto* image = new ui::ImageView(ui::Rect((w - 40 - 89) / 2, (40 - 24.5) / 2, 89, 24.5), bindButton);
    image->setImage(ui::Image::named(QStringLiteral("BindKidsButton")));
    bindButton->addAction(ui::ControlEvent::TouchUpInside, [this] { bindBtnClicked(); });
    m_noChildLabel = classes::label(ui::Rect(0, h / 2 - 50, w, 30), QStringLiteral("您还没有绑定子女"),
                                    ui::Font::systemFont(14), rgb(100, 100, 100), content);
    m_noChildLabel->setTextAlignment(ui::TextAlignment::Center);
    // The list ends 63 points above the screen's bottom, inside the content below the bar.
    m_tableView = new ui::TableView(ui::Rect(0, 80, w, qMin(h - 80, h + top - 80 - 63)), ui::TableViewStyle::Plain, content);
    m_tableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
    m_tableView->setTableFooterView(new ui::View(ui::Rect()));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // Stays hidden until a reply brings at least one child.
    m_tableView->setHidden(true);
}

void ManageKidsViewController::getChildList()
{
    // Copied once, because the callbacks must hide the overlay exactly when this call showed it,
    // even if showLoadingView changes while the request runs.
    const bool overlay = showLoadingView;
    if (overlay)
        classes::showLoading();
    QPointer<ManageKidsViewController> self(this);
    QKHttpTool::sharedTool().getChildList(
        [self, overlay](JSONReplyOperation*, const QVariantMap& reply) {
            if (overlay)
                classes::hideLoading();
            if (!self)
                return;
            // A reply without "code" is taken as the list itself; only one that carries a code and
            // did not succeed counts as a refusal.
            if (reply.contains(QStringLiteral("code")) && !classes::succeeded(reply)) {
                // A refusal keeps the rows it had and says why.
                classes::showContent(classes::messageOf(reply));
                return;
            }
            self->reloadViewWithData(reply);
        },
        [overlay](JSONReplyOperation*, const ServerError&) {
            if (overlay)
                classes::hideLoading();
            classes::showRequestFailed();
        });
}

void ManageKidsViewController::reloadViewWithData(const QVariantMap& reply)
{
    // A reply without "childlist" gives an empty list and so shows the label. m_array is replaced
    // before reloadData because the row count, cells and heights are all read from it.
    m_array = reply.value(QStringLiteral("childlist")).toList();
    const bool empty = m_array.isEmpty();
    m_noChildLabel->setHidden(!empty);
    m_tableView->setHidden(empty);
    m_tableView->reloadData();
}

void ManageKidsViewController::backBtnClicked()
{
    // Returns to the root screen, not just to the previous one; without a navigation controller
    // the tap does nothing.
    if (ui::NavigationController* nav = navigationController())
        nav->popToRootViewController(true);
}

// Asks for the parent's classes first, and the answer decides the next screen: a non-empty
// "classinfolist" opens BindKidsViewController with that list, an empty one leads to
// AddClassViewController.
void ManageKidsViewController::bindBtnClicked()
{
    classes::showLoading();
    QPointer<ManageKidsViewController> self(this);
    QKHttpTool::sharedTool().getParentClassListByUId(
        [self](JSONReplyOperation*, const QVariantMap& reply) {
            classes::hideLoading();
            if (!classes::succeeded(reply)) {
                classes::showContent(classes::messageOf(reply));
                return;
            }
            if (!self)
                return;
            const QVariantList list = reply.value(QStringLiteral("classinfolist")).toList();
            if (!list.isEmpty()) {
                auto* bind = new BindKidsViewController;
                bind->setDelegate(self.data(), self.data());
                bind->m_array = list;
                // With no navigation controller to push it on, the new screen is deleted here, as
                // nothing else would do so.
                if (ui::NavigationController* nav = self->navigationController())
                    nav->pushViewController(bind, true);
                else
                    delete bind;
                return;
            }
            LoadingClass::shared().showContent(QStringLiteral("您还没有班级，请先加入班级"), 5);
            leaveAfterSuccess(self, 2.0, [self] {
                auto* add = new AddClassViewController;
                add->pushStyle = false;
                add->showJoinedClass = false;
                if (ui::NavigationController* nav = self->navigationController())
                    nav->pushViewController(add, true);
                else
                    delete add;
            });
        },
        [](JSONReplyOperation*, const ServerError&) {
            classes::hideLoading();
            classes::showRequestFailed();
        });
}

void ManageKidsViewController::unbindBtnClicked(ui::Button* sender)
{
    // The button's tag is its row plus 10, so a tap on the third child's button, tag 12, marks
    // index 2. The mark is kept in a member because the alert's answer comes later and carries no
    // row.
    m_markIndex = sender->tag() - 10;
    auto* alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("您确定要解绑吗？"), this, QStringLiteral("取消"),
                                    {QStringLiteral("确定")});
    alert->tag = 10;
    alert->show();
}

void ManageKidsViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // Only button 1 of the alert tagged 10 goes on to unbind. The range test is needed because
    // m_array may have been replaced while the alert was open, and at() requires a valid index.
    if (alert.tag != 10 || buttonIndex != 1 || m_markIndex < 0 || m_markIndex >= m_array.size())
        return;
    QPointer<ManageKidsViewController> self(this);
    QKHttpTool::sharedTool().unbindByStudentId(
        m_array.at(m_markIndex).toMap().value(QStringLiteral("id")).toString(),
        [self](JSONReplyOperation*, const QVariantMap& reply) {
            if (!classes::succeeded(reply)) {
                classes::showContent(classes::messageOf(reply));
                return;
            }
            classes::showContent(QStringLiteral("解绑成功!"));
            if (!self)
                return;
            // The children are fetched again rather than the row being removed here, this time
            // without the loading overlay.
            self->showLoadingView = false;
            self->getChildList();
        },
        [](JSONReplyOperation*, const ServerError&) { classes::showRequestFailed(); });
}

void ManageKidsViewController::bindKidsFinished()
{
    // The list on show stays usable while it is refreshed, so no overlay is asked for.
    showLoadingView = false;
    getChildList();
}

ui::TableViewCell* ManageKidsViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    const QString id = QStringLiteral("ManageKidsViewCell");
    auto* cell = qobject_cast<ManageKidsViewCell*>(table.dequeueReusableCell(id));
    if (!cell)
        cell = new ManageKidsViewCell(id, table.width());
    // Must run before the lines below, because it creates the button and the strip they use. For a
    // row outside m_array, value() yields an empty map instead of failing.
    cell->reloadData(m_array.value(ip.row).toMap());
    cell->unbindBtn->setTag(ip.row + 10);
    ui::Button* button = cell->unbindBtn;
    // The button is new after every reloadData, so it holds just this one action and a reused cell
    // does not answer a single tap several times.
    button->addAction(ui::ControlEvent::TouchUpInside, [this, button] { unbindBtnClicked(button); });
    // The last row has no strip, in step with heightForRow, which gives it no extra points.
    cell->bottomView->setHidden(ip.row == m_array.size() - 1);
    return cell;
}

double ManageKidsViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip)
{
    const double base = ManageKidsViewCell::heightFor(m_array.value(ip.row).toMap());
    // The added 5 points are the gap to the next child. Two children with one and two classes, in
    // that order, give rows of 95 and 150.
    return ip.row == m_array.size() - 1 ? base : base + 5;
}

ui::View* ManageKidsViewController::viewForHeader(ui::TableView& table, int)
{
    // The height of 30 has to agree with heightForHeader.
    auto* header = new ui::View(ui::Rect(0, 0, table.width(), 30));
    header->setBackgroundColor(rgb(235, 235, 235));
    classes::label(ui::Rect(10, 0, table.width() - 20, 30), QStringLiteral("子女信息"), ui::Font::boldSystemFont(16),
                   Qt::black, header);
    return header;
}
