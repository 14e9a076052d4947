#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>

namespace platform {

//! Text of a value as "%@" prints it: "(null)" for an absent value (invalid
//! variant or null QString), decimal for numbers, "1"/"0" for booleans,
//! JSON-like text for lists and maps.
QString describe(const QVariant& value);
QString describe(const QString& value);

//! printf-style formatting with the conversions the app uses: %@ (describe),
//! %d %i %ld %lld %u %lu (integers), %f and %.Nf / %0.Nf (doubles), %s, %%.
//! Missing arguments format as "(null)"/0; extra arguments are ignored.
QString stringWithFormat(const QString& format, std::initializer_list<QVariant> args);

} // namespace platform
