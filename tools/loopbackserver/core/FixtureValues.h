#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace loopback {

//! An id as text, whether the fixture wrote it as a number or a text.
inline QString idText(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

//! Whether a reply of the platform server took what it was asked ("code" 0).
inline bool accepted(const QJsonObject& reply) { return idText(reply.value(QStringLiteral("code"))) == QLatin1String("0"); }

} // namespace loopback
