/*
 * Runs HTTP requests through a transport that is loaded as a plugin. Manager::send() makes a
 * Reply, opens the session if there is none yet, and attaches the module's ReplyImpl, whose
 * callbacks the Reply turns into signals. A request that cannot start goes through Reply::fail()
 * instead, so callers get a Reply either way. With a body limit the bytes pass through pull() into
 * `body_`; without one they are read straight from the module.
 */
#include "platform/core/Net.h"

#include "platform/core/Log.h"
#include "platform/core/Module.h"
#include "platform/core/NetModule_p.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>

#include <utility>

namespace platform::net {

namespace {

Transport* transport(QString* error)
{
    // Static because the load below runs only once, while every later caller still needs the
    // reason it failed.
    static QString failure;
    static Transport* const loaded = [] {
        Transport* t = loadModule<Transport>(QStringLiteral("network"), &failure);
        if (!t)
            log(QStringLiteral("network: %1").arg(failure));
        return t;
    }();
    if (!loaded && error)
        *error = failure;
    return loaded;
}

} // namespace

Reply::Reply(const Request& request) : request_(request) {}

// Defined here, where ReplyImpl is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
Reply::~Reply() = default;

void Reply::attach(std::unique_ptr<ReplyImpl> impl)
{
    impl_ = std::move(impl);
    // The callbacks watch the reply through a QPointer, so one that runs after the reply is
    // deleted does nothing.
    QPointer<Reply> self(this);
    impl_->onFinished = [self] {
        if (!self || self->finished_)
            return;
        // Set before the signal, so slots already see isFinished() as true and a repeated callback
        // stops at the check above.
        self->finished_ = true;
        emit self->finished();
    };
    impl_->onHeaders = [self] {
        if (!self || self->finished_ || self->request_.maxBodyBytes <= 0)
            return;
        // An announced length over the limit ends the request before its body is read. A missing
        // or unreadable length leaves `known` false, and the count in pull() decides.
        bool known = false;
        const qint64 announced = self->impl_->rawHeader("Content-Length").toLongLong(&known);
        if (known && announced > self->request_.maxBodyBytes)
            self->refuseTooLarge();
    };
    impl_->onReadyRead = [self] {
        if (!self || self->finished_)
            return;
        if (self->request_.maxBodyBytes > 0 && !self->pull())
            return;
        emit self->readyRead();
    };
    impl_->onDownloadProgress = [self](qint64 done, qint64 total) {
        if (self)
            emit self->downloadProgress(done, total);
    };
    impl_->onUploadProgress = [self](qint64 done, qint64 total) {
        if (self)
            emit self->uploadProgress(done, total);
    };
    if (progressWatched_)
        impl_->watchProgress();
}

void Reply::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&Reply::downloadProgress) ||
        signal == QMetaMethod::fromSignal(&Reply::uploadProgress)) {
        progressWatched_ = true;
        if (impl_)
            impl_->watchProgress();
    }
}

// The call is queued on this object, so it is dropped if the reply is deleted first.
void Reply::fail(const QString& why)
{
    failure_ = why;
    // As a refused connection would: after the caller has connected.
    QMetaObject::invokeMethod(this, [this] {
        if (finished_)
            return;
        finished_ = true;
        emit finished();
    }, Qt::QueuedConnection);
}

int Reply::statusCode() const { return impl_ ? impl_->statusCode() : 0; }
QString Reply::reasonPhrase() const { return impl_ ? impl_->reasonPhrase() : QString(); }
QByteArray Reply::rawHeader(const QByteArray& name) const { return impl_ ? impl_->rawHeader(name) : QByteArray(); }
Error Reply::error() const
{
    // Asked first, since the request was ended by an abort and the module's own error would hide
    // the real reason.
    if (tooLarge_)
        return Error::TooLarge;
    return impl_ ? impl_->error() : Error::Failed;
}

QString Reply::errorString() const
{
    if (tooLarge_)
        return QStringLiteral("the reply is larger than %1 bytes").arg(request_.maxBodyBytes);
    return impl_ ? impl_->errorString() : failure_;
}

QByteArray Reply::readAll()
{
    if (!impl_)
        return {};
    if (request_.maxBodyBytes <= 0)
        return impl_->readAll();
    pull();
    return std::exchange(body_, QByteArray());
}

// `received_` counts the whole body, not just what waits in `body_`, so reading in between does
// not reset the limit. With a limit of 10, chunks of 6 and 4 bytes pass; one more byte makes 11
// and refuses the reply.
bool Reply::pull()
{
    if (tooLarge_)
        return false;
    const QByteArray chunk = impl_->readAll();
    received_ += chunk.size();
    if (received_ > request_.maxBodyBytes) {
        refuseTooLarge();
        return false;
    }
    body_ += chunk;
    return true;
}

void Reply::refuseTooLarge()
{
    if (tooLarge_)
        return;
    // Set before the abort, so that slots run by it already find Error::TooLarge.
    tooLarge_ = true;
    body_ = QByteArray();
    impl_->abort(); // `finished` comes from the abort
}

void Reply::abort()
{
    if (impl_)
        impl_->abort();
}

Manager::Manager() = default;
Manager::~Manager() = default;

Reply* Manager::get(const Request& request) { return send("GET", request, {}); }
Reply* Manager::post(const Request& request, const QByteArray& body) { return send("POST", request, body); }
Reply* Manager::put(const Request& request, const QByteArray& body) { return send("PUT", request, body); }
Reply* Manager::putFile(const Request& request, const QString& path) { return send("PUT", request, {}, path); }

Reply* Manager::send(const QByteArray& method, const Request& request, const QByteArray& body, const QString& bodyFile)
{
    auto* reply = new Reply(request);
    // The session is made once and reused, which keeps the cookies shared. If making it fails, the
    // next request tries again, though the module itself is not loaded a second time.
    if (!session_) {
        QString why;
        if (Transport* t = transport(&why))
            session_ = t->createSession();
        if (!session_) {
            reply->fail(why.isEmpty() ? QStringLiteral("no network") : why);
            return reply;
        }
    }
    std::unique_ptr<ReplyImpl> impl = session_->send(method, request, body, bodyFile);
    if (impl)
        reply->attach(std::move(impl));
    else
        reply->fail(QStringLiteral("%1 cannot be read").arg(bodyFile));
    return reply;
}

// Each part is a "--boundary" line, its headers, an empty line and the body; "--boundary--" closes
// the whole. The random digits make it unlikely that a body contains the boundary.
QByteArray Manager::formData(const QList<Part>& parts, QByteArray* contentType)
{
    QByteArray boundary = "boundary_.oOo._";
    for (int i = 0; i < 4; ++i)
        boundary += QByteArray::number(QRandomGenerator::global()->generate(), 16);
    QByteArray out;
    for (const Part& part : parts) {
        out += "--" + boundary + "\r\n";
        for (const auto& h : part.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "\r\n" + part.body + "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    if (contentType)
        *contentType = "multipart/form-data; boundary=\"" + boundary + "\"";
    return out;
}

} // namespace platform::net
