#pragma once
#include <QString>

namespace models {
//! The logged-in user who owns the cached rows: the text under "userid", or
//! the empty text when there is none.
QString currentOwner();
//! The user-defaults key of the unread request-notice counter of `owner`.
QString applyUnreadKey(const QString& owner);
} // namespace models
