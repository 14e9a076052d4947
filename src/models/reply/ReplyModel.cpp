#include "models/reply/ReplyModel.h"

#include "platform/core/Format.h"

#include <QCborMap>
#include <QCborValue>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace models {
namespace fill {

namespace {

bool isAbsent(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.typeId() == QMetaType::Nullptr;
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

qint32 clampToInt32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (v <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

// Leading blanks as the text scanners of the phone skip them.
qsizetype skipBlanks(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

QVariant value(const QVariantMap& dict, const QString& key) {
    const auto it = dict.constFind(key);
    if (it == dict.constEnd() || isAbsent(*it))
        return {};
    return *it;
}

QVariantMap dictOf(const QVariant& json) {
    if (json.typeId() == QMetaType::QVariantMap)
        return json.toMap();
    return {};
}

QString toText(const QVariant& v) {
    if (isAbsent(v))
        return {};
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return platform::describe(v);
}

QString toValueText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return platform::describe(v);
    default:
        return {};
    }
}

namespace {
thread_local SharedTexts* openTexts = nullptr;
} // namespace

struct SharedTexts::Pool {
    QSet<QString> texts;
    //! The block the texts kept are copied into one after another: a page's
    //! thousands of short texts take a few large blocks, not a block each
    //! (each with its header and the C library's own rounding), and they do
    //! not lie scattered between the blocks the build lets go.
    QString block;
    char16_t* blockStart = nullptr;
    qsizetype used = 0;

    QString keep(QStringView text);
};

QString SharedTexts::Pool::keep(QStringView text) {
    constexpr qsizetype kBlockChars = 4096;
    const qsizetype n = text.size();
    if (n + 1 > kBlockChars / 8)
        return text.toString();
    if (!blockStart || used + n + 1 > block.size()) {
        block = QString(kBlockChars, Qt::Uninitialized);
        blockStart = reinterpret_cast<char16_t*>(block.data()); // the block's own characters, before any text shares them
        used = 0;
    }
    char16_t* at = blockStart + used;
    std::copy(text.utf16(), text.utf16() + n, at);
    at[n] = u'\0'; // the text's end, as every string's
    used += n + 1;
    // A text of the block holds the block: the last one kept lets it go. One
    // changed alone (nothing else holds the block) grows within it or moves.
    QString::DataPointer& whole = block.data_ptr();
    whole.d_ptr()->ref();
    return QString(QString::DataPointer(whole.d_ptr(), at, n));
}

SharedTexts::SharedTexts() : pool_(new Pool), outer_(openTexts) { openTexts = this; }

SharedTexts::~SharedTexts() {
    openTexts = outer_;
    delete pool_;
}

QString SharedTexts::share(const QString& text, qsizetype longest) {
    if (!openTexts || text.isEmpty())
        return text;
    // A copy of the pool's own: the text read from a parsed reply shares the
    // tree's block, which a large reply made on its reading thread; kept, it
    // would pin that thread's pages after the tree is gone.
    Pool& pool = *openTexts->pool_;
    if (text.size() > longest)
        return pool.keep(text);
    const auto it = pool.texts.constFind(text);
    if (it != pool.texts.constEnd())
        return *it;
    const QString own = pool.keep(text);
    pool.texts.insert(own);
    return own;
}

QString toTextForm(const QVariant& v) {
    return platform::describe(toText(v));
}

qint32 intValue(const QVariant& v) {
    if (isAbsent(v))
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isNumber(v)) {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return clampToInt32(std::trunc(v.toDouble()));
        const qlonglong n = v.toLongLong();
        if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint32>::max()))
            return std::numeric_limits<qint32>::max();
        return qint32(std::clamp<qlonglong>(n, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    }
    if (v.typeId() != QMetaType::QString)
        return 0;
    const QString s = v.toString();
    qsizetype i = skipBlanks(s);
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    qint64 n = 0;
    for (; i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9'; ++i) {
        n = n * 10 + (s.at(i).unicode() - u'0');
        if (n > qint64(std::numeric_limits<qint32>::max()) + 1)
            n = qint64(std::numeric_limits<qint32>::max()) + 1; // saturate, clamped below
    }
    if (negative)
        n = -n;
    return qint32(std::clamp<qint64>(n, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

QString toIntegerText(const QVariant& v) {
    return QString::number(intValue(v));
}

bool toFlag(const QVariant& v) {
    if (isAbsent(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0.0;
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString s = v.toString();
    qsizetype i = skipBlanks(s);
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        ++i;
    while (i < s.size() && s.at(i) == u'0')
        ++i;
    if (i >= s.size())
        return false;
    const QChar c = s.at(i);
    return (c >= u'1' && c <= u'9') || c == u'Y' || c == u'y' || c == u'T' || c == u't';
}

QVariantList toEntries(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList out;
        for (const QString& s : v.toStringList())
            out.append(s);
        return out;
    }
    return {};
}

JsonArray toArray(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return toEntries(v);
    return std::nullopt;
}

} // namespace fill

std::optional<KeyedArchive> KeyedArchive::fromData(const QByteArray& data) {
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError || !root.isMap())
        return std::nullopt;
    KeyedArchive archive;
    const QCborMap map = root.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isString() || !it.value().isString())
            continue;
        QString text = it.value().toString();
        if (text.isNull())
            text = QStringLiteral(""); // an empty text stays a text, never absent
        archive.values_.insert(it.key().toString(), text);
    }
    return archive;
}

QByteArray KeyedArchive::data() const {
    QCborMap map;
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it)
        map.insert(it.key(), it.value().toString());
    return map.toCborValue().toCbor();
}

void KeyedArchive::encodeObject(const QString& value, const QString& key) {
    if (value.isNull())
        values_.remove(key);
    else
        values_.insert(key, value);
}

QString KeyedArchive::decodeObjectForKey(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return {};
    return it->toString();
}

} // namespace models
