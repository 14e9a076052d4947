#pragma once

namespace platform::im {
class Delegate;
}

//! Registration of any listener object with the messaging client: its chat
//! manager (the events of conversations and contacts) and its call manager.
//! The stand-in client has one list of listeners for both, so the two forms
//! differ only in name. Removing before adding keeps an object from being
//! registered twice.
namespace tessaro {

void registerTessaroLiteNotification(platform::im::Delegate* object);
void unregisterTessaroLiteNotification(platform::im::Delegate* object);
void registerTessaroNotification(platform::im::Delegate* object);
void unregisterTessaroNotification(platform::im::Delegate* object);

} // namespace tessaro
