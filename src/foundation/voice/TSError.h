#pragma once

#include <QString>

#include <optional>

//! An error of the voice services: a text looked up in the strings table by
//! key, and a negative code.
struct TSError {
    QString key;   //!< the strings-table key ("error.notFound", ...)
    QString text;  //!< the localized text of `key`
    int code = 0;

    //! Builds the error with the localized text of `key`.
    static TSError make(const QString& key, int code);
};

//! No value: the operation succeeded.
using TSOptionalError = std::optional<TSError>;

namespace tserror {
// Codes of the voice services.
constexpr int NotFound = -1;
constexpr int RecordTooShort = -100;
constexpr int ConvertFail = -101;
constexpr int RecordStoping = -102;
constexpr int RecordNotBegin = -103;
} // namespace tserror
