/*
 * Builds the parts of the timetable grid and the two full-screen editors opened from it. A column
 * makes either lesson cells or lesson-time rows, depending on its tag, and passes data and edit
 * mode down to them. A cell fetches the grade's courses, opens the chooser and saves the pick; a
 * time row opens the time editor and saves the new span. The editors know nothing of the server:
 * they report through a callback with a tag, and the cell or row that opened them removes them and
 * sends the request. Since the editors are put on the window and not inside their owner, the
 * owner's destructor has to dispose of them.
 */
#include "home/TimeTableViews.h"

#include "foundation/UIButtonStateTint.h"
#include "home/HomeSupport.h"
#include "models/reply/ReplyModel.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/core/Window.h"
#include "serverclient/OAuthClient.h"

#include <QScreen>
#include <QGuiApplication>

using serverclient::JSONReplyOperation;
using serverclient::OAuthClient;
using serverclient::ServerError;

namespace home {

// Reply codes, typed times and step counters all go through this one reading, so the same text
// gives the same number everywhere.
int leadingInt(const QVariant& value) { return models::fill::intValue(value); }

double hairline()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2.0;
    // Works out to one device pixel: 0.5 at scale 2, about 0.33 at scale 3 and 1 at scale 1.
    // Without a screen scale 2 is assumed, and a scale under 1 counts as 1.
    return 0.5 / (qMax(1.0, scale) / 2);
}

namespace {
ui::Label* makeLabel(const ui::Rect& frame, QWidget* parent, double size, const QColor& colour)
{
    auto* label = new ui::Label(frame, parent);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

ui::Window* overlayWindow()
{
    ui::Window* window = ui::Window::keyWindow();
    return window;
}

// An editor has to cover the navigation bar too, so it goes on the key window and in front of
// everything there. Without a key window it is still shown by itself.
void putOnWindow(ui::View* view)
{
    if (ui::Window* window = overlayWindow()) {
        window->addSubview(view);
        window->bringSubviewToFront(view);
    }
    view->show();
}

QString userId() { return storedUserId(); }

// Pads to the form used in the time texts: 7 gives "07" and 12 stays "12".
QString twoDigits(qint64 value)
{
    return value > 9 ? QString::number(value) : QStringLiteral("0") + QString::number(value);
}
} // namespace

// Header -------------------------------------------------------------------------------------

HCClassHeadView::HCClassHeadView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    const double w = frame.width();
    const double h = frame.height();
    schoolView = new ui::View(ui::Rect(0, 0, w, h / 2), this);
    schoolView->setBackgroundColor(hex(QStringLiteral("#58595D")));
    schoolLabel = makeLabel(ui::Rect(10, 0, 100, schoolView->height()), schoolView, 12, Qt::white);
    classLabel = makeLabel(ui::Rect(schoolView->width() - 110, 0, 100, schoolView->height()), schoolView, 12, Qt::white);
    weekView = new ui::View(ui::Rect(0, schoolView->frame().bottom(), w, h / 2), this);
    weekView->setBackgroundColor(hex(QStringLiteral("#EDEDED")));
    // The first 70 are left free above the side strip and the time column, and the five days share
    // the rest: a width of 375 gives 61 each.
    const double D = (weekView->width() - 70) / 5;
    const QStringList days{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"), QStringLiteral("周四"),
                           QStringLiteral("周五")};
    for (int i = 0; i < 5; ++i) {
        ui::Label* day = makeLabel(ui::Rect(70 + i * D, 0, D, weekView->height()), weekView, 12, hex(QStringLiteral("#8D8D8D")));
        day->setTextAlignment(ui::TextAlignment::Center);
        day->setText(days.at(i));
    }
}

void HCClassHeadView::updateSchoolViewWithModel(const ClassListInfo& info)
{
    const double barW = schoolView->width();
    const double barH = schoolView->height();
    schoolLabel->setText(info.schoolName);
    // Cutting to a whole number and adding 1 gives a width that is never below the measured one,
    // so the last character is not clipped: 80.4 becomes 81.
    const double sw = int(ui::Text::sizeWithFont(info.schoolName, schoolLabel->font(), ui::Size(barW, barH)).width()) + 1;
    schoolLabel->setFrame(ui::Rect(10, 0, sw, barH));
    const QString cls = info.gradename + info.name;
    classLabel->setText(cls);
    // The class text is measured in the room the school name leaves, so the school label must get
    // its frame first. With a 375-wide bar and a school label 121 wide, the label ends at 131 and
    // 244 remain. A very long school name gives 0, not a negative size.
    const double room = qMax(0.0, barW - schoolLabel->frame().right());
    const double cw = int(ui::Text::sizeWithFont(cls, classLabel->font(), ui::Size(room, barH)).width()) + 1;
    classLabel->setFrame(ui::Rect(barW - cw - 10, 0, cw, barH));
}

// Left strip ---------------------------------------------------------------------------------

HCClassLeftView::HCClassLeftView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    const double w = frame.width();
    const double h = frame.height();
    const auto half = [this, w, h](double y, const QString& colour, const QString& text) {
        ui::Label* l = makeLabel(ui::Rect(0, y, w, h / 2), this, 12, hex(QStringLiteral("#333333")));
        l->setBackgroundColor(hex(colour));
        l->setTextAlignment(ui::TextAlignment::Center);
        // The text has a line break between its two characters, so the label must not be held to
        // one line.
        l->setNumberOfLines(0);
        l->setText(text);
    };
    half(0, QStringLiteral("#86DB2B"), QStringLiteral("上\n午"));
    half(h / 2, QStringLiteral("#FED235"), QStringLiteral("下\n午"));
}

// Lesson cell ----------------------------------------------------------------------------------

HCLessionUnit::HCLessionUnit(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    // Creates all three buttons up front; the layout methods later only move, show and enable
    // them. The cell starts in viewing mode, with the add and edit buttons hidden and the name
    // filling the cell.
    const double w = frame.width();
    const double h = frame.height();
    defaultImageView = new ui::Button(ui::Rect((w - 30) / 2, (h - 30) / 2, 30, 30), this);
    defaultImageView->setBackgroundImageNamed(QStringLiteral("timeTable_bgLession"));
    defaultImageView->setAccessibilityLabel(QStringLiteral("添加课程"));
    defaultImageView->setHidden(true);
    textBut = new ui::Button(bounds(), this);
    textBut->setBackgroundColor(Qt::transparent);
    textBut->setFont(ui::Font::systemFont(11));
    textBut->setTitleColor(hex(QStringLiteral("#333333")), ui::StateNormal);
    // The name button serves as a display here: it stays disabled in viewing and in edit mode, so
    // a course is picked through the other two buttons.
    textBut->setEnabled(false);
    editBut = new ui::Button(ui::Rect((w - 30) / 2, 20, 30, 30), this);
    editBut->setBackgroundImageNamed(QStringLiteral("timeTable_editLession"));
    editBut->setAccessibilityLabel(QStringLiteral("修改课程"));
    editBut->setHidden(true);
    editBut->setEnabled(false);
    for (ui::Button* b : {defaultImageView, textBut, editBut})
        b->addAction(ui::ControlEvent::TouchUpInside, [this] { getcoursebygradeid(); });
}

// The chooser sits on the window, so it would outlive the cell and stay on screen if it were not
// disposed of here.
HCLessionUnit::~HCLessionUnit()
{
    if (courseNameView)
        courseNameView->deleteLater();
}

// Reads the title and not the model, because after a save the title is newer than the lesson
// record.
QString HCLessionUnit::shownName() const { return textBut->titleForState(ui::StateNormal); }

// Without a model the title is cleared, which is how a removed lesson disappears from the grid.
void HCLessionUnit::loadLessonTextWithModel(const std::optional<HCClassTimeTableModel>& m)
{
    model = m;
    textBut->setTitle(m ? m->coursename : QString(), ui::StateNormal);
}

// Undoes editLessionView: the name gets the whole cell back and both edit buttons go away.
void HCLessionUnit::editDoneLessionView()
{
    textBut->setFrame(bounds());
    defaultImageView->setHidden(true);
    editBut->setHidden(true);
    editBut->setEnabled(false);
}

// Has two layouts. After a save, only the add button shows, moved to the bottom of the cell so
// that it stays clear of the new name. On entering edit mode, the name moves to the top and one of
// the two buttons appears below it.
void HCLessionUnit::editLessionView(bool afterSave)
{
    const double w = width();
    const double h = height();
    if (afterSave) {
        defaultImageView->setFrame(ui::Rect(defaultImageView->x(), h - 30, 30, 30));
        defaultImageView->setHidden(false);
        editBut->setHidden(true);
        editBut->setEnabled(false);
        return;
    }
    textBut->setFrame(ui::Rect(0, 5, w, 15));
    // The edit button follows the name's lower edge: the name takes 5 to 20, so the button covers
    // 20 to 50.
    editBut->setFrame(ui::Rect(editBut->x(), textBut->frame().bottom(), 30, 30));
    // Decides between changing and adding: a cell with a named lesson gets the edit button, an
    // empty one the add button. The two are never visible together in this layout.
    const bool named = model && !model->coursename.isEmpty();
    defaultImageView->setHidden(named);
    editBut->setHidden(!named);
    editBut->setEnabled(named);
}

void HCLessionUnit::getcoursebygradeid()
{
    // fetching_ covers the time until the reply and courseNameView the time after it, so repeated
    // taps can't open a second chooser. Both callbacks have to clear fetching_, or the cell would
    // stop reacting.
    if (fetching_ || courseNameView)
        return; // one chooser at a time
    fetching_ = true;
    QPointer<HCLessionUnit> self(this);
    OAuthClient::sharedClient().getcourseByUserId(
        userId(), classListInfo.gradeid,
        [self](const QVariantMap& reply) {
            if (!self)
                return;
            self->fetching_ = false;
            self->loadCourseArrayWithResultObj(reply);
            // The chooser opens even when the list came back empty, since a course name can still
            // be typed in.
            self->showCourseView();
        },
        [self](JSONReplyOperation*, const ServerError&) {
            if (self)
                self->fetching_ = false;
        });
}

// Replaces the earlier list as a whole, so it must run before showCourseView, which hands the list
// to the chooser.
void HCLessionUnit::loadCourseArrayWithResultObj(const QVariant& reply)
{
    courseArray = modelsFrom<HCGradeCourseModel>(reply, QStringLiteral("classcourselist"));
}

void HCLessionUnit::showCourseView()
{
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    // Created without a parent and attached to the window by putOnWindow at the end, once both
    // callbacks are in place.
    auto* chooser = new HCCourseNameView(ui::Rect(0, 0, screen.width(), screen.height()), courseArray);
    courseNameView = chooser;
    QPointer<HCLessionUnit> self(this);
    chooser->addHCCourseNameViewBlock([self](const HCGradeCourseModel& course, int tag) {
        if (!self)
            return;
        // The tag 1002 is the confirm button and saves the typed name. The close button sends
        // 1001, which only removes the chooser and drops the text.
        if (tag == 1002)
            self->setLessionUnitWithCourseName(course);
        else
            self->dealWithCourseNameView();
    });
    chooser->addHCCourseNameViewClickBlock([self](const HCGradeCourseModel& course) {
        if (self)
            self->setLessionUnitWithCourseName(course);
    });
    putOnWindow(chooser);
}

// Takes the chooser off the screen at once but deletes it later, because this is also reached from
// a tap on one of the chooser's own buttons, whose handler is still running.
void HCLessionUnit::dealWithCourseNameView()
{
    if (courseNameView) {
        courseNameView->removeFromSuperview();
        courseNameView->deleteLater();
    }
    courseNameView = nullptr;
}

void HCLessionUnit::setLessionUnitWithCourseName(const HCGradeCourseModel& course)
{
    const QString name = course.name.isNull() ? QStringLiteral("") : course.name;
    // The cell's tag is its column, so tag 0 sends "星期一" and tag 4 "星期五". A tag outside the list
    // sends an empty weekday.
    const QString weekday = tag() >= 0 && tag() < weekdayNames().size() ? weekdayNames().at(tag()) : QStringLiteral("");
    // The class and slot ids come from the lesson-time record of the row, not from the lesson.
    // Until the lesson times have loaded, or for a row beyond their end, both are sent empty.
    const QString classid = courseModel ? courseModel->classid : QStringLiteral("");
    const QString slot = courseModel ? courseModel->id : QStringLiteral("");
    QPointer<HCLessionUnit> self(this);
    OAuthClient::sharedClient().setCourseTablebyUserId(
        userId(), classid, slot, weekday, name,
        [self, name](const QVariantMap& reply) {
            if (!self)
                return;
            // A refusal can arrive in a successful transfer, so the code is checked before
            // anything on screen changes.
            if (leadingInt(reply.value(QStringLiteral("code"))) != 0) {
                showAlert(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("错误提示"));
                return; // the chooser stays for another try
            }
            self->dealWithCourseNameView();
            // The title shows the saved course; the lesson record stays as the
            // timetable gave it until the screen loads the timetable again.
            self->textBut->setTitle(name, ui::StateNormal);
            // Uses the after-save layout because the model still holds the old lesson; the other
            // layout would choose its button from that.
            self->editLessionView(true);
        },
        [](JSONReplyOperation*, const ServerError&) {
            // Captures nothing of the cell, so the notice appears even if the cell is gone. An
            // open chooser stays and the user can try again.
            showAlert(QStringLiteral("通讯失败，请检查网络是否正常！"), QStringLiteral("错误提示"));
        });
}

// Course chooser -------------------------------------------------------------------------------

HCCourseNameView::HCCourseNameView(const ui::Rect& frame, const QList<HCGradeCourseModel>& courses, QWidget* parent)
    : ui::View(frame, parent), courseArray(courses)
{
    // Lays out a panel with a title bar, a line for a typed name and the grade's courses in rows
    // of three. The frames build on one another from top to bottom, so moving one part shifts
    // those below it.
    const double W = frame.width();
    const double H = frame.height();
    setBackgroundColor(hex(QStringLiteral("#626262")));
    bgView = new ui::View(ui::Rect(20, 130, W - 40, H - 200), this);
    bgView->setBackgroundColor(Qt::white);
    topView = new ui::View(ui::Rect(0, 0, bgView->width(), 44), bgView);
    topView->setBackgroundColor(hex(QStringLiteral("#3c3c3c")));
    titleLabel = makeLabel(ui::Rect(12, 0, 100, 44), bgView, 14, Qt::white);
    titleLabel->setText(QStringLiteral("请选择"));
    closeBut = new ui::Button(ui::Rect(topView->width() - 36, 6.5, 31, 31), topView);
    closeBut->setTag(1001);
    closeBut->setBackgroundImageNamed(QStringLiteral("timetable_cancel"));
    closeBut->setBackgroundColor(Qt::transparent);
    closeBut->setAccessibilityLabel(QStringLiteral("关闭"));
    closeBut->addAction(ui::ControlEvent::TouchUpInside, [this] { closeView(1001); });
    defineLabel = makeLabel(ui::Rect(11, topView->frame().bottom() + 12, 50, 22), bgView, 14, Qt::black);
    defineLabel->setText(QStringLiteral("自定义"));
    textFiled = new ui::TextField(ui::Rect(defineLabel->frame().right(), defineLabel->y(), 135, 22), bgView);
    textFiled->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    textFiled->setFont(ui::Font::systemFont(12));
    textFiled->setPlaceholder(QStringLiteral("请输入课程名称"));
    // The return key only puts the keyboard away; the typed name is sent by the confirm button
    // alone.
    textFiled->shouldReturn = [this] {
        textFiled->resignFirstResponder();
        return true;
    };
    commitBut = new ui::Button(ui::Rect(textFiled->frame().right() + 5, textFiled->y(), 30, 22), bgView);
    commitBut->setTag(1002);
    commitBut->setTitle(QStringLiteral("确定"), ui::StateNormal);
    commitBut->setTitleColor(Qt::black, ui::StateNormal);
    commitBut->setFont(ui::Font::systemFont(12));
    commitBut->setBackgroundColor(hex(QStringLiteral("#1F6599")));
    commitBut->addAction(ui::ControlEvent::TouchUpInside, [this] { closeView(1002); });
    // The panel keeps 7 free at either side, and the width is cut to a whole number: a 335-wide
    // panel gives columns of 107.
    const int column = int((bgView->width() - 14) / 3);
    const double top = textFiled->frame().bottom() + 20;
    for (int n = 0; n < courseArray.size(); ++n) {
        // Fills row by row. Course 4 falls in column 1 of row 1: with 107-wide columns x is 114
        // and y is 30 below the first row.
        auto* b = new ui::Button(ui::Rect(7 + column * (n % 3), top + 30 * (n / 3), column, 30), bgView);
        b->setBackgroundColor(Qt::transparent);
        b->setTitle(courseArray.at(n).name, ui::StateNormal);
        b->setTitleColor(Qt::black, ui::StateNormal);
        b->setFont(ui::Font::systemFont(14));
        b->setTag(n);
        b->addAction(ui::ControlEvent::TouchUpInside, [this, n] { butClick(n); });
        courseButtons << b;
    }
}

// The tag is the course's index in courseArray. An index outside the list is ignored, and so is a
// tap before a callback is set.
void HCCourseNameView::butClick(int tag)
{
    if (tag < 0 || tag >= courseArray.size())
        return;
    if (click_)
        click_(courseArray.at(tag));
}

// Both the close and the confirm button end here and pass the typed text on; the receiver tells
// them apart by the tag. The record carries only a name, its id stays unset.
void HCCourseNameView::closeView(int tag)
{
    HCGradeCourseModel typed;
    typed.name = textFiled->text();
    // Hands on an empty string and never a null one, so the receiver gets a plain text even when
    // nothing was typed.
    if (typed.name.isNull())
        typed.name = QStringLiteral("");
    if (block_)
        block_(typed, tag);
}

// Lesson-time row ------------------------------------------------------------------------------

HCCourseTimeUnitView::HCCourseTimeUnitView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent) {}

HCCourseTimeUnitView::~HCCourseTimeUnitView()
{
    // As with the lesson cell, the editor lives on the window and has to be disposed of together
    // with its row.
    if (courseTimeView)
        courseTimeView->deleteLater();
}

// Kept apart from the constructor because the row's title depends on tag(), which the column sets
// after creating the row. It must run once before any other method touches the labels.
void HCCourseTimeUnitView::initUI()
{
    const double w = width();
    const double h = height();
    timeLabel = makeLabel(ui::Rect(0, h - 20, w, 15), this, 7, hex(QStringLiteral("#333333")));
    timeLabel->setTextAlignment(ui::TextAlignment::Center);
    timeLabel->setText(QStringLiteral("00:00-00:00"));
    // Both labels are placed from the bottom up, so they keep their distance to the lower edge
    // whatever the row height. In a row 62 high the time starts at 42 and the title at 25.
    textLabel = makeLabel(ui::Rect(0, timeLabel->y() - 17, w, 15), this, 10, hex(QStringLiteral("#333333")));
    textLabel->setTextAlignment(ui::TextAlignment::Center);
    textLabel->setText(lessonTitles().value(tag()));
    editBut = new ui::Button(ui::Rect(0, 0, 17, 17), this);
    editBut->setBackgroundImageNamed(QStringLiteral("timeTable_editTme"));
    editBut->setAccessibilityLabel(QStringLiteral("修改时间"));
    editBut->addAction(ui::ControlEvent::TouchUpInside, [this] { editCourseTime(); });
    editBut->setHidden(true);
}

void HCCourseTimeUnitView::loadLessonTextWithModel(const std::optional<HCCourseTimeModel>& m)
{
    model = m;
    if (!m) {
        // A row the reply no longer fills shows its fixed name and no time.
        textLabel->setText(lessonTitles().value(tag()));
        timeLabel->setText(QStringLiteral("00:00-00:00"));
        return;
    }
    // A name shorter than two characters counts as missing and gives way to the fixed title of the
    // row.
    textLabel->setText(m->timename.size() >= 2 ? m->timename : lessonTitles().value(tag()));
    const QString span = m->starttime + QLatin1Char('-') + m->endtime;
    // With both times empty the span is just "-", one character long, so the placeholder is shown
    // instead.
    timeLabel->setText(span.size() >= 2 ? span : QStringLiteral("00:00-00:00"));
}

void HCCourseTimeUnitView::editCourseTime()
{
    // One editor at a time; courseTimeView is cleared again when the editor reports back.
    if (courseTimeView)
        return;
    ui::PhoneWindow::shared().setStatusBarHidden(true);
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    // The editor starts from the text on show, so a row without a time opens with zeros.
    auto* editor = new HCCourseTimeView(ui::Rect(0, 0, screen.width(), screen.height()), classListInfo, tag(), timeLabel->text());
    courseTimeView = editor;
    QPointer<HCCourseTimeUnitView> self(this);
    editor->addHCCourseTimeViewBlock([self](int t, const QString& start, const QString& end) {
        if (self)
            self->dealWithCourseTimeView(t, start, end);
    });
    editor->setBackgroundColor(QColor(0, 0, 0, 128));
    putOnWindow(editor);
}

// Removes the editor for either button, and goes on to save only for the confirm tag 1001. The
// editor is therefore already gone when the reply comes; after an error the row keeps its old time
// and has to be opened again.
void HCCourseTimeUnitView::dealWithCourseTimeView(int t, const QString& start, const QString& end)
{
    if (courseTimeView) {
        courseTimeView->removeFromSuperview();
        courseTimeView->deleteLater();
    }
    courseTimeView = nullptr;
    if (t != 1001)
        return;
    // A row without a record sends an empty slot id and name. The name is sent back unchanged,
    // since only the times can be edited here.
    const QString slot = model ? model->id : QStringLiteral("");
    const QString name = model ? model->timename : QStringLiteral("");
    QPointer<HCCourseTimeUnitView> self(this);
    OAuthClient::sharedClient().setCoursetimebyUserId(
        userId(), slot, classListInfo.classid, start, end, name,
        [self, start, end](const QVariantMap& reply) {
            if (!self)
                return;
            if (leadingInt(reply.value(QStringLiteral("code"))) != 0) {
                const QString msg = reply.value(QStringLiteral("msg")).toString();
                showAlert(msg.isEmpty() ? QStringLiteral("保存失败") : msg, QStringLiteral("错误提示"));
                return;
            }
            // The label changes only after the server has accepted the times, so it never shows a
            // span that was refused.
            self->timeLabel->setText(start + QLatin1Char('-') + end);
            // Keeps the row's record in step with the label. A row that had no record doesn't get
            // one here.
            if (self->model) {
                self->model->starttime = start;
                self->model->endtime = end;
            }
        },
        [](JSONReplyOperation*, const ServerError&) {
            showAlert(QStringLiteral("通讯失败，请检查网络是否正常！"), QStringLiteral("错误提示"));
        });
}

// Time field ------------------------------------------------------------------------------------

HCTimeSelectView::HCTimeSelectView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    // Three equal bands: plus at the top, the field in the middle, minus at the bottom. The
    // stepper tags 1001 and 1002 go to changeTime, which treats other values as typed input.
    const double w = frame.width();
    const double band = frame.height() / 3;
    const auto stepper = [this, w, band](double y, int tag, const QString& title) {
        auto* b = new ui::Button(ui::Rect(0, y, w, band), this);
        b->setTag(tag);
        b->setBackgroundColor(hex(QStringLiteral("#D7D7D7")));
        b->setTitle(title, ui::StateNormal);
        b->setTitleColor(hex(QStringLiteral("#808080")), ui::StateNormal);
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica-Bold"), 18));
        b->addAction(ui::ControlEvent::TouchUpInside, [this, tag] { changeTime(tag); });
        return b;
    };
    addBut = stepper(0, 1001, QStringLiteral("+"));
    timeField = new ui::TextField(ui::Rect(0, band, w, band), this);
    timeField->setBackgroundColor(Qt::white);
    timeField->setFont(ui::Font::systemFont(14));
    timeField->setTextColor(hex(QStringLiteral("#666666")));
    timeField->setTextAlignment(ui::TextAlignment::Center);
    reduceBut = stepper(2 * band, 1002, QStringLiteral("-"));
    timeField->shouldChangeCharacters = [this](int, int, const QString&) {
        QPointer<HCTimeSelectView> self(this);
        // The hook is asked before the field takes the new characters, so the text is read 0.1
        // seconds later. The guarded pointer covers an editor closed within that time.
        platform::MainQueue::after(0.1, [self] {
            if (self)
                self->changeTime(0);
        });
        return true;
    };
    timeField->shouldBeginEditingHook = [this] {
        timeField->setPlaceholder(QString());
        return true;
    };
    // Moves the whole panel to the top while a field is being edited. The end hook puts it back to
    // 130, which has to match the y that HCCourseTimeView gives its panel.
    timeField->didBeginEditingHook = [this] {
        if (ui::View* panel = superview())
            panel->setFrame(ui::Rect(panel->x(), 0, panel->width(), panel->height()));
    };
    timeField->didEndEditingHook = [this] {
        timeField->setPlaceholder(QStringLiteral("00"));
        if (ui::View* panel = superview())
            panel->setFrame(ui::Rect(panel->x(), 130, panel->width(), panel->height()));
    };
    timeField->shouldReturn = [this] {
        timeField->resignFirstResponder();
        return true;
    };
}

void HCTimeSelectView::readCounter() { timeCount = leadingInt(timeField->text()); }

// Reads the counter again on layout, so the steppers continue from the text the field holds.
void HCTimeSelectView::layoutSubviews()
{
    ui::View::layoutSubviews();
    readCounter();
}

// Steps wrap around at the ends: an hour goes from 23 to 0 with plus, a minute from 0 to 59 with
// minus. Typed values are taken as they are, without a limit here; the range is checked when the
// editor is confirmed.
void HCTimeSelectView::changeTime(int button)
{
    const qint64 top = isHourField() ? 23 : 59;
    if (button == 1001)
        timeCount = timeCount == top ? 0 : timeCount + 1;
    else if (button == 1002)
        timeCount = timeCount == 0 ? top : timeCount - 1;
    else
        readCounter();
    // Writes the number back in two digits for typed input as well, so "7" turns into "07" shortly
    // after the key press.
    timeField->setText(twoDigits(timeCount));
    timeField->setBorder(1, hex(QStringLiteral("#F37E23")));
    // Must come after the text is set, because the listener builds its label from the fields and
    // not from the counter.
    if (block_)
        block_(tag());
}

// Lesson-time editor ------------------------------------------------------------------------------

HCCourseTimeView::HCCourseTimeView(const ui::Rect& frame, const ClassListInfo&, int, const QString& time, QWidget* parent)
    : ui::View(frame, parent)
{
    // Builds the panel first and fills in the values last, so the fields and the label exist when
    // the callbacks are connected. The class info and the row number are not used.
    const double W = frame.width();
    const double H = frame.height();
    bgView = new ui::View(ui::Rect(20, 130, W - 40, H - 200), this);
    bgView->setBackgroundColor(hex(QStringLiteral("#0A0A0A")));
    auto* clock = new ui::ImageView(ui::Rect(10, 10, 15, 15), bgView);
    clock->setImage(ui::Image::named(QStringLiteral("timeTable_timeIcon")));
    timeShowLabel = makeLabel(ui::Rect(30, 0, 90, 35), bgView, 14, Qt::white);
    timeShowLabel->setText(time.isEmpty() ? QStringLiteral("00:00-00:00") : time);
    const auto field = [this](const ui::Rect& r, int tag) {
        auto* f = new HCTimeSelectView(r, bgView);
        f->setTag(tag);
        f->setBackgroundColor(hex(QStringLiteral("#f2f2f2")));
        return f;
    };
    const auto caption = [this](const ui::Rect& of, const QString& text) {
        ui::Label* l = makeLabel(ui::Rect(10, of.y(), 85, of.height()), bgView, 14, Qt::white);
        l->setText(text);
    };
    startTimeHour = field(ui::Rect(100, 50, 50, 85), 1001);
    caption(startTimeHour->frame(), QStringLiteral("开始时间"));
    startTimeMinute = field(ui::Rect(startTimeHour->frame().right() + 10, startTimeHour->y(), 50, 85), 1002);
    // The end time sits below the start time and takes its position from it: the start fields
    // cover 50 to 135, the end fields 149 to 234.
    endTimeHour = field(ui::Rect(100, startTimeHour->frame().bottom() + 14, 50, 85), 1003);
    caption(endTimeHour->frame(), QStringLiteral("结束时间"));
    endTimeMinute = field(ui::Rect(endTimeHour->frame().right() + 10, endTimeHour->y(), 50, 85), 1004);
    auto* bar = new ui::View(ui::Rect(0, bgView->height() - 44, bgView->width(), 44), bgView);
    bar->setBackgroundColor(hex(QStringLiteral("#939393")));
    // Three gaps of 5 go off the bar's width and the two buttons share the rest: a 335-wide bar
    // gives 160 each, at x 5 and 170.
    const double bw = (bar->width() - 15) / 2;
    const auto barButton = [bar, bw, this](double x, int tag, const QString& title) {
        auto* b = new ui::Button(ui::Rect(x, 5, bw, bar->height() - 10), bar);
        b->setTag(tag);
        b->setTitle(title, ui::StateNormal);
        b->setBackgroundColor(hex(QStringLiteral("#D7D7D7")));
        UIButtonStateTint::setBackgroundColor(b, hex(QStringLiteral("#f2f2f2")), ui::StateNormal);
        b->setFont(ui::Font::systemFont(12));
        b->setTitleColor(hex(QStringLiteral("#1E1E1E")), ui::StateNormal);
        b->addAction(ui::ControlEvent::TouchUpInside, [this, tag] { buttonClick(tag); });
        return b;
    };
    confirmButton = barButton(5, 1001, QStringLiteral("确定"));
    closeButton = barButton(confirmButton->frame().right() + 5, 1002, QStringLiteral("关闭窗口"));

    // Starting values from the row's span.
    const QStringList span = time.split(QLatin1Char('-'));
    const QString start = span.value(0);
    const QString end = span.size() > 1 ? span.value(1) : QString();
    const auto piece = [](const QString& text, int i) {
        const QStringList p = text.split(QLatin1Char(':'));
        return p.size() > i && !text.isEmpty() ? p.at(i) : QStringLiteral("00");
    };
    const QList<QPair<HCTimeSelectView*, QString>> values{{startTimeHour, piece(start, 0)},
                                                          {startTimeMinute, piece(start, 1)},
                                                          {endTimeHour, piece(end, 0)},
                                                          {endTimeMinute, piece(end, 1)}};
    for (const auto& [f, value] : values) {
        // A zero is left as placeholder text, so the user can type without deleting it first.
        if (value == QLatin1String("00")) {
            f->timeField->setText(QString());
            f->timeField->setPlaceholder(QStringLiteral("00"));
        } else {
            f->timeField->setText(value);
        }
        // Sets the counter now, so that the first tap on plus or minus starts from the value
        // shown.
        f->readCounter();
        f->addHCTimeSelectViewBlock([this](int t) { showSelectTime(t); });
    }
}

// Rebuilds the whole label from the four fields whichever one changed, hence the unused parameter.
// An empty field shows as "00", in line with its placeholder.
void HCCourseTimeView::showSelectTime(int)
{
    const auto v = [](HCTimeSelectView* f) {
        const QString t = f->timeField->text();
        return t.isEmpty() ? QStringLiteral("00") : t;
    };
    timeShowLabel->setText(QStringLiteral("%1:%2-%3:%4").arg(v(startTimeHour), v(startTimeMinute), v(endTimeHour), v(endTimeMinute)));
}

void HCCourseTimeView::buttonClick(int tag)
{
    ui::PhoneWindow::shared().setStatusBarHidden(false);
    const QString label = timeShowLabel->text();
    if (tag == 1002) {
        // Closing passes on the two halves of the label, so "08:00-08:45" gives "08:00" and
        // "08:45". The time row ignores them for this tag and just removes the editor.
        if (block_)
            block_(1002, label.section(QLatin1Char('-'), 0, 0), label.section(QLatin1Char('-'), -1));
        return;
    }
    const int sh = leadingInt(startTimeHour->timeField->text());
    const int sm = leadingInt(startTimeMinute->timeField->text());
    const int eh = leadingInt(endTimeHour->timeField->text());
    const int em = leadingInt(endTimeMinute->timeField->text());
    const bool inRange = sh >= 0 && sh <= 23 && eh >= 0 && eh <= 23 && sm >= 0 && sm <= 59 && em >= 0 && em <= 59;
    // The end has to be later than the start on the same day: 08:00 to 08:45 passes, while 08:00
    // to 08:00 and 23:30 to 00:10 are refused.
    const bool ordered = sh < eh || (sh == eh && sm < em);
    if (!inRange || !ordered) {
        showAlert(QStringLiteral("您选择的时间不正确"));
        // No callback is made, so the editor stays open with the entered values and can be
        // corrected.
        return;
    }
    // What goes to the server is what was checked.
    const QString start = twoDigits(sh) + QLatin1Char(':') + twoDigits(sm);
    const QString end = twoDigits(eh) + QLatin1Char(':') + twoDigits(em);
    if (block_)
        block_(1001, start, end);
}

// Columns -------------------------------------------------------------------------------------------

HCTimeTabelUnitView::HCTimeTabelUnitView(const ui::Rect& frame, int count, int tag, const ClassListInfo& info,
                                         QWidget* parent)
    : ui::View(frame, parent), classListInfo(info), courseCount(count), viewTag(tag)
{
    // The tag picks the kind of column for good, so only one of the two cell lists is ever filled.
    // Loops over the other one simply do nothing.
    if (tag == 1000)
        initTimeUI();
    else
        initUI();
}

// Draws only the left and top edge, because the right and bottom lines come from the neighbouring
// cells; drawing all four would double them. The lines take no input, so taps near an edge still
// reach the cell.
void HCTimeTabelUnitView::addLines(ui::View* cell)
{
    const double t = hairline();
    auto* left = new ui::View(ui::Rect(0, 0, t, cell->height()), cell);
    left->setBackgroundColor(hex(QStringLiteral("#dcdcdc")));
    left->setUserInteractionEnabled(false);
    auto* top = new ui::View(ui::Rect(0, 0, cell->width(), t), cell);
    top->setBackgroundColor(hex(QStringLiteral("#dcdcdc")));
    top->setUserInteractionEnabled(false);
}

void HCTimeTabelUnitView::initUI()
{
    // Guards the division below; without rows the column stays empty.
    if (courseCount <= 0)
        return;
    // The rows share the height evenly and need not be whole numbers: 499 over 8 rows gives
    // 62.375. The time column uses the same sum, so its rows line up with the lessons.
    const double R = height() / courseCount;
    for (int r = 0; r < courseCount; ++r) {
        auto* cell = new HCLessionUnit(ui::Rect(0, R * r, width(), R), this);
        cell->classListInfo = classListInfo;
        // All cells of a column carry the column's tag, which setLessionUnitWithCourseName turns
        // into the weekday. The row is known only from the position in viewArray.
        cell->setTag(viewTag);
        cell->setBackgroundColor(hex(QStringLiteral("#FBFBFB")));
        addLines(cell);
        viewArray << cell;
    }
}

void HCTimeTabelUnitView::initTimeUI()
{
    if (courseCount <= 0)
        return;
    const double R = height() / courseCount;
    for (int r = 0; r < courseCount; ++r) {
        auto* row = new HCCourseTimeUnitView(ui::Rect(0, R * r, width(), R), this);
        // Here the tag is the row and not the column. It has to be set before initUI, which looks
        // up the row's title with it.
        row->setTag(r);
        row->classListInfo = classListInfo;
        row->initUI();
        row->setBackgroundColor(hex(QStringLiteral("#FBFBFB")));
        addLines(row);
        timeViewArray << row;
    }
}

void HCTimeTabelUnitView::loadLessionWithModelArray(const QList<HCClassTimeTableModel>& lessons, int)
{
    // Uses the column's own courseCount; the count passed in is ignored.
    for (int r = 0; r < courseCount && r < viewArray.size(); ++r) {
        const QString title = lessonTitles().value(r);
        std::optional<HCClassTimeTableModel> found;
        for (const HCClassTimeTableModel& m : lessons)
            if (m.timehead == title) {
                found = m;
                break;
            }
        // A lesson the new timetable no longer holds leaves its cell empty.
        viewArray.at(r)->loadLessonTextWithModel(found);
    }
}

// Slots are paired with rows by position: the first record belongs to row 0, and so on. Rows past
// the end of the list lose their old slot, so no save goes out with an outdated id.
void HCTimeTabelUnitView::setCourseTimeArray(const QList<HCCourseTimeModel>& list)
{
    for (int i = 0; i < viewArray.size(); ++i)
        viewArray.at(i)->courseModel = i < list.size() ? std::optional<HCCourseTimeModel>(list.at(i)) : std::nullopt;
}

void HCTimeTabelUnitView::loadCourseTimeViewWithModelArray(const QList<HCCourseTimeModel>& list)
{
    // Pairs by position in the same way as setCourseTimeArray, so a row shows the very slot its
    // lessons are saved under. Rows without a record go back to their default texts.
    for (int i = 0; i < timeViewArray.size(); ++i)
        timeViewArray.at(i)->loadLessonTextWithModel(i < list.size() ? std::optional<HCCourseTimeModel>(list.at(i))
                                                                     : std::nullopt);
}

// The flag means different things for the two kinds. For kind 0 it hides the edit buttons of the
// time rows; otherwise it is passed on as afterSave, so false gives the normal edit layout.
void HCTimeTabelUnitView::editTimeTabelUnitViewWithTag(int kind, bool hidden)
{
    if (kind == 0) {
        for (HCCourseTimeUnitView* row : timeViewArray)
            row->editBut->setHidden(hidden);
        return;
    }
    for (HCLessionUnit* cell : viewArray)
        cell->editLessionView(hidden);
}

// Ends edit mode for the lesson cells. The time rows are handled through kind 0 with the flag set
// to true.
void HCTimeTabelUnitView::editTimeTabelUnitViewWithHidden()
{
    for (HCLessionUnit* cell : viewArray)
        cell->editDoneLessionView();
}

} // namespace home
