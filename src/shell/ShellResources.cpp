#include "shell/ShellResources.h"

#include "platform/core/Strings.h"

// The resources of a static library are registered by hand.
static void initShellResource() { Q_INIT_RESOURCE(shell); }

namespace shell {

void ensureResources()
{
    static const bool done = [] {
        initShellResource();
        platform::Strings::reload();
        return true;
    }();
    (void)done;
}

} // namespace shell
