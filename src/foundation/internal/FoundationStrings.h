#pragma once

#include <QString>

namespace foundation {

//! A text of the app's strings table; where the table has no entry for a key
//! of this library, the library's own wording stands in (and the key itself
//! for keys it does not know).
QString localized(const QString& key);

} // namespace foundation
