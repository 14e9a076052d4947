#pragma once

// The state of the message manager (XmppMessaging.h): the account's store,
// the messages handed out, the send queue and the archive catch-up. Private
// to the engine.

#include "platform/services/im/ImClient.h"
#include "platform/services/im/xmpp/ImStore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>

namespace platform::im::xmpp {

//! A message in the send queue.
struct PendingSend {
    MessagePtr message;
    ProgressCallback progress;
    bool sent = false;
    bool resentAfterReconnect = false;
    bool uploaded = false;
    bool uploading = false;
    int connectionEpoch = 0;
    std::uint64_t timer = 0;
};

struct MessageState {
    ImStore store;
    mutable QHash<QString, std::weak_ptr<Message>> live; //!< the messages handed out, by id
    std::deque<PendingSend> sendQueue;
    std::deque<QString> recentIds;   //!< the last stanza ids received, to drop repeats
    QList<MessagePtr> offlineBatch;  //!< what the catch-up brought, told at its end
    bool catchingUp = false;
};

} // namespace platform::im::xmpp
