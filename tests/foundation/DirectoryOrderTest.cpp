// Pins what the directory screens show for a fixed set of names: the realtime
// search's matches and their order, and the pinyin order and sections.

#include "foundation/IndexedCollation.h"
#include "foundation/RealtimeSearchUtil.h"
#include "support/AppTest.h"

#include <QMap>

#include <optional>

namespace {

// The order matters: search results are expected in this order, while the section test expects it
// to be rearranged.
const char* const kNames[] = {"张伟", "王芳", "李娜", "Alice", "bob",  "曾国", "长城", "二中",
                              "敔山", "1号",  "😀笑", "Émile", "zoe",  "阿明", "张三", "Zhang"};

QStringList names()
{
    QStringList out;
    for (const char* n : kNames)
        out << QString::fromUtf8(n);
    return out;
}

class DirectoryOrderTest : public testsupport::AppTest {};

TEST_F(DirectoryOrderTest, SearchMatchesAndOrder)
{
    QVariantList source;
    for (const QString& n : names())
        source << n;
    // The default-made Selector leaves the entries to be searched as the strings they are. The
    // prepared source is shared and const, so it serves every query below.
    const auto prepared =
        std::make_shared<const RealtimeSearchUtil::Source>(source, RealtimeSearchUtil::Selector());
    // A match is a substring found without regard to case, so "A" also finds "Zhang". Chinese
    // names are not matched by their pinyin: "zhang" doesn't find 张伟. "É" finds only "Émile", and
    // "e" finds it too.
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"zh", {"Zhang"}},
        {"A", {"Alice", "Zhang"}},
        {"e", {"Alice", "Émile", "zoe"}},
        {"É", {"Émile"}},
        {"张", {"张伟", "张三"}},
        {"1", {"1号"}},
        {"😀", {"😀笑"}},
        {"zhang", {"Zhang"}},
        {"q", {}},
    };
    RealtimeSearchUtil& util = RealtimeSearchUtil::currentUtil();
    for (const auto& [query, expected] : cases) {
        QVariantList want;
        for (const char* e : expected)
            want << QString::fromUtf8(e);
        // Both forms, with the list and with a prepared source, give the same.
        for (int form = 0; form < 2; ++form) {
            // Stays empty until the callback runs, so a search that never answers is not mistaken
            // for one without matches, as "q" has.
            std::optional<QVariantList> got;
            if (form == 0)
                util.realtimeSearchOnMainQueue(source, QString::fromUtf8(query), {},
                                               [&](const QVariantList& r) { got = r; });
            else
                util.realtimeSearchOnMainQueue(prepared, QString::fromUtf8(query),
                                               [&](const QVariantList& r) { got = r; });
            // First the search work has to finish, then drain() lets its result reach the
            // callback; checked earlier, got could still be empty.
            util.waitUntilIdle();
            drain();
            ASSERT_TRUE(got.has_value()) << query;
            EXPECT_EQ(*got, want) << query << " form " << form;
        }
    }
}

TEST_F(DirectoryOrderTest, PinyinOrderAndSections)
{
    const IndexedCollation collation(QStringLiteral("en"));
    const QStringList list = names();
    // One list per section title, holding positions in the input list rather than the strings
    // themselves.
    const QList<QList<qsizetype>> sections = collation.sortedSections(list);
    ASSERT_EQ(sections.size(), collation.sectionTitles().size());
    // Only sections that receive a name get an entry, so the comparison at the end also proves
    // that all the others are empty.
    QMap<QString, QStringList> filed;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        for (qsizetype i : sections.at(s)) {
            filed[collation.sectionTitles().at(s)] << list.at(i);
            // The single-text lookup agrees with the bulk one.
            EXPECT_EQ(collation.sectionForString(list.at(i)), s) << qPrintable(list.at(i));
        }
    }
    // Each list is in sorted order, not input order. Readings can differ from
    // ChineseToPinyin::sortSectionTitle(): 长城 is under C here and under Z there, and 曾国 is under Z
    // where that function gives 曾 a C.
    const QMap<QString, QStringList> expected{
        {QStringLiteral("#"), {QStringLiteral("1号"), QStringLiteral("😀笑")}},
        {QStringLiteral("A"), {QStringLiteral("Alice"), QStringLiteral("阿明")}},
        {QStringLiteral("B"), {QStringLiteral("bob")}},
        {QStringLiteral("C"), {QStringLiteral("长城")}},
        {QStringLiteral("E"), {QStringLiteral("二中"), QStringLiteral("Émile")}},
        {QStringLiteral("L"), {QStringLiteral("李娜")}},
        {QStringLiteral("S"), {QStringLiteral("敔山")}},
        {QStringLiteral("W"), {QStringLiteral("王芳")}},
        {QStringLiteral("Z"),
         {QStringLiteral("曾国"), QStringLiteral("Zhang"), QStringLiteral("张三"), QStringLiteral("张伟"),
          QStringLiteral("zoe")}},
    };
    EXPECT_EQ(filed, expected);
}

} // namespace
