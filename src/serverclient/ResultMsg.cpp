/*
 * Builds the reply envelope from a parsed map, leaving the code in its original type and sending
 * text conversions through textValue, so they share one rule.
 */
#include "serverclient/ResultMsg.h"

#include "models/reply/ReplyModel.h"

namespace serverclient {

ResultMsg ResultMsg::fromDict(const QVariantMap& json)
{
    ResultMsg r;
    r.code = json.value(QStringLiteral("code"));
    r.msg = textValue(json.value(QStringLiteral("msg")));
    return r;
}

QString ResultMsg::codeText() const
{
    return textValue(code);
}

QString textValue(const QVariant& value) { return models::fill::toValueText(value); }

QString textOf(const QVariantMap& map, const char* key)
{
    return textValue(map.value(QString::fromLatin1(key)));
}

} // namespace serverclient
