/*
 * Runs DES over whole byte arrays and wraps it for text: encryptUseDES goes from UTF-8 through
 * cipher() to hex, and decryptUseDES takes the opposite path. Nothing is padded here, so callers
 * bring the text to whole blocks first, as XXTEncrypt::encodeDES does. No state is kept between
 * calls; the key is set up anew each time.
 */
#include "models/crypto/DesUtil.h"

#include "models/crypto/ConverUtil.h"
#include "platform/core/Log.h"

#include <QStringDecoder>

#include <nettle/des.h>

std::optional<QByteArray> DesUtil::cipher(const QByteArray& input, const QByteArray& key, bool encrypt) {
    // The engine takes whole blocks only: 8 or 1024 bytes pass, 12 or 1032 do not. Empty input
    // passes and gives an empty array, not std::nullopt.
    if (input.size() % DES_BLOCK_SIZE != 0 || input.size() > kBufferSize)
        return std::nullopt;
    // Shorter keys are zero-filled, as a fixed key buffer would be.
    uint8_t keyBytes[DES_KEY_SIZE] = {};
    std::memcpy(keyBytes, key.constData(), std::min<size_t>(DES_KEY_SIZE, size_t(key.size())));
    des_ctx ctx;
    des_set_key(&ctx, keyBytes); // weak keys are used as given
    QByteArray out(input.size(), '\0');
    const auto* src = reinterpret_cast<const uint8_t*>(input.constData());
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    if (encrypt)
        des_encrypt(&ctx, size_t(input.size()), dst, src);
    else
        des_decrypt(&ctx, size_t(input.size()), dst, src);
    return out;
}

QString DesUtil::encryptUseDES(const QString& text, const QString& key) {
    const auto out = cipher(text.toUtf8(), key.toUtf8(), true);
    if (!out) {
        platform::log(QStringLiteral("DES加密失败"));
        return {};
    }
    return ConverUtil::parseByteArray2HexString(*out, out->size());
}

QString DesUtil::decryptUseDES(const QString& cipherText, const QString& key) {
    // Two digits make one byte, so 16 digits are one block; 20 digits give 10 bytes, which
    // cipher() refuses.
    const auto out = cipher(ConverUtil::parseHexToByteArray(cipherText), key.toUtf8(), false);
    if (!out) {
        platform::log(QStringLiteral("DES解密失败"));
        return {};
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*out);
    if (decoder.hasError())
        return {};
    // Null tells the caller of a failure, so an empty but valid result has to become non-null
    // empty text.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}
