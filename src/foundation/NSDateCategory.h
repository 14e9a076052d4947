#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

//! Date components of a calendar difference (componentsWithOffsetFromDate).
struct DateComponents {
    int year = 0, month = 0, day = 0, week = 0, hour = 0, minute = 0, second = 0, weekday = 0, weekdayOrdinal = 0;
};

//! Chat time texts, millisecond epoch values and calendar questions on dates.
//! "Now" is the platform clock; the calendar and time zone are the user's
//! (ICU's default zone), the words come from the strings table
//! ("NSDateCategory.text1".."text14").
class NSDateCategory {
public:
    // Time texts and conversions ------------------------------------------
    //! The chat time text: the time alone today, the yesterday pattern for a
    //! date of yesterday (by calendar day), "MM-dd HH:mm" otherwise.
    static QString formattedTime(const QDateTime& date);
    static QString formattedTimeFromTimeInterval(std::int64_t milliseconds);
    //! A value above 1.4e11 counts as milliseconds since 1970, any other as seconds.
    static QDateTime dateWithTimeIntervalInMilliSecondSince1970(double value);
    static double timeIntervalSince1970InMilliSecond(const QDateTime& date);
    static QString timeIntervalDescription(const QDateTime& date);
    static QString formattedDateDescription(const QDateTime& date);
    static QString minuteDescription(const QDateTime& date);

    // Steps (fixed lengths of 86400, 3600 and 60 seconds) -----------------
    static QDateTime dateByAddingDays(const QDateTime& date, qint64 days);
    static QDateTime dateByAddingHours(const QDateTime& date, qint64 hours);
    static QDateTime dateByAddingMinutes(const QDateTime& date, qint64 minutes);
    static QDateTime dateBySubtractingDays(const QDateTime& date, qint64 days);
    static QDateTime dateBySubtractingHours(const QDateTime& date, qint64 hours);
    static QDateTime dateBySubtractingMinutes(const QDateTime& date, qint64 minutes);
    static QDateTime dateWithDaysFromNow(qint64 days);
    static QDateTime dateWithDaysBeforeNow(qint64 days);
    static QDateTime dateWithHoursFromNow(qint64 hours);
    static QDateTime dateWithHoursBeforeNow(qint64 hours);
    static QDateTime dateWithMinutesFromNow(qint64 minutes);
    static QDateTime dateWithMinutesBeforeNow(qint64 minutes);
    static QDateTime dateTomorrow();
    static QDateTime dateYesterday();

    // Questions -------------------------------------------------------------
    static bool isEqualToDateIgnoringTime(const QDateTime& date, const QDateTime& other);
    static bool isToday(const QDateTime& date);
    static bool isTomorrow(const QDateTime& date);
    static bool isYesterday(const QDateTime& date);
    static bool isSameWeekAsDate(const QDateTime& date, const QDateTime& other);
    static bool isThisWeek(const QDateTime& date);
    static bool isNextWeek(const QDateTime& date);
    static bool isLastWeek(const QDateTime& date);
    static bool isSameMonthAsDate(const QDateTime& date, const QDateTime& other);
    static bool isThisMonth(const QDateTime& date);
    static bool isSameYearAsDate(const QDateTime& date, const QDateTime& other);
    static bool isThisYear(const QDateTime& date);
    static bool isNextYear(const QDateTime& date);
    static bool isLastYear(const QDateTime& date);
    static bool isEarlierThanDate(const QDateTime& date, const QDateTime& other);
    static bool isLaterThanDate(const QDateTime& date, const QDateTime& other);
    static bool isInFuture(const QDateTime& date);
    static bool isInPast(const QDateTime& date);
    static bool isTypicallyWeekend(const QDateTime& date);
    static bool isTypicallyWorkday(const QDateTime& date);
    static QDateTime dateAtStartOfDay(const QDateTime& date);
    //! The calendar difference from `from` to `date`.
    static DateComponents componentsWithOffsetFromDate(const QDateTime& date, const QDateTime& from);
    static qint64 minutesAfterDate(const QDateTime& date, const QDateTime& other);
    static qint64 hoursAfterDate(const QDateTime& date, const QDateTime& other);
    static qint64 daysAfterDate(const QDateTime& date, const QDateTime& other);
    static qint64 minutesBeforeDate(const QDateTime& date, const QDateTime& other);
    static qint64 hoursBeforeDate(const QDateTime& date, const QDateTime& other);
    static qint64 daysBeforeDate(const QDateTime& date, const QDateTime& other);
    //! Whole days from `date` to `other` in the Gregorian calendar.
    static qint64 distanceInDaysToDate(const QDateTime& date, const QDateTime& other);
    //! The hour of the moment 30 minutes from now.
    static int nearestHour();

    // Components ------------------------------------------------------------
    static int hour(const QDateTime& date);
    static int minute(const QDateTime& date);
    static int seconds(const QDateTime& date);
    static int day(const QDateTime& date);
    static int month(const QDateTime& date);
    static int week(const QDateTime& date);
    //! 1 = Sunday ... 7 = Saturday.
    static int weekday(const QDateTime& date);
    static int nthWeekday(const QDateTime& date);
    static int year(const QDateTime& date);
};
