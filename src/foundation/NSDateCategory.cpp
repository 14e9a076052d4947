/*
 * Turns dates into chat time texts and answers calendar questions about them. Three kinds of
 * arithmetic live side by side: fixed steps in seconds (plusSeconds), calendar fields read through
 * ICU (calendarAt, component, startOfDay), and days compared by their formatted texts. Calendar
 * work starts from a private copy of a calendar cached per thread, while texts go through
 * DateFormatter and the strings table. The current time comes from now(), so the relative texts
 * and questions follow the platform clock.
 */
#include "foundation/NSDateCategory.h"

#include "foundation/DateFormatter.h"
#include "foundation/internal/FoundationStrings.h"
#include "platform/core/Format.h"
#include "platform/core/RunLoop.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

constexpr double kDay = 86400;
constexpr double kHour = 3600;
constexpr double kMinute = 60;
constexpr double kWeek = 604800;

QDateTime now() { return platform::Clock::currentDateTime(); }

double secondsOf(const QDateTime& date) { return date.toMSecsSinceEpoch() / 1000.0; }

// Adds elapsed time, not calendar units: a day added across a clock change lands on another
// wall-clock hour. The sum is rounded to whole milliseconds, and the result is in local time
// whatever the time spec of `date`.
QDateTime plusSeconds(const QDateTime& date, double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(date.toMSecsSinceEpoch() + static_cast<qint64>(std::llround(seconds * 1000)));
}

// Without `gregorian` the locale picks the calendar, so a Thai locale counts Buddhist years. Null
// when ICU reports an error; callers need a fallback.
std::unique_ptr<icu::Calendar> makeCalendar(const QString& localeId, bool gregorian)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeId.toLatin1().constData());
    std::unique_ptr<icu::Calendar> cal(gregorian ? new icu::GregorianCalendar(locale, status)
                                                 : icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status))
        return nullptr;
    return cal;
}

// Making a calendar loads its locale's data: one is kept per locale, kind and
// default zone (which may change), one set per thread, and copied for each use.
std::unique_ptr<icu::Calendar> calendarAt(const QDateTime& date, bool gregorian = false)
{
    using Calendars = std::unordered_map<QString, std::unique_ptr<icu::Calendar>>;
    // Never destroyed: a thread's calendars may be asked for until it ends.
    thread_local Calendars* calendars = new Calendars;
    // Read on each call, so that a changed default zone leads to another key and a calendar made
    // for that zone.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneId;
    if (zone)
        zone->getID(zoneId);
    const QString localeId = DateFormatter::currentLocaleId();
    // The separator keeps the three parts apart, so that different combinations cannot run
    // together into the same key.
    const QString key = localeId + QChar(0x1f) + (gregorian ? QLatin1Char('g') : QLatin1Char('c')) + QChar(0x1f)
                      + QString(reinterpret_cast<const QChar*>(zoneId.getBuffer()), zoneId.length());
    auto it = calendars->find(key);
    if (it == calendars->end()) {
        std::unique_ptr<icu::Calendar> made = makeCalendar(localeId, gregorian);
        if (!made)
            return nullptr;
        // Keeps the cache at 16 entries or fewer. Clearing harms no caller, as they hold clones,
        // and `it` is set anew by emplace below.
        if (calendars->size() >= 16)
            calendars->clear();
        it = calendars->emplace(key, std::move(made)).first;
    }
    // Callers set, clear and advance fields, which must not reach the cached calendar.
    std::unique_ptr<icu::Calendar> cal(it->second->clone());
    if (!cal)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(static_cast<UDate>(date.toMSecsSinceEpoch()), status);
    return cal;
}

// Reads one field in the locale's calendar and the default zone; 0 when no calendar can be made.
// ICU counts months from 0, so January is read as 0 and returned as 1.
int component(const QDateTime& date, UCalendarDateFields field)
{
    auto cal = calendarAt(date);
    if (!cal)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int value = cal->get(field, status);
    // The phone's months count from 1.
    return field == UCAL_MONTH ? value + 1 : value;
}

// Takes year, month and day, wipes all fields and sets just these three, which leaves the time at
// midnight. On failure the date comes back unchanged.
QDateTime startOfDay(const QDateTime& date, bool gregorian = false)
{
    auto cal = calendarAt(date, gregorian);
    if (!cal)
        return date;
    UErrorCode status = U_ZERO_ERROR;
    // The extended year is one running number without an era. It survives clear(), which drops the
    // era too.
    const int y = cal->get(UCAL_EXTENDED_YEAR, status);
    const int m = cal->get(UCAL_MONTH, status);
    const int d = cal->get(UCAL_DATE, status);
    cal->clear();
    cal->set(UCAL_EXTENDED_YEAR, y);
    cal->set(UCAL_MONTH, m);
    cal->set(UCAL_DATE, d);
    const UDate start = cal->getTime(status);
    if (U_FAILURE(status))
        return date;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(start));
}

QString format(const QDateTime& date, const QString& pattern)
{
    return DateFormatter(pattern).stringFromDate(date);
}

QString text(const char* key) { return foundation::localized(QString::fromLatin1(key)); }

// The number goes in with the type the caller gives it: timeIntervalDescription hands over
// fractions, formattedDateDescription whole numbers.
QString fill(const char* key, const QVariant& value)
{
    return platform::stringWithFormat(text(key), {value});
}

//! Start of today less the start of the date's day, both read back from their
//! "yyyy-MM-dd" texts.
double dayDistance(const QDateTime& date)
{
    // The pattern has no time part, so both texts parse back to the start of their day and the
    // hours drop out. With today the 10th at 09:00 and a date on the 9th at 23:40, the result is
    // 86400 if no clock change lies between. Later days give a negative result.
    const DateFormatter days(QStringLiteral("yyyy-MM-dd"));
    const QDateTime today = days.dateFromString(days.stringFromDate(now()));
    const QDateTime thatDay = days.dateFromString(days.stringFromDate(date));
    return (today.toMSecsSinceEpoch() - thatDay.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

QString NSDateCategory::formattedTime(const QDateTime& date)
{
    // Today and yesterday are calendar days: 23:40 yesterday is yesterday,
    // whatever the distance in hours.
    const QDateTime todayStart = startOfDay(now(), true);
    const QDateTime dayStart = startOfDay(date, true);
    // Twelve hours before today's midnight is about noon yesterday, whose day start is the one
    // wanted. A step of 24 hours would miss it after a day of 23 hours, landing at 23:00 two days
    // back.
    const QDateTime yesterdayStart = startOfDay(plusSeconds(todayStart, -kHour * 12), true);
    const bool today = dayStart == todayStart;
    const bool yesterday = dayStart == yesterdayStart;

    QString pattern;
    // Locales with a 24-hour clock need one pattern for today; the others choose today's pattern
    // by the part of the day. Dates that are neither today nor yesterday, future ones included,
    // get the same pattern in both branches.
    if (!DateFormatter::localeUses12HourClock()) {
        if (today)
            pattern = QStringLiteral("HH:mm");
        else if (yesterday)
            pattern = text("NSDateCategory.text8");
        else
            pattern = QStringLiteral("MM-dd HH:mm");
    } else if (today) {
        // The bands are hours 0-6, 7-11, 12-17 and 18-23. Minutes do not count: 11:59 is still in
        // the second band and 12:00 opens the third.
        const int h = hour(date);
        if (h <= 6)
            pattern = text("NSDateCategory.text9");
        else if (h <= 11)
            pattern = text("NSDateCategory.text10");
        else if (h <= 17)
            pattern = text("NSDateCategory.text11");
        else
            pattern = text("NSDateCategory.text12");
    } else if (yesterday) {
        pattern = text("NSDateCategory.text13");
    } else {
        pattern = QStringLiteral("MM-dd HH:mm");
    }
    return format(date, pattern);
}

// The unit is still decided by size in the conversion, so a small value is read as seconds despite
// the parameter's name.
QString NSDateCategory::formattedTimeFromTimeInterval(std::int64_t milliseconds)
{
    return formattedTime(dateWithTimeIntervalInMilliSecondSince1970(static_cast<double>(milliseconds)));
}

QDateTime NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double value)
{
    // 1700000000 and 1700000000000 both give the same moment in November 2023: the first is taken
    // as seconds, the second is divided by 1000. The limit itself counts as seconds. Read as
    // milliseconds it falls in 1974, so earlier moments cannot be given in milliseconds.
    const double seconds = value > 1.4e11 ? value / 1000.0 : value;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

double NSDateCategory::timeIntervalSince1970InMilliSecond(const QDateTime& date)
{
    return secondsOf(date) * 1000.0;
}

// The tests run from the shortest span up, and each relies on the ones before it having failed. A
// future date gives a negative span and so the first text.
QString NSDateCategory::timeIntervalDescription(const QDateTime& date)
{
    const double s = secondsOf(now()) - secondsOf(date);
    if (s < 60)
        return text("NSDateCategory.text1");
    // The quotient is passed unrounded: 150 seconds give 2.5.
    if (s < 3600)
        return fill("NSDateCategory.text2", s / 60);
    if (s < 86400)
        return fill("NSDateCategory.text3", s / 3600);
    // Days are used up to 30 of them (2592000 seconds), then a date up to 365 days (31536000
    // seconds), then years.
    if (s < 2592000)
        return fill("NSDateCategory.text4", s / 86400);
    // This table entry is a date pattern, not a text with a number to fill in.
    if (s < 31536000)
        return format(date, text("NSDateCategory.text5"));
    return fill("NSDateCategory.text6", s / 31536000);
}

// Works on whole seconds, so the divisions below drop the remainder: 7500 seconds give 2 hours.
// Future dates fall under the first test.
QString NSDateCategory::formattedDateDescription(const QDateTime& date)
{
    const auto n = static_cast<qint64>(std::trunc(secondsOf(now()) - secondsOf(date)));
    if (n < 60)
        return text("NSDateCategory.text1");
    if (n < 3600)
        return fill("NSDateCategory.text2", n / 60);
    // Hours are tested before the calendar day. At 02:00 a date of 23:00 the evening before is 3
    // hours old and is told in hours, not as yesterday. From 6 hours on the day decides.
    if (n < 21600)
        return fill("NSDateCategory.text3", n / 3600);
    const DateFormatter days(QStringLiteral("yyyy-MM-dd"));
    if (days.stringFromDate(date) == days.stringFromDate(now()))
        return fill("NSDateCategory.text14", format(date, QStringLiteral("HH:mm")));
    // An exact comparison of doubles works here, since the distance is between two day starts and
    // comes out in whole seconds.
    if (dayDistance(date) == kDay)
        return fill("NSDateCategory.text7", format(date, QStringLiteral("HH:mm")));
    return format(date, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Chooses by calendar day, never by elapsed hours: today the time alone, yesterday its own text,
// then the weekday, then the full date.
QString NSDateCategory::minuteDescription(const QDateTime& date)
{
    const DateFormatter days(QStringLiteral("yyyy-MM-dd"));
    if (days.stringFromDate(date) == days.stringFromDate(now()))
        return format(date, QStringLiteral("ah:mm"));
    const double distance = dayDistance(date);
    if (distance == kDay)
        return fill("NSDateCategory.text7", format(date, QStringLiteral("ah:mm")));
    // Past days reach this with a distance of two to six days. Seven days back is 604800, no
    // longer below the limit, so a weekday name cannot mean the same weekday a week earlier.
    if (distance < kWeek)
        return format(date, QStringLiteral("EEEE ah:mm"));
    return format(date, QStringLiteral("yyyy-MM-dd ah:mm"));
}

// The day, hour and minute steps, with the subtracting and from-now forms built on them, all end
// in plusSeconds. A negative count steps the other way.
QDateTime NSDateCategory::dateByAddingDays(const QDateTime& date, qint64 days) { return plusSeconds(date, kDay * days); }
QDateTime NSDateCategory::dateByAddingHours(const QDateTime& date, qint64 hours) { return plusSeconds(date, kHour * hours); }
QDateTime NSDateCategory::dateByAddingMinutes(const QDateTime& date, qint64 minutes) { return plusSeconds(date, kMinute * minutes); }
QDateTime NSDateCategory::dateBySubtractingDays(const QDateTime& date, qint64 days) { return dateByAddingDays(date, -days); }
QDateTime NSDateCategory::dateBySubtractingHours(const QDateTime& date, qint64 hours) { return dateByAddingHours(date, -hours); }
QDateTime NSDateCategory::dateBySubtractingMinutes(const QDateTime& date, qint64 minutes) { return dateByAddingMinutes(date, -minutes); }
QDateTime NSDateCategory::dateWithDaysFromNow(qint64 days) { return dateByAddingDays(now(), days); }
QDateTime NSDateCategory::dateWithDaysBeforeNow(qint64 days) { return dateByAddingDays(now(), -days); }
QDateTime NSDateCategory::dateWithHoursFromNow(qint64 hours) { return dateByAddingHours(now(), hours); }
QDateTime NSDateCategory::dateWithHoursBeforeNow(qint64 hours) { return dateByAddingHours(now(), -hours); }
QDateTime NSDateCategory::dateWithMinutesFromNow(qint64 minutes) { return dateByAddingMinutes(now(), minutes); }
QDateTime NSDateCategory::dateWithMinutesBeforeNow(qint64 minutes) { return dateByAddingMinutes(now(), -minutes); }
// The moment 24 hours from now, not the start of tomorrow.
QDateTime NSDateCategory::dateTomorrow() { return dateWithDaysFromNow(1); }
QDateTime NSDateCategory::dateYesterday() { return dateWithDaysBeforeNow(1); }

// Compares calendar fields, not elapsed time: 23:59 and 00:01 two minutes later are different
// days.
bool NSDateCategory::isEqualToDateIgnoringTime(const QDateTime& date, const QDateTime& other)
{
    return year(date) == year(other) && month(date) == month(other) && day(date) == day(other);
}
bool NSDateCategory::isToday(const QDateTime& date) { return isEqualToDateIgnoringTime(date, now()); }
bool NSDateCategory::isTomorrow(const QDateTime& date) { return isEqualToDateIgnoringTime(date, dateTomorrow()); }
bool NSDateCategory::isYesterday(const QDateTime& date) { return isEqualToDateIgnoringTime(date, dateYesterday()); }

bool NSDateCategory::isSameWeekAsDate(const QDateTime& date, const QDateTime& other)
{
    // Week numbers come back every year, so the distance test below is needed as well: week 10 of
    // two successive years has equal numbers but lies far apart. The year is not compared, because
    // a week across New Year has one number on both sides.
    if (week(date) != week(other))
        return false;
    const auto apart = static_cast<qint64>(std::trunc(secondsOf(date) - secondsOf(other)));
    return std::llabs(apart) < static_cast<qint64>(kWeek);
}
bool NSDateCategory::isThisWeek(const QDateTime& date) { return isSameWeekAsDate(date, now()); }
// Moves now by seven days and compares weeks, so the locale's first weekday sets the bounds.
bool NSDateCategory::isNextWeek(const QDateTime& date) { return isSameWeekAsDate(date, plusSeconds(now(), kWeek)); }
bool NSDateCategory::isLastWeek(const QDateTime& date) { return isSameWeekAsDate(date, plusSeconds(now(), -kWeek)); }
bool NSDateCategory::isSameMonthAsDate(const QDateTime& date, const QDateTime& other)
{
    return month(date) == month(other) && year(date) == year(other);
}
bool NSDateCategory::isThisMonth(const QDateTime& date) { return isSameMonthAsDate(date, now()); }
bool NSDateCategory::isSameYearAsDate(const QDateTime& date, const QDateTime& other) { return year(date) == year(other); }
bool NSDateCategory::isThisYear(const QDateTime& date) { return isSameYearAsDate(date, now()); }
// Compares year numbers only: on 31 December the next day is already next year.
bool NSDateCategory::isNextYear(const QDateTime& date) { return year(date) == year(now()) + 1; }
bool NSDateCategory::isLastYear(const QDateTime& date) { return year(date) == year(now()) - 1; }
bool NSDateCategory::isEarlierThanDate(const QDateTime& date, const QDateTime& other) { return date < other; }
bool NSDateCategory::isLaterThanDate(const QDateTime& date, const QDateTime& other) { return date > other; }
// Strict, as in isInPast: a date equal to now is in neither.
bool NSDateCategory::isInFuture(const QDateTime& date) { return date > now(); }
bool NSDateCategory::isInPast(const QDateTime& date) { return date < now(); }
bool NSDateCategory::isTypicallyWeekend(const QDateTime& date)
{
    const int w = weekday(date);
    // Sunday and Saturday in ICU's fixed numbering, whatever day the locale starts its week on or
    // takes as its weekend.
    return w == 1 || w == 7;
}
bool NSDateCategory::isTypicallyWorkday(const QDateTime& date) { return !isTypicallyWeekend(date); }
QDateTime NSDateCategory::dateAtStartOfDay(const QDateTime& date) { return startOfDay(date); }

DateComponents NSDateCategory::componentsWithOffsetFromDate(const QDateTime& date, const QDateTime& from)
{
    DateComponents result;
    // Starts at `from`, as fieldDifference counts from the calendar's own time towards the target.
    // All fields stay 0 when there is no calendar, and weekday and weekdayOrdinal are not filled
    // in at all.
    auto cal = calendarAt(from);
    if (!cal)
        return result;
    UErrorCode status = U_ZERO_ERROR;
    const auto target = static_cast<UDate>(date.toMSecsSinceEpoch());
    // Each call also advances the calendar by the amount it returns, so the next one measures only
    // the rest; the order from large to small units must stay. From 15 January 10:00 to 25
    // February 12:30 of one year gives 1 month (15 February), 1 week (22 February), 3 days, 2
    // hours and 30 minutes. When `date` is the earlier one the values are negative.
    result.year = cal->fieldDifference(target, UCAL_YEAR, status);
    result.month = cal->fieldDifference(target, UCAL_MONTH, status);
    result.week = cal->fieldDifference(target, UCAL_WEEK_OF_YEAR, status);
    result.day = cal->fieldDifference(target, UCAL_DATE, status);
    result.hour = cal->fieldDifference(target, UCAL_HOUR_OF_DAY, status);
    result.minute = cal->fieldDifference(target, UCAL_MINUTE, status);
    result.second = cal->fieldDifference(target, UCAL_SECOND, status);
    return result;
}

qint64 NSDateCategory::minutesAfterDate(const QDateTime& date, const QDateTime& other)
{
    // Cuts towards zero: 90 seconds later gives 1, 90 seconds earlier gives -1, and less than a
    // minute either way gives 0.
    return static_cast<qint64>(std::trunc((secondsOf(date) - secondsOf(other)) / kMinute));
}
qint64 NSDateCategory::hoursAfterDate(const QDateTime& date, const QDateTime& other)
{
    return static_cast<qint64>(std::trunc((secondsOf(date) - secondsOf(other)) / kHour));
}
// Counts full spans of 24 hours, not dates: 01:00 is 0 days after 23:00 of the evening before.
qint64 NSDateCategory::daysAfterDate(const QDateTime& date, const QDateTime& other)
{
    return static_cast<qint64>(std::trunc((secondsOf(date) - secondsOf(other)) / kDay));
}
// The Before forms swap the arguments, so their sign is the opposite of the After forms.
qint64 NSDateCategory::minutesBeforeDate(const QDateTime& date, const QDateTime& other) { return minutesAfterDate(other, date); }
qint64 NSDateCategory::hoursBeforeDate(const QDateTime& date, const QDateTime& other) { return hoursAfterDate(other, date); }
qint64 NSDateCategory::daysBeforeDate(const QDateTime& date, const QDateTime& other) { return daysAfterDate(other, date); }

qint64 NSDateCategory::distanceInDaysToDate(const QDateTime& date, const QDateTime& other)
{
    auto cal = calendarAt(date, true);
    if (!cal)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // Counts the day steps that fit before `other`, negative when it is earlier. The time of day
    // matters, so 23:00 to 01:00 gives 0. Unlike daysBeforeDate, a step across a clock change is
    // one day even if it lasts 23 or 25 hours.
    return cal->fieldDifference(static_cast<UDate>(other.toMSecsSinceEpoch()), UCAL_DATE, status);
}

// Half an hour ahead rounds to the nearest hour: 09:29 gives 9, 09:30 gives 10, and 23:45 gives 0.
int NSDateCategory::nearestHour() { return hour(plusSeconds(now(), kMinute * 30)); }

int NSDateCategory::hour(const QDateTime& date) { return component(date, UCAL_HOUR_OF_DAY); }
int NSDateCategory::minute(const QDateTime& date) { return component(date, UCAL_MINUTE); }
int NSDateCategory::seconds(const QDateTime& date) { return component(date, UCAL_SECOND); }
int NSDateCategory::day(const QDateTime& date) { return component(date, UCAL_DATE); }
int NSDateCategory::month(const QDateTime& date) { return component(date, UCAL_MONTH); }
// Depends on the locale, which sets the first weekday and how many days the first week needs.
int NSDateCategory::week(const QDateTime& date) { return component(date, UCAL_WEEK_OF_YEAR); }
int NSDateCategory::weekday(const QDateTime& date) { return component(date, UCAL_DAY_OF_WEEK); }
// Which occurrence of its weekday in the month the date is: days 1 to 7 give 1, days 8 to 14 give
// 2, the 15th gives 3.
int NSDateCategory::nthWeekday(const QDateTime& date) { return component(date, UCAL_DAY_OF_WEEK_IN_MONTH); }
// The year of the locale's calendar: 2024 reads as 2567 in a Buddhist one.
int NSDateCategory::year(const QDateTime& date) { return component(date, UCAL_YEAR); }
