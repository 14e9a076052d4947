/*
 * Checks the date helpers for chat times, relative descriptions, calendar questions and strict
 * parsing. The results depend on four pieces of global state: the ICU time zone, the default
 * locale, the localized patterns and the app's clock. The fixture fixes the first three, and tests
 * that depend on the current time set the clock with setNow(). Dates are built with at(), which
 * reads the zone at the time of the call, so a test that changes the zone must do that first.
 */
#include "foundation/DateFormatter.h"
#include "foundation/NSDateCategory.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Strings.h"
#include "support/AppTest.h"

#include <QLocale>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace {

class NSDateCategoryTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        savedLocale_ = QLocale();
        // createDefault() returns a copy owned by the caller, so it stays valid when the default
        // zone is replaced on the next line.
        savedZone_.reset(icu::TimeZone::createDefault());
        useZone("Asia/Shanghai");
        // British English has a 24-hour clock; the test of the 12-hour patterns switches to en_US
        // itself.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // Text in single quotes is literal in a date pattern, so this prints "Y 20:00". Each
        // pattern has its own tag, and the tag in a result shows which pattern was picked.
        platform::Strings::set(QStringLiteral("NSDateCategory.text8"), QStringLiteral("'Y' HH:mm"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text9"), QStringLiteral("'T9' h:mm"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text10"), QStringLiteral("'T10' h:mm"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text11"), QStringLiteral("'T11' h:mm"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text12"), QStringLiteral("'T12' h:mm"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text13"), QStringLiteral("'Y12' h:mm"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text1"), QStringLiteral("now"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text2"), QStringLiteral("%@ min"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text3"), QStringLiteral("%@ h"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text7"), QStringLiteral("yesterday %@"));
        platform::Strings::set(QStringLiteral("NSDateCategory.text14"), QStringLiteral("today %@"));
    }
    void TearDown() override
    {
        // Locale, zone and strings belong to the whole process; left changed, they would alter the
        // results of other tests. They are put back before the base class tears down.
        QLocale::setDefault(savedLocale_);
        icu::TimeZone::setDefault(*savedZone_);
        platform::Strings::reload();
        AppTest::TearDown();
    }
    // adoptDefault() takes ownership of the new zone, so nothing here deletes it.
    static void useZone(const char* id) { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id)); }
    //! A wall time in ICU's default zone.
    static QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar cal(status);
        // A new calendar holds the current moment. Without clear() its milliseconds would stay in
        // the result, and two calls with the same arguments could differ.
        cal.clear();
        // ICU counts months from 0, hence mo - 1: December is passed as 11.
        cal.set(y, mo - 1, d, h, mi, s);
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(cal.getTime(status)));
    }
    static void setNow(const QDateTime& now) { platform::Clock::setCurrentDateTime(now); }

    QLocale savedLocale_;
    std::unique_ptr<icu::TimeZone> savedZone_;
};

TEST_F(NSDateCategoryTest, FormattedTimeWith24HourClockByCalendarDay)
{
    setNow(at(2026, 12, 15, 15, 0));
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 15, 9, 30)), QStringLiteral("09:30"));
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 14, 20, 0)), QStringLiteral("Y 20:00"));
    // Any day other than today and yesterday gets month and day, and that includes the future, as
    // the next check for the 16th shows.
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 12, 9, 5)), QStringLiteral("12-12 09:05"));
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 16, 17, 0)), QStringLiteral("12-16 17:00"));
    // 23:40 yesterday is yesterday, not a time of today.
    setNow(at(2026, 12, 15, 0, 20));
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 14, 23, 40)), QStringLiteral("Y 23:40"));
    // Tomorrow's first hour is not today either.
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 16, 0, 30)), QStringLiteral("12-16 00:30"));
    // The end of the year takes that same day.
    setNow(at(2026, 12, 31, 8, 0));
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 31, 7, 0)), QStringLiteral("07:00"));
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 12, 30, 7, 0)), QStringLiteral("Y 07:00"));
}

TEST_F(NSDateCategoryTest, FormattedTimeWith12HourClockPicksTheDayPart)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    ASSERT_TRUE(DateFormatter::localeUses12HourClock());
    // At 23:00 all the times of the 15th below are already past, so only the hour decides the
    // pattern.
    setNow(at(2026, 12, 15, 23, 0));
    // The tag changes at 7:00, 12:00 and 18:00, and 6:59 still belongs to the first part.
    // Yesterday has one tag for the whole day, and older dates keep the 24-hour form even in this
    // locale.
    const std::pair<QDateTime, QString> cases[] = {
        {at(2026, 12, 15, 6, 59), QStringLiteral("T9 6:59")},   {at(2026, 12, 15, 7, 0), QStringLiteral("T10 7:00")},
        {at(2026, 12, 15, 12, 0), QStringLiteral("T11 12:00")}, {at(2026, 12, 15, 18, 0), QStringLiteral("T12 6:00")},
        {at(2026, 12, 14, 23, 40), QStringLiteral("Y12 11:40")}, {at(2026, 12, 1, 18, 0), QStringLiteral("12-01 18:00")},
    };
    for (const auto& [date, text] : cases)
        EXPECT_EQ(NSDateCategory::formattedTime(date), text);
}

TEST_F(NSDateCategoryTest, MillisecondStamps)
{
    const QDateTime moment = at(2026, 12, 15, 9, 30, 12);
    const qint64 ms = moment.toMSecsSinceEpoch();
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(ms)), moment);
    // Seconds are recognised by their size: this moment is about 1.8e9 in seconds and 1.8e12 in
    // milliseconds. The division loses nothing because the moment falls on a whole second.
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(ms / 1000)), moment);
    // 1.4e11 still counts as seconds and is multiplied by 1000, so the limit between the two units
    // lies above it.
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(1.4e11).toMSecsSinceEpoch(), qint64(1.4e14));
    EXPECT_DOUBLE_EQ(NSDateCategory::timeIntervalSince1970InMilliSecond(moment), double(ms));
    setNow(at(2026, 12, 15, 10, 0));
    EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(ms), QStringLiteral("09:30"));
}

TEST_F(NSDateCategoryTest, Descriptions)
{
    const QDateTime now = at(2026, 12, 15, 15, 0);
    setNow(now);
    // A moment 30 s in the future is also "now"; it gives no negative number.
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(now.addSecs(30)), QStringLiteral("now"));
    // 90 s is 1.5 minutes. This function keeps the fraction, while formattedDateDescription() on
    // the next line cuts it to 1.
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(now.addSecs(-90)), QStringLiteral("1.5 min"));
    EXPECT_EQ(NSDateCategory::formattedDateDescription(now.addSecs(-90)), QStringLiteral("1 min"));
    EXPECT_EQ(NSDateCategory::formattedDateDescription(now.addSecs(-3 * 3600 - 5)), QStringLiteral("3 h"));
    // Almost seven hours ago is given as a time of today and not as a number of hours, unlike the
    // three hours above.
    EXPECT_EQ(NSDateCategory::formattedDateDescription(at(2026, 12, 15, 8, 5)), QStringLiteral("today 08:05"));
    EXPECT_EQ(NSDateCategory::formattedDateDescription(at(2026, 12, 14, 8, 5)), QStringLiteral("yesterday 08:05"));
    EXPECT_EQ(NSDateCategory::formattedDateDescription(at(2026, 12, 10, 8, 5)), QStringLiteral("2026-12-10 08:05"));
    EXPECT_EQ(NSDateCategory::minuteDescription(at(2026, 12, 14, 8, 5)), QStringLiteral("yesterday am8:05"));
    // Three days back is still named by its weekday; the date a month back, on the next line, is
    // written out in full.
    EXPECT_EQ(NSDateCategory::minuteDescription(at(2026, 12, 12, 20, 5)), QStringLiteral("Saturday pm8:05"));
    EXPECT_EQ(NSDateCategory::minuteDescription(at(2026, 11, 12, 20, 5)), QStringLiteral("2026-11-12 pm8:05"));
}

TEST_F(NSDateCategoryTest, MinuteDescriptionAcrossDaylightSavingUsesWeekday)
{
    // Must come before the calls of at(), or the times would be built in Shanghai's zone.
    useZone("America/New_York");
    setNow(at(2026, 3, 9, 12, 0)); // DST began on 8 March: yesterday's start is 23 h back
    EXPECT_EQ(NSDateCategory::minuteDescription(at(2026, 3, 8, 10, 0)), QStringLiteral("Sunday am10:00"));
}

TEST_F(NSDateCategoryTest, CalendarQuestions)
{
    setNow(at(2026, 12, 15, 10, 0));
    EXPECT_TRUE(NSDateCategory::isToday(at(2026, 12, 15, 23, 59)));
    EXPECT_TRUE(NSDateCategory::isYesterday(at(2026, 12, 14, 0, 0)));
    EXPECT_TRUE(NSDateCategory::isTomorrow(at(2026, 12, 16, 0, 0)));
    // Same week number 364 days apart is not the same week.
    EXPECT_EQ(NSDateCategory::week(at(2025, 12, 16, 10, 0)), NSDateCategory::week(at(2026, 12, 15, 10, 0)));
    EXPECT_FALSE(NSDateCategory::isSameWeekAsDate(at(2025, 12, 16, 10, 0), at(2026, 12, 15, 10, 0)));
    EXPECT_TRUE(NSDateCategory::isThisWeek(at(2026, 12, 16, 10, 0)));
    // Only 20 minutes lie between the two, although the day changes: whole hours are counted, so
    // the result is 0.
    EXPECT_EQ(NSDateCategory::hoursAfterDate(at(2026, 12, 14, 23, 40), at(2026, 12, 15, 0, 0)), 0);
    // From 10:00 on the 13th to 9:00 on the 15th is 47 hours, one full day. The next line has the
    // full 48 hours and gives 2.
    EXPECT_EQ(NSDateCategory::daysBeforeDate(at(2026, 12, 13, 10, 0), at(2026, 12, 15, 9, 0)), 1);
    EXPECT_EQ(NSDateCategory::distanceInDaysToDate(at(2026, 12, 13, 10, 0), at(2026, 12, 15, 10, 0)), 2);
    EXPECT_EQ(NSDateCategory::dateAtStartOfDay(at(2026, 12, 15, 13, 7)), at(2026, 12, 15, 0, 0));
    EXPECT_TRUE(NSDateCategory::isTypicallyWeekend(at(2026, 12, 13, 10, 0))); // Sunday
    // Days of the week are numbered from Sunday = 1.
    EXPECT_EQ(NSDateCategory::weekday(at(2026, 12, 13, 10, 0)), 1);
    EXPECT_EQ(NSDateCategory::month(at(2026, 12, 13, 10, 0)), 12);
    EXPECT_EQ(NSDateCategory::nearestHour(), 10);
    setNow(at(2026, 12, 15, 10, 31));
    // One minute past the half hour rounds up to 11, where 10:00 above stayed 10.
    EXPECT_EQ(NSDateCategory::nearestHour(), 11);
    EXPECT_TRUE(NSDateCategory::isLastYear(at(2025, 1, 1, 0, 0)));
    // The full distance is one year, two months, one day and one hour; only the year is checked.
    EXPECT_EQ(NSDateCategory::componentsWithOffsetFromDate(at(2026, 12, 15, 10, 0), at(2025, 10, 14, 9, 0)).year, 1);
}

TEST_F(NSDateCategoryTest, FormatterParsesStrictly)
{
    const DateFormatter f = DateFormatter::defaultDateFormatter();
    EXPECT_EQ(f.dateFromString(QStringLiteral("2026-12-15 09:30:12")), at(2026, 12, 15, 9, 30, 12));
    EXPECT_EQ(f.stringFromDate(at(2026, 12, 15, 9, 30, 12)), QStringLiteral("2026-12-15 09:30:12"));
    // A parse must use the whole string and real values: month 13, a missing time and a trailing
    // "x" each give an invalid date, not a near guess.
    for (const char* bad : {"", "2026-13-15 09:30:12", "2026-12-15", "junk", "2026-12-15 09:30:12x"})
        EXPECT_FALSE(f.dateFromString(QString::fromLatin1(bad)).isValid()) << bad;
}

} // namespace
