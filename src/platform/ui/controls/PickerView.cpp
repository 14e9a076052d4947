/*
 * Draws and steers columns of rows supplied by a data source and a delegate, and builds a date,
 * time and count-down picker on top of them. PickerView keeps the row count and selected row of
 * each column; taps, finished drags and wheel turns go through spinTo, which moves the selection
 * and then tells the delegate. DatePicker plugs in Wheels as both data source and delegate and
 * holds the real value in date_ and countDown_. Its setters change that state and call rebuild,
 * which positions the rows; a turned wheel goes the other way through fromWheels, which reads the
 * rows back, rebuilds and sends ValueChanged.
 */
#include "platform/ui/controls/PickerView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"

#include <QTimeZone>

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ui {

// PickerView -------------------------------------------------------------------

PickerView::PickerView(const Rect& frame, QWidget* parent)
    : View(Rect(frame.topLeft(), Size(frame.width() > 0 ? frame.width() : 320, frame.height() > 0 ? frame.height() : 216)),
           parent)
{
    setBackgroundColor(Qt::white);
}

// Selections survive a reload where they can: resize keeps the old entries, new columns start at
// row 0, and a selection past the new end is pulled back to the last row. Without a data source
// there are no columns.
void PickerView::reloadAllComponents()
{
    const int n = dataSource_ ? qMax(0, dataSource_->numberOfComponents(*this)) : 0;
    selected_.resize(size_t(n), 0);
    rows_.assign(size_t(n), 0);
    for (int c = 0; c < n; ++c) {
        rows_[size_t(c)] = qMax(0, dataSource_->numberOfRows(*this, c));
        selected_[size_t(c)] = qBound(0, selected_[size_t(c)], qMax(0, rows_[size_t(c)] - 1));
    }
    update();
}

void PickerView::reloadComponent(int component)
{
    // An unknown column may mean that the number of columns has changed, so everything is read
    // again.
    if (component < 0 || component >= numberOfComponents() || !dataSource_) {
        reloadAllComponents();
        return;
    }
    rows_[size_t(component)] = qMax(0, dataSource_->numberOfRows(*this, component));
    selected_[size_t(component)] = qBound(0, selected_[size_t(component)], qMax(0, rows_[size_t(component)] - 1));
    update();
}

int PickerView::numberOfRows(int component) const
{
    return component >= 0 && component < int(rows_.size()) ? rows_[size_t(component)] : 0;
}

// Gives -1 for an unknown or empty column, although selected_ holds 0 for an empty one; callers
// test for that.
int PickerView::selectedRow(int component) const
{
    if (component < 0 || component >= numberOfComponents() || numberOfRows(component) == 0)
        return -1;
    return selected_[size_t(component)];
}

// Moves the selection without telling the delegate, unlike spinTo. DatePicker::rebuild relies on
// this: a notice from here would lead back into fromWheels.
void PickerView::selectRow(int row, int component, bool)
{
    // The first selection may come before any load, and without row counts there is nothing to
    // clamp against.
    if (selected_.empty())
        reloadAllComponents();
    if (component < 0 || component >= numberOfComponents())
        return;
    selected_[size_t(component)] = qBound(0, row, qMax(0, numberOfRows(component) - 1));
    update();
}

QString PickerView::titleFor(int row, int component) const
{
    if (!delegate_)
        return QString::number(row);
    return delegate_->titleForRow(const_cast<PickerView&>(*this), row, component);
}

// The path for a selection made by the user. The row is stored before the delegate is called, so a
// delegate that reads selectedRow sees the new one, and it is called even when the row is the same
// as before.
void PickerView::spinTo(int row, int component)
{
    if (component < 0 || component >= numberOfComponents() || numberOfRows(component) == 0)
        return;
    row = qBound(0, row, numberOfRows(component) - 1);
    selected_[size_t(component)] = row;
    update();
    if (delegate_)
        delegate_->didSelectRow(*this, row, component);
}

QString PickerView::accessibleText() const
{
    QStringList parts;
    for (int c = 0; c < numberOfComponents(); ++c)
        if (selectedRow(c) >= 0)
            parts << titleFor(selectedRow(c), c);
    return parts.join(QLatin1Char(' '));
}

// Columns stand side by side from the left. Those with a positive width from the delegate keep it,
// and the others share what is left equally: in a width of 320 with one column of 120 and two
// without a width, those two get 100 each. The component must be a valid index.
Rect PickerView::componentRect(int component) const
{
    const int n = qMax(1, numberOfComponents());
    double x = 0;
    std::vector<double> widths(size_t(n), -1);
    double fixed = 0;
    int flexible = 0;
    for (int c = 0; c < n; ++c) {
        if (delegate_)
            widths[size_t(c)] = delegate_->widthForComponent(const_cast<PickerView&>(*this), c);
        if (widths[size_t(c)] > 0)
            fixed += widths[size_t(c)];
        else
            ++flexible;
    }
    const double flex = flexible ? qMax(0.0, width() - fixed) / flexible : 0;
    for (int c = 0; c < component; ++c)
        x += widths[size_t(c)] > 0 ? widths[size_t(c)] : flex;
    const double w = widths[size_t(component)] > 0 ? widths[size_t(component)] : flex;
    return Rect(x, 0, w, height());
}

int PickerView::componentAt(double x) const
{
    for (int c = 0; c < numberOfComponents(); ++c)
        if (componentRect(c).contains(Point(x, 1)))
            return c;
    return -1;
}

void PickerView::paintContent(QPainter& p)
{
    const double cy = height() / 2;
    for (int c = 0; c < numberOfComponents(); ++c) {
        const Rect r = componentRect(c);
        const double rowH = delegate_ ? delegate_->rowHeightForComponent(*this, c) : 32;
        const int sel = selectedRow(c);
        // An empty column has no centre row to lay the others around.
        if (sel < 0)
            continue;
        // Only whole rows are laid: as many above and below the centre row
        // as fit the wheel's height, none cut at its top or bottom edge.
        const int reach = rowH > 0 ? qBound(0, int(std::floor((cy - rowH / 2) / rowH + 1e-6)), 3) : 0;
        for (int d = -reach; d <= reach; ++d) {
            const int row = sel + d;
            if (row < 0 || row >= numberOfRows(c))
                continue;
            const QRectF rowRect(r.left(), cy - rowH / 2 + d * rowH, r.width(), rowH);
            p.setFont(Font::systemFont(d == 0 ? 21 : 18));
            p.setPen(d == 0 ? QColor(Qt::black) : QColor(0, 0, 0, 110 - qAbs(d) * 25));
            p.drawText(rowRect, Qt::AlignCenter, titleFor(row, c));
        }
    }
    if (showsSelectionIndicator) {
        p.fillRect(QRectF(0, cy - 17, width(), 0.5), Colors::separator());
        p.fillRect(QRectF(0, cy + 17, width(), 0.5), Colors::separator());
    }
}

// Records where the drag begins; moves are measured from this point and row, not from the previous
// event, so rounding does not add up.
void PickerView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    dragComponent_ = componentAt(event->position().x());
    dragStartY_ = event->position().y();
    dragStartRow_ = selectedRow(dragComponent_);
}

void PickerView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragComponent_ < 0)
        return;
    const double rowH = delegate_ ? delegate_->rowHeightForComponent(*this, dragComponent_) : 32;
    // Dragging down brings earlier rows to the centre, hence the minus. The cast drops the
    // fraction: with rows of 32, a drag of 70 down goes back two rows, and one of 31 changes
    // nothing.
    const int row = dragStartRow_ - int((event->position().y() - dragStartY_) / rowH);
    // Written directly, so the delegate hears nothing until the release.
    selected_[size_t(dragComponent_)] = qBound(0, row, qMax(0, numberOfRows(dragComponent_) - 1));
    update();
}

void PickerView::mouseReleaseEvent(QMouseEvent* event)
{
    const int c = dragComponent_;
    // Cleared before spinTo calls out to the delegate, so the drag is already over by then.
    dragComponent_ = -1;
    if (c < 0)
        return;
    const double moved = event->position().y() - dragStartY_;
    const double rowH = delegate_ ? delegate_->rowHeightForComponent(*this, c) : 32;
    int row = selectedRow(c);
    // Counts rows from the centre line: with a height of 216 and rows of 32, a tap at y 150 is 42
    // below the centre, 1.3 rows, and picks the next row. A longer move keeps the row the drag
    // reached.
    if (qAbs(moved) < 5) // a tap on a row above or below the centre line
        row = dragStartRow_ + int(std::lround((event->position().y() - height() / 2) / rowH));
    spinTo(row, c);
}

void PickerView::wheelEvent(QWheelEvent* event)
{
    const int c = componentAt(event->position().x());
    if (c < 0)
        return;
    // One row per event, however large the delta; spinTo stops at both ends.
    spinTo(selectedRow(c) + (event->angleDelta().y() < 0 ? 1 : -1), c);
}

// DatePicker ---------------------------------------------------------------------

class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Wheels(DatePicker* owner) : owner_(owner) {}
    enum Kind { Year, Month, Day, DayOfRange, Hour, Minute, CountHours, CountMinutes };
    // What each column shows, left to right; the index is the picker's component number.
    std::vector<Kind> kinds;
    int firstYear = 1970;
    int lastYear = 2100;
    // The day at row 0 of the DayOfRange wheel; row n is n days later.
    QDate rangeStart;
    int rangeDays = 0;

    int numberOfComponents(PickerView&) override { return int(kinds.size()); }
    int numberOfRows(PickerView&, int c) override
    {
        switch (kinds[size_t(c)]) {
        case Year:
            return lastYear - firstYear + 1;
        case Month:
            return 12;
        case Day:
            // Follows the month in date_, so the wheel has 28 to 31 rows and must be reloaded
            // whenever date_ changes.
            return owner_->date_.date().daysInMonth();
        case DayOfRange:
            return rangeDays;
        case Hour:
        case CountHours:
            return 24;
        case Minute:
        case CountMinutes:
            // An interval of 15 gives four rows, 0, 15, 30 and 45; titles and fromWheels multiply
            // the row by the same step.
            return 60 / qMax(1, owner_->minuteInterval);
        }
        return 0;
    }
    QString titleForRow(PickerView&, int row, int c) override
    {
        const bool zh = owner_->locale_.language() == QLocale::Chinese;
        const int step = qMax(1, owner_->minuteInterval);
        switch (kinds[size_t(c)]) {
        case Year:
            return zh ? QStringLiteral("%1年").arg(firstYear + row) : QString::number(firstYear + row);
        case Month:
            return zh ? QStringLiteral("%1月").arg(row + 1) : owner_->locale_.monthName(row + 1, QLocale::ShortFormat);
        case Day:
            return zh ? QStringLiteral("%1日").arg(row + 1) : QString::number(row + 1);
        case DayOfRange: {
            const QDate d = rangeStart.addDays(row);
            if (d == QDate::currentDate())
                return zh ? QStringLiteral("今天") : QStringLiteral("Today");
            return zh ? QStringLiteral("%1月%2日 %3").arg(d.month()).arg(d.day()).arg(owner_->locale_.dayName(d.dayOfWeek(), QLocale::ShortFormat))
                      : owner_->locale_.toString(d, QStringLiteral("ddd MMM d"));
        }
        case Hour:
            return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
        case Minute:
            return QStringLiteral("%1").arg(row * step, 2, 10, QLatin1Char('0'));
        case CountHours:
            return zh ? QStringLiteral("%1 小时").arg(row) : QStringLiteral("%1 hours").arg(row);
        case CountMinutes:
            return zh ? QStringLiteral("%1 分钟").arg(row * step) : QStringLiteral("%1 min").arg(row * step);
        }
        return {};
    }
    // The picker has already stored the new row, so fromWheels can read all the wheels, whichever
    // one turned.
    void didSelectRow(PickerView& p, int, int) override
    {
        owner_->fromWheels();
        p.reloadAllComponents();
    }

private:
    DatePicker* owner_;
};

// A width or height that is not positive falls back to 320 or 216.
DatePicker::DatePicker(const Rect& frame, QWidget* parent)
    : Control(Rect(frame.topLeft(), Size(frame.width() > 0 ? frame.width() : 320, frame.height() > 0 ? frame.height() : 216)),
              parent),
      wheels_(std::make_unique<Wheels>(this))
{
    setBackgroundColor(Qt::white);
    date_ = platform::Clock::currentDateTime();
    // Seconds are dropped, since no wheel shows them.
    date_.setTime(QTime(date_.time().hour(), date_.time().minute()));
    picker_ = new PickerView(bounds(), this);
    picker_->setDataSource(wheels_.get());
    picker_->setDelegate(wheels_.get());
    // Needs picker_ and its data source in place, as it loads the wheels and selects rows.
    rebuild();
}

// Defined here, where Wheels is a complete type, as the unique_ptr needs that to delete it.
DatePicker::~DatePicker() = default;

void DatePicker::setMode(DatePickerMode mode)
{
    mode_ = mode;
    rebuild();
}

// An invalid limit counts as no limit. The maximum is applied last, so it wins if the two cross.
QDateTime DatePicker::clampDate(const QDateTime& d) const
{
    QDateTime out = d;
    if (min_.isValid() && out < min_)
        out = min_;
    if (max_.isValid() && out > max_)
        out = max_;
    return out;
}

// Sends no ValueChanged, and an invalid date leaves the old one; spinTo is the variant that
// notifies.
void DatePicker::setDate(const QDateTime& date, bool)
{
    if (!date.isValid())
        return;
    date_ = clampDate(date);
    rebuild();
}

void DatePicker::setMinimumDate(const QDateTime& date)
{
    min_ = date;
    date_ = clampDate(date_);
    rebuild();
}

void DatePicker::setMaximumDate(const QDateTime& date)
{
    max_ = date;
    date_ = clampDate(date_);
    rebuild();
}

void DatePicker::setLocale(const QLocale& locale)
{
    locale_ = locale;
    rebuild();
}

void DatePicker::setCountDownDuration(double seconds)
{
    // The top is 23 hours 59 minutes (86340 seconds), the most the two count-down wheels can
    // express.
    countDown_ = qBound(0.0, seconds, 23 * 3600.0 + 59 * 60);
    rebuild();
}

// Sets the wheels from the value, never the reverse. Call it after every change to the mode, the
// value or the limits.
void DatePicker::rebuild()
{
    Wheels& w = *wheels_;
    w.kinds.clear();
    switch (mode_) {
    case DatePickerMode::Date:
        w.kinds = {Wheels::Year, Wheels::Month, Wheels::Day};
        break;
    case DatePickerMode::Time:
        w.kinds = {Wheels::Hour, Wheels::Minute};
        break;
    case DatePickerMode::DateAndTime:
        w.kinds = {Wheels::DayOfRange, Wheels::Hour, Wheels::Minute};
        break;
    case DatePickerMode::CountDownTimer:
        w.kinds = {Wheels::CountHours, Wheels::CountMinutes};
        break;
    }
    // Without limits the years run from 1970 to 2100, widened if needed to take in the current
    // date.
    w.firstYear = min_.isValid() ? min_.date().year() : qMin(1970, date_.date().year());
    w.lastYear = max_.isValid() ? max_.date().year() : qMax(2100, date_.date().year());
    w.rangeStart = min_.isValid() ? min_.date() : date_.date().addDays(-365);
    const QDate rangeEnd = max_.isValid() ? max_.date() : date_.date().addDays(365);
    // Both end days count, hence the 1. Without limits this is 365 + 365 + 1 = 731 days, with the
    // current date at row 365.
    w.rangeDays = int(w.rangeStart.daysTo(rangeEnd)) + 1;
    // Must come before the selectRow calls, which clamp to the row counts loaded here.
    picker_->reloadAllComponents();
    const int step = qMax(1, minuteInterval);
    for (int c = 0; c < int(w.kinds.size()); ++c) {
        int row = 0;
        switch (w.kinds[size_t(c)]) {
        case Wheels::Year:
            row = date_.date().year() - w.firstYear;
            break;
        case Wheels::Month:
            row = date_.date().month() - 1;
            break;
        case Wheels::Day:
            row = date_.date().day() - 1;
            break;
        case Wheels::DayOfRange:
            row = int(w.rangeStart.daysTo(date_.date()));
            break;
        case Wheels::Hour:
            row = date_.time().hour();
            break;
        case Wheels::Minute:
            // Rounds down to a row: minute 37 with a step of 15 gives row 2, shown as 30.
            row = date_.time().minute() / step;
            break;
        case Wheels::CountHours:
            row = int(countDown_) / 3600;
            break;
        case Wheels::CountMinutes:
            // 5700 seconds with a step of 5 leaves 2100 after the full hour, 35 minutes, so row 7.
            row = (int(countDown_) % 3600) / 60 / step;
            break;
        }
        picker_->selectRow(row, c);
    }
}

// Reads every wheel against the same firstYear, rangeStart and step that placed the rows, so the
// rebuild has to wait until the end.
void DatePicker::fromWheels()
{
    Wheels& w = *wheels_;
    QDate d = date_.date();
    QTime t = date_.time();
    int hours = int(countDown_) / 3600, minutes = (int(countDown_) % 3600) / 60;
    const int step = qMax(1, minuteInterval);
    int year = d.year(), month = d.month(), day = d.day();
    for (int c = 0; c < int(w.kinds.size()); ++c) {
        const int row = picker_->selectedRow(c);
        switch (w.kinds[size_t(c)]) {
        case Wheels::Year:
            year = w.firstYear + row;
            break;
        case Wheels::Month:
            month = row + 1;
            break;
        case Wheels::Day:
            day = row + 1;
            break;
        case Wheels::DayOfRange: {
            const QDate r = w.rangeStart.addDays(row);
            year = r.year();
            month = r.month();
            day = r.day();
            break;
        }
        case Wheels::Hour:
            t = QTime(row, t.minute());
            break;
        case Wheels::Minute:
            t = QTime(t.hour(), row * step);
            break;
        case Wheels::CountHours:
            hours = row;
            break;
        case Wheels::CountMinutes:
            minutes = row * step;
            break;
        }
    }
    // Turning the month from January 31 to February 2023 leaves the day wheel on 31; this makes it
    // 28, where QDate would otherwise be invalid.
    day = qMin(day, QDate(year, month, 1).daysInMonth());
    d = QDate(year, month, day);
    if (mode_ == DatePickerMode::CountDownTimer) {
        countDown_ = hours * 3600.0 + minutes * 60.0;
    } else {
        // Keeps the time zone of the old value. The wheels can show dates beyond the limits; the
        // clamp pulls those back, and rebuild moves the wheels to match.
        date_ = clampDate(QDateTime(d, t, date_.timeZone()));
    }
    rebuild();
    sendActions(ControlEvent::ValueChanged);
}

void DatePicker::spinTo(const QDateTime& date)
{
    if (!date.isValid())
        return;
    date_ = clampDate(date);
    rebuild();
    sendActions(ControlEvent::ValueChanged);
}

// Hours and minutes are limited separately, so 70 minutes becomes 59 and does not carry into the
// hours.
void DatePicker::spinToCountDown(int hours, int minutes)
{
    countDown_ = qBound(0, hours, 23) * 3600.0 + qBound(0, minutes, 59) * 60.0;
    rebuild();
    sendActions(ControlEvent::ValueChanged);
}

QStringList DatePicker::wheelTexts() const
{
    QStringList out;
    for (int c = 0; c < picker_->numberOfComponents(); ++c)
        out << picker_->titleFor(picker_->selectedRow(c), c);
    return out;
}

QString DatePicker::accessibleText() const { return wheelTexts().join(QLatin1Char(' ')); }

void DatePicker::layoutSubviews()
{
    if (picker_)
        picker_->setFrame(bounds());
}

} // namespace ui
