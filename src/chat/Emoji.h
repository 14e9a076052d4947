#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace chat {

//! The emoji of the chat keyboard.
class Emoji {
public:
    //! A one-character text for a code point from U+10000 to U+3FFFF; the empty
    //! text for any other value.
    static QString emojiWithCode(std::uint32_t code);
    //! The 35 keyboard emoji, in keyboard order.
    static QStringList allEmoji();
};

//! The 35 keyboard emoji and the emoticons block.
class EmojiEmoticons {
public:
    static QStringList allEmoticons();
    //! The characters U+1F600..U+1F640 and U+1F645..U+1F64F, in code point
    //! order, with their lower-camel-case Unicode names.
    static const QStringList& emoticonNames();
    //! The emoticon of a name of emoticonNames(); empty for any other name.
    static QString emoticonNamed(const QString& name);
    static QString grinningFace() { return emoticonNamed(QStringLiteral("grinningFace")); }
    static QString faceWithTearsOfJoy() { return emoticonNamed(QStringLiteral("faceWithTearsOfJoy")); }
    static QString smilingFaceWithSmilingEyes() { return emoticonNamed(QStringLiteral("smilingFaceWithSmilingEyes")); }
    static QString personWithFoldedHands() { return emoticonNamed(QStringLiteral("personWithFoldedHands")); }
};

//! Keyboard emoji travel in message text as bracket codes ("[):]"): the
//! senders turn emoji into codes, the view models codes back into emoji.
//! Only the 35 keyboard emoji are converted; other emoji and other bracketed
//! texts stay as they are. One left-to-right pass, linear in the text.
class ConvertToCommonEmoticonsHelper {
public:
    static QString convertToCommonEmoticons(const QString& text);
    //! Codes to emoji; "" for an empty text or a value that is no text.
    static QString convertToSystemEmoticons(const QVariant& value);
    static QString convertToSystemEmoticons(const QString& text);
    //! The bracket code of each keyboard emoji, in keyboard order.
    static const QStringList& codes();
};

} // namespace chat
