#pragma once

#include <QVariant>

namespace serverclient {

//! Whether an action reply succeeded: its "code" is the number 0 or the text
//! "0". "S1"/"S2" (handled by the reply rules), any other code, a missing
//! code and a reply that is not an object all count as failures.
bool replySucceeded(const QVariant& reply);

} // namespace serverclient
