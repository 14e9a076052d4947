#pragma once

// Helpers for benchmarks that talk to the program's private Prosody.

#include "ProsodyServer.h"

#include "platform/core/RunLoop.h"
#include "platform/services/im/xmpp/XmppClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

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

//! As spin(), but sleeps in the event loop until something comes (as the
//! app's own loop does) instead of polling it: a process that polls holds a
//! core that the server on the same cores waits for. A timer wakes the loop
//! every `sliceMs` for what raises no event.
inline bool wait(const std::function<bool()>& done, int timeoutMs = 30000, int sliceMs = 5)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(sliceMs);
    while (true) {
        platform::MainQueue::drain();
        if (done())
            return true;
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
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
