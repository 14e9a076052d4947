#include "serverclient/ResultMsg.h"

#include "platform/core/Format.h"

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

QString textValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return platform::describe(value);
    default:
        return {};
    }
}

QString textOf(const QVariantMap& map, const char* key)
{
    return textValue(map.value(QString::fromLatin1(key)));
}

} // namespace serverclient
