#pragma once

#include <QVariantMap>

namespace votes {

//! Judges an action reply (submit, publish, delete, upload, save): true when
//! it succeeded; otherwise the server's "msg" is shown unchanged, except for
//! the "S1"/"S2" codes the reply rules answer themselves.
bool actionSucceeded(const QVariantMap& reply);

} // namespace votes
