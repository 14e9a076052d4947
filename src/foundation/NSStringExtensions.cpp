/*
 * Text helpers that share no mutable state: percent coding through a named text encoding, MD5
 * digests, text measuring, ordering of dash-separated numbers, and checks by position or pattern.
 * The URL functions turn the text into bytes, escape or unescape those, and fall back to UTF-8
 * when the encoding is unknown. compareToSize reads each part through leadingIntValue, so it
 * inherits that function's tolerance for stray characters and its clamping.
 */
#include "foundation/NSStringExtensions.h"

#include "platform/core/Format.h"
#include "platform/ui/controls/Label.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

namespace {

QByteArray encode(const QString& text, const QString& encoding)
{
    QStringEncoder encoder(encoding.toLatin1().constData());
    // An unknown name gives an invalid encoder. decode falls back to UTF-8 in the same way, so a
    // round trip under one unknown name still returns the text.
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes, const QString& encoding)
{
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

QString hex(const QByteArray& digest) { return QString::fromLatin1(digest.toHex()); }

} // namespace

QString NSStringUrlEncode::urlEncode(const QString& text) { return urlEncodeUsingEncoding(text, QStringLiteral("UTF-8")); }

QString NSStringUrlEncode::urlEncodeUsingEncoding(const QString& text, const QString& encoding)
{
    if (text.isNull())
        return QString();
    return QString::fromLatin1(encode(text, encoding).toPercentEncoding());
}

QString NSStringUrlEncode::urlDecode(const QString& text) { return urlDecodeUsingEncoding(text, QStringLiteral("UTF-8")); }

QString NSStringUrlEncode::urlDecodeUsingEncoding(const QString& text, const QString& encoding)
{
    if (text.isNull())
        return QString();
    // Unescaping works on bytes because one escape may be just part of a character: "%E4%B8%AD"
    // becomes three bytes, which decode joins into the single character U+4E2D.
    return decode(QByteArray::fromPercentEncoding(encode(text, encoding)), encoding);
}

bool NSStringPXStringCategory::stringIsEmpty(const QString& text)
{
    return text.isNull() || text.trimmed().isEmpty();
}

QString NSStringPXStringCategory::stringWithMD5OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (!file.atEnd()) {
        const QByteArray piece = file.read(4096);
        // An empty piece ends the loop, so a read that fails without reaching the end cannot spin
        // here.
        if (piece.isEmpty())
            break;
        hash.addData(piece);
    }
    return hex(hash.result());
}

QString NSStringPXStringCategory::useMD5(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // In UTF-8 a zero byte comes from U+0000 alone, so the cut never splits a character. "ab", a
    // zero and "cd" give the digest of "ab".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return hex(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

QSizeF NSStringPXStringCategory::resizeTheHeight(const QString& text, double contentWidth, const QFont& font)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    return ui::Text::sizeWithFont(text, font, QSizeF(contentWidth, std::numeric_limits<float>::max()),
                                  ui::LineBreakMode::WordWrap);
}

int leadingIntValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Tested after each digit, so value is at most 2147483647 before the next multiplication
        // and the long long cannot overflow. "-2147483648" also leaves here, with the right
        // result.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        ++i;
    }
    return static_cast<int>(negative ? -value : value);
}

// Compares the parts as numbers from left to right and lets the first difference decide, so
// "2015-6-1" equals "2015-06-01" and "2015-10" comes after "2015-9".
int NSStringCompareToSize::compareToSize(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    const QStringList mine = a.split(u'-');
    const QStringList theirs = b.split(u'-');
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const int x = leadingIntValue(mine.at(i));
        const int y = i < theirs.size() ? leadingIntValue(theirs.at(i)) : 0;
        if (x < y)
            return -1;
        if (x > y)
            return 1;
    }
    // Reached when no part of a differed. "2015" against "2015-06" compares 2015 with 2015, then
    // gives -1 because a has fewer parts.
    return mine.size() < theirs.size() ? -1 : 0;
}

QString NSStringIdentityCard::sexStrFromIdentityCard(const QString& number)
{
    // Index 16 must exist before it is read, so a number of 16 or fewer characters gives null.
    if (number.size() <= 16)
        return QString();
    const QChar c = number.at(16);
    if (c < u'0' || c > u'9')
        return QString();
    return (c.unicode() - u'0') % 2 == 1 ? QStringLiteral("0") : QStringLiteral("1");
}

QString NSStringIdentityCard::birthdayStrFromIdentityCard(const QString& number)
{
    if (number.isNull())
        return QString();
    // With "19900307" at indexes 6 to 13, the result is "1990-03-07".
    if (number.size() > 13) {
        bool digits = true;
        for (int i = 0; i < 13 && digits; ++i)
            digits = number.at(i) >= u'0' && number.at(i) <= u'9';
        // The day needs the 14th character too.
        if (digits)
            return number.mid(6, 4) + u'-' + number.mid(10, 2) + u'-' + number.mid(12, 2);
    }
    return QString(QLatin1String(""));
}

bool NSStringValidEmail::validEmail(const QString& text)
{
    if (text.isEmpty())
        return false;
    static const QRegularExpression pattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString NSStringValidEmail::stringWithURLEncoding(const QVariant& value)
{
    return NSStringUrlEncode::urlEncode(platform::describe(value));
}

bool NSStringValid::isChinese(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("(^[\u4e00-\u9fa5]+$)"));
    return pattern.match(text).hasMatch();
}
