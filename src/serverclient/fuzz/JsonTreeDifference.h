#pragma once

// The reply body's two roads to the models' tree: the one-pass reader
// (readJsonTree) and QJsonDocument (readJsonDocument), which it falls back to
// for what it leaves. Whatever the one pass reads, the document must read
// too, to the same tree: equal values of equal types all the way down. The
// fuzz target checks every input with it; serverclient_tests replays the fuzz
// corpus through it.

#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/JsonTree.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace serverclient::fuzz {

//! Where `a` and `b` differ (a path from the top, and what differs there);
//! empty when they are the same tree.
inline QString treeDifference(const QVariant& a, const QVariant& b, const QString& at = QStringLiteral("top"))
{
    if (a.typeId() != b.typeId())
        return QStringLiteral("%1: %2 against %3").arg(at, QString::fromLatin1(a.typeName()),
                                                       QString::fromLatin1(b.typeName()));
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return QStringLiteral("%1: keys %2 against %3")
                .arg(at, x.keys().join(u','), y.keys().join(u','));
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            const QString d = treeDifference(it.value(), y.value(it.key()), at + u'.' + it.key());
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return QStringLiteral("%1: %2 entries against %3").arg(at).arg(x.size()).arg(y.size());
        for (qsizetype i = 0; i < x.size(); ++i) {
            const QString d = treeDifference(x.at(i), y.at(i), QStringLiteral("%1[%2]").arg(at).arg(i));
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    if (a != b)
        return QStringLiteral("%1: %2 against %3").arg(at, a.toString(), b.toString());
    return {};
}

//! How the one-pass reading of `body` differs from QJsonDocument's; empty
//! when they agree. The whole reply reading (charset, byte-order mark, a
//! second object glued on) is run too, for what it does to any bytes.
inline QString differenceOf(const QByteArray& body)
{
    QVariant reply;
    QString error;
    JSONReplyOperation::readReply(body, QStringLiteral("application/json"), &reply, &error);
    const std::optional<QVariant> once = readJsonTree(body);
    // The one pass is given only valid UTF-8 (the reply reading checks it
    // first): other bytes it need only survive.
    if (!once || !QByteArrayView(body).isValidUtf8())
        return {};
    QVariant document;
    if (!readJsonDocument(body, &document, &error))
        return QStringLiteral("read in one pass, refused by the document: ") + error;
    const QString d = treeDifference(*once, document);
    return d.isEmpty() ? d : QStringLiteral("one pass against the document at ") + d;
}

} // namespace serverclient::fuzz
