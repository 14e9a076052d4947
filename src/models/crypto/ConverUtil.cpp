/*
 * Converts bytes to lower-case hex or blank-separated Base64 text, and hex text back to bytes. The
 * methods keep no state. DesUtil writes its output through parseByteArray2HexString and reads it
 * back through parseHexToByteArray, so those two must stay inverse to each other.
 */
#include "models/crypto/ConverUtil.h"

#include <algorithm>

QString ConverUtil::parseByteArray2HexString(const QByteArray& bytes, qsizetype length) {
    // first() requires a length from 0 to size(), hence the clamp: a negative length gives empty
    // text, one that is too long the whole array.
    return QString::fromLatin1(bytes.first(std::clamp<qsizetype>(length, 0, bytes.size())).toHex());
}

QString ConverUtil::parseByte2HexString(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return parseByteArray2HexString(bytes, zero < 0 ? bytes.size() : zero);
}

QByteArray ConverUtil::parseHexToByteArray(const QString& hex) {
    auto value = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        // 'a' is 97, so 97 - 87 = 10; for example "4a" becomes 16 * 4 + 10 = 74.
        return int(u) - 87; // 'a'..'f' give 10..15
    };
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        out.append(char(quint8(16 * value(hex.at(i)) + value(hex.at(i + 1)))));
    return out;
}

QString ConverUtil::base64Encoding(const QByteArray& data) {
    const QByteArray plain = data.toBase64();
    // A blank follows every 15th full 3-byte group; the padded last group
    // never counts, even when it ends a 60-character chunk.
    const qsizetype fullGroupChars = data.size() / 3 * 4;
    QString out;
    out.reserve(plain.size() + plain.size() / 60 + 1);
    for (qsizetype i = 0; i < plain.size(); i += 60) {
        out += QString::fromLatin1(plain.mid(i, 60));
        // 45 bytes make 60 characters, all from full groups, so a blank follows; 44 bytes also
        // make 60, but only 56 from full groups, so none does.
        if (i + 60 <= fullGroupChars)
            out += u' ';
    }
    return out;
}
