/*
 * Checks the notice text helpers by calling them directly with literal input; the cases share no
 * state, so they can run in any order.
 */
#include "NoticesTest.h"

#include "notices/NoticeSupport.h"

#include <QDate>

namespace {

using namespace notices;

TEST(NoticeText, TimesMasksAndDialNumbers)
{
    EXPECT_EQ(withoutSeconds("2015-03-09 08:30:00"), "2015-03-09 08:30");
    EXPECT_EQ(withoutSeconds("ab"), "ab");
    // A null QString compares equal to "", so this does not tell null from empty.
    EXPECT_EQ(withoutSeconds(QString()), "");

    // The last four characters are starred; with four or fewer the mask is empty rather than all
    // stars.
    const struct {
        const char* mobile;
        const char* mask;
    } masks[] = {{"13912345678", "1391234****"}, {"12345", "1****"}, {"1234", ""}, {"", ""}};
    for (const auto& m : masks)
        EXPECT_EQ(phoneMask(m.mobile), m.mask) << m.mobile;

    for (const char* ok : {"13912345678", "+86 139-1234-5678", "0571 8888"})
        EXPECT_TRUE(isDialNumber(ok)) << ok;
    // The last entry is 139 in full-width digits, which QChar::isDigit accepts, so only ASCII
    // digits may pass.
    for (const char* bad : {"", "   ", "139;rm", "139#1", "tel:139", "１３９"})
        EXPECT_FALSE(isDialNumber(QString::fromUtf8(bad))) << bad;
}

TEST(NoticeText, AgeCountsCalendarDaysNotHours)
{
    const QDate today(2026, 12, 15);
    EXPECT_EQ(ageInDays("2026-12-15 00:00:01", today), 0);
    // Barely a day before the 15th begins, yet two date changes count as 2.
    EXPECT_EQ(ageInDays("2026-12-13 23:59:59", today), 2);
    EXPECT_EQ(ageInDays("2026-12-12 00:00:00", today), 3);
    // An unreadable time gives 0, the same as today.
    EXPECT_EQ(ageInDays("not a time", today), 0);
}

TEST(NoticeText, EmojiTestFollowsTheSequenceRules)
{
    // U+1F600 and U+20000 are both surrogate pairs, so a pair alone must not count as emoji.
    const struct {
        QString text;
        bool emoji;
    } cases[] = {
        {QStringLiteral("明天开家长会"), false},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), true},        // U+1F600
        {QString::fromUtf8("1\xE2\x83\xA3"), true},           // keycap 1
        {QString::fromUtf8("\xE2\x98\x80"), true},            // U+2600
        {QString::fromUtf8("\xC2\xA9"), true},                // ©
        {QString::fromUtf8("\xE3\x80\xB0"), true},            // U+3030
        {QString::fromUtf8("\xF0\xA0\x80\x80"), false},       // U+20000, a CJK ideograph
        {QStringLiteral("a"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(containsEmoji(c.text), c.emoji) << c.text.toStdString();
}

TEST(NoticeText, CutNeverSplitsACharacter)
{
    const QString ideograph = QString::fromUtf8("\xF0\xA0\x80\x80"); // two UTF-16 units
    // The ideograph takes units 119 and 120, so a cut at 120 would halve it; it is dropped whole,
    // leaving 119.
    const QString text = QString(119, QLatin1Char('a')) + ideograph + QStringLiteral("bc");
    const QString cut = cutToLimit(text, 120);
    EXPECT_EQ(cut.size(), 119);
    // Without a second argument the limit is 120.
    EXPECT_EQ(cutToLimit(QString(130, QLatin1Char('x'))).size(), 120);
    EXPECT_EQ(cutToLimit(QStringLiteral("short")), "short");
}

} // namespace
