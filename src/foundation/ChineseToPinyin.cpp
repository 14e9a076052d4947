/*
 * Turns Chinese text into capital pinyin without tones, and finds the letter a name is filed
 * under. Characters are converted to GB18030, and a two-byte GB2312 pair becomes a number, row
 * times 100 plus cell, which syllableOf looks up. For speed, UnitTable does this once for the BMP,
 * and pinyinFromChineseString then needs one lookup per character; when the table could not be
 * built, or a text holds a unit it cannot settle alone, byteWalk converts the whole text instead.
 * The section letter takes a separate path, through a table of first letters indexed by character.
 */
#include "foundation/ChineseToPinyin.h"

#include "foundation/PinyinTables_p.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

// A run has no stored end: it reaches up to the start of the next one. With {1601, "A"} and {1603,
// "AI"}, codes 1601 and 1602 are A and 1603 is the first AI. The lookup is a binary search, so the
// starts must stay in rising order.
struct SyllableRun {
    int start;
    const char* syllable;
};

// GB2312 level 1 (rows 16..55) is filed in pinyin order: each syllable is one
// run of codes, listed here by the first code of the run.
constexpr SyllableRun kRuns[] = {
    {1601, "A"}, {1603, "AI"}, {1616, "AN"}, {1625, "ANG"}, {1628, "AO"}, {1637, "BA"},
    {1655, "BAI"}, {1663, "BAN"}, {1678, "BANG"}, {1690, "BAO"}, {1713, "BEI"}, {1728, "BEN"},
    {1732, "BENG"}, {1738, "BI"}, {1762, "BIAN"}, {1774, "BIAO"}, {1778, "BIE"}, {1782, "BIN"},
    {1788, "BING"}, {1803, "BO"}, {1822, "BU"}, {1833, "CA"}, {1834, "CAI"}, {1845, "CAN"},
    {1852, "CANG"}, {1857, "CAO"}, {1862, "CE"}, {1867, "CENG"}, {1869, "CHA"}, {1880, "CHAI"},
    {1883, "CHAN"}, {1893, "CHANG"}, {1912, "CHAO"}, {1921, "CHE"}, {1927, "CHEN"}, {1937, "CHENG"},
    {1952, "CHI"}, {1968, "CHONG"}, {1973, "CHOU"}, {1985, "CHU"}, {2007, "CHUAI"}, {2008, "CHUAN"},
    {2015, "CHUANG"}, {2021, "CHUI"}, {2026, "CHUN"}, {2033, "CHUO"}, {2035, "CI"}, {2047, "CONG"},
    {2053, "COU"}, {2054, "CU"}, {2058, "CUAN"}, {2061, "CUI"}, {2069, "CUN"}, {2072, "CUO"},
    {2078, "DA"}, {2084, "DAI"}, {2102, "DAN"}, {2117, "DANG"}, {2122, "DAO"}, {2134, "DE"},
    {2137, "DENG"}, {2144, "DI"}, {2163, "DIAN"}, {2179, "DIAO"}, {2188, "DIE"}, {2201, "DING"},
    {2210, "DIU"}, {2211, "DONG"}, {2221, "DOU"}, {2228, "DU"}, {2243, "DUAN"}, {2249, "DUI"},
    {2253, "DUN"}, {2262, "DUO"}, {2274, "E"}, {2287, "EN"}, {2288, "ER"}, {2302, "FA"},
    {2310, "FAN"}, {2327, "FANG"}, {2338, "FEI"}, {2350, "FEN"}, {2365, "FENG"}, {2380, "FO"},
    {2381, "FOU"}, {2382, "FU"}, {2433, "GA"}, {2435, "GAI"}, {2441, "GAN"}, {2452, "GANG"},
    {2461, "GAO"}, {2471, "GE"}, {2488, "GEI"}, {2489, "GEN"}, {2491, "GENG"}, {2504, "GONG"},
    {2519, "GOU"}, {2528, "GU"}, {2546, "GUA"}, {2552, "GUAI"}, {2555, "GUAN"}, {2566, "GUANG"},
    {2569, "GUI"}, {2585, "GUN"}, {2588, "GUO"}, {2594, "HA"}, {2601, "HAI"}, {2608, "HAN"},
    {2627, "HANG"}, {2630, "HAO"}, {2639, "HE"}, {2657, "HEI"}, {2659, "HEN"}, {2663, "HENG"},
    {2668, "HONG"}, {2677, "HOU"}, {2684, "HU"}, {2708, "HUA"}, {2717, "HUAI"}, {2722, "HUAN"},
    {2736, "HUANG"}, {2750, "HUI"}, {2771, "HUN"}, {2777, "HUO"}, {2787, "JI"}, {2846, "JIA"},
    {2863, "JIAN"}, {2909, "JIANG"}, {2922, "JIAO"}, {2950, "JIE"}, {2977, "JIN"}, {3003, "JING"},
    {3028, "JIONG"}, {3030, "JIU"}, {3047, "JU"}, {3072, "JUAN"}, {3079, "JUE"}, {3089, "JUN"},
    {3106, "KA"}, {3110, "KAI"}, {3115, "KAN"}, {3121, "KANG"}, {3128, "KAO"}, {3132, "KE"},
    {3147, "KEN"}, {3151, "KENG"}, {3153, "KONG"}, {3157, "KOU"}, {3161, "KU"}, {3168, "KUA"},
    {3173, "KUAI"}, {3177, "KUAN"}, {3179, "KUANG"}, {3187, "KUI"}, {3204, "KUN"}, {3208, "KUO"},
    {3212, "LA"}, {3219, "LAI"}, {3222, "LAN"}, {3237, "LANG"}, {3244, "LAO"}, {3253, "LE"},
    {3255, "LEI"}, {3266, "LENG"}, {3269, "LI"}, {3309, "LIA"}, {3310, "LIAN"}, {3324, "LIANG"},
    {3335, "LIAO"}, {3348, "LIE"}, {3353, "LIN"}, {3364, "LING"}, {3379, "LIU"}, {3390, "LONG"},
    {3405, "LOU"}, {3411, "LU"}, {3445, "LUAN"}, {3451, "LUE"}, {3453, "LUN"}, {3460, "LUO"},
    {3472, "MA"}, {3481, "MAI"}, {3487, "MAN"}, {3502, "MANG"}, {3508, "MAO"}, {3520, "ME"},
    {3521, "MEI"}, {3537, "MEN"}, {3540, "MENG"}, {3548, "MI"}, {3562, "MIAN"}, {3571, "MIAO"},
    {3579, "MIE"}, {3581, "MIN"}, {3587, "MING"}, {3593, "MIU"}, {3594, "MO"}, {3617, "MOU"},
    {3620, "MU"}, {3635, "NA"}, {3642, "NAI"}, {3647, "NAN"}, {3650, "NANG"}, {3651, "NAO"},
    {3656, "NE"}, {3657, "NEI"}, {3659, "NEN"}, {3660, "NENG"}, {3661, "NI"}, {3672, "NIAN"},
    {3679, "NIANG"}, {3681, "NIAO"}, {3683, "NIE"}, {3690, "NIN"}, {3691, "NING"}, {3703, "NIU"},
    {3707, "NONG"}, {3711, "NU"}, {3715, "NUAN"}, {3716, "NUE"}, {3718, "NUO"}, {3722, "O"},
    {3723, "OU"}, {3730, "PA"}, {3736, "PAI"}, {3742, "PAN"}, {3750, "PANG"}, {3755, "PAO"},
    {3762, "PEI"}, {3771, "PEN"}, {3773, "PENG"}, {3787, "PI"}, {3810, "PIAN"}, {3814, "PIAO"},
    {3818, "PIE"}, {3820, "PIN"}, {3825, "PING"}, {3834, "PO"}, {3842, "POU"}, {3843, "PU"},
    {3858, "QI"}, {3894, "QIA"}, {3903, "QIAN"}, {3925, "QIANG"}, {3933, "QIAO"}, {3948, "QIE"},
    {3953, "QIN"}, {3964, "QING"}, {3977, "QIONG"}, {3979, "QIU"}, {3987, "QU"}, {4006, "QUAN"},
    {4017, "QUE"}, {4025, "QUN"}, {4027, "RAN"}, {4031, "RANG"}, {4036, "RAO"}, {4039, "RE"},
    {4041, "REN"}, {4051, "RENG"}, {4053, "RI"}, {4054, "RONG"}, {4064, "ROU"}, {4067, "RU"},
    {4077, "RUAN"}, {4079, "RUI"}, {4082, "RUN"}, {4084, "RUO"}, {4086, "SA"}, {4089, "SAI"},
    {4093, "SAN"}, {4103, "SANG"}, {4106, "SAO"}, {4110, "SE"}, {4113, "SEN"}, {4114, "SENG"},
    {4115, "SHA"}, {4124, "SHAI"}, {4126, "SHAN"}, {4142, "SHANG"}, {4150, "SHAO"}, {4161, "SHE"},
    {4173, "SHEN"}, {4189, "SHENG"}, {4206, "SHI"}, {4253, "SHOU"}, {4263, "SHU"}, {4302, "SHUA"},
    {4304, "SHUAI"}, {4308, "SHUAN"}, {4310, "SHUANG"}, {4313, "SHUI"}, {4317, "SHUN"}, {4321, "SHUO"},
    {4325, "SI"}, {4341, "SONG"}, {4349, "SOU"}, {4353, "SU"}, {4365, "SUAN"}, {4368, "SUI"},
    {4379, "SUN"}, {4382, "SUO"}, {4390, "TA"}, {4405, "TAI"}, {4414, "TAN"}, {4432, "TANG"},
    {4445, "TAO"}, {4456, "TE"}, {4457, "TENG"}, {4461, "TI"}, {4476, "TIAN"}, {4484, "TIAO"},
    {4489, "TIE"}, {4492, "TING"}, {4508, "TONG"}, {4521, "TOU"}, {4525, "TU"}, {4536, "TUAN"},
    {4538, "TUI"}, {4544, "TUN"}, {4547, "TUO"}, {4558, "WA"}, {4565, "WAI"}, {4567, "WAN"},
    {4584, "WANG"}, {4594, "WEI"}, {4633, "WEN"}, {4643, "WENG"}, {4646, "WO"}, {4655, "WU"},
    {4684, "XI"}, {4725, "XIA"}, {4738, "XIAN"}, {4764, "XIANG"}, {4784, "XIAO"}, {4808, "XIE"},
    {4829, "XIN"}, {4839, "XING"}, {4854, "XIONG"}, {4861, "XIU"}, {4870, "XU"}, {4889, "XUAN"},
    {4905, "XUE"}, {4911, "XUN"}, {4925, "YA"}, {4941, "YAN"}, {4974, "YANG"}, {4991, "YAO"},
    {5012, "YE"}, {5027, "YI"}, {5080, "YIN"}, {5102, "YING"}, {5120, "YO"}, {5121, "YONG"},
    {5136, "YOU"}, {5156, "YU"}, {5207, "YUAN"}, {5227, "YUE"}, {5237, "YUN"}, {5249, "ZA"},
    {5252, "ZAI"}, {5259, "ZAN"}, {5263, "ZANG"}, {5266, "ZAO"}, {5280, "ZE"}, {5284, "ZEI"},
    {5285, "ZEN"}, {5286, "ZENG"}, {5290, "ZHA"}, {5310, "ZHAI"}, {5316, "ZHAN"}, {5333, "ZHANG"},
    {5348, "ZHAO"}, {5358, "ZHE"}, {5368, "ZHEN"}, {5384, "ZHENG"}, {5405, "ZHI"}, {5448, "ZHONG"},
    {5459, "ZHOU"}, {5473, "ZHU"}, {5505, "ZHUA"}, {5507, "ZHUAI"}, {5508, "ZHUAN"}, {5514, "ZHUANG"},
    {5521, "ZHUI"}, {5527, "ZHUN"}, {5529, "ZHUO"}, {5540, "ZI"}, {5555, "ZONG"}, {5562, "ZOU"},
    {5566, "ZU"}, {5574, "ZUAN"}, {5576, "ZUI"}, {5580, "ZUN"}, {5582, "ZUO"},
};

// Codes are row * 100 + cell, so 1601 is row 16, cell 1, and 8794 is row 87, cell 94. Codes
// between the two levels, 5590 to 5600, belong to neither and have no syllable.
constexpr int kLevel1First = 1601;
constexpr int kLevel1Last = 5589;
constexpr int kLevel2First = 5601;
constexpr int kLevel2Last = 8794;

// One GB18030 converter per thread, kept open: opening one costs far more
// than converting a name.
UConverter* gb18030()
{
    // Closes the converter when its thread ends. A converter keeps state between calls, so threads
    // must not share one.
    struct Holder {
        UConverter* conv = nullptr;
        ~Holder()
        {
            if (conv)
                ucnv_close(conv);
        }
    };
    thread_local Holder holder;
    // A failed open leaves conv null, so the next call on this thread tries again.
    if (!holder.conv) {
        UErrorCode status = U_ZERO_ERROR;
        holder.conv = ucnv_open("GB18030", &status);
        if (U_FAILURE(status))
            holder.conv = nullptr;
    }
    return holder.conv;
}

// Converts in two passes, the first to count the bytes and the second to write them. A failure
// gives an empty array, which byteWalk turns into an empty result.
QByteArray toGb18030(const QString& text)
{
    UConverter* conv = gb18030();
    if (!conv)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    // ucnv_fromUChars resets the converter first.
    const int32_t needed = ucnv_fromUChars(conv, nullptr, 0, src, int32_t(text.size()), &status);
    // With no buffer, the counting pass is expected to report an overflow, so that status is not a
    // failure here.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    // ICU functions return at once when handed a failing status, so the overflow must be cleared
    // before the second pass.
    status = U_ZERO_ERROR;
    QByteArray bytes(needed, Qt::Uninitialized);
    ucnv_fromUChars(conv, bytes.data(), needed, src, int32_t(text.size()), &status);
    // The buffer holds exactly the text with no room for a closing zero, which ICU reports as a
    // warning.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return bytes;
}

// Looks up the syllable for a row and cell code. Level 2 has one table entry per character, while
// level 1 is searched by runs. A code outside both levels gives an empty string, not null, so
// callers can test its first character.
const char* syllableOf(int code)
{
    if (code >= kLevel2First && code <= kLevel2Last) {
        const int row = code / 100;
        const int cell = code % 100;
        // A code such as 5700 lies within the limits but has cell 0, and would read the entry just
        // before its row.
        if (cell < 1 || cell > pinyintables::kCellsPerRow)
            return "";
        // Rows and cells both count from a first value above zero: 5710 is row 57, cell 10, and so
        // lies at offset 9 within its row.
        return pinyintables::kLevel2[(row - pinyintables::kLevel2FirstRow) * pinyintables::kCellsPerRow + (cell - 1)];
    }
    if (code >= kLevel1First && code <= kLevel1Last) {
        // The run with the greatest start not above the code.
        const auto* after = std::upper_bound(std::begin(kRuns), std::end(kRuns), code,
                                             [](int c, const SyllableRun& run) { return c < run.start; });
        // There is always a run before `after`, because the code is at least 1601, the first
        // start. For 1650 the search stops at 1655, BAI, and the step back lands on 1637, BA.
        return std::prev(after)->syllable;
    }
    return "";
}

// The syllable of every BMP code unit, worked out once from the converter:
// a unit that GB18030 writes as a GB2312 pair adds that pair's syllable, any
// other non-ASCII unit adds nothing. Units whose bytes could depend on their
// neighbours (surrogates, and any unit the converter writes as one byte at or
// above 0x80) are marked, and a text holding one takes the byte walk.
class UnitTable {
public:
    static const UnitTable& shared()
    {
        // Built on first use; C++ makes other threads wait until that is done, and the table is
        // only read afterwards.
        static const UnitTable table;
        return table;
    }
    static constexpr quint16 kNone = 0;
    static constexpr quint16 kByteWalk = 0xFFFF;

    //! 0 for nothing, kByteWalk, or 1 + an index into syllables().
    quint16 entry(char16_t unit) const { return entries_[unit]; }
    // Call this only with a real entry. kNone would index before the start of the list and
    // kByteWalk far past its end.
    const QLatin1StringView& syllable(quint16 entry) const { return syllables_[entry - 1]; }
    // False when the converter was missing or its output was not as expected; entries must not be
    // used then.
    bool ok() const { return ok_; }

private:
    UnitTable() : entries_(0x10000, kNone)
    {
        std::vector<char16_t> units;
        units.reserve(0x10000);
        // ASCII is left out, as pinyinFromChineseString handles it without the table.
        for (char32_t u = 0x80; u < 0x10000; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                entries_[u] = kByteWalk;
            else
                units.push_back(char16_t(u));
        }
        UConverter* conv = gb18030();
        if (!conv)
            return;
        // The converter is shared with toGb18030 on this thread, so it is reset before and after
        // this use.
        ucnv_resetFromUnicode(conv);
        // GB18030 writes at most four bytes for a unit, so the whole conversion fits in one call.
        std::vector<char> bytes(units.size() * 4 + 16);
        std::vector<int32_t> offsets(bytes.size());
        char* target = bytes.data();
        const UChar* source = reinterpret_cast<const UChar*>(units.data());
        UErrorCode status = U_ZERO_ERROR;
        // Besides the bytes, this fills offsets with the index of the source unit each byte came
        // from, which is how the loop below ties bytes back to units.
        ucnv_fromUnicode(conv, &target, bytes.data() + bytes.size(), &source,
                         source + units.size(), offsets.data(), true, &status);
        ucnv_resetFromUnicode(conv);
        if (U_FAILURE(status))
            return;
        const size_t written = size_t(target - bytes.data());
        std::map<const char*, quint16> ids;
        size_t i = 0;
        while (i < written) {
            const int32_t from = offsets[i];
            size_t j = i;
            // Gathers the bytes of one unit. Offsets 5, 5, 6, 6, 6, 6 give two bytes for unit 5 on
            // one pass and four for unit 6 on the next.
            while (j < written && offsets[j] == from)
                ++j;
            if (from < 0 || size_t(from) >= units.size())
                return; // offsets not as expected: keep the byte walk for all
            const char16_t unit = units[size_t(from)];
            const auto b0 = static_cast<unsigned char>(bytes[i]);
            if (j - i == 1) {
                entries_[unit] = kByteWalk;
            } else if (j - i == 2 && b0 >= 0xA1 && static_cast<unsigned char>(bytes[i + 1]) >= 0xA1) {
                // Taking 160 off each byte gives row and cell: 0xB0 0xA1 becomes 16 and 1, so code
                // 1601, syllable A. A four-byte unit matches neither branch and keeps kNone.
                const char* s = syllableOf((b0 - 160) * 100 + (static_cast<unsigned char>(bytes[i + 1]) - 160));
                if (*s) {
                    // The map compares addresses, not letters, so a syllable found in both tables
                    // may get two numbers; each leads to the same letters. Numbers start at 1
                    // because 0 means no syllable.
                    auto [it, fresh] = ids.emplace(s, quint16(syllables_.size() + 1));
                    if (fresh)
                        syllables_.emplace_back(s);
                    entries_[unit] = it->second;
                }
            }
            i = j;
        }
        // Set last, so each early return above leaves the table marked as unusable.
        ok_ = true;
    }

    std::vector<quint16> entries_;
    std::vector<QLatin1StringView> syllables_;
    bool ok_ = false;
};

// Converts the text as one stream of bytes, taking a byte below 0x80 alone and any other together
// with the one after it. A four-byte character passes as two pairs whose second bytes are digits,
// below 0xA1, so it adds nothing, just as in UnitTable.
QString byteWalk(const QString& text)
{
    const QByteArray bytes = toGb18030(text);
    QString result(QLatin1String(""));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            // Taking 32 off raises small letters, 'a' 97 to 'A' 65, but also shifts the signs from
            // 96 up, so '{' 123 becomes '['. pinyinFromChineseString applies the same rule, and
            // the two must stay alike.
            result.append(QChar(byte >= 96 ? byte - 32 : byte));
            continue;
        }
        if (i + 1 >= bytes.size())
            break; // a lone lead byte at the end adds nothing
        const auto second = static_cast<unsigned char>(bytes[++i]);
        if (byte >= 0xA1 && second >= 0xA1)
            result.append(QLatin1StringView(syllableOf((byte - 160) * 100 + (second - 160))));
    }
    return result;
}

} // namespace

// Gives an empty string for a code without a syllable.
QString ChineseToPinyin::FindLetter(int code)
{
    return QString::fromLatin1(syllableOf(code));
}

// Writes the syllables one after another with no gap, and ASCII in capitals: "a啊1" gives "AA1".
// Characters without a syllable are dropped, so a text that is not empty can still give an empty
// result.
QString ChineseToPinyin::pinyinFromChineseString(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const UnitTable& table = UnitTable::shared();
    if (!table.ok())
        return byteWalk(text);
    // A syllable is at most six letters.
    QString result(text.size() * 6, Qt::Uninitialized);
    // Letters are written through a bare pointer with no bounds check, so the six places reserved
    // for each unit are what keeps the writes inside the buffer. A longer syllable in the tables
    // would need more.
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const begin = out;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            *out++ = unit >= 96 ? char16_t(unit - 32) : unit;
            continue;
        }
        const quint16 entry = table.entry(unit);
        if (entry == UnitTable::kNone)
            continue;
        // Drops what has been written and converts the whole text again, since the bytes of this
        // unit may combine with those of its neighbours.
        if (entry == UnitTable::kByteWalk)
            return byteWalk(text);
        for (const char letter : table.syllable(entry))
            *out++ = char16_t(letter);
    }
    result.truncate(out - begin);
    return result;
}

// Returns the table's letter for a character within the table's range and '#' for one outside it.
// The range check also keeps the index valid.
char ChineseToPinyin::pinyinFirstLet(char16_t character)
{
    if (character < pinyintables::kFirstLetterBase || character > pinyintables::kFirstLetterLast)
        return '#';
    return pinyintables::kFirstLetters[character - pinyintables::kFirstLetterBase];
}

// Judges a text by its first UTF-16 unit alone. A Latin letter stands for itself and anything else
// goes through pinyinFirstLet; small letters are then raised, so "bob" is filed under 'B', while
// '#' is 35 and stays as it is.
char ChineseToPinyin::sortSectionTitle(const QString& text)
{
    if (text.isEmpty())
        return '#';
    const char16_t first = text.at(0).unicode();
    char candidate;
    if ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z'))
        candidate = static_cast<char>(first);
    else
        candidate = pinyinFirstLet(first);
    if (candidate >= 96)
        candidate = static_cast<char>(candidate - 32);
    return candidate;
}
