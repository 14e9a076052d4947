#pragma once

// Helpers for benchmarks that talk to the program's private Prosody.

#include "ProsodyServer.h"

#include "platform/core/RunLoop.h"
#include "platform/services/im/xmpp/XmppClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace bench {

//! Turns the event loop (slices of `sliceMs`) and the main queue until
//! `done` holds or `timeoutMs` passed; false on the time-out.
inline bool spin(const std::function<bool()>& done, int timeoutMs = 30000, int sliceMs = 5)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
        platform::MainQueue::drain();
    }
    return true;
}

//! The chat client's settings for the program's Prosody.
inline platform::im::xmpp::ServerConfig prosodyConfig()
{
    auto& s = testsupport::ProsodyServer::shared();
    platform::im::xmpp::ServerConfig c;
    c.port = s.c2sPort();
    c.chatDomain = s.domain();
    c.groupDomain = s.groupDomain();
    return c;
}

} // namespace bench
