#pragma once
// The fill forms that every reply model uses, and the keyed archive of the
// few records that are kept in the user-defaults store.
//
// A model class lists its fields once, as a table of (key, form, member):
//
//     static const fill::Table<UnreadModel> table = {
//         fill::text("code", &UnreadModel::code),
//         fill::text("count", &UnreadModel::numberCount),
//     };
//     return table.build(json);
//
// The server hands us untrusted JSON: JSON null counts as a missing key, a
// non-array under a list key as an empty list, and a list entry that is not an
// object is skipped. Nothing here ever fails.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace models {

//! A raw JSON array taken over as it comes; std::nullopt when absent.
using JsonArray = std::optional<QVariantList>;

namespace fill {

//! The value under `key`, or an invalid variant when the key is missing or
//! holds JSON null.
QVariant value(const QVariantMap& dict, const QString& key);
//! The object a model is built from: a map, or an empty map for anything else.
QVariantMap dictOf(const QVariant& json);

//! "text": a string unchanged, a number or bool as "%@" prints it, absent
//! (null QString) when missing. Other JSON (objects, arrays) prints as "%@".
QString toText(const QVariant& value);
//! "value text": a number as its decimal text (an integral double without a
//! fraction), a bool as "%@" prints it, a text as it is; null for anything
//! else (missing, null, objects, arrays).
QString toValueText(const QVariant& value);
//! "text form": as text, but a missing key gives "(null)".
QString toTextForm(const QVariant& value);
//! "integer text": the 32-bit integer value in decimal; "0" when missing.
QString toIntegerText(const QVariant& value);
//! The integer value that "integer text" writes (intValue semantics).
qint32 intValue(const QVariant& value);
//! "flag": boolValue semantics; false when missing.
bool toFlag(const QVariant& value);
//! The entries of a JSON array; empty for a missing key or a non-array.
QVariantList toEntries(const QVariant& value);
//! "array": the JSON array unchanged; absent when missing or not an array.
JsonArray toArray(const QVariant& value);

//! "list of E": one E per object entry, in order; non-object entries skipped.
template <class E>
QList<E> toList(const QVariant& value) {
    QList<E> out;
    const QVariantList entries = toEntries(value);
    out.reserve(entries.size());
    for (const QVariant& entry : entries) {
        if (entry.typeId() == QMetaType::QVariantMap)
            out.append(E::fromDict(entry));
    }
    return out;
}

//! "one E": always exactly one E, built from the value (or from nothing).
template <class E>
QList<E> toOne(const QVariant& value) {
    return QList<E>{E::fromDict(value)};
}

//! One row of a family table: fills one field of M from one key.
template <class M>
struct Field {
    QString key;
    std::function<void(M&, const QVariantMap&)> read;
    //! For text fields: the member, so the record can be archived by key.
    QString M::*textMember = nullptr;
    //! Kept in the model's keyed archive (text fields only).
    bool archived = false;
};

//! Marks a text field as one the model's keyed archive keeps under its key.
template <class M>
Field<M> archived(Field<M> field) {
    field.archived = field.textMember != nullptr;
    return field;
}

//! While one lives on this thread, the short texts that the "text" form
//! reads share one buffer per distinct text: a page of thousands of rows
//! repeats the same names, dates, classes and flags, and each row would
//! otherwise keep a block of its own for every one of them once the parsed
//! reply is gone. A list model opens one around the build of a page.
class SharedTexts {
public:
    SharedTexts();
    ~SharedTexts();
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;
    //! While a pool is open: the text in a block of this pool's own (many
    //! texts to a block), shared with an equal one read before; texts longer
    //! than `longest` are copied but not looked up (most seldom repeat, and
    //! hashing them costs more than it saves). Without a pool, the text as
    //! it is.
    static QString share(const QString& text, qsizetype longest = kLongest);
    static constexpr qsizetype kLongest = 32;
    //! Addresses repeat whatever their length: the same avatars, covers and
    //! pictures come back in many rows.
    static constexpr qsizetype kLongestAddress = 512;

private:
    struct Pool;
    Pool* pool_;
    SharedTexts* outer_;
};

template <class M>
Field<M> text(const char* key, QString M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = SharedTexts::share(toText(value(d, k))); },
            member};
}
//! "text" for a field whose text no other row repeats (a row's own id or
//! file name): kept in the pool's blocks but not looked up.
template <class M>
Field<M> ownText(const char* key, QString M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = SharedTexts::share(toText(value(d, k)), 0); },
            member};
}
//! "text" for a field that holds a web address: shared at any usual length.
template <class M>
Field<M> address(const char* key, QString M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k,
            [k, member](M& m, const QVariantMap& d) {
                m.*member = SharedTexts::share(toText(value(d, k)), SharedTexts::kLongestAddress);
            },
            member};
}
template <class M>
Field<M> textForm(const char* key, QString M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = toTextForm(value(d, k)); }, member};
}
template <class M>
Field<M> integerText(const char* key, QString M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = toIntegerText(value(d, k)); }, member};
}
template <class M>
Field<M> valueText(const char* key, QString M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = SharedTexts::share(toValueText(value(d, k))); }, member};
}
//! "number": the value as a 64-bit integer (QVariant's conversion); 0 when missing.
template <class M>
Field<M> number(const char* key, qint64 M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = value(d, k).toLongLong(); }};
}
//! "object of E": one E built from the value (or from nothing).
template <class M, class E>
Field<M> object(const char* key, E M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = E::fromDict(value(d, k)); }};
}
template <class M>
Field<M> flag(const char* key, bool M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = toFlag(value(d, k)); }};
}
template <class M, class E>
Field<M> listOf(const char* key, QList<E> M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = toList<E>(value(d, k)); }};
}
template <class M>
Field<M> entries(const char* key, QVariantList M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = toEntries(value(d, k)); }};
}
template <class M, class E>
Field<M> one(const char* key, QList<E> M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = toOne<E>(value(d, k)); }};
}
template <class M>
Field<M> array(const char* key, JsonArray M::*member) {
    const QString k = QString::fromLatin1(key);
    return {k, [k, member](M& m, const QVariantMap& d) { m.*member = toArray(value(d, k)); }};
}
//! A nested object: the fields of `inner` are read from the object under
//! `key` (all missing when there is none).
template <class M>
Field<M> inside(const char* key, std::initializer_list<Field<M>> inner) {
    const QString k = QString::fromLatin1(key);
    std::vector<Field<M>> fields(inner);
    return {k, [k, fields](M& m, const QVariantMap& d) {
                const QVariantMap nested = dictOf(value(d, k));
                for (const Field<M>& f : fields)
                    f.read(m, nested);
            }};
}

//! The family table of one model class.
template <class M>
class Table {
public:
    Table(std::initializer_list<Field<M>> fields) : fields_(fields) {}

    M build(const QVariant& json) const {
        M model;
        fillInto(model, json);
        return model;
    }

    //! Fills the table's fields of an existing model (a later object of a
    //! list overwriting an earlier one).
    void fillInto(M& model, const QVariant& json) const {
        const QVariantMap dict = dictOf(json);
        for (const Field<M>& f : fields_)
            f.read(model, dict);
    }

    //! The text members marked archived, under their JSON keys, in table order.
    std::vector<std::pair<QString, QString M::*>> archivedTextFields() const {
        std::vector<std::pair<QString, QString M::*>> out;
        for (const Field<M>& f : fields_)
            if (f.archived)
                out.emplace_back(f.key, f.textMember);
        return out;
    }

private:
    std::vector<Field<M>> fields_;
};

} // namespace fill

//! A keyed archive: objects stored under text keys, absent values not stored.
//! Its bytes are a CBOR map of the stored keys.
class KeyedArchive {
public:
    KeyedArchive() = default;
    //! Reads archive bytes; std::nullopt when they are not an archive.
    static std::optional<KeyedArchive> fromData(const QByteArray& data);
    QByteArray data() const;

    //! A null text removes the key, so it decodes as absent.
    void encodeObject(const QString& value, const QString& key);
    QString decodeObjectForKey(const QString& key) const;
    bool containsValueForKey(const QString& key) const { return values_.contains(key); }

private:
    QVariantMap values_;
};

namespace archive {

//! Writes the listed text fields of `model` under their keys.
template <class M>
void encodeTextFields(const M& model, KeyedArchive& coder,
                      const std::vector<std::pair<QString, QString M::*>>& fields) {
    for (const auto& [key, member] : fields)
        coder.encodeObject(model.*member, key);
}
template <class M>
void decodeTextFields(M& model, const KeyedArchive& coder,
                      const std::vector<std::pair<QString, QString M::*>>& fields) {
    for (const auto& [key, member] : fields)
        model.*member = coder.decodeObjectForKey(key);
}

//! The stored form of archived rows: one data item per model.
template <class M>
QVariantList archivedList(const QList<M>& rows) {
    QVariantList items;
    items.reserve(rows.size());
    for (const M& row : rows) {
        KeyedArchive coder;
        row.encodeWithCoder(coder);
        items.append(coder.data());
    }
    return items;
}

//! Decodes each item in order; an item that is not an archive is skipped.
template <class M>
QList<M> unarchivedList(const QVariantList& items) {
    QList<M> rows;
    for (const QVariant& item : items) {
        if (item.typeId() != QMetaType::QByteArray)
            continue;
        if (auto coder = KeyedArchive::fromData(item.toByteArray()))
            rows.append(M::initWithCoder(*coder));
    }
    return rows;
}

} // namespace archive
} // namespace models
