#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace serverclient {

//! The form of one request: text keys with text values. Setting a key again
//! replaces its value; a missing (null) value is kept as the empty text, so
//! every key an operation names reaches the server.
class FormParams {
public:
    FormParams() = default;
    FormParams(std::initializer_list<QPair<QString, QString>> pairs);

    void set(const QString& key, const QString& value);
    //! Map-style setter, so the dictionary helpers of the foundation
    //! (NSMutableDictionaryUtils) work on a form too.
    void insert(const QString& key, const QString& value) { set(key, value); }
    bool contains(const QString& key) const;
    QString value(const QString& key) const;
    void remove(const QString& key);
    int size() const { return int(items_.size()); }
    bool isEmpty() const { return items_.isEmpty(); }

    //! Pairs in the order they were set.
    const QList<QPair<QString, QString>>& pairs() const { return items_; }
    //! Pairs in ascending key order, compared without regard to case (the
    //! order in which they travel).
    QList<QPair<QString, QString>> sortedPairs() const;

private:
    QList<QPair<QString, QString>> items_;
};

//! Percent-escapes UTF-8 text: every byte but ASCII letters, digits and
//! - _ . ' * , [ ] becomes "%" and two upper-case hex digits.
QByteArray percentEscape(const QString& text);

//! "key=value&..." of the sorted, escaped pairs.
QByteArray encodeForm(const FormParams& params);

} // namespace serverclient
