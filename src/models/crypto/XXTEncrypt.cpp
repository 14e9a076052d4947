/*
 * Hashes text with MD5 and ciphers it with DES under one key text kept in a file. extendDES adds a
 * time stamp and a random number and hands over to encodeDES, which pads the text and calls
 * DesUtil; decryptDES goes the other way. Both directions fetch the key through SecretKey(), which
 * reads the file on each call and creates it when there is no usable key, so a key replaced by
 * setSecretKey() counts from the next call on.
 */
#include "models/crypto/XXTEncrypt.h"

#include "foundation/DateFormatter.h"
#include "models/crypto/DesUtil.h"
#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

// Counts UTF-8 bytes, not characters, because the cipher works on bytes: "abc" is 3 bytes and gets
// 5 spaces, and so does a single Chinese character of 3 bytes.
QString padToBlock(const QString& text) {
    const qsizetype n = text.toUtf8().size();
    // Text that already fills its blocks gets no extra block; null counts 0 bytes and comes back
    // as non-null empty text.
    if (n % 8 == 0)
        return text.isNull() ? QStringLiteral("") : text;
    return text + QString(8 - n % 8, u' ');
}

// Eight lower-case letters, "@", nine lower-case letters and seven digits.
QString makeKey() {
    QRandomGenerator* random = QRandomGenerator::system();
    auto letters = [random](int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(char16_t(u'a' + random->bounded(26)));
        return s;
    };
    QString digits;
    for (int i = 0; i < 7; ++i)
        digits += QChar(char16_t(u'0' + random->bounded(10)));
    // 8 + 1 + 9 + 7 = 25 characters, all ASCII, so the stored file has 25 bytes.
    return letters(8) + u'@' + letters(9) + digits;
}

bool writeKey(const QString& path, const QString& key) {
    return platform::replaceFileContents(path, key.toUtf8());
}

} // namespace

QString XXTEncrypt::secretKeyPath() {
    return QDir(platform::AppHome::library()).filePath(QStringLiteral("des.key"));
}

QString XXTEncrypt::SecretKey() {
    const QString path = secretKeyPath();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Trimming lets a key file that ends in a line break give the same key; a file with only
        // blanks counts as empty and leads to a new key.
        const QString key = QString::fromUtf8(file.readAll()).trimmed();
        if (!key.isEmpty())
            return key;
    }
    const QString key = makeKey();
    // The directory must exist before the key is written into it. If writing fails, the caller
    // still gets the key and the failure is logged.
    platform::AppHome::ensureDir(platform::AppHome::library());
    if (!writeKey(path, key))
        platform::log(QStringLiteral("DES key could not be stored at %1").arg(path));
    return key;
}

bool XXTEncrypt::setSecretKey(const QString& key) {
    if (key.isEmpty())
        return false;
    platform::AppHome::ensureDir(platform::AppHome::library());
    return writeKey(secretKeyPath(), key);
}

QString XXTEncrypt::XXTmd5(const QString& text) {
    if (text.isNull())
        return {};
    QByteArray bytes = text.toUtf8();
    // Only the bytes before the first zero byte are hashed, as for a C string. Empty text still
    // gets a digest; only null gives null.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString XXTEncrypt::encodeDES(const QString& text) {
    return DesUtil::encryptUseDES(padToBlock(text), SecretKey());
}

QString XXTEncrypt::extendDES(const QString& text) {
    const QString stamp = DateFormatter(QStringLiteral("yyyyMMddHHmmss"))
                              .stringFromDate(platform::Clock::currentDateTime());
    // The remainder is taken unsigned, before the cast to int, so the number lies in 0..999998 and
    // is never negative.
    const int random = int(QRandomGenerator::system()->generate() % quint32(MAXCOUNT));
    // A 3-letter text with the number 42 gives 3 + 1 + 14 + 1 + 2 = 21 bytes, which encodeDES pads
    // to 24 and returns as 48 hex digits.
    return encodeDES(platform::stringWithFormat(QStringLiteral("%@,%@,%d"), {text, stamp, random}));
}

QString XXTEncrypt::decryptDES(const QString& cipherText) {
    return DesUtil::decryptUseDES(cipherText, SecretKey());
}
