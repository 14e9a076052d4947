/*
 * Adds listeners to the shared messaging client and removes them again, ignoring null. Both
 * accessors return the same client, so the full and the lite form end with the same registration.
 */
#include "foundation/voice/TessaroNotification.h"

#include "platform/services/im/ImClient.h"

namespace tessaro {
namespace {

platform::im::Client& chatManager()
{
    return platform::im::Client::shared();
}

// The call manager of the stand-in client is the client itself.
platform::im::Client& callManager()
{
    return platform::im::Client::shared();
}

} // namespace

void registerTessaroLiteNotification(platform::im::Delegate* object)
{
    if (!object)
        return;
    // On a first registration the object is not listed yet, so this relies on removeDelegate
    // accepting an unknown object.
    chatManager().removeDelegate(object);
    chatManager().addDelegate(object);
}

void unregisterTessaroLiteNotification(platform::im::Delegate* object)
{
    if (object)
        chatManager().removeDelegate(object);
}

void registerTessaroNotification(platform::im::Delegate* object)
{
    if (!object)
        return;
    registerTessaroLiteNotification(object);
    // This takes out the entry the lite registration has just made, and the next line puts it
    // back, leaving one.
    callManager().removeDelegate(object);
    callManager().addDelegate(object);
}

void unregisterTessaroNotification(platform::im::Delegate* object)
{
    if (!object)
        return;
    chatManager().removeDelegate(object);
    callManager().removeDelegate(object);
}

} // namespace tessaro
