#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QVariant>

//! Percent coding. Everything but ASCII letters, digits and "-._~" is escaped.
class NSStringUrlEncode {
public:
    static QString urlEncode(const QString& text);
    //! `encoding` names a text encoding ("UTF-8", "GB18030"...); an unknown one escapes UTF-8.
    static QString urlEncodeUsingEncoding(const QString& text, const QString& encoding);
    //! Replaces every escape by what it encodes; "+" stays "+".
    static QString urlDecode(const QString& text);
    static QString urlDecodeUsingEncoding(const QString& text, const QString& encoding);
};

class NSStringPXStringCategory {
public:
    //! Null, empty, or nothing but white space and line breaks.
    static bool stringIsEmpty(const QString& text);
    //! MD5 of the whole file as 32 lower-case hex digits; null when it cannot be opened.
    static QString stringWithMD5OfFile(const QString& path);
    //! MD5 of the text's UTF-8 bytes up to the first zero byte.
    static QString useMD5(const QString& text);
    //! Bounding size of the text at `width` and unlimited height; zero for a null or empty text.
    static QSizeF resizeTheHeight(const QString& text, double contentWidth, const QFont& font);
};

//! Ordering of dash-separated numbers ("2015-06-01").
class NSStringCompareToSize {
public:
    //! -1, 0 or 1.
    static int compareToSize(const QString& a, const QString& b);
    static bool isBiggerThan(const QString& a, const QString& b) { return compareToSize(a, b) == -1; }
    static bool isNewerThan(const QString& a, const QString& b) { return compareToSize(a, b) == 1; }
    static bool isEqualTo(const QString& a, const QString& b) { return compareToSize(a, b) == 0; }
    static bool isEqualOrOlderThan(const QString& a, const QString& b) { return compareToSize(a, b) != 1; }
    static bool isEqualOrNewerThan(const QString& a, const QString& b) { return compareToSize(a, b) != -1; }
};

class NSStringIdentityCard {
public:
    //! "0" for an odd 17th digit, "1" for an even one; null otherwise.
    static QString sexStrFromIdentityCard(const QString& number);
    //! "yyyy-MM-dd" from characters 7..14; null for a null number, else the empty text when unusable.
    static QString birthdayStrFromIdentityCard(const QString& number);
};

class NSStringValidEmail {
public:
    //! An address anywhere in the text (not anchored).
    static bool validEmail(const QString& text);
    //! urlEncode of the value's text form.
    static QString stringWithURLEncoding(const QVariant& value);
};

class NSStringValid {
public:
    //! One or more characters of U+4E00..U+9FA5 and nothing else.
    static bool isChinese(const QString& text);
};

//! The integer value of a text as the phone reads it: leading blanks, a sign,
//! then digits; 0 when there are none.
int leadingIntValue(const QString& text);
