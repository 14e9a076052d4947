/*
 * Lists the classes a user has joined and leads them through joining another, on seven stacked
 * pages of which bringPageToFront leaves one visible. The wizard object holds the step, the loaded
 * lists and the choices: taps on rows and buttons go to it, and wizardMovedTo, wizardReloaded and
 * wizardJoined turn its progress into pages, reloaded tables and the follow-up screen. Six tables
 * share this object as data source and delegate and are told apart by tag. The joined list runs
 * beside the wizard: joinedClassesHandle fetches it, and leaving a class or editing a remark or
 * password fetches it again rather than patching rows.
 */
#include "classes/AddClassViewController.h"

#include "classes/BindKidsViewController.h"
#include "classes/ClassesUi.h"
#include "foundation/KeyboardAccessories.h"
#include "foundation/UIButtonStateTint.h"
#include "foundation/alerts/BlockTextPromptAlertView.h"
#include "foundation/screens/LeaveAfterSuccess.h"
#include "platform/ui/navigation/BarItemLabel.h"
#include "platform/core/ActionHold.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/QKHttpTool.h"

using classes::requestFailed;
using classes::rgb;
using serverclient::JSONReplyOperation;
using serverclient::QKHttpTool;
using serverclient::ServerError;

namespace {

// The tag is how the shared table methods know which table is asking. The values from
// kSchoolTypeTag to kCoursesTag must stay consecutive and in the order of the wizard's steps,
// because didSelectRow works out the step by subtracting tags.
constexpr int kJoinedTag = 10;
constexpr int kSchoolTypeTag = 11;
constexpr int kSchoolsTag = 12;
constexpr int kClassesTag = 13;
constexpr int kRolesTag = 14;
constexpr int kCoursesTag = 15;
constexpr double kFade = 0.3;

const QString kName = QStringLiteral("name");

// A missing key reads as an empty string, so callers can join or show the result without testing
// for the key first.
QString text(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); }

// True for the member types whose row has a fourth line (remark or class password) with an edit
// button. The cell's layout and heightForRow both ask here, so a type added to this list changes
// the two together; if they disagreed, the line would be cut off or leave a gap.
bool hasTallRow(const QString& membertype)
{
    return membertype == QLatin1String("PARENT") || membertype == QLatin1String("TEACHERCLASS")
        || membertype == QLatin1String("TEACHERCLASSDEPUTY");
}

} // namespace

// JoinedClassCell -------------------------------------------------------------

JoinedClassCell::JoinedClassCell(ui::CellStyle style, const QString& reuseIdentifier, double width)
    : ui::TableViewCell(style, reuseIdentifier), width_(width)
{
    // Builds the tall layout: four lines of 40 at y 0, 40, 80 and 120, with the grey strip below
    // at 160. Nothing here depends on the entry; reloadData fills in the texts and hides the
    // fourth line where it isn't wanted.
    setSelectionStyle(ui::CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    const QFont bold = ui::Font::boldSystemFont(15);
    const QColor grey = rgb(111, 111, 111);
    ui::View* content = contentView();
    strip_ = new ui::View(ui::Rect(0, 160, width, 5), content);
    strip_->setBackgroundColor(rgb(233, 233, 233));
    classes::label(ui::Rect(15, 0, 80, 40), QStringLiteral("学校名称："), bold, Qt::black, content);
    classes::label(ui::Rect(15, 40, 80, 40), QStringLiteral("班级名称："), bold, Qt::black, content);
    classes::label(ui::Rect(15, 80, 80, 40), QStringLiteral("身       份："), bold, Qt::black, content);
    remarkLabel = classes::label(ui::Rect(15, 120, 80, 40), QString(), bold, Qt::black, content);
    schoolInfoLabel = classes::label(ui::Rect(90, 0, width - 90, 40), QString(), bold, grey, content);
    classInfoLabel = classes::label(ui::Rect(90, 40, width - 90, 40), QString(), bold, grey, content);
    typeInfoLabel = classes::label(ui::Rect(90, 80, width - 90, 40), QString(), bold, grey, content);
    remarkInfoLabel = classes::label(ui::Rect(90, 120, width - 90, 40), QString(), bold, grey, content);
    // Centres a button 23 high in a line of 40: (40 - 23) / 2 = 8.5, so the exit button on the
    // line at 80 starts at 88.5. The right margin is 15, from 75 less the width of 60.
    auto button = [&](double y) {
        auto* b = new ui::Button(ui::Rect(width - 75, y + 8.5, 60, 23), content);
        b->setFont(ui::Font::systemFont(13));
        b->setCornerRadius(3);
        return b;
    };
    exitBtn = button(80);
    exitBtn->setTitle(QStringLiteral("退出班级"), ui::StateNormal);
    exitBtn->setTitleColor(grey, ui::StateNormal);
    exitBtn->setBorder(1, rgb(188, 188, 188));
    // Gets no title or colours here, since both depend on the member type and are set in
    // reloadData.
    modifyBtn = button(120);
}

// Fills the cell for one entry of the joined list. Cells are recycled between member types, so
// both branches set the same labels, titles and colours; a property set in only one of them would
// carry over from the row shown before.
void JoinedClassCell::reloadData(const QVariantMap& entry)
{
    schoolInfoLabel->setText(text(entry, "schoolname"));
    classInfoLabel->setText(text(entry, "gradename") + text(entry, "classname"));
    const QString type = text(entry, "membertype");
    if (type == QLatin1String("PARENT")) {
        typeInfoLabel->setText(text(entry, "membertypename"));
        remarkLabel->setText(QStringLiteral("备注信息："));
        remarkInfoLabel->setText(text(entry, "membername"));
        modifyBtn->setTitle(QStringLiteral("修改备注"), ui::StateNormal);
        modifyBtn->setTitleColor(rgb(22, 137, 214), ui::StateNormal);
        modifyBtn->setBorder(1, rgb(22, 137, 214));
    } else {
        // A teacher's course is put in brackets after the type name: type "T" with course "Maths"
        // shows "T(Maths)". Without a course the type name stands alone, so no empty brackets
        // appear.
        const QString course = text(entry, "coursename");
        typeInfoLabel->setText(course.isEmpty() ? text(entry, "membertypename")
                                                : QStringLiteral("%1(%2)").arg(text(entry, "membertypename"), course));
        remarkLabel->setText(QStringLiteral("班级口令："));
        remarkInfoLabel->setText(text(entry, "classpwd"));
        modifyBtn->setTitle(QStringLiteral("编辑口令"), ui::StateNormal);
        modifyBtn->setTitleColor(rgb(255, 102, 102), ui::StateNormal);
        modifyBtn->setBorder(1, rgb(255, 102, 102));
    }
    // The branch above also fills the fourth line for types that don't show it; the hiding here
    // decides what is seen. It must be set both ways, as a recycled cell may have been short
    // before.
    const bool tall = hasTallRow(type);
    remarkLabel->setHidden(!tall);
    remarkInfoLabel->setHidden(!tall);
    modifyBtn->setHidden(!tall);
    // The strip follows the last visible line: at 160 in a tall row, at 120 in a short one. Its
    // height of 5 is the extra that heightForRow adds.
    strip_->setFrame(ui::Rect(0, tall ? 160 : 120, width_, 5));
}

// The last row goes without the strip, and heightForRow leaves out its 5 points there.
void JoinedClassCell::hideBottomView(bool hide) { strip_->setHidden(hide); }

// The screen ------------------------------------------------------------------

AddClassViewController::AddClassViewController() { classes::loadResources(); }

// Each page covers the view below contentTop, so everything placed on a page counts its y from the
// page's own top.
ui::View* AddClassViewController::makePage()
{
    const double top = contentTop(this);
    auto* page = new ui::View(ui::Rect(0, top, view()->bounds().width(), view()->bounds().height() - top), view());
    page->setBackgroundColor(Qt::white);
    return page;
}

// `bottomSpace` keeps the rows clear of the button at the foot of the page. With 60, the table
// ends 8 above a button that starts at height - 52.
ui::TableView* AddClassViewController::makeTable(ui::View* page, int tag, double bottomSpace)
{
    auto* table = new ui::TableView(ui::Rect(0, 0, page->width(), page->height() - bottomSpace),
                                    ui::TableViewStyle::Plain, page);
    table->setTag(tag);
    table->setTableFooterView(new ui::View(ui::Rect()));
    table->setDataSource(this);
    table->setDelegate(this);
    return table;
}

// Builds all pages and tables before anything is loaded, because both the joined list's load and
// the wizard's start bring pages up and fill tables. The page views must therefore exist before
// the showJoinedClass branch near the end.
void AddClassViewController::viewDidLoad()
{
    QKBaseViewController::viewDidLoad();
    const double w = view()->bounds().width();
    setTitle(QStringLiteral("我的班级"));
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    view()->setBackgroundColor(Qt::white);

    // Makes the foot button of a wizard page: 40 high, starting 52 above the bottom, which leaves
    // 12 beneath it. The width is captured by value, and the action is moved into the button.
    auto nextFor = [w](ui::View* page, std::function<void()> action) {
        auto* b = new ui::Button(ui::Rect(20, page->height() - 52, w - 40, 40), page);
        b->setTitle(QStringLiteral("下一步"), ui::StateNormal);
        b->setBackgroundColor(rgb(74, 174, 204));
        b->setCornerRadius(5);
        b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
        return b;
    };

    // Pages, later ones on top; the joined list is brought up by its load.
    joinedClassesView = makePage();
    joinedClassesTableView = makeTable(joinedClassesView, kJoinedTag, 60);
    joinedClassesTableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
    firstJoinClassButton = new ui::Button(ui::Rect(20, joinedClassesView->height() - 52, w - 40, 40), joinedClassesView);
    firstJoinClassButton->setCornerRadius(5);
    firstJoinClassButton->setClipsToBounds(true);
    UIButtonStateTint::setBackgroundColor(firstJoinClassButton, rgb(252, 86, 94), ui::StateNormal);
    // The button carries a picture instead of a title, so its name for accessibility has to be
    // given separately.
    firstJoinClassButton->setAccessibilityLabel(QStringLiteral("加入班级"));
    // Centred in the button, which is w - 40 wide and 40 high. For a width of 375 the picture
    // starts at x = (335 - 89) / 2 = 123 and y = 7.75.
    auto* addImage = new ui::ImageView(ui::Rect((w - 40 - 89) / 2, (40 - 24.5) / 2, 89, 24.5), firstJoinClassButton);
    addImage->setImage(ui::Image::named(QStringLiteral("AddClassButton")));
    firstJoinClassButton->addAction(ui::ControlEvent::TouchUpInside, [this] { firstJoinClassesButtonClick(firstJoinClassButton); });

    schoolTypeView = makePage();
    schoolTypeTableView = makeTable(schoolTypeView, kSchoolTypeTag, 60);
    nextButton = nextFor(schoolTypeView, [this] { wizard.next(StepSchoolType); });
    schoolsView = makePage();
    schoolsTableView = makeTable(schoolsView, kSchoolsTag, 60);
    nextFor(schoolsView, [this] { wizard.next(StepSchool); });
    classesView = makePage();
    classesTableView = makeTable(classesView, kClassesTag, 60);
    nextFor(classesView, [this] { wizard.next(StepClass); });
    rolesView = makePage();
    rolesTableView = makeTable(rolesView, kRolesTag, 60);
    nextFor(rolesView, [this] { wizard.next(StepRole); });
    coursesView = makePage();
    coursesTableView = makeTable(coursesView, kCoursesTag, 60);
    nextFor(coursesView, [this] { wizard.next(StepCourse); });

    joinClassView = makePage();
    joinClassView->setBackgroundColor(rgb(244, 245, 246));
    classInfoView = new ui::View(ui::Rect(0, 10, w, 70), joinClassView);
    classInfoView->setBackgroundColor(Qt::white);
    schoolLabel = classes::label(ui::Rect(15, 5, w - 30, 30), QString(), ui::Font::boldSystemFont(17), Qt::black, classInfoView);
    gradeClassLabel = classes::label(ui::Rect(15, 35, w - 30, 30), QString(), ui::Font::boldSystemFont(15),
                                     rgb(111, 111, 111), classInfoView);
    // Makes a white row with its text field, hands the field out through `field` and returns the
    // row. The row is kept as well because joinClassViewShow hides and moves whole rows, not just
    // their fields.
    auto fieldRow = [&](double y, ui::TextField** field) {
        auto* row = new ui::View(ui::Rect(0, y, w, 50), joinClassView);
        row->setBackgroundColor(Qt::white);
        *field = new ui::TextField(ui::Rect(15, 5, w - 30, 40), row);
        (*field)->setFont(ui::Font::systemFont(15));
        return row;
    };
    // The rows are 50 high and start 62 apart (90 and 152), which leaves a gap of 12.
    // joinClassViewShow uses the same 62 when it places the remark row again, so the two must
    // change together.
    joinCodeView = fieldRow(90, &joinCodeField);
    commentsView = fieldRow(152, &commentsField);
    joinClassButton = new ui::Button(ui::Rect(20, commentsView->frame().bottom() + 25, w - 40, 44), joinClassView);
    joinClassButton->setTitle(QStringLiteral("加入班级"), ui::StateNormal);
    joinClassButton->addAction(ui::ControlEvent::TouchUpInside, [this] { joinClassButtonClick(joinClassButton); });

    // Set-up in the screen's order.
    joinedClassesTableView->setTableFooterView(new ui::View(ui::Rect()));
    wizard.clearChoices();
    // The school-type page's reminder banner and the school page's header.
    schoolTypeHeaderView = new ui::View(ui::Rect(0, 0, w, 30));
    schoolTypeHeaderView->setBackgroundColor(rgb(210, 210, 210));
    classes::label(ui::Rect(15, 0, w - 70, 30), QStringLiteral("友情提醒：加入班级后您才能接收老师的通知！"),
                   ui::Font::systemFont(10), Qt::gray, schoolTypeHeaderView);
    auto* close = new ui::ImageView(ui::Rect(w - 31, 9, 12, 12), schoolTypeHeaderView);
    close->setImage(ui::Image::named(QStringLiteral("delete_24")));
    // The recognizer covers the whole banner, not just the cross, and passes on the x of the tap
    // for schoolTypeHeaderViewTap to judge.
    auto* bannerTap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer& g) {
        schoolTypeHeaderViewTap(g.locationInView(schoolTypeHeaderView).x());
    });
    schoolTypeHeaderView->addGestureRecognizer(bannerTap);
    schoolTypeTableView->setTableHeaderView(schoolTypeHeaderView);
    auto* schoolsHeader = new ui::View(ui::Rect(0, 0, w, 50));
    schoolsHeader->setBackgroundColor(Qt::white);
    classes::label(ui::Rect(15, 0, w - 15, 50), QStringLiteral("请选择学校"), ui::Font::boldSystemFont(17), Qt::black,
                   schoolsHeader);
    schoolsTableView->setTableHeaderView(schoolsHeader);

    KeyboardAccessoryView::addKeyboardAccessoryViewWithTarget(joinCodeField, [this] { backgroundClick(); });
    KeyboardAccessoryView::addKeyboardAccessoryViewWithTarget(commentsField, [this] { backgroundClick(); });
    commentsField->shouldChangeCharacters = [this](int position, int length, const QString& replacement) {
        return commentsShouldChange(position, length, replacement);
    };
    joinClassButton->setCornerRadius(5);
    joinClassButton->setBackgroundColor(rgb(74, 174, 204));
    // Read from the stored role before the wizard can start. wizardJoined later uses it to choose
    // between going back to the list and going on to BindKidsViewController.
    wizard.isTeacher =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("roleid")) == QLatin1String("P_TEACHER");
    // Routes the bar's back button through backAction, which moves back one wizard step at a time
    // and pops the screen only from its first page.
    auto* back = ui::BarButtonItem::withImage(QStringLiteral("back.png"), [this] { backAction(nullptr); });
    ui::setBarItemAccessibilityLabel(back, QStringLiteral("返回"));
    navigationItem()->setLeftBarButtonItem(back);
    // The first load of the joined list shows the loading overlay; reloads after an edit or an
    // exit clear this flag first and run without it.
    showLoadingView = true;
    // Entry point: either the joined list, from which the wizard can be opened, or the wizard
    // straight away. In the second case there is no list to return to, and backAction leaves the
    // screen from the school-type page.
    if (showJoinedClass) {
        joinedClassesHandle();
    } else {
        wizard.start();
    }
    // Lies on the view itself rather than on a page, so that both the joined list and the
    // school-type page can use it. It is created after the first page has been brought up, which
    // is why bringPageToFront and hideNoClassLabel test it for null.
    m_noClassLabel = new ui::Label(QStringLiteral("您还没有加入班级"),
                                   ui::Rect(0, view()->bounds().height() / 2 - 50, w, 30), view());
    m_noClassLabel->setFont(ui::Font::systemFont(14));
    m_noClassLabel->setTextColor(rgb(100, 100, 100));
    m_noClassLabel->setBackgroundColor(Qt::transparent);
    m_noClassLabel->setTextAlignment(ui::TextAlignment::Center);
    m_noClassLabel->setHidden(true);
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { ontap(); });
    tap->setDelegate(&ui::ControlsKeepTouches::shared()); // the join button and fields keep their taps
    joinClassView->addGestureRecognizer(tap);
}

// Shows one page and hides the other six, then fades it in. A null page is ignored. A new page
// must be added to the list below, or it would stay visible under or over the others.
void AddClassViewController::bringPageToFront(ui::View* page)
{
    if (!page)
        return;
    // Only the page on top is shown, so that nothing beneath takes focus or touches.
    for (ui::View* other : {joinedClassesView, schoolTypeView, schoolsView, classesView, rolesView, coursesView,
                            joinClassView})
        if (other)
            other->setHidden(other != page);
    // The order matters: raising the page would cover the empty-list label, so a visible label is
    // raised again after it.
    view()->bringSubviewToFront(page);
    if (m_noClassLabel && !m_noClassLabel->isHiddenView())
        view()->bringSubviewToFront(m_noClassLabel);
    page->setAlpha(0);
    ui::View::animate(kFade, [page] { page->setAlpha(1); });
}

// Takes "hide", not "show": false makes the label visible and also lifts it above the page on top,
// which would otherwise cover it.
void AddClassViewController::hideNoClassLabel(bool hide)
{
    if (!m_noClassLabel)
        return;
    m_noClassLabel->setHidden(hide);
    if (!hide)
        view()->bringSubviewToFront(m_noClassLabel);
}

// The joined list -------------------------------------------------------------

void AddClassViewController::joinedClassesHandle()
{
    // The page comes up before the reply does, with whatever rows the last load left. Serves as
    // both the first load and the refresh after a change.
    bringPageToFront(joinedClassesView);
    // Copied so that the reply closes the overlay exactly when this call opened it, even if
    // showLoadingView has been changed in the meantime.
    const bool overlay = showLoadingView;
    if (overlay)
        classes::showLoading();
    // The reply can arrive after the screen is gone; the guarded pointer then reads null. The
    // overlay is closed before that test, so it doesn't stay up when the user has already left.
    QPointer<AddClassViewController> self(this);
    QKHttpTool::sharedTool().getMemberListByUId(
        [self, overlay](JSONReplyOperation*, const QVariantMap& reply) {
            if (overlay)
                classes::hideLoading();
            classes::logResult(reply);
            if (!self)
                return;
            // On a refusal the server's message is shown and joinedClasses keeps its previous
            // content.
            if (!classes::succeeded(reply)) {
                classes::hideLoading();
                classes::showContent(classes::messageOf(reply));
                return;
            }
            self->joinedClasses = reply.value(QStringLiteral("classinfolist")).toList();
            self->joinedClassesTableView->reloadData();
            // Without classes the table is hidden and the label takes its place. Both are set on
            // every successful load, so the table returns once there is a class again.
            const bool empty = self->joinedClasses.isEmpty();
            self->hideNoClassLabel(!empty);
            self->joinedClassesTableView->setHidden(empty);
        },
        requestFailed);
}

// Remembers the row in m_markIndex because the answer comes later, through
// alertViewClickedButtonAtIndex. Tags are row + 10, so the button in row 3 has tag 13 and gives
// index 3.
void AddClassViewController::exitBtnClicked(ui::Button* sender)
{
    m_markIndex = sender->tag() - 10;
    auto* alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("您确定要退出该班级吗？"), this,
                                    QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->tag = 100;
    alert->show();
}

// Goes on only for the exit alert (tag 100) and its button 1; other answers change nothing. The
// remembered row is checked against the list as it is now, and then the class is left on the
// server.
void AddClassViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    if (alert.tag != 100 || buttonIndex != 1)
        return;
    if (m_markIndex < 0 || m_markIndex >= joinedClasses.size())
        return;
    const QVariantMap entry = joinedClasses.at(m_markIndex).toMap();
    QPointer<AddClassViewController> self(this);
    QKHttpTool::sharedTool().quitClassWithClassId(
        text(entry, "id"), text(entry, "type"),
        [self](JSONReplyOperation*, const QVariantMap& reply) {
            classes::logResult(reply);
            if (!classes::succeeded(reply)) {
                classes::showContent(classes::messageOf(reply));
                return;
            }
            // Lowers the count stored under this key by one for the class just left. It comes
            // before the test of `self` so that the stored count is updated even if the screen has
            // been closed.
            auto& defaults = platform::UserDefaults::standard();
            defaults.setInteger(defaults.integerForKey(QStringLiteral("schoolinfolist")) - 1, QStringLiteral("schoolinfolist"));
            classes::showContent(QStringLiteral("您已成功退出该班级！"));
            if (!self)
                return;
            self->showLoadingView = false;
            self->joinedClassesHandle();
        },
        [](JSONReplyOperation*, const ServerError&) { classes::showRequestFailed(); });
}

// Parents edit their remark in a prompt, the two class-teacher types edit the password on a screen
// of their own. Other types fall through without effect; their button is hidden by the cell.
void AddClassViewController::modifyBtnClicked(ui::Button* sender)
{
    const int row = sender->tag() - 10;
    if (row < 0 || row >= joinedClasses.size())
        return;
    const QVariantMap entry = joinedClasses.at(row).toMap();
    const QString type = text(entry, "membertype");
    if (type == QLatin1String("PARENT")) {
        ui::TextField* field = nullptr;
        auto* prompt = BlockTextPromptAlertView::promptWithTitle(
            QStringLiteral("备注信息"), QString(QLatin1String("")), &field, text(entry, "membername"),
            [](BlockTextPromptAlertView& alert) {
                if (alert.textField())
                    alert.textField()->resignFirstResponder();
                return true;
            });
        prompt->setCancelButtonWithTitle(QStringLiteral("取消"), {});
        // The prompt's field belongs to the alert, so the button's action holds it through a
        // guarded pointer and reads a vanished field as empty text, which the check below turns
        // down.
        QPointer<ui::TextField> typed(field);
        QPointer<AddClassViewController> self(this);
        prompt->addButtonWithTitle(QStringLiteral("确定"), [self, typed, entry] {
            const QString remark = typed ? typed->text() : QString();
            // Accepts 1 to 8 UTF-16 units: eight Chinese characters pass, nine don't. The emoji
            // test follows as a separate step with its own message.
            if (remark.isEmpty() || remark.size() > 8) {
                classes::showContent(QStringLiteral("备注不能为空或是超过8个字"));
                return;
            }
            if (classes::isContainsEmoji(remark)) {
                classes::showContent(QStringLiteral("不支持输入表情符号"));
                return;
            }
            if (self)
                self->sendRequestToModifyRemarkInfo(entry, remark);
        });
        prompt->show();
    } else if (type == QLatin1String("TEACHERCLASS") || type == QLatin1String("TEACHERCLASSDEPUTY")) {
        // The navigation controller takes the editor when it is pushed. Without one nothing would
        // own it, so it is deleted here.
        auto* editor = new EditClassPasswordViewController;
        editor->dic = entry;
        editor->setDelegate(this, this);
        if (ui::NavigationController* nav = navigationController())
            nav->pushViewController(editor, true);
        else
            delete editor;
    }
}

// Sends the remark for the entry's class id and, on success, fetches the list again without the
// overlay so that the row shows what the server now holds.
void AddClassViewController::sendRequestToModifyRemarkInfo(const QVariantMap& entry, const QString& remark)
{
    QPointer<AddClassViewController> self(this);
    QKHttpTool::sharedTool().editMemberNameWithClassId(
        text(entry, "id"), remark,
        [self](JSONReplyOperation*, const QVariantMap& reply) {
            if (!classes::acceptReply(reply))
                return;
            classes::showContent(QStringLiteral("备注信息修改成功！"));
            if (!self)
                return;
            self->showLoadingView = false;
            self->joinedClassesHandle();
        },
        requestFailed);
}

// Changes a remark by row without opening the prompt. Rows outside the list and entries that
// aren't PARENT are ignored.
void AddClassViewController::modifyRemarkOrPassword(int row, const QString& remark)
{
    if (row < 0 || row >= joinedClasses.size())
        return;
    const QVariantMap entry = joinedClasses.at(row).toMap();
    if (text(entry, "membertype") == QLatin1String("PARENT"))
        sendRequestToModifyRemarkInfo(entry, remark);
}

// Fetches the list again, since a teacher's row displays the class password itself.
void AddClassViewController::classPwdChanged()
{
    showLoadingView = false;
    joinedClassesHandle();
}

// Opens the wizard from the joined list. showJoinedClass has to be set here because wizardJoined
// may have cleared it; with it set, back on the school-type page returns to the list instead of
// leaving.
void AddClassViewController::firstJoinClassesButtonClick(QObject*)
{
    setTitle(QStringLiteral("加入班级"));
    showJoinedClass = true;
    wizard.start();
}

void AddClassViewController::ontap() { view()->endEditing(true); }

// Brings up the page for an earlier step with its list scrolled to the top. The join form has no
// table, hence the null test.
void AddClassViewController::stepBackTo(int step)
{
    bringPageToFront(pageForStep(step));
    if (ui::TableView* table = tableForStep(step))
        table->setContentOffset(ui::Point(0, 0));
}

void AddClassViewController::backAction(QObject*)
{
    view()->endEditing(true);
    // Taken before wizard.back() is called, because the tests further down ask about the step
    // being left, not the one arrived at.
    const int step = wizard.step;
    // The two places where back leaves the screen: the joined list, and the school-type page when
    // no list lies behind it.
    if (step == StepJoined || (step == StepSchoolType && !showJoinedClass)) {
        if (ui::NavigationController* nav = navigationController())
            nav->popViewController(true);
        return;
    }
    if (step < StepJoined || step > StepForm)
        return;
    // firstJoinClassesButtonClick changed the title on the way in, so it is put back when
    // returning to the list.
    if (step == StepSchoolType)
        setTitle(QStringLiteral("我的班级"));
    stepBackTo(wizard.back());
    // The school-type page uses the same label for its own empty list, so its state is worked out
    // afresh from joinedClasses. It comes after stepBackTo so that a label shown again ends up
    // above the page.
    if (step == StepSchoolType)
        hideNoClassLabel(!joinedClasses.isEmpty());
}

// The wizard ------------------------------------------------------------------

ui::View* AddClassViewController::pageForStep(int step) const
{
    // The join form is the default, so StepForm and any value not listed lead to it.
    switch (step) {
    case StepJoined:
        return joinedClassesView;
    case StepSchoolType:
        return schoolTypeView;
    case StepSchool:
        return schoolsView;
    case StepClass:
        return classesView;
    case StepRole:
        return rolesView;
    case StepCourse:
        return coursesView;
    default:
        return joinClassView;
    }
}

// Null for the join form, which has no table; callers that can meet that step must test for it.
ui::TableView* AddClassViewController::tableForStep(int step) const
{
    switch (step) {
    case StepJoined: return joinedClassesTableView;
    case StepSchoolType: return schoolTypeTableView;
    case StepSchool: return schoolsTableView;
    case StepClass: return classesTableView;
    case StepRole: return rolesTableView;
    case StepCourse: return coursesTableView;
    default: return nullptr;
    }
}

// Sets the content width to the table's own, so the list doesn't scroll sideways, and keeps the
// height. It is queued to run after the current pass, and the guard covers a table deleted by
// then.
void AddClassViewController::afterLoad(ui::TableView* table)
{
    QPointer<ui::TableView> guard(table);
    platform::MainQueue::async([guard] {
        if (guard)
            guard->setContentSize(ui::Size(guard->width(), guard->contentSize().height()));
    });
}

// Shows the page for the step the wizard has reached. School types and schools get their rows
// later through wizardReloaded, the form is filled by joinClassViewShow, and the remaining steps
// have their lists reloaded here.
void AddClassViewController::wizardMovedTo(int step)
{
    switch (step) {
    case StepSchoolType:
    case StepSchool:
        // The rows come with the list's load.
        bringPageToFront(pageForStep(step));
        return;
    case StepForm:
        joinClassViewShow();
        return;
    default:
        break;
    }
    bringPageToFront(pageForStep(step));
    if (step == StepClass) {
        // Built anew on each arrival because the text names the chosen school, which may have
        // changed since the last visit.
        const double w = view()->bounds().width();
        auto* header = new ui::View(ui::Rect(0, 0, w, 50));
        header->setBackgroundColor(Qt::white);
        classes::label(ui::Rect(0, 0, w, 50), QStringLiteral("    请选择班级(%1)").arg(wizard.markSchoolName),
                       ui::Font::boldSystemFont(17), Qt::black, header);
        classesTableView->setTableHeaderView(header);
    }
    // Not null at this point, since the form, the wizard step without a table, has returned above.
    ui::TableView* table = tableForStep(step);
    table->reloadData();
    afterLoad(table);
}

// Called when a step's list has arrived. An empty list of school types shows the no-class label
// instead of reloading the table; a filled one hides the label again.
void AddClassViewController::wizardReloaded(int step)
{
    ui::TableView* table = tableForStep(step);
    if (step == StepSchoolType && wizard.schoolTypes.isEmpty()) {
        hideNoClassLabel(false);
        return;
    }
    table->reloadData();
    afterLoad(table);
    if (step == StepSchoolType)
        hideNoClassLabel(true);
}

// Closes the banner for taps in its right-hand 50 points, a target wider than the cross. On a
// width of 375 the cross spans 344 to 356, while any x above 325 counts.
void AddClassViewController::schoolTypeHeaderViewTap(double x)
{
    if (x > view()->bounds().width() - 50)
        schoolTypeTableView->setTableHeaderView(nullptr);
}

// The join form ---------------------------------------------------------------

void AddClassViewController::joinClassViewShow()
{
    // Fills and arranges the form for the class chosen in the wizard. It runs on every arrival at
    // the form, so positions and visibility are set again each time rather than assumed from the
    // last class.
    bringPageToFront(joinClassView);
    joinCodeView->setHidden(false);
    commentsView->setHidden(false);
    const QVariantMap cls = wizard.chosenClass();
    schoolLabel->setText(wizard.chosenSchool().value(kName).toString());
    gradeClassLabel->setText(text(cls, "gradename") + text(cls, "name"));
    const bool needsPassword = wizard.needsPassword();
    // The remark row moves up into the password row's place when no password is needed, and the
    // button stays 25 below it. With a password the remark is at 152 and the button at 227;
    // without one they are at 90 and 165.
    const ui::Rect code = joinCodeView->frame();
    const ui::Rect comments = commentsView->frame();
    commentsView->setFrame(ui::Rect(0, needsPassword ? code.y() + 62 : code.y(), comments.width(), comments.height()));
    const ui::Rect button = joinClassButton->frame();
    joinClassButton->setFrame(ui::Rect(button.x(), commentsView->frame().bottom() + 25, button.width(), button.height()));
    joinCodeField->setPlaceholder(QStringLiteral("请输入班级口令"));
    // Someone joining as a teacher enters neither password nor remark, so both rows are hidden
    // whatever needsPassword says.
    if (wizard.joinsAsTeacher()) {
        joinCodeView->setHidden(true);
        commentsView->setHidden(true);
        commentsField->setPlaceholder(QStringLiteral("无需输入备注信息"));
    } else {
        joinCodeView->setHidden(!needsPassword);
        commentsView->setHidden(false);
        commentsField->setPlaceholder(QStringLiteral("请输入备注信息，例如：xxx父亲"));
    }
}

// Passes both texts on as typed, including those of hidden rows.
void AddClassViewController::joinClassButtonClick(QObject*)
{
    wizard.join(joinCodeField->text(), commentsField->text());
}

void AddClassViewController::wizardJoined(bool asTeacher, const QVariantMap& handOver)
{
    QPointer<AddClassViewController> self(this);
    // The closure carries its own copies of `asTeacher` and `handOver`, since it runs later than
    // this call.
    leaveAfterSuccess(this, 2.0, [self, asTeacher, handOver] {
        if (asTeacher && self->wizard.isTeacher) {
            // Resets the wizard and goes back to the joined list. The school-type step together
            // with a cleared showJoinedClass is what makes backAction leave the screen from here
            // instead of stepping through a finished wizard.
            self->wizard.step = StepSchoolType;
            self->showJoinedClass = false;
            self->wizard.clearChoices();
            self->joinedClassesHandle();
            return;
        }
        // Everyone else goes on to this screen with the class handed over. As with the password
        // editor, it is deleted if there is no navigation controller to take it.
        auto* bind = new BindKidsViewController;
        bind->enterFormAddClass = true;
        bind->currentClassDic = handOver;
        if (ui::NavigationController* nav = self->navigationController())
            nav->pushViewController(bind, true);
        else
            delete bind;
    });
}

// The action of the keyboard accessory on both fields: it closes the keyboard for whichever of the
// two has the focus.
void AddClassViewController::backgroundClick()
{
    if (joinCodeField->isFirstResponder())
        joinCodeField->resignFirstResponder();
    else if (commentsField->isFirstResponder())
        commentsField->resignFirstResponder();
}

// Judges the edit by the keyboard in use, not by the characters, so the arguments are ignored. A
// null language or "emoji" refuses the change, ends editing and tells the user why.
bool AddClassViewController::commentsShouldChange(int, int, const QString&)
{
    const QString language = ui::Keyboard::primaryLanguage();
    if (language.isNull() || language == QLatin1String("emoji")) {
        view()->endEditing(true);
        classes::showContent(QStringLiteral("不支持输入表情符号"));
        return false;
    }
    return true;
}

// Tables ----------------------------------------------------------------------

int AddClassViewController::numberOfSections(ui::TableView& table)
{
    // Schools are grouped by letter and classes by grade, one section for each group; the other
    // tables have a single section.
    switch (table.tag()) {
    case kSchoolsTag:
        return int(wizard.schools.size());
    case kClassesTag:
        return int(wizard.classes.size());
    default: return 1;
    }
}

// A section beyond the loaded groups has no rows, so a table asking with an outdated section
// number doesn't read past the list.
int AddClassViewController::numberOfRows(ui::TableView& table, int section)
{
    switch (table.tag()) {
    case kJoinedTag: return int(joinedClasses.size());
    case kSchoolTypeTag:
        return int(wizard.schoolTypes.size());
    case kSchoolsTag:
        return section < wizard.schools.size() ? int(wizard.schools.at(section).schools.size()) : 0;
    case kClassesTag:
        return section < wizard.classes.size() ? int(wizard.classes.at(section).size()) : 0;
    case kRolesTag:
        return int(wizard.roles.size());
    case kCoursesTag:
        return int(wizard.courses.size());
    default: return 0;
    }
}

ui::TableViewCell* AddClassViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (table.tag() == kJoinedTag) {
        const QString id = QStringLiteral("joinedClassesCellIdentifier");
        auto* cell = qobject_cast<JoinedClassCell*>(table.dequeueReusableCell(id));
        if (!cell) {
            // The actions are attached once, when the cell is made; attaching them on reuse would
            // run them several times for one tap. They read the button's tag at the time of the
            // tap, so a recycled cell acts for the row it shows now.
            cell = new JoinedClassCell(ui::CellStyle::Default, id, table.width());
            cell->exitBtn->addAction(ui::ControlEvent::TouchUpInside, [this, cell] { exitBtnClicked(cell->exitBtn); });
            cell->modifyBtn->addAction(ui::ControlEvent::TouchUpInside, [this, cell] { modifyBtnClicked(cell->modifyBtn); });
        }
        // Row + 10, undone by exitBtnClicked and modifyBtnClicked, which subtract the same 10.
        cell->exitBtn->setTag(ip.row + 10);
        cell->modifyBtn->setTag(ip.row + 10);
        cell->reloadData(joinedClasses.value(ip.row).toMap());
        cell->hideBottomView(ip.row == joinedClasses.size() - 1);
        return cell;
    }
    // The five choice lists share one kind of cell; the switch supplies what differs: the reuse
    // id, the title and whether the row is the chosen one. A row outside its list gives an empty
    // title.
    QString id;
    QString title;
    bool chosen = false;
    switch (table.tag()) {
    case kSchoolTypeTag:
        id = QStringLiteral("schoolTypeCellIdentifier");
        title = wizard.schoolTypes.value(ip.row).toMap().value(kName).toString();
        chosen = ip.row == wizard.selectSchoolType;
        break;
    case kSchoolsTag:
        id = QStringLiteral("schoolsCellIdentifier");
        if (ip.section < wizard.schools.size())
            title = wizard.schools.at(ip.section).schools.value(ip.row).toMap().value(kName).toString();
        // Both parts must match, as the same row number occurs in every section.
        chosen = ip.section == wizard.selectSchool.section && ip.row == wizard.selectSchool.row;
        break;
    case kClassesTag:
        id = QStringLiteral("classesCellIdentifier");
        if (ip.section < wizard.classes.size())
            title = wizard.classes.at(ip.section).value(ip.row).toMap().value(kName).toString();
        chosen = ip.section == wizard.selectClass.section && ip.row == wizard.selectClass.row;
        break;
    case kRolesTag:
        id = QStringLiteral("rolesCellIdentifier");
        title = wizard.roles.value(ip.row).toMap().value(QStringLiteral("typevalue")).toString();
        chosen = ip.row == wizard.selectRole;
        break;
    default:
        id = QStringLiteral("coursesCellIdentifier");
        title = wizard.courses.value(ip.row).toMap().value(kName).toString();
        chosen = ip.row == wizard.selectCourse;
        break;
    }
    ui::TableViewCell* cell = table.dequeueReusableCell(id);
    if (!cell) {
        cell = new ui::TableViewCell(ui::CellStyle::Default, id);
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
    }
    // Set for every row, chosen or not, because a recycled cell still carries the mark of the row
    // it showed before.
    cell->imageView()->setImage(
        ui::Image::named(chosen ? QStringLiteral("addClass_selected") : QStringLiteral("addClass_unselected")));
    cell->textLabel()->setText(title);
    return cell;
}

QString AddClassViewController::titleForHeader(ui::TableView& table, int section)
{
    switch (table.tag()) {
    case kJoinedTag: return QStringLiteral("已加班级");
    case kSchoolTypeTag: return QStringLiteral("请选择学校类型");
    case kSchoolsTag:
        return section < wizard.schools.size() ? wizard.schools.at(section).letter : QString();
    case kClassesTag:
        // The grade name is taken from the group's first class, so the classes in a group are
        // expected to share one grade. An empty group gives an empty title.
        return section < wizard.classes.size()
            ? wizard.classes.at(section).value(0).toMap().value(QStringLiteral("gradename")).toString()
            : QString();
    case kRolesTag: return QStringLiteral("请选择角色");
    case kCoursesTag: return QStringLiteral("请选择课程");
    default: return {};
    }
}

QStringList AddClassViewController::sectionIndexTitles(ui::TableView& table)
{
    // Only the schools have the letter index at the side, matching their sections by letter.
    return table.tag() == kSchoolsTag ? schoolFirstLetters() : QStringList();
}

double AddClassViewController::heightForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (table.tag() != kJoinedTag)
        return 50;
    // Has to agree with the cell's layout: 165 for a tall row and 125 for a short one, strip
    // included, and 160 or 120 for the last row, whose strip is hidden.
    const double base = hasTallRow(text(joinedClasses.value(ip.row).toMap(), "membertype")) ? 160 : 120;
    return ip.row == joinedClasses.size() - 1 ? base : base + 5;
}

double AddClassViewController::heightForHeader(ui::TableView& table, int)
{
    return table.tag() == kJoinedTag || table.tag() == kSchoolsTag ? 30 : 50;
}

ui::View* AddClassViewController::viewForHeader(ui::TableView& table, int section)
{
    // Uses the height and title methods above, so the header drawn always fits the space the table
    // reserves for it.
    return classes::sectionHeaderView(table.width(), heightForHeader(table, section), titleForHeader(table, section));
}

// Reloads the rows to move the selection mark. The scroll position is saved first and put back
// without animation, so the list stays where the user tapped.
void AddClassViewController::chooseRow(ui::TableView& table, const ui::IndexPath& ip)
{
    const ui::Point offset = table.contentOffset();
    table.reloadData();
    table.setContentSize(ui::Size(table.width(), table.contentSize().height()));
    table.setContentOffset(offset, false);
}

void AddClassViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    // The chosen row is marked by its picture, so the table's own selection is removed at once.
    // Rows of the joined list can't be chosen; they act through their buttons.
    table.deselectRow(ip, true);
    if (table.tag() == kJoinedTag)
        return;
    // Checks at compile time that the first and last choice steps are as far apart as their tags
    // (15 - 11 = 4), which the conversion below relies on.
    static_assert(kCoursesTag - kSchoolTypeTag == StepCourse - StepSchoolType, "the tables' tags follow the steps");
    // The schools table, for example, gives 12 - 11 = 1, the step right after StepSchoolType.
    const int step = table.tag() - kSchoolTypeTag + StepSchoolType;
    wizard.choose(step, ip.section, ip.row);
    chooseRow(table, ip);
    // The step a moment later is this tap's work: the list takes no other
    // choice until it and the request it sends are done.
    QPointer<AddClassViewController> self(this);
    platform::MainQueue::after(0.3, [self, step, hold = platform::ActionHold::onActing()] {
        // Lives until the closure ends, so it covers the call to wizard.next. If the screen has
        // gone in the meantime, no step is taken.
        const platform::ActionHold::Acting acting(hold);
        if (self)
            self->wizard.next(step);
    });
}
