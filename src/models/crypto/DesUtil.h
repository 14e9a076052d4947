#pragma once
// DES in electronic-codebook mode without padding, output as lower-case hex.

#include <QByteArray>
#include <QString>

#include <optional>

class DesUtil {
public:
    //! Cipher form of the (already padded) text; null on failure.
    static QString encryptUseDES(const QString& text, const QString& key);
    //! The deciphered text; null on failure or when it is not UTF-8.
    static QString decryptUseDES(const QString& cipherText, const QString& key);

    //! The raw engine: the first 8 bytes of `key`, input a multiple of 8 bytes
    //! and at most 1024. std::nullopt when the input does not fit.
    static std::optional<QByteArray> cipher(const QByteArray& input, const QByteArray& key, bool encrypt);

    static constexpr qsizetype kBufferSize = 1024;
};
