#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace platform::net {

//! One HTTP request: what the app's requests set, and nothing of Qt's
//! network library (which the "network" module holds, loaded at the first
//! request).
struct Request {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> rawHeaders;
    //! The longest the transfer may stand still before it fails as a
    //! time-out; a caller that forgets still gets one (0: none).
    int transferTimeoutMs = 30 * 1000;
    bool followRedirects = true; //!< redirects that are not less safe (no https to http), as Qt does
    //! The most body bytes the request takes (0: no limit). A body that
    //! passes it, or whose announced length does, ends the request at once as
    //! Error::TooLarge, and no more than a small read buffer of it waits
    //! beyond what the reader took.
    qint64 maxBodyBytes = 0;

    Request() = default;
    explicit Request(const QUrl& u) : url(u) {}
    //! Sets (or replaces, without regard to case) one header.
    void setRawHeader(const QByteArray& name, const QByteArray& value)
    {
        for (auto& h : rawHeaders)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
                h.second = value;
                return;
            }
        rawHeaders.append({name, value});
    }
    QByteArray rawHeader(const QByteArray& name) const
    {
        for (const auto& h : rawHeaders)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

//! How a request failed.
enum class Error {
    None,
    Canceled, //!< aborted by the app
    TimedOut, //!< the transfer time-out ran out
    Failed,   //!< anything else: refused, unreachable, TLS, a broken reply, no network module
    TooLarge, //!< the body passed the request's maxBodyBytes
};

} // namespace platform::net
