#pragma once
// Byte/hexadecimal/Base64 conversions.

#include <QByteArray>
#include <QString>

class ConverUtil {
public:
    //! Two lower-case hexadecimal digits per byte of the first `length` bytes.
    static QString parseByteArray2HexString(const QByteArray& bytes, qsizetype length);
    //! The same for a byte string, stopping at its first zero byte.
    static QString parseByte2HexString(const QByteArray& bytes);
    //! Two characters per byte; a last unpaired character is ignored.
    static QByteArray parseHexToByteArray(const QString& hex);
    //! Standard Base64 with "=" padding and a blank after every 60 characters.
    static QString base64Encoding(const QByteArray& data);
};
