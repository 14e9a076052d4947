/*
 * Runs the timetable screen of one class: it lays out the grid once, then asks the server for
 * lessons, last editor and lesson times at each appearance. The replies arrive independently and
 * in no fixed order, and each fills its own part of the grid. Lessons are grouped by weekday into
 * modelArray and handed to the column with the same index. Entering edit mode first asks the
 * server for the lock; the editing flag then decides how reloaded cells are laid out.
 * classListInfo has to be set before the view loads, because the row count and the cells are built
 * from it.
 */
#include "home/TimeTableViewController.h"

#include "home/HomeSupport.h"
#include "models/reply/ReplyModel.h"
#include "home/TimeTableViews.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "serverclient/OAuthClient.h"

using serverclient::OAuthClient;

namespace home {

// The letters are tested in the order L, J, H and with case, so an id holding both J and H gives
// 8.
int HCTimeTableVC::courseCountFor(const QString& gradeid)
{
    if (gradeid.contains(QLatin1Char('L')))
        return 6;
    if (gradeid.contains(QLatin1Char('J')))
        return 8;
    if (gradeid.contains(QLatin1Char('H')))
        return 10;
    return 8;
}

bool HCTimeTableVC::lockedValue(const QVariant& value)
{
    // The reply models' flag reading: a JSON true, a non-zero number, or a text
    // whose first significant character is Y, T or a digit 1 to 9.
    return models::fill::toFlag(value);
}

void HCTimeTableVC::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    loadResources();
    setTitle(QStringLiteral("课程表"));
    view()->setBackgroundColor(hex(QStringLiteral("#f2f2f2")));
    setEditButton(false);
    // The row count must be known before initUI, as the columns create their cells from it in
    // their constructors and don't change the number later.
    getCourseCount();
    modelArray.clear();
    courseTimelist.clear();
    initUI();
}

// Replaces the bar item and the flag together, so the button on show always matches the mode. The
// edit button only asks for the lock; the mode changes when the answer allows it.
void HCTimeTableVC::setEditButton(bool editing)
{
    editing_ = editing;
    if (editing)
        navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("完成"), [this] { doneClassLession(); }));
    else
        navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("编辑"), [this] { getcoursetablelock(); }));
}

void HCTimeTableVC::initUI()
{
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    const double W = screen.width();
    const double H = screen.height();
    const double N = 64;
    const double top = contentTop(this);
    // The cells get what is left after the 60-high header, the 64 taken off for the bar and the
    // 44-high bottom line. On a 375 by 667 screen G is 499 and C is 60, so the columns start at
    // 75, 135, 195, 255 and 315 and end at the right edge.
    const double G = H - 60 - N - 44;
    const double C = (W - 25 - 50) / 5;
    // The grid starts under the navigation bar.
    auto* grid = new ui::View(ui::Rect(0, top, W, H - N), view());
    headView = new HCClassHeadView(ui::Rect(0, 0, W, 60), grid);
    headView->setBackgroundColor(Qt::transparent);
    headView->updateSchoolViewWithModel(classListInfo);
    leftView = new HCClassLeftView(ui::Rect(0, 60, 25, G), grid);
    // The tag 1000 makes this column build lesson-time rows; the tags 0 to 4 below build lesson
    // cells for that weekday.
    perCourseTimeView = new HCTimeTabelUnitView(ui::Rect(25, 60, 50, G), courseCount, 1000, classListInfo, grid);
    perCourseTimeView->setTag(1000);
    perCourseTimeView->setBackgroundColor(hex(QStringLiteral("#FBFBFB")));
    viewArray.clear();
    for (int i = 0; i < 5; ++i) {
        auto* column = new HCTimeTabelUnitView(ui::Rect(75 + i * C, 60, C, G), courseCount, i, classListInfo, grid);
        column->setBackgroundColor(hex(QStringLiteral("#FBFBFB")));
        viewArray << column;
    }
    bottomLabel = new ui::Label(ui::Rect(0, 60 + G, W, 44), grid);
    bottomLabel->setBackgroundColor(Qt::transparent);
    bottomLabel->setFont(ui::Font::systemFont(12));
    bottomLabel->setTextAlignment(ui::TextAlignment::Center);
    bottomLabel->setTextColor(hex(QStringLiteral("#F2B081")));
    grid->bringSubviewToFront(bottomLabel);
}

// Loads everything again whenever the screen comes back, so changes made elsewhere show up. It
// also brings back the status bar, which the lesson-time editor hides.
void HCTimeTableVC::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    gettimetablebyclassid();
    gettimetableedituser();
    getcoursetimebyclassid();
    ui::PhoneWindow::shared().setStatusBarHidden(false);
}

void HCTimeTableVC::gettimetablebyclassid()
{
    // The reply can come after the screen is closed, so the callback holds a guarded pointer and
    // does nothing once it is null. The other requests here follow the same pattern.
    QPointer<HCTimeTableVC> self(this);
    OAuthClient::sharedClient().gettimetablebyclassid(storedUserId(), classListInfo.classid,
                                                      [self](const QVariantMap& reply) {
                                                          if (self)
                                                              self->loadModelWithResultObj(reply);
                                                      },
                                                      {});
}

void HCTimeTableVC::gettimetableedituser()
{
    QPointer<HCTimeTableVC> self(this);
    OAuthClient::sharedClient().gettimetableedituserByclassid(storedUserId(), classListInfo.classid,
                                                              [self](const QVariantMap& reply) {
                                                                  if (self)
                                                                      self->updateInfo(reply);
                                                              },
                                                              {});
}

void HCTimeTableVC::getcoursetimebyclassid()
{
    QPointer<HCTimeTableVC> self(this);
    OAuthClient::sharedClient().getcoursetimebyUserid(storedUserId(), classListInfo.classid,
                                                      [self](const QVariantMap& reply) {
                                                          if (self)
                                                              self->loadCourseTimes(reply);
                                                      },
                                                      {});
}

void HCTimeTableVC::getcoursetablelock()
{
    QPointer<HCTimeTableVC> self(this);
    OAuthClient::sharedClient().getcoursetablelockByclassid(
        storedUserId(), classListInfo.classid,
        [self](const QVariantMap& reply) {
            // The lock notice comes before the check on self, so it appears even if the screen has
            // gone. If the request fails nothing happens and the grid stays in viewing mode.
            if (lockedValue(reply.value(QStringLiteral("locked")))) {
                showAlert(QStringLiteral("课程表已被班主任锁定,无法修改"));
                return;
            }
            if (self)
                self->editClassLession();
        },
        {});
}

// Shows the edit buttons of the time rows (kind 0) and puts the lesson cells into their edit
// layout (kind 1). The views must exist, so initUI has to have run.
void HCTimeTableVC::editClassLession()
{
    setEditButton(true);
    perCourseTimeView->editTimeTabelUnitViewWithTag(0, false);
    for (HCTimeTabelUnitView* column : viewArray)
        column->editTimeTabelUnitViewWithTag(1, false);
}

// Only switches the layout back. Nothing is saved here, because each change was already sent by
// its own editor.
void HCTimeTableVC::doneClassLession()
{
    setEditButton(false);
    perCourseTimeView->editTimeTabelUnitViewWithTag(0, true);
    for (HCTimeTabelUnitView* column : viewArray)
        column->editTimeTabelUnitViewWithHidden();
}

// Leaves five lists in modelArray, one per weekday and possibly empty, so the index always matches
// the column. A lesson whose weekday is not one of the five names is dropped. A reply without the
// list clears the grid.
void HCTimeTableVC::loadModelWithResultObj(const QVariantMap& reply)
{
    modelArray.clear();
    const QList<HCClassTimeTableModel> all = modelsFrom<HCClassTimeTableModel>(reply, QStringLiteral("timetablelist"));
    for (const QString& day : weekdayNames()) {
        QList<HCClassTimeTableModel> lessons;
        for (const HCClassTimeTableModel& m : all)
            if (m.weekday == day)
                lessons << m;
        modelArray << lessons;
    }
    ReloadView();
}

void HCTimeTableVC::ReloadView()
{
    // Bounded by both lists, so a call before the columns or the lessons exist does nothing.
    for (int i = 0; i < viewArray.size() && i < modelArray.size(); ++i) {
        viewArray.at(i)->loadLessionWithModelArray(modelArray.at(i), courseCount);
        // A reload in edit mode keeps the cells in their edit layout.
        if (editing_)
            viewArray.at(i)->editTimeTabelUnitViewWithTag(1, false);
    }
}

void HCTimeTableVC::updateInfo(const QVariantMap& reply)
{
    const auto text = [&reply](const char* key) {
        const QVariant v = reply.value(QString::fromLatin1(key));
        return v.isNull() ? QString() : v.toString();
    };
    // Both texts go in through one arg call, so a percent sign followed by a digit in the editor's
    // name is not taken for a placeholder. Missing values leave their place empty.
    bottomLabel->setText(QStringLiteral("最近更新：%1%2编辑了课程表!").arg(text("editname"), text("editdate")));
}

void HCTimeTableVC::loadCourseTimes(const QVariant& reply)
{
    // A reply with a non-zero code is ignored, and the times already on show stay.
    if (reply.typeId() != QMetaType::QVariantMap || leadingInt(reply.toMap().value(QStringLiteral("code"))) != 0)
        return;
    courseTimelist = modelsFrom<HCCourseTimeModel>(reply, QStringLiteral("coursetimelist"));
    // An empty viewArray means initUI has not run, and then perCourseTimeView is still null.
    if (!viewArray.isEmpty())
        perCourseTimeView->loadCourseTimeViewWithModelArray(courseTimelist);
    // The lesson cells need the slots as well: saving a lesson sends the class id and slot id of
    // its row.
    for (HCTimeTabelUnitView* column : viewArray)
        column->setCourseTimeArray(courseTimelist);
}

} // namespace home
