#pragma once

#include <QString>

namespace platform {

//! The app's strings table: texts looked up by key. Tables are JSON objects
//! shipped as Qt resources under :/strings/ (one file per subsystem); later
//! files add keys, they never need to know of each other.
class Strings {
public:
    //! The text for `key`; `fallback` (or the key itself) when it has none.
    static QString localized(const QString& key, const QString& fallback = QString());
    //! Adds or replaces one key (tests).
    static void set(const QString& key, const QString& text);
    //! Re-reads the resource tables, at the next lookup.
    static void reload();
};

} // namespace platform
