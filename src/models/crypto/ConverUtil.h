#pragma once
// Byte/hexadecimal/Base64 conversions, and the contact-cache lookups of the
// logged-in user.

#include <QByteArray>
#include <QString>

class GroupSetListInfo;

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

    //! The cached name of a contact of the logged-in user; the id itself when none.
    static QString getUserNickName(const QString& userid);
    //! The cached head-picture address; the empty text when none.
    static QString getUserHeadurl(const QString& userid);
    static GroupSetListInfo getGroupInfo(const QString& groupid);
    //! Replaces the cached group; a record without `group_flag` gets "0".
    static void uploadGroupInfo(GroupSetListInfo& info);
};
