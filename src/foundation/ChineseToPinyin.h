#pragma once

#include <QChar>
#include <QString>

//! Capital, toneless pinyin of names, for sorting lists and filing them under
//! index letters. Pure functions over constant tables; safe on any thread.
class ChineseToPinyin {
public:
    //! Pinyin of every GB2312 character of `text`, without separators; ASCII
    //! passes with bytes 96..127 lowered by 32 (a-z become A-Z). A null or
    //! empty text gives a null text; a text of characters outside GB2312 gives
    //! the empty (non-null) text.
    static QString pinyinFromChineseString(const QString& text);

    //! The capital index letter of the text's first character, or '#'.
    static char sortSectionTitle(const QString& text);

    //! The syllable of a GB2312 row-cell code (row * 100 + cell); the empty
    //! text when the code has none.
    static QString FindLetter(int code);

    //! First letter (lower case) of the pinyin of U+4E00..U+9FA5; '#' outside.
    static char pinyinFirstLet(char16_t character);
};
