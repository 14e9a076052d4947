#include "notices/SMSSearchViewController.h"

#include "foundation/pickers/DateTimeViewController.h"
#include "notices/NoticeCells.h"
#include "notices/NoticeSupport.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"

namespace notices {

namespace {
QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

CalendarPopover::CalendarPopover(ui::View* parent) : ui::View(ui::Rect(10, 0, parent->width() - 20, 250), parent)
{
    setBackgroundColor(Qt::white);
    setBorder(0.5, QColor(200, 200, 200));
    setCornerRadius(6);
    picker_ = new ui::DatePicker(ui::Rect(0, 0, width(), 200), this);
    picker_->setMode(ui::DatePickerMode::Date);
    picker_->setLocale(QLocale(QStringLiteral("zh_CN")));
    picker_->setDate(platform::Clock::currentDateTime());
    picker_->addAction(ui::ControlEvent::ValueChanged, [this] {
        const QDate d = picker_->date().date();
        choose(d, d);
    });
    auto* week = new ui::Button(ui::ButtonType::Custom, this);
    week->setFrame(ui::Rect(10, 205, width() / 2 - 15, 36));
    week->setTitle(QStringLiteral("本周"));
    week->setTitleColor(QColor(74, 174, 204));
    week->addAction(ui::ControlEvent::TouchUpInside, [this] {
        const QDate d = picker_->date().date();
        const QDate monday = d.addDays(1 - d.dayOfWeek());
        choose(monday, monday.addDays(6));
    });
    auto* done = new ui::Button(ui::ButtonType::Custom, this);
    done->setFrame(ui::Rect(width() / 2 + 5, 205, width() / 2 - 15, 36));
    done->setTitle(QStringLiteral("完成"));
    done->setTitleColor(QColor(74, 174, 204));
    done->addAction(ui::ControlEvent::TouchUpInside, [this] { removeFromSuperviewAndDelete(); });
    const QDate today = platform::Clock::currentDateTime().date();
    start_ = end_ = today;
}

void CalendarPopover::choose(const QDate& start, const QDate& end)
{
    start_ = start;
    end_ = end;
    if (periodChanged)
        periodChanged(start, end);
}

void SMSSearchViewController::viewDidLoad()
{
    NoticeDefaults::set(keys::send_SMS_Time_flag, QStringLiteral("0"));
    setTitle(QStringLiteral("通知查询"));
    setBackButton(this, [this] { backPage(); });
    auto* query = new ui::Button(ui::ButtonType::Custom);
    query->setFrame(ui::Rect(0, 3, 35, 45));
    query->setTitle(QStringLiteral("查询"));
    query->setFont(ui::Font::systemFont(15));
    query->setContentEdgeInsets(ui::EdgeInsets{0, 0, 0, 0});
    query->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    query->addAction(ui::ControlEvent::TouchUpInside, [this] { setSend(); });
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(query));

    ui::View* v = view();
    v->setBackgroundColor(QColor(242, 242, 242));
    // The bar's opaque picture puts the view below the bar: given before the
    // form is laid out from where the content starts.
    showBarPicture();
    const double W = screenWidth();
    const double top = contentTop(this) + 16;
    auto caption = [v](const ui::Rect& frame, const QString& text) {
        auto* l = new ui::Label(frame, v);
        l->setText(text);
        l->setFont(ui::Font::systemFont(15));
        return l;
    };
    auto dateRow = [&](double y, const QString& title, ui::Label*& field, std::function<void()> open) {
        caption(ui::Rect(15, y, 80, 40), title);
        field = new ui::Label(ui::Rect(95, y, W - 150, 40), v);
        field->setFont(ui::Font::systemFont(15));
        field->setBackgroundColor(Qt::white);
        auto* pick = new ui::Button(ui::ButtonType::Custom, v);
        pick->setFrame(ui::Rect(95, y, W - 150, 40));
        pick->setAccessibilityLabel(title);
        pick->addAction(ui::ControlEvent::TouchUpInside, std::move(open));
        auto* cal = new ui::Button(ui::ButtonType::Custom, v);
        cal->setFrame(ui::Rect(W - 50, y + 5, 30, 30));
        cal->setImageNamed(QStringLiteral("sms_calendar"));
        cal->setAccessibilityLabel(QStringLiteral("日历"));
        cal->addAction(ui::ControlEvent::TouchUpInside, [this, cal] { showCalendar(cal); });
    };
    dateRow(top, QStringLiteral("开始日期"), startTime, [this] { starttime(); });
    dateRow(top + 50, QStringLiteral("结束日期"), endTime, [this] { endtime(); });
    caption(ui::Rect(15, top + 100, 80, 40), QStringLiteral("关键字"));
    userName = new ui::TextField(ui::Rect(95, top + 100, W - 110, 40), v);
    userName->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    userName->setPlaceholder(QStringLiteral("通知内容"));
    userName->shouldReturn = [this] {
        userName->resignFirstResponder();
        return false;
    };

    const QDateTime now = platform::Clock::currentDateTime();
    endTime->setText(dayText(now.date()));
    startTime->setText(dayText(now.addSecs(-604800).date()));
    userName->setText(QString(QLatin1String("")));
}

void SMSSearchViewController::viewWillAppear(bool)
{
    if (NoticeDefaults::text(keys::send_SMS_Time_flag) == QLatin1String("1"))
        (flag == 1 ? startTime : endTime)->setText(NoticeDefaults::text(keys::submit_search_data));
    showBarPicture();
}

void SMSSearchViewController::showBarPicture()
{
    if (ui::NavigationController* nav = navigationController())
        nav->navigationBar()->setBackgroundImage(ui::Image::named(QStringLiteral("titleBar")).stretchable(1, 20));
}

void SMSSearchViewController::openMonthPicker(char mark)
{
    flag = mark;
    NoticeDefaults::set(keys::search_data, (mark == 1 ? startTime : endTime)->text());
    presentViewController(new ui::NavigationController(new MonthViewController), true);
}

void SMSSearchViewController::starttime() { openMonthPicker(1); }
void SMSSearchViewController::endtime() { openMonthPicker(0); }

void SMSSearchViewController::showCalendar(ui::View* control)
{
    if (calendar)
        calendar->removeFromSuperviewAndDelete();
    calendar = new CalendarPopover(view());
    const double y = control ? control->frame().bottom() + 4 : 120;
    calendar->setFrame(ui::Rect(10, y, calendar->width(), calendar->height()));
    calendar->periodChanged = [this](const QDate& s, const QDate& e) { periodChanged(s, e); };
    calendar->show();
    periodChanged(calendar->periodStart(), calendar->periodEnd());
}

void SMSSearchViewController::periodChanged(const QDate& start, const QDate& end)
{
    const QString s = dayText(start), e = dayText(end);
    if (s == e) {
        (flag == 1 ? startTime : endTime)->setText(s);
        return;
    }
    startTime->setText(s);
    endTime->setText(e);
}

void SMSSearchViewController::setSend()
{
    NoticeDefaults::set(keys::sms_startTime, startTime->text());
    NoticeDefaults::set(keys::sms_startTime_type, QStringLiteral("1"));
    NoticeDefaults::set(keys::sms_endTime, endTime->text());
    NoticeDefaults::set(keys::sms_searchKey, userName->text());
    NoticeDefaults::synchronize();
    dismissViewController(true);
}

void SMSSearchViewController::backPage() { dismissViewController(true); }

} // namespace notices
