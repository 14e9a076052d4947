/*
 * Builds the errors of the voice services: the key is looked up in the strings table, and a
 * built-in Chinese text goes along as the fallback.
 */
#include "foundation/voice/TSError.h"

#include "platform/core/Strings.h"

#include <QHash>

namespace {

//! The texts of the voice errors, used when the strings table has none.
QString defaultText(const QString& key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("error.notFound"), QStringLiteral("文件不存在")},
        {QStringLiteral("error.recordStoping"), QStringLiteral("正在录音，请稍候")},
        {QStringLiteral("error.recordNotBegin"), QStringLiteral("录音尚未开始")},
        {QStringLiteral("error.recordTooShort"), QStringLiteral("录音时间太短")},
        {QStringLiteral("error.initRecorderFail"), QStringLiteral("录音失败")},
        {QStringLiteral("error.initPlayerFail"), QStringLiteral("播放失败")},
        {QStringLiteral("error.palyFail"), QStringLiteral("播放失败")},
    };
    // A key with no entry is its own fallback, so an unlisted "error.other" would show as
    // "error.other" rather than as a blank message.
    return texts.value(key, key);
}

} // namespace

TSError TSError::make(const QString& key, int code)
{
    return TSError{key, platform::Strings::localized(key, defaultText(key)), code};
}
