/*
 * Checks the plain functions behind the class screens: telling a successful reply from a refused
 * one, spotting emoji, grouping schools, classes and students, making a class password, logging
 * and trimming. The list tests build QVariant data by hand and mostly flatten the result into
 * strings, so that one comparison covers grouping and order together. The log test alone needs an
 * app fixture, to read the written lines.
 */
#include "classes/ClassesLogic.h"
#include "serverclient/ReplyRule.h"
#include "support/AppTest.h"

#include <QSet>

namespace {

QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    QVariantMap m;
    for (const auto& [k, v] : pairs)
        m.insert(k, v);
    return m;
}

TEST(ClassesReplyRule, OnlyCodeZeroAsNumberOrTextSucceeds)
{
    // Missing and null codes, "S1" and " 0" would all become 0 through a bare toInt(), so these
    // rows hold the rule to a real zero: the number or the exact text "0".
    const std::pair<QVariant, bool> cases[] = {
        {map({{"code", 0}}), true},          {map({{"code", QStringLiteral("0")}}), true},
        {map({{"code", 0.0}}), true},        {map({{"code", QStringLiteral("S1")}}), false},
        {map({{"code", QStringLiteral("S2")}}), false}, {map({{"code", QStringLiteral("1")}}), false},
        {map({{"code", 1}}), false},         {map({{"msg", QStringLiteral("ok")}}), false},
        {map({{"code", QVariant()}}), false}, {map({{"code", QStringLiteral(" 0")}}), false},
        {QVariantList{}, false},             {QVariant(), false},
    };
    for (const auto& [reply, ok] : cases)
        EXPECT_EQ(serverclient::replySucceeded(reply), ok) << qPrintable(reply.toMap().value("code").toString());
}

TEST(ClassesEmoji, ScreensOwnRule)
{
    // U+1F600 is D83D DE00 and U+1F780 is D83D DF80, so the first half alone can't decide. One is
    // accepted and the other not, which puts the end of the range between them; a D83D with
    // nothing after it doesn't count.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("小明爸爸"), false},
        {QString::fromUtf8("爸爸😀"), true},                 // U+1F600
        {QStringLiteral("1") + QChar(0x20E3), true},         // keycap
        {QString(QChar(0x263B)), false},                     // left out of the range on purpose
        {QString(QChar(0x263A)), true},
        {QString(QChar(0x231A)), true},
        {QString(QChar(0x00A9)), true},
        {QString(QChar(0x3030)), true},
        {QString(QChar(0xD83D)), false},                     // a lone high surrogate
        {QString::fromUtf8("🞀"), false},                    // U+1F780, past the range
        {QString::fromUtf8("𝄞"), true},                      // U+1D11E
    };
    for (const auto& [text, emoji] : cases)
        EXPECT_EQ(classes::isContainsEmoji(text), emoji) << qPrintable(text);
}

TEST(ClassesLists, SchoolsByInitialWithTheirExceptionsAndAHashBucketLast)
{
    QVariantList schools;
    // 长 can be read zhang as well as chang, and the school is expected under C. Within a letter
    // the input order stays: by pinyin 阳光 would come before 敔山湾.
    for (const char* name : {"实验小学", "北京路小学", "二中附小", "敔山湾学校", "1号学校", "阳光小学", "滨江小学",
                             "长江路小学", ""})
        schools << QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)}};
    const QList<classes::LetterGroup> groups = classes::groupSchoolsByInitial(schools);
    QStringList got;
    for (const auto& g : groups) {
        QStringList names;
        for (const QVariant& s : g.schools)
            names << s.toMap().value("name").toString();
        // The nameless school joins as an empty string, hence the comma at the end of the "#"
        // group.
        got << g.letter + u':' + names.join(u',');
    }
    EXPECT_EQ(got, QStringList({QStringLiteral("B:北京路小学,滨江小学"), QStringLiteral("C:长江路小学"),
                                QStringLiteral("E:二中附小"), QStringLiteral("S:实验小学"),
                                QStringLiteral("Y:敔山湾学校,阳光小学"), QStringLiteral("#:1号学校,")}));
}

TEST(ClassesLists, ClassesByGradeIdInOrderOfFirstAppearance)
{
    auto cls = [](const char* id, const char* grade, const char* gradename) {
        return QVariant(QVariantMap{{"id", id}, {"gradeid", grade}, {"gradename", QString::fromUtf8(gradename)}});
    };
    // Two grades share a name and stay apart; ids may come as numbers.
    const QVariantList list{cls("1", "11", "一年级"), cls("2", "12", "二年级"), cls("3", "11", "一年级"),
                            cls("4", "13", "二年级"), QVariantMap{{"id", 5}, {"gradeid", 12}}};
    // The key is the text of gradeid: the number 12 joins "12", though that entry has no
    // gradename, while 12 and 13 stay apart under one name.
    const QList<QVariantList> groups = classes::parseClasses(list);
    ASSERT_EQ(groups.size(), 3);
    auto ids = [](const QVariantList& g) {
        QStringList out;
        for (const QVariant& c : g)
            out << c.toMap().value("id").toString();
        return out;
    };
    EXPECT_EQ(ids(groups[0]), QStringList({"1", "3"}));
    EXPECT_EQ(ids(groups[1]), QStringList({"2", "5"}));
    EXPECT_EQ(ids(groups[2]), QStringList({"4"}));
}

TEST(ClassesLists, ClassesBySchoolDropDuplicates)
{
    auto cls = [](const char* school, const char* id) {
        return QVariant(QVariantMap{{"schoolname", QString::fromUtf8(school)}, {"classid", id}});
    };
    const QVariantList groups = classes::groupClassesBySchool(
        {cls("实验小学", "1"), cls("北京路小学", "9"), cls("实验小学", "2"), cls("实验小学", "1")});
    // Four classes in, three out: the second 实验小学 class 1 is dropped, and the schools keep the
    // order in which they first came.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toMap().value("name").toString(), QStringLiteral("实验小学"));
    EXPECT_EQ(groups[0].toMap().value("array").toList().size(), 2);
    EXPECT_EQ(groups[1].toMap().value("array").toList().size(), 1);
}

TEST(ClassesLists, StudentsByPinyinInitialWithAFallbackToA)
{
    QVariantList students;
    for (const char* name : {"王五", "李四", "阿明", "3号", ""})
        students << QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)}};
    students << QVariantMap{}; // no name at all
    const QVariantList sections = classes::sectionStudents(students);
    QStringList got;
    for (const QVariant& s : sections)
        got << s.toMap().value("letter").toString() + QString::number(s.toMap().value("array").toList().size());
    // A holds 阿明, 3号, the empty name and the entry without one; letters nobody falls under get no
    // section.
    EXPECT_EQ(got, QStringList({"A4", "L1", "W1"}));
    EXPECT_EQ(sections[0].toMap().value("array").toList().first().toMap().value("name").toString(), QStringLiteral("阿明"));
}

TEST(ClassesLists, FirstLetterByTheUnicodeTransform)
{
    EXPECT_EQ(classes::firstLetterOfString(QStringLiteral("")), QStringLiteral(""));
    // Case isn't evened out: Chinese gives a small letter, É loses its accent but stays a capital,
    // and a digit passes through.
    EXPECT_EQ(classes::firstLetterOfString(QStringLiteral("张三")), QStringLiteral("z"));
    EXPECT_EQ(classes::firstLetterOfString(QStringLiteral("Émile")), QStringLiteral("E"));
    EXPECT_EQ(classes::firstLetterOfString(QStringLiteral("1中")), QStringLiteral("1"));
}

TEST(ClassesPassword, SixDigitsFromTheSecureSource)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString pwd = classes::newClassPassword();
        ASSERT_EQ(pwd.size(), 6);
        for (QChar c : pwd)
            ASSERT_TRUE(c >= u'0' && c <= u'9') << qPrintable(pwd);
        seen.insert(pwd);
    }
    // 200 draws from 1,000,000 make about 200 * 199 / 2 / 1,000,000 = 0.02 equal pairs. The bound
    // allows nine repeats, so chance alone hardly fails it.
    EXPECT_GT(seen.size(), 190);
}

class ClassesLogTest : public testsupport::AppTest {};

TEST_F(ClassesLogTest, ResultLinesNeverCarryAClassPassword)
{
    // One password lies at the top and one inside a map in a list, so clearing the top level alone
    // wouldn't pass.
    classes::logResult(QVariantMap{{"code", "0"},
                                   {"classlist", QVariantList{QVariantMap{{"id", "1"}, {"classpwd", "834201"}}}},
                                   {"classpwd", "112233"}});
    ASSERT_FALSE(logLines().isEmpty());
    const QString line = logLines().last();
    // Without this check the line could be some other one, and the missing passwords would prove
    // nothing.
    EXPECT_TRUE(line.startsWith(QStringLiteral("result is "))) << qPrintable(line);
    EXPECT_FALSE(line.contains(QStringLiteral("834201"))) << qPrintable(line);
    EXPECT_FALSE(line.contains(QStringLiteral("112233"))) << qPrintable(line);
}

TEST(ClassesText, TrimsSpacesAndTabsButNotLineBreaks)
{
    EXPECT_EQ(classes::trimSpacesAndTabs(QStringLiteral(" \t 爸爸 \t")), QStringLiteral("爸爸"));
    // QString::trimmed() would take the line breaks too; here they stay, and so does the space
    // between the characters.
    EXPECT_EQ(classes::trimSpacesAndTabs(QStringLiteral("\n爸 爸\n")), QStringLiteral("\n爸 爸\n"));
    EXPECT_EQ(classes::trimSpacesAndTabs(QStringLiteral("   ")), QStringLiteral(""));
}

} // namespace
