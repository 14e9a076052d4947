/*
 * Turns values into display text and fills printf-like templates with them. stringWithFormat()
 * walks the template once, left to right, and takes one argument for each conversion it knows. %@
 * goes through describe(), while the numeric conversions and %s convert the variant themselves.
 * Calls share no state.
 */
#include "platform/core/Format.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace platform {

QString describe(const QString& value)
{
    return value.isNull() ? QStringLiteral("(null)") : value;
}

// The string test has to come before isNull(): in Qt 6 a variant holding a null QString does not
// count as null itself.
QString describe(const QVariant& value)
{
    // A null QString in a variant is "absent"; an empty one is not.
    if (value.typeId() == QMetaType::QString)
        return describe(value.toString());
    if (!value.isValid() || value.isNull())
        return QStringLiteral("(null)");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    // Unsigned types go their own way so that a value above the signed 64-bit maximum does not
    // come out negative.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits let every double be read back exactly, so 0.1 prints as
        // 0.10000000000000001 and 2.0 as 2.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonValue:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Indented)).trimmed();
    default:
        return value.toString();
    }
}

QString stringWithFormat(const QString& format, std::initializer_list<QVariant> args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    // Past the last argument this gives an invalid variant, which %@ prints as "(null)", the
    // numbers as 0 and %s as nothing.
    auto take = [&]() -> QVariant {
        if (next == args.end())
            return {};
        return *next++;
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= format.size()) {
            out.append(c);
            continue;
        }
        // `i` stays on the percent sign while `j` looks ahead, so an unusable conversion can still
        // be copied whole from `i`.
        qsizetype j = i + 1;
        if (format.at(j) == u'%') {
            out.append(u'%');
            i = j;
            continue;
        }
        if (format.at(j) == u'@') {
            out.append(describe(take()));
            i = j;
            continue;
        }
        // flags/width/precision/length then the conversion letter
        QString spec;
        while (j < format.size() && QStringLiteral("0123456789.-+ ").contains(format.at(j)))
            spec.append(format.at(j++));
        // Length letters are skipped: the variant knows its own type, so %d and %lld do the same.
        while (j < format.size() && (format.at(j) == u'l' || format.at(j) == u'h' || format.at(j) == u'q'))
            ++j;
        if (j >= format.size()) {
            out.append(format.mid(i));
            break;
        }
        const QChar conv = format.at(j);
        // "%08.3f" gives the spec "08.3": precision 3, zero padding, width 8, and 3.14159 becomes
        // "0003.142". Without a dot the precision is -1, meaning not given.
        const int dot = spec.indexOf(u'.');
        const int precision = dot >= 0 ? spec.mid(dot + 1).toInt() : -1;
        const QString widthText = dot >= 0 ? spec.left(dot) : spec;
        const bool zeroPad = widthText.startsWith(u'0');
        const int width = widthText.toInt();
        QString piece;
        switch (conv.unicode()) {
        case 'd': case 'i': case 'u': case 'x': case 'X': {
            const QVariant v = take();
            const qlonglong n = v.toLongLong();
            if (conv == u'x')
                piece = QString::number(n, 16);
            else if (conv == u'X')
                piece = QString::number(n, 16).toUpper();
            else
                piece = QString::number(n);
            break;
        }
        case 'f': {
            piece = QString::number(take().toDouble(), 'f', precision < 0 ? 6 : precision);
            break;
        }
        case 's': {
            piece = take().toString();
            break;
        }
        default:
            // An unknown conversion is copied as written and takes no argument, so those after it
            // keep theirs.
            out.append(format.mid(i, j - i + 1));
            i = j;
            continue;
        }
        if (width > piece.size())
            piece = piece.rightJustified(width, zeroPad ? u'0' : u' ');
        out.append(piece);
        i = j;
    }
    return out;
}

} // namespace platform
