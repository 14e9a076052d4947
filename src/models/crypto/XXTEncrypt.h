#pragma once
// The hashes and ciphers under which passwords travel and are kept.

#include <QString>

class XXTEncrypt {
public:
    //! 32 lower-case hexadecimal digits of the MD5 of the text; null for null.
    static QString XXTmd5(const QString& text);
    //! Cipher form of the text padded with spaces to a multiple of 8 bytes.
    static QString encodeDES(const QString& text);
    //! encodeDES of "text,yyyyMMddHHmmss,random".
    static QString extendDES(const QString& text);
    //! The deciphered text, padding spaces included; null on failure.
    static QString decryptDES(const QString& cipherText);

    //! The key text of the saved passwords. It is made once per install (random,
    //! in the shape of the key the app has always used) and kept owner-only in
    //! Library/; setSecretKey() replaces it, e.g. to read an older install's data.
    static QString SecretKey();
    static bool setSecretKey(const QString& key);
    static QString secretKeyPath();

    static constexpr int MAXCOUNT = 999999;
};
