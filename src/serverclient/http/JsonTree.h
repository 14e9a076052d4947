#pragma once
// A reply's JSON read straight into the tree the models read (maps, lists,
// texts, numbers): one pass over the bytes, without a document in between.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

namespace serverclient {

//! The tree of `utf8` (valid UTF-8 JSON with an object or an array at its
//! top), the same as QJsonDocument::fromJson(utf8).toVariant() gives, with
//! one text per distinct key and per distinct short value (a page of
//! thousands of rows repeats its dozen keys and most of its values).
//! std::nullopt for anything it does not read itself (a syntax error, a
//! number out of range, deep nesting, a lone surrogate, a byte-order mark
//! in a text): the caller then reads the text with QJsonDocument, which
//! gives the error or the value.
std::optional<QVariant> readJsonTree(QByteArrayView utf8);

//! What readJsonTree falls back to: the tree of `utf8` read with
//! QJsonDocument (the same tree, texts shared alike), or false with the
//! document's error in `error`.
bool readJsonDocument(const QByteArray& utf8, QVariant* tree, QString* error);

} // namespace serverclient
