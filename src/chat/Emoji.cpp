/*
 * Translates between emoji characters and the bracketed text codes that stand for them, and lists
 * the emoji and names on offer. One fixed table of pairs feeds it all: on first use it is turned
 * into two hashes, one for each direction, which the conversions share. Both conversions walk the
 * text once, copy the stretches between matches unchanged and leave emoji or brackets they do not
 * know as they are. The named emoticons do not use the table; their code points are computed from
 * the position of the name.
 */
#include "chat/Emoji.h"

#include <QHash>

#include <array>

namespace chat {

namespace {

struct Pair {
    std::uint32_t code;
    const char* bracket;
};

// The order here is the order of allEmoticons() and codes(), so the same index in both means the
// same emoji. A new code must start with '[', end with ']' and hold neither in between, or
// convertToSystemEmoticons cannot find it.
constexpr std::array<Pair, 35> kTable{{
    {0x1F60A, "[):]"},  {0x1F603, "[:D]"},  {0x1F609, "[;)]"},  {0x1F62E, "[:-o]"}, {0x1F60B, "[:p]"},
    {0x1F60E, "[(H)]"}, {0x1F621, "[:@]"},  {0x1F616, "[:s]"},  {0x1F633, "[:$]"},  {0x1F61E, "[:(]"},
    {0x1F62D, "[:'(]"}, {0x1F610, "[:|]"},  {0x1F607, "[(a)]"}, {0x1F62C, "[8o|]"}, {0x1F606, "[8-|]"},
    {0x1F631, "[+o(]"}, {0x1F385, "[<o)]"}, {0x1F634, "[|-)]"}, {0x1F615, "[*-)]"}, {0x1F637, "[:-#]"},
    {0x1F62F, "[:-*]"}, {0x1F60F, "[^o)]"}, {0x1F611, "[8-)]"}, {0x1F496, "[(|)]"}, {0x1F494, "[(u)]"},
    {0x1F319, "[(S)]"}, {0x1F31F, "[(*)]"}, {0x1F31E, "[(#)]"}, {0x1F308, "[(R)]"}, {0x1F60D, "[({)]"},
    {0x1F61A, "[(})]"}, {0x1F48B, "[(k)]"}, {0x1F339, "[(F)]"}, {0x1F342, "[(W)]"}, {0x1F44D, "[(D)]"},
}};

// Position is meaning: emoticonNamed computes the code point from the index, so inserting,
// removing or moving a name shifts the ones after it.
const char* const kEmoticonNames[] = {
    "grinningFace", "grinningFaceWithSmilingEyes", "faceWithTearsOfJoy", "smilingFaceWithOpenMouth",
    "smilingFaceWithOpenMouthAndSmilingEyes", "smilingFaceWithOpenMouthAndColdSweat",
    "smilingFaceWithOpenMouthAndTightlyClosedEyes", "smilingFaceWithHalo", "smilingFaceWithHorns", "winkingFace",
    "smilingFaceWithSmilingEyes", "faceSavouringDeliciousFood", "relievedFace", "smilingFaceWithHeartShapedEyes",
    "smilingFaceWithSunglasses", "smirkingFace", "neutralFace", "expressionlessFace", "unamusedFace",
    "faceWithColdSweat", "pensiveFace", "confusedFace", "confoundedFace", "kissingFace", "faceThrowingAKiss",
    "kissingFaceWithSmilingEyes", "kissingFaceWithClosedEyes", "faceWithStuckOutTongue",
    "faceWithStuckOutTongueAndWinkingEye", "faceWithStuckOutTongueAndTightlyClosedEyes", "disappointedFace",
    "worriedFace", "angryFace", "poutingFace", "cryingFace", "perseveringFace", "faceWithLookOfTriumph",
    "disappointedButRelievedFace", "frowningFaceWithOpenMouth", "anguishedFace", "fearfulFace", "wearyFace",
    "sleepyFace", "tiredFace", "grimacingFace", "loudlyCryingFace", "faceWithOpenMouth", "hushedFace",
    "faceWithOpenMouthAndColdSweat", "faceScreamingInFear", "astonishedFace", "flushedFace", "sleepingFace",
    "dizzyFace", "faceWithoutMouth", "faceWithMedicalMask", "grinningCatFaceWithSmilingEyes",
    "catFaceWithTearsOfJoy", "smilingCatFaceWithOpenMouth", "smilingCatFaceWithHeartShapedEyes",
    "catFaceWithWrySmile", "kissingCatFaceWithClosedEyes", "poutingCatFace", "cryingCatFace", "wearyCatFace",
    "faceWithNoGoodGesture", "faceWithOkGesture", "personBowingDeeply", "seeNoEvilMonkey", "hearNoEvilMonkey",
    "speakNoEvilMonkey", "happyPersonRaisingOneHand", "personRaisingBothHandsInCelebration", "personFrowning",
    "personWithPoutingFace", "personWithFoldedHands",
};

// Lookups for the one-pass conversions: the low surrogate of each keyboard
// emoji by its high one, and each code by its text.
struct Tables {
    QHash<std::uint32_t, QString> codeOfEmoji; // code point -> bracket code
    QHash<QString, QString> emojiOfCode;       // bracket code -> emoji
    QStringList codes;
    // Limits how far convertToSystemEmoticons looks for a ']'. With the present table it is 5, as
    // for "[:-o]".
    int longestCode = 0;
    Tables()
    {
        for (const Pair& p : kTable) {
            const QString code = QString::fromLatin1(p.bracket);
            codeOfEmoji.insert(p.code, code);
            emojiOfCode.insert(code, Emoji::emojiWithCode(p.code));
            codes << code;
            longestCode = std::max(longestCode, int(code.size()));
        }
    }
};

const Tables& tables()
{
    // Built on the first call and then shared; C++ makes this initialization happen once even with
    // several threads.
    static const Tables t;
    return t;
}

} // namespace

QString Emoji::emojiWithCode(std::uint32_t code)
{
    // The fixed lead byte 0xF0 leaves the top three bits of the code point zero, which holds only
    // up to 0x3FFFF; below 0x10000 UTF-8 needs fewer bytes. Within the range, 0x1F60A becomes F0
    // 9F 98 8A.
    if (code < 0x10000 || code > 0x3FFFF)
        return QString();
    const char bytes[4] = {char(0xF0), char(0x80 | ((code >> 12) & 0x3F)), char(0x80 | ((code >> 6) & 0x3F)),
                           char(0x80 | (code & 0x3F))};
    return QString::fromUtf8(bytes, 4);
}

QStringList Emoji::allEmoji() { return EmojiEmoticons::allEmoticons(); }

QStringList EmojiEmoticons::allEmoticons()
{
    QStringList out;
    out.reserve(int(kTable.size()));
    for (const Pair& p : kTable)
        out << Emoji::emojiWithCode(p.code);
    return out;
}

const QStringList& EmojiEmoticons::emoticonNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const char* name : kEmoticonNames)
            n << QString::fromLatin1(name);
        return n;
    }();
    return names;
}

QString EmojiEmoticons::emoticonNamed(const QString& name)
{
    const int i = int(emoticonNames().indexOf(name));
    if (i < 0)
        return QString();
    // The names follow two runs of code points. Index 9, winkingFace, gives 0x1F609; index 0x40 is
    // the last of the first run, and 0x41, faceWithNoGoodGesture, starts the second at 0x1F645.
    const std::uint32_t code = i <= 0x40 ? 0x1F600 + std::uint32_t(i) : 0x1F645 + std::uint32_t(i - 0x41);
    return Emoji::emojiWithCode(code);
}

const QStringList& ConvertToCommonEmoticonsHelper::codes() { return tables().codes; }

QString ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(const QString& text)
{
    const Tables& t = tables();
    QString out;
    out.reserve(text.size() + text.size() / 4);
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (!s[i].isHighSurrogate() || !s[i + 1].isLowSurrogate())
            continue;
        const std::uint32_t cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
        const auto it = t.codeOfEmoji.constFind(cp);
        // An emoji without a code stays in the pending stretch; the extra step only passes its low
        // surrogate.
        if (it == t.codeOfEmoji.constEnd()) {
            ++i;
            continue;
        }
        // For "Hi", U+1F60A, "!" the match is at i = 2: "Hi" and "[):]" are appended and copied
        // becomes 4, so the append after the loop adds just "!".
        out.append(s + copied, i - copied);
        out.append(*it);
        ++i;
        copied = i + 1;
    }
    out.append(s + copied, n - copied);
    return out;
}

QString ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const QVariant& value)
{
    // The type must be exactly QString: a number is not turned into text but gives an empty
    // string.
    if (value.typeId() != QMetaType::QString)
        return QStringLiteral("");
    return convertToSystemEmoticons(value.toString());
}

QString ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    const Tables& t = tables();
    QString out;
    out.reserve(text.size());
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    qsizetype copied = 0;
    // A code holds no bracket inside, so at each '[' the only candidate ends
    // at the next ']' within the longest code's length.
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != QLatin1Char('['))
            continue;
        const qsizetype limit = std::min(n, i + t.longestCode);
        qsizetype j = i + 1;
        // Another '[' ends the search too, so in "[[:D]" the first bracket is passed over and the
        // second one starts the match.
        while (j < limit && s[j] != QLatin1Char(']') && s[j] != QLatin1Char('['))
            ++j;
        if (j >= limit || s[j] != QLatin1Char(']'))
            continue;
        const auto it = t.emojiOfCode.constFind(QString(s + i, j - i + 1));
        if (it == t.emojiOfCode.constEnd())
            continue;
        out.append(s + copied, i - copied);
        out.append(*it);
        // In "a[:D]b" i is 1 and j is 4: copied becomes 5, where "b" starts, and the loop's own
        // step moves i past the ']'.
        copied = j + 1;
        i = j;
    }
    out.append(s + copied, n - copied);
    return out;
}

} // namespace chat
