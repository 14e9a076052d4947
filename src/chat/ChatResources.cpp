/*
 * A function-local static runs the registration, then the strings reload, on the first call only.
 */
#include "chat/ChatResources.h"

#include "platform/core/Strings.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this wrapper at global scope.
static void initChatResources() { Q_INIT_RESOURCE(chat); }

namespace chat {

void ensureChatResources()
{
    static const bool done = [] {
        initChatResources();
        platform::Strings::reload();
        return true;
    }();
    (void)done;
}

} // namespace chat
