#include "models/store/StoreOwner.h"

#include "platform/core/Format.h"
#include "platform/core/UserDefaults.h"

namespace models {

QString currentOwner() {
    const QString owner = platform::UserDefaults::standard().stringForKey(QStringLiteral("userid"));
    return owner.isNull() ? QStringLiteral("") : owner;
}

QString applyUnreadKey(const QString& owner) {
    return platform::stringWithFormat(QStringLiteral("%@_apply_unread"), {owner});
}

} // namespace models
