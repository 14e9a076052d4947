/*
 * Checks the conversion of Chinese text to capital pinyin and the section letters for name lists.
 * Fixed examples pin readings, the range of codes and the results for null or unknown input. An
 * exhaustive pass then compares every non-zero UTF-16 unit with byteWalkReference(). That
 * reference looks syllables up with the same FindLetter(), so it can expose errors in splitting
 * the text but not a wrong syllable in the table; only the fixed examples catch those.
 */
#include "foundation/ChineseToPinyin.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <memory>

namespace {

// The conversion written out as the byte walk over the whole text's GB18030
// bytes, with a converter of its own: what the per-character tables must match.
QString byteWalkReference(const QString& text)
{
    // ICU functions return at once if the status already holds a failure, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open("GB18030", &status), &ucnv_close);
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    // GB18030 needs at most four bytes for a character, so four per UTF-16 unit is always enough;
    // the 8 more are slack.
    QByteArray bytes(int(text.size()) * 4 + 8, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(conv.get(), bytes.data(), int32_t(bytes.size()), src, int32_t(text.size()), &status);
    bytes.truncate(n);
    QString out(QLatin1String(""));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            // Subtracts 32 from everything from 96 up, not only from letters: 'a' (97) becomes 'A'
            // (65), '{' (123) becomes '[' (91) and 127 becomes '_' (95).
            out.append(QChar(b >= 96 ? b - 32 : b));
        } else if (i + 1 < bytes.size()) {
            // The second byte is consumed whether or not it leads to a syllable. A four-byte
            // character passes as two pairs whose second bytes are digits below 0xA1, so it adds
            // nothing and the walk stays in step.
            const auto second = static_cast<unsigned char>(bytes[++i]);
            // Turns the two bytes into row * 100 + cell. 啊 is B0 A1, which gives (176 - 160) * 100
            // + (161 - 160) = 1601, the code for "A".
            if (b >= 0xA1 && second >= 0xA1)
                out.append(ChineseToPinyin::FindLetter((b - 160) * 100 + (second - 160)));
        }
    }
    return out;
}

struct PinyinCase {
    const char* input;
    const char* expected;
};

TEST(ChineseToPinyin, ConvertsNamesToCapitalPinyin)
{
    const PinyinCase cases[] = {
        {"张三", "ZHANGSAN"}, {"李a1", "LIA1"}, {"Tom", "TOM"}, {"a{b}", "A[B]"}, {"二中", "ERZHONG"},
        // first and last code of a run belong to it
        {"逼", "BI"}, {"凑", "COU"}, {"怠", "DAI"}, {"噶", "GA"}, {"楔", "XIE"},
        {"西安", "XIAN"}, {"先", "XIAN"},
        // 敔 lies outside GB2312 and adds nothing
        {"敔山", "SHAN"},
        // ü written U
        {"驴", "LU"}, {"吕", "LU"}, {"女", "NU"}, {"略", "LUE"}, {"虐", "NUE"},
        // polyphones take the reading GB2312 files them under
        {"长", "CHANG"}, {"重", "ZHONG"}, {"行", "XING"}, {"乐", "LE"}, {"单", "DAN"}, {"曾", "ZENG"},
        // level 2
        {"亍", "CHU"}, {"兀", "WU"}, {"丐", "GAI"}, {"廿", "NIAN"}, {"丞", "CHENG"}, {"佴", "ER"},
        {"鼾", "HAN"}, {"齄", "ZHA"}, {"呒", "M"}, {"嗯", "N"}, {"嗲", "DIA"}, {"耨", "NOU"}, {"岑", "CEN"},
        // radicals have no syllable; ASCII 127 becomes the underscore
        {"丨氵", ""}, {"~\x7f", "^_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChineseToPinyin::pinyinFromChineseString(QString::fromUtf8(c.input)), QString::fromLatin1(c.expected))
            << c.input;
}

TEST(ChineseToPinyin, NullAndEmptyInputGiveNullButUnknownCharactersGiveEmpty)
{
    EXPECT_TRUE(ChineseToPinyin::pinyinFromChineseString(QString()).isNull());
    EXPECT_TRUE(ChineseToPinyin::pinyinFromChineseString(QStringLiteral("")).isNull());
    for (const char* only : {"，", "Ａ", "😀", "😀😀"}) {
        const QString result = ChineseToPinyin::pinyinFromChineseString(QString::fromUtf8(only));
        // Callers can tell the two cases apart: no input gives a null string, input without any
        // known character gives an empty one that is not null.
        EXPECT_FALSE(result.isNull()) << only;
        EXPECT_TRUE(result.isEmpty()) << only;
    }
    // A four-byte character does not disturb what follows it.
    EXPECT_EQ(ChineseToPinyin::pinyinFromChineseString(QString::fromUtf8("😀王b")), QStringLiteral("WANGB"));
}

TEST(ChineseToPinyin, FindLetterCoversTheTableBounds)
{
    EXPECT_EQ(ChineseToPinyin::FindLetter(1601), QStringLiteral("A"));
    EXPECT_EQ(ChineseToPinyin::FindLetter(5589), QStringLiteral("ZUO"));
    EXPECT_EQ(ChineseToPinyin::FindLetter(5601), QStringLiteral("CHU"));
    EXPECT_EQ(ChineseToPinyin::FindLetter(8794), QStringLiteral("ZHA"));
    // The codes next to the bounds, 1600, 5590, 5600 and 8795, must give an empty string, as must
    // negative ones and those far outside.
    for (int code : {0, 312, 1600, 5590, 5600, 8795, 9999, -5})
        EXPECT_TRUE(ChineseToPinyin::FindLetter(code).isEmpty()) << code;
}

TEST(ChineseToPinyin, SortSectionTitle)
{
    // The section letter is not simply the first letter of the pinyin: 长 converts to CHANG but
    // files under Z here, and 曾 converts to ZENG but files under C.
    const std::pair<const char*, char> cases[] = {
        {"", '#'}, {"1abc", '#'}, {"，好", '#'}, {"bob", 'B'}, {"Zed", 'Z'}, {"长城", 'Z'}, {"曾", 'C'},
        {"张", 'Z'}, {"王", 'W'}, {"李", 'L'}, {"二", 'E'},
    };
    for (const auto& [text, letter] : cases)
        EXPECT_EQ(ChineseToPinyin::sortSectionTitle(QString::fromUtf8(text)), letter) << text;
    EXPECT_EQ(ChineseToPinyin::sortSectionTitle(QString()), '#');
    // 0x9FA6 and 0x4DFF are the units just after and just before the table's range of 0x4E00 to
    // 0x9FA5.
    EXPECT_EQ(ChineseToPinyin::sortSectionTitle(QString(QChar(0x9FA6))), '#');
    EXPECT_EQ(ChineseToPinyin::pinyinFirstLet(0x4DFF), '#');
}

TEST(ChineseToPinyin, FirstLetterTableUsesOnlySyllableInitials)
{
    for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
        const char letter = ChineseToPinyin::pinyinFirstLet(c);
        // No pinyin syllable begins with i, u or v, so one of those in the table would be a wrong
        // entry. '#' marks a character without a letter.
        const bool ok = letter == '#' || (letter >= 'a' && letter <= 'z' && letter != 'i' && letter != 'u' && letter != 'v');
        ASSERT_TRUE(ok) << int(c);
    }
}

} // namespace

TEST(ChineseToPinyin, EveryCharacterConvertsAsTheByteWalkDoes)
{
    // Each BMP unit alone and between neighbours, lone surrogates and pairs included.
    for (char32_t u = 1; u < 0x10000; ++u) {
        const QString alone = QString(QChar(char16_t(u)));
        // The neighbours show a slip in the byte position: one byte too many or too few would
        // spoil the "中" that follows.
        const QString between = QStringLiteral("a") + alone + QStringLiteral("中");
        ASSERT_EQ(ChineseToPinyin::pinyinFromChineseString(alone), byteWalkReference(alone)) << int(u);
        ASSERT_EQ(ChineseToPinyin::pinyinFromChineseString(between), byteWalkReference(between)) << int(u);
    }
    for (const char* text : {"😀王b", "王😀", "𠀀山", "Ａ李ｂ"}) {
        const QString s = QString::fromUtf8(text);
        EXPECT_EQ(ChineseToPinyin::pinyinFromChineseString(s), byteWalkReference(s)) << text;
    }
    // The two surrogates would form one emoji if they stood together; 三 between them keeps each of
    // them unpaired.
    const QString lone = QStringLiteral("张") + QChar(char16_t(0xD83D)) + QStringLiteral("三") + QChar(char16_t(0xDE00));
    EXPECT_EQ(ChineseToPinyin::pinyinFromChineseString(lone), byteWalkReference(lone));
}
