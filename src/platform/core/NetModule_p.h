#pragma once

// The seam between the app's HTTP requests (platform/core/Net.h) and Qt's
// network library, which lives in the "network" module (platform/network)
// with the libraries it pulls in (Kerberos, the proxy resolver...): a launch
// maps none of them before its first frame. Only Qt core types cross here.

#include "platform/core/NetTypes.h"

#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace platform::net {

//! One request on its way, as the module runs it. The callbacks are set
//! before anything can happen and run on the thread that sent it. A request
//! with a body limit keeps no more than a small read buffer of its body
//! beyond what was read (the reader reads on every onReadyRead).
class ReplyImpl {
public:
    virtual ~ReplyImpl() = default;
    virtual void abort() = 0;
    virtual int statusCode() const = 0; //!< 0 without an HTTP status
    virtual QString reasonPhrase() const = 0;
    virtual QByteArray rawHeader(const QByteArray& name) const = 0;
    virtual Error error() const = 0;
    virtual QString errorString() const = 0;
    virtual QByteArray readAll() = 0;
    //! Someone wants the progress callbacks (Qt's reply does work of its own
    //! for progress only while it is watched).
    virtual void watchProgress() = 0;

    std::function<void()> onFinished;
    //! The reply's status and headers arrived.
    std::function<void()> onHeaders;
    std::function<void()> onReadyRead;
    std::function<void(qint64, qint64)> onDownloadProgress;
    std::function<void(qint64, qint64)> onUploadProgress;
};

//! One cookie jar and its connections.
class Session {
public:
    virtual ~Session() = default;
    //! `method` is "GET", "POST", "PUT"...; the body goes with POST and PUT,
    //! read from the file `bodyFile` when that is not empty (a file that
    //! cannot be read gives nullptr).
    virtual std::unique_ptr<ReplyImpl> send(const QByteArray& method, const Request& request, const QByteArray& body,
                                            const QString& bodyFile) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    virtual std::unique_ptr<Session> createSession() = 0;
};

} // namespace platform::net

#define SCHOOLHOME_NETWORK_IID "schoolhome.platform.HttpTransport/1"
Q_DECLARE_INTERFACE(platform::net::Transport, SCHOOLHOME_NETWORK_IID)
