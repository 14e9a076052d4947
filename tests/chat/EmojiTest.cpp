/*
 * Checks the chat's emoji list and the conversion between emoji and the bracketed codes that
 * travel in messages. The first test reads the keyboard list and the code list by the same index,
 * so their order has to match. The second sends typed text through the outgoing conversion and the
 * travelling text through the incoming one, then tries input that isn't text, is null or holds
 * half a surrogate pair.
 */
#include "chat/Emoji.h"

#include <gtest/gtest.h>

using chat::ConvertToCommonEmoticonsHelper;
using chat::Emoji;
using chat::EmojiEmoticons;

namespace {

QString e(std::uint32_t code) { return Emoji::emojiWithCode(code); }

TEST(EmojiCodesTest, KeyboardListAndCodesPairUp)
{
    const QStringList all = Emoji::allEmoji();
    ASSERT_EQ(all.size(), 35);
    EXPECT_EQ(all.first(), QString::fromUtf8("😊"));
    EXPECT_EQ(all.last(), QString::fromUtf8("👍"));
    EXPECT_EQ(e(0x1F44D), QString::fromUtf8("👍"));
    EXPECT_TRUE(e(0xFFFF).isEmpty());
    for (int i = 0; i < all.size(); ++i) {
        // A keyboard emoji lies above U+FFFF, so QString holds it as a surrogate pair and counts
        // two units.
        EXPECT_EQ(all[i].size(), 2) << i;
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(all[i]),
                  ConvertToCommonEmoticonsHelper::codes()[i]);
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(ConvertToCommonEmoticonsHelper::codes()[i]),
                  all[i]);
    }
    EXPECT_EQ(EmojiEmoticons::emoticonNames().size(), 76);
    EXPECT_EQ(EmojiEmoticons::grinningFace(), e(0x1F600));
    EXPECT_EQ(EmojiEmoticons::personWithFoldedHands(), e(0x1F64F));
}

TEST(EmojiCodesTest, ConversionsBothWays)
{
    struct Case {
        QString sent;      // what the user typed
        QString wire;      // what travels
        QString shown;     // what the wire text shows as
    } cases[] = {
        {"ab" + e(0x1F60A) + e(0x1F44D), "ab[):][(D)]", "ab" + e(0x1F60A) + e(0x1F44D)},
        {"[:d] [(d)]", "[:d] [(d)]", "[:d] [(d)]"},                 // case matters
        {"[:D][(D)]", "[:D][(D)]", e(0x1F603) + e(0x1F44D)},          // typed codes show as emoji
        {"[[):]]", "[[):]]", "[" + e(0x1F60A) + "]"},                // a code inside brackets
        {e(0x1F600), e(0x1F600), e(0x1F600)},                        // not a keyboard emoji
        {"x[:'(]y[8o|", "x[:'(]y[8o|", "x" + e(0x1F62D) + "y[8o|"},   // unterminated stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(c.sent), c.wire) << c.sent.toStdString();
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(c.wire), c.shown) << c.wire.toStdString();
        // A second pass changes nothing.
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(c.wire), c.wire);
    }
    // QVariant(42).toString() would give "42", so the empty result shows that a number isn't
    // simply turned into text.
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QVariant(42)), QString(""));
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QString()), QString(""));
    // A lone surrogate is kept as it is.
    const QString lone = QString(QChar(0xD83D)) + "a";
    // 0xD83D is the first half of pairs such as 😊 (D83D DE0A); the "a" after it must not be taken
    // for the second half.
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(lone), lone);
}

} // namespace
