/*
 * Lets the user pick a day, or a day and a time, on two modal screens and in two alert-sized
 * views. The wheels are seeded from texts in the user defaults, and a text that does not parse
 * counts as absent. On confirming, a screen writes its result back to the defaults or, if the
 * day-and-time screen has a callback, hands it over there; then it dismisses itself. The alert
 * views only seed and place their wheels, which their owner reads directly.
 */
#include "foundation/pickers/DateTimeViewController.h"

#include "foundation/internal/FoundationImages.h"
#include "foundation/internal/ScreenHelpers.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kTime = QStringLiteral("HH:mm:ss");
// This must stay kDay, one space and kTime: chosenMoment joins the two parts that way, and
// submitPage parses the result with this format.
const QString kMoment = QStringLiteral("yyyy-MM-dd HH:mm:ss");

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

QDateTime now() { return platform::Clock::currentDateTime(); }

ui::DatePicker* wheel(const ui::Rect& frame, ui::DatePickerMode mode, ui::View* parent)
{
    auto* picker = new ui::DatePicker(frame, parent);
    picker->setMode(mode);
    picker->setLocale(QLocale(QStringLiteral("zh_CN")));
    picker->setAutoresizesWidth(true);
    return picker;
}

//! A day text "yyyy-MM-dd" as a date at midnight; invalid when it does not parse.
QDateTime parseDay(const QString& text)
{
    const QDate day = QDate::fromString(text, kDay);
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

//! A time text "HH:mm:ss" on today's date; invalid when it does not parse.
QDateTime parseTime(const QString& text)
{
    const QTime time = QTime::fromString(text, kTime);
    return time.isValid() ? QDateTime(now().date(), time) : QDateTime();
}

//! The picker's screen was drawn 568 points high, its frames in screen
//! points. Each of its views keeps its distance to the bottom edge (the
//! screen's, which the view shares), so it stands where the drawing puts it
//! whether the view starts under the bar or at the top, on any height.
constexpr double kDrawnHeight = 568;

// For example, with drawnY 168 the top lies 568 - 168 = 400 points above the bottom edge: y is 168
// in a view 568 high and 104 in one 504 high. The width leaves x free on both sides, so 320 with x
// 10 gives 300, and it never goes below zero.
ui::Rect fromBottom(const ui::View* view, double x, double drawnY, double height)
{
    return ui::Rect(x, view->height() - (kDrawnHeight - drawnY), qMax(0.0, view->width() - 2 * x), height);
}

ui::Button* confirmButton(std::function<void()> action)
{
    ui::Button* button = foundation::textBarButton(QStringLiteral("确定"), ui::Rect(0, 3, 35, 45), std::move(action));
    button->setFont(ui::Font::systemFont(15));
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    button->setContentEdgeInsets(ui::EdgeInsets{});
    return button;
}

} // namespace

// DateTimeViewController ---------------------------------------------------------

DateTimeViewController::DateTimeViewController() = default;

void DateTimeViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    const ui::Rect screen = ui::PhoneWindow::shared().screenBounds();
    backImage = new ui::ImageView(screen, view());
    notice_label = new ui::Label(QStringLiteral("请选择晚于当前时间的时间"), ui::Rect(), view());
    notice_label->setTextColor(Qt::red);
    notice_label->setTextAlignment(ui::TextAlignment::Center);
    notice_label->setHidden(true);

    createDatePicker();

    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(
        foundation::textBarButton(QStringLiteral("取消"), ui::Rect(0, 0, 46, 23), [this] { backPage(); })));
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(confirmButton([this] { submitPage(); })));
    // The title is chosen once, here, so timeSelectCallBack has to be set before the view loads
    // for the title to match what confirming does.
    setTitle(timeSelectCallBack ? QStringLiteral("时间选择") : QStringLiteral("定时发送"));

    auto* cover = new ui::View(screen);
    cover->setBackgroundColor(QColor(251, 251, 251));
    // The cover goes directly above backImage and so below the label and the wheels, which were
    // added earlier. Added on top instead, it would hide them.
    view()->insertSubviewAbove(cover, backImage);
    layoutWheels();
}

void DateTimeViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    layoutWheels();
}

void DateTimeViewController::layoutWheels()
{
    // Layout may run before viewDidLoad has made the wheels. A view without height would also put
    // them far above the top: the day wheel at 0 - 400 = -400.
    if (!dayPicker_ || view()->height() <= 0)
        return;
    dayPicker_->setFrame(fromBottom(view(), 10, 168, 116));
    // The warning line stands between the day wheel and the time wheel.
    notice_label->setFrame(fromBottom(view(), 10, 289, 36));
    timePicker_->setFrame(fromBottom(view(), 10, 330, 220));
}

void DateTimeViewController::createDatePicker()
{
    // This frame and the time wheel's are only starting values; layoutWheels replaces them once
    // the view has a height.
    dayPicker_ = wheel(ui::Rect(10, 168, 300, 116), ui::DatePickerMode::Date, view());
    dayPicker_->setBackgroundColor(QColor(0, 0, 0, 0));
    const QDateTime storedDay = parseDay(defaults().stringForKey(PickerKeys::date_day));
    dayPicker_->setDate(storedDay.isValid() ? storedDay : now());

    timePicker_ = wheel(ui::Rect(10, 330, 300, 220), ui::DatePickerMode::Time, view());
    const QDateTime storedTime = parseTime(defaults().stringForKey(PickerKeys::date_time));
    timePicker_->setDate(storedTime.isValid() ? storedTime : now());

    // A vote's preset overrides the stored day and time, but only if the whole text parses;
    // otherwise the wheels keep what they were given above. Like the callback, both fields must be
    // set before the view loads.
    if (isFromVote && !defaultTime.isEmpty()) {
        const QDateTime preset = QDateTime::fromString(defaultTime, kMoment);
        if (preset.isValid()) {
            dayPicker_->setDate(parseDay(preset.toString(kDay)));
            timePicker_->setDate(parseTime(preset.toString(kTime)));
        }
    }
}

QString DateTimeViewController::chosenMoment() const
{
    // Only the date of the day wheel and the time of the time wheel count. That is why parseTime
    // can put today's date on a time without affecting the result.
    return dayPicker_->date().toString(kDay) + u' ' + timePicker_->date().toString(kTime);
}

void DateTimeViewController::submitPage()
{
    notice_label->setHidden(true);
    const QString moment = chosenMoment();
    // With a callback the moment is passed on without the check against the present, and before
    // the screen starts to dismiss.
    if (timeSelectCallBack) {
        timeSelectCallBack(moment);
        foundation::dismissPresentation(this);
        return;
    }
    defaults().setString(QStringLiteral(""), PickerKeys::red_time);
    const QDateTime chosen = QDateTime::fromString(moment, kMoment);
    // A refused moment leaves the screen open with the warning showing, and the stored moment, day
    // and time stay as they were. A moment equal to the present is accepted, but the choice has
    // whole seconds: if the clock reads 10:00:30.400, a choice of 10:00:30 is already past.
    if (!chosen.isValid() || now() > chosen) {
        notice_label->setHidden(false);
        return;
    }
    defaults().setString(moment, PickerKeys::send_SMS_Time);
    // Day and time are also stored apart because createDatePicker reads these two keys to seed the
    // wheels next time.
    defaults().setString(chosen.toString(kDay), PickerKeys::date_day);
    defaults().setString(chosen.toString(kTime), PickerKeys::date_time);
    defaults().synchronize();
    defaults().setString(QStringLiteral("1"), PickerKeys::send_SMS_Time_flag);
    foundation::dismissPresentation(this);
}

void DateTimeViewController::backPage()
{
    // Cancelling writes the flag even when timeSelectCallBack is set; the callback itself is not
    // called.
    defaults().setString(QStringLiteral("0"), PickerKeys::send_SMS_Time_flag);
    foundation::dismissPresentation(this);
}

// MonthViewController -------------------------------------------------------------

MonthViewController::MonthViewController() = default;

void MonthViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    createDatePicker();
    auto* back = new ui::Button(ui::Rect(0, 0, 23, 23));
    back->setBackgroundImage(foundation::imageNamed(QStringLiteral("back.png")), ui::StateNormal);
    // The button shows only an image, so this label is what a screen reader can announce.
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { backPage(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(confirmButton([this] { submitPage(); })));
    setTitle(QStringLiteral("选择时间"));
}

void MonthViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // The bar belongs to the navigation controller, not to this screen, so its background is set
    // again each time the screen appears. Without a navigation controller there is no bar to set.
    if (ui::NavigationController* nav = navigationController()) {
        const ui::Image bar = foundation::imageNamed(QStringLiteral("titleBar")).stretchable(1, 20);
        nav->navigationBar()->setBackgroundImage(bar.qimage());
    }
}

void MonthViewController::createDatePicker()
{
    datePicker_ = wheel(ui::Rect(10, 260, 300, 366), ui::DatePickerMode::Date, view());
    // The preset comes from search_data while submitPage writes submit_search_data, so confirming
    // a day here does not by itself change the next preset.
    const QDateTime stored = parseDay(defaults().stringForKey(PickerKeys::search_data));
    datePicker_->setDate(stored.isValid() ? stored : now());
}

void MonthViewController::submitPage()
{
    // DateTimeViewController uses the same flag key, so a "1" says that a choice was confirmed but
    // not on which of the two screens.
    defaults().setString(QStringLiteral("1"), PickerKeys::send_SMS_Time_flag);
    defaults().setString(datePicker_->date().toString(kDay), PickerKeys::submit_search_data);
    foundation::dismissPresentation(this);
}

void MonthViewController::backPage()
{
    // Going back is no choice: a "1" left by an earlier confirm must not make
    // the query screen take the stale day.
    defaults().setString(QStringLiteral("0"), PickerKeys::send_SMS_Time_flag);
    foundation::dismissPresentation(this);
}

// PickerAlertView -------------------------------------------------------------------

PickerAlertView::PickerAlertView(QWidget* parent) : ui::View(parent)
{
    // The rectangle passed here is ignored; the call is made so that setFrame applies the fixed
    // size and place.
    setFrame(ui::Rect());
    createDatePicker();
}

void PickerAlertView::setFrame(const ui::Rect&)
{
    // Always 320 x 420, centred at (160, 280).
    ui::View::setFrame(ui::Rect(160 - 160, 280 - 210, 320, 420));
}

void PickerAlertView::layoutSubviews()
{
    for (ui::View* sub : subviews())
        if (sub->height() == 43)
            sub->setFrame(ui::Rect(sub->x(), 332, 127, 43));
}

void PickerAlertView::createDatePicker()
{
    datePickerView = wheel(ui::Rect(10, 10, 300, 116), ui::DatePickerMode::Date, this);
    datePickerView->setBackgroundColor(QColor(0, 0, 0, 0));
    const QDateTime day = parseDay(defaults().stringForKey(PickerKeys::date_day));
    // Without a stored day the wheel keeps the date it started with, whereas the time wheel below
    // is set to the present.
    if (day.isValid())
        datePickerView->setDate(day);
    timePickerView = wheel(ui::Rect(10, 170, 300, 116), ui::DatePickerMode::Time, this);
    timePickerView->setBackgroundColor(QColor(0, 0, 0, 0));
    const QDateTime time = parseTime(defaults().stringForKey(PickerKeys::date_time));
    timePickerView->setDate(time.isValid() ? time : now());
    // The key is read only while the view is being built: changing it later does not add or remove
    // the line, and without it warningLabel stays null. The line starts at 382, just below the row
    // that layoutSubviews ends at 332 + 43 = 375, and its own end at 412 still fits the height of
    // 420.
    if (!defaults().stringForKey(PickerKeys::red_time).isEmpty()) {
        warningLabel = new ui::Label(QStringLiteral("请选择的时间晚于当前时间"), ui::Rect(10, 382, 300, 30), this);
        warningLabel->setTextColor(Qt::red);
        warningLabel->setTextAlignment(ui::TextAlignment::Center);
        warningLabel->setBackgroundColor(QColor(0, 0, 0, 0));
    }
}

PickerMonthAlertView::PickerMonthAlertView(QWidget* parent) : ui::View(parent)
{
    setFrame(ui::Rect());
    createDatePicker();
}

void PickerMonthAlertView::setFrame(const ui::Rect&)
{
    // Always 320 x 280, centred at (160, 180).
    ui::View::setFrame(ui::Rect(160 - 160, 180 - 140, 320, 280));
}

void PickerMonthAlertView::layoutSubviews()
{
    for (ui::View* sub : subviews())
        if (sub->height() == 43)
            sub->setFrame(ui::Rect(sub->x() + 20, 200, 127, 43));
}

void PickerMonthAlertView::createDatePicker()
{
    datePickerView = wheel(ui::Rect(10, 10, 300, 116), ui::DatePickerMode::Date, this);
    const QDateTime day = parseDay(defaults().stringForKey(PickerKeys::search_data));
    // As in PickerAlertView, a missing or unreadable day leaves the wheel at its own starting
    // date.
    if (day.isValid())
        datePickerView->setDate(day);
}
