#include "Json.h"
#include "models/ReplyModels.h"
#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <functional>

using namespace models;

namespace {

// The value under "v" of a one-key object, through the fill form under test.
QVariant v(const char* objectText) { return fill::value(fill::dictOf(json(objectText)), QStringLiteral("v")); }

struct TextCase {
    const char* object;
    const char* text;      // nullptr: absent
    const char* textForm;
    const char* integer;
    bool flag;
};

class FillFormTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(FillFormTable, EachFormGivesItsValue) {
    const TextCase& c = GetParam();
    const QVariant value = v(c.object);
    const QString text = fill::toText(value);
    if (c.text)
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.object;
    else
        EXPECT_TRUE(text.isNull()) << c.object;
    EXPECT_EQ(fill::toTextForm(value), QString::fromUtf8(c.textForm)) << c.object;
    EXPECT_EQ(fill::toIntegerText(value), QString::fromUtf8(c.integer)) << c.object;
    EXPECT_EQ(fill::toFlag(value), c.flag) << c.object;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FillFormTable,
    ::testing::Values(
        TextCase{R"({"v":"abc"})", "abc", "abc", "0", false},
        TextCase{R"({"v":""})", "", "", "0", false},
        TextCase{R"({})", nullptr, "(null)", "0", false},
        TextCase{R"({"v":null})", nullptr, "(null)", "0", false}, // null is a missing key
        TextCase{R"({"v":5})", "5", "5", "5", true},
        TextCase{R"({"v":true})", "1", "1", "1", true},
        TextCase{R"({"v":false})", "0", "0", "0", false},
        TextCase{R"({"v":"12abc"})", "12abc", "12abc", "12", true},
        TextCase{R"({"v":" 7"})", " 7", " 7", "7", true},
        TextCase{R"({"v":"0012"})", "0012", "0012", "12", true},
        TextCase{R"({"v":"-3x"})", "-3x", "-3x", "-3", true},
        TextCase{R"({"v":12.9})", "12.9", "12.9", "12", true},
        TextCase{R"({"v":"99999999999"})", "99999999999", "99999999999", "2147483647", true},
        TextCase{R"({"v":-99999999999})", "-99999999999", "-99999999999", "-2147483648", true},
        TextCase{R"({"v":"yes"})", "yes", "yes", "0", true},
        TextCase{R"({"v":"true"})", "true", "true", "0", true},
        TextCase{R"({"v":"Y"})", "Y", "Y", "0", true},
        TextCase{R"({"v":"no"})", "no", "no", "0", false},
        TextCase{R"({"v":"0"})", "0", "0", "0", false},
        TextCase{R"({"v":"  +007"})", "  +007", "  +007", "7", true},
        TextCase{R"({"v":"abc"})", "abc", "abc", "0", false}));

struct Entry {
    QString id;
    static Entry fromDict(const QVariant& json) {
        static const fill::Table<Entry> table = {fill::text("id", &Entry::id)};
        return table.build(json);
    }
};

// The second platform's form: scalars as text, nothing else.
TEST(FillForms, ValueTextKeepsOnlyScalars) {
    for (const char* none : {R"({})", R"({"v":null})", R"({"v":[1]})", R"({"v":{"a":1}})"})
        EXPECT_TRUE(fill::toValueText(v(none)).isNull()) << none;
    EXPECT_EQ(fill::toValueText(v(R"({"v":3})")), QStringLiteral("3"));
    EXPECT_EQ(fill::toValueText(v(R"({"v":12.5})")), QStringLiteral("12.5"));
    EXPECT_EQ(fill::toValueText(v(R"({"v":""})")), QStringLiteral(""));
}

TEST(FillLists, MissingEmptyNullOrNonArrayListsAreEmpty) {
    for (const char* text : {R"({})", R"({"v":[]})", R"({"v":null})", R"({"v":"x"})", R"({"v":{"id":"1"}})"}) {
        EXPECT_TRUE(fill::toList<Entry>(v(text)).isEmpty()) << text;
        EXPECT_TRUE(fill::toEntries(v(text)).isEmpty()) << text;
        EXPECT_EQ(fill::toArray(v(text)).has_value(), QByteArray(text).contains("[]")) << text;
    }
    EXPECT_TRUE(fill::toArray(v(R"({"v":[]})")).has_value());
}

TEST(FillLists, KeepOrderAndDuplicatesAndSkipNonObjects) {
    const QList<Entry> list = fill::toList<Entry>(v(R"({"v":[{"id":"b"},null,"x",3,{"id":"a"},{"id":"b"}]})"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, "b");
    EXPECT_EQ(list[1].id, "a");
    EXPECT_EQ(list[2].id, "b");
    // entries keep every value unchanged
    EXPECT_EQ(fill::toEntries(v(R"({"v":["1","0",1]})")).size(), 3);
}

TEST(FillLists, OneAlwaysHoldsOneEntry) {
    EXPECT_EQ(fill::toOne<Entry>(v(R"({})")).size(), 1);
    EXPECT_TRUE(fill::toOne<Entry>(v(R"({})")).first().id.isNull());
    EXPECT_EQ(fill::toOne<Entry>(v(R"({"v":{"id":"9"}})")).first().id, "9");
}

TEST(FillModels, NothingOrANonObjectGivesAnEmptyModel) {
    for (const QVariant& input : {QVariant(), QVariant(QStringLiteral("oops")), json("[1,2]")}) {
        const RecevieSMSList list = RecevieSMSList::fromDict(input);
        EXPECT_TRUE(list.code.isNull());
        EXPECT_TRUE(list.list.isEmpty());
        const MyNotifyInfo notify = MyNotifyInfo::fromDict(input);
        EXPECT_EQ(notify.title, "(null)");
        const ClassListInfo cls = ClassListInfo::fromDict(input);
        EXPECT_EQ(cls.classid, "0");
        EXPECT_EQ(VersionList::fromDict(input).versioninfoList.size(), 1);
    }
}

TEST(FillModels, KeysMatchCaseExactly) {
    const MyNotifyInfo lower = MyNotifyInfo::fromDict(json(R"({"id":"1","title":"t"})"));
    EXPECT_EQ(lower.notifyid, "(null)");
    EXPECT_EQ(lower.title, "(null)");
    const MyNotifyInfo upper = MyNotifyInfo::fromDict(json(R"({"ID":"1","TITLE":"t"})"));
    EXPECT_EQ(upper.notifyid, "1");
    EXPECT_EQ(upper.url, "(null)"); // text form: never absent
}

TEST(FillModels, AbsentFormatsAsNull) {
    const RecevieSMSListInfo info = RecevieSMSListInfo::fromDict(json(R"({"content":""})"));
    EXPECT_TRUE(info.sms_id.isNull());
    EXPECT_EQ(platform::describe(info.sms_id), "(null)");
    EXPECT_FALSE(info.content.isNull());
    EXPECT_TRUE(info.content.isEmpty());
}

// The texts a pool keeps lie many to a block: changing one, while others
// share its block or after they are gone, changes that text alone.
TEST(SharedTexts, ATextChangedAloneLeavesItsNeighboursOfTheBlock) {
    const auto read = [](const char* key, int n) {
        QList<QString> texts;
        const fill::SharedTexts pool;
        for (int i = 0; i < n; ++i)
            texts.append(fill::SharedTexts::share(
                fill::toText(QVariant(QStringLiteral("%1-%2").arg(QString::fromLatin1(key)).arg(i)))));
        return texts;
    };
    QList<QString> texts = read("id", 3);
    const std::function<void(QString&)> changes[] = {
        [](QString& t) { t.append(QStringLiteral("-more-text")); },
        [](QString& t) { t[0] = QLatin1Char('X'); },
        [](QString& t) { t.resize(40, QLatin1Char('y')); },
        [](QString& t) { t.prepend(QLatin1Char('<')); },
    };
    for (const auto& change : changes) {
        texts = read("id", 3);
        QString changed = texts[1];
        change(changed);
        EXPECT_EQ(texts[0], "id-0");
        EXPECT_EQ(texts[1], "id-1");
        EXPECT_EQ(texts[2], "id-2");
        // The last holder of its block grows in it or moves; either way its
        // text reads whole and ends where it ends.
        QString last = read("tail", 2).value(0);
        change(last);
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(last.utf16())), last);
        EXPECT_EQ(last.utf16()[last.size()], u'\0');
    }
    // Equal short texts are one; a long one is kept too, whole.
    const fill::SharedTexts pool;
    const QString a = fill::SharedTexts::share(QString(QStringLiteral("李老师")));
    const QString b = fill::SharedTexts::share(QString(QStringLiteral("李老师")));
    EXPECT_EQ(a.constData(), b.constData());
    const QString longText(3000, QLatin1Char('z'));
    EXPECT_EQ(fill::SharedTexts::share(longText), longText);
}

} // namespace
