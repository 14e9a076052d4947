// The app's HTTP requests through Qt's network library, behind the seam of
// platform/core/NetModule_p.h.
#include "platform/core/NetModule_p.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>

namespace platform::net {

namespace {

// Ties one QNetworkReply to the callbacks of ReplyImpl. Each callback is tested when its signal
// fires, so it may be set after construction or left empty. Once the Qt reply is gone the readers
// give neutral answers: status 0, empty texts, Error::Failed.
class QtReply : public ReplyImpl {
public:
    explicit QtReply(QNetworkReply* reply) : reply_(reply)
    {
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] {
            if (onFinished)
                onFinished();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
            if (onHeaders)
                onHeaders();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] {
            if (onReadyRead)
                onReadyRead();
        });
    }

    void watchProgress() override
    {
        // A second call must not connect again, or each progress step would be reported twice.
        if (watched_ || !reply_)
            return;
        watched_ = true;
        QObject::connect(reply_, &QNetworkReply::downloadProgress, reply_, [this](qint64 done, qint64 total) {
            if (onDownloadProgress)
                onDownloadProgress(done, total);
        });
        QObject::connect(reply_, &QNetworkReply::uploadProgress, reply_, [this](qint64 done, qint64 total) {
            if (onUploadProgress)
                onUploadProgress(done, total);
        });
    }

    ~QtReply() override
    {
        if (!reply_)
            return;
        // The lambdas capture this, and abort() emits finished at once. Disconnecting first keeps
        // that signal from calling into an object being destroyed.
        QObject::disconnect(reply_, nullptr, reply_, nullptr);
        if (reply_->isRunning())
            reply_->abort();
        // Deferred because this destructor may run inside a slot called by the same reply.
        reply_->deleteLater();
    }

    void abort() override
    {
        // The connections stay in place here, so onFinished still runs, and error() then reads
        // Canceled.
        if (reply_)
            reply_->abort();
    }
    int statusCode() const override
    {
        // Until a status line has arrived the attribute is an invalid QVariant, which toInt()
        // turns into 0.
        return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }
    QString reasonPhrase() const override
    {
        return reply_ ? reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() : QString();
    }
    QByteArray rawHeader(const QByteArray& name) const override { return reply_ ? reply_->rawHeader(name) : QByteArray(); }
    Error error() const override
    {
        if (!reply_)
            return Error::Failed;
        switch (reply_->error()) {
        case QNetworkReply::NoError: return Error::None;
        case QNetworkReply::OperationCanceledError: return Error::Canceled;
        case QNetworkReply::TimeoutError: return Error::TimedOut;
        default: return Error::Failed;
        }
    }
    QString errorString() const override { return reply_ ? reply_->errorString() : QString(); }
    QByteArray readAll() override { return reply_ ? reply_->readAll() : QByteArray(); }

private:
    // The manager is the parent of its replies and deletes them with the session. QPointer then
    // turns null instead of dangling.
    QPointer<QNetworkReply> reply_;
    bool watched_ = false;
};

class QtSession : public Session {
public:
    static constexpr qint64 kLimitedReadBuffer = 256 * 1024;

    std::unique_ptr<ReplyImpl> send(const QByteArray& method, const Request& request, const QByteArray& body,
                                    const QString& bodyFile) override
    {
        // A named file takes precedence over body. It is opened before anything is sent, so one
        // that cannot be opened gives a null reply and no request.
        std::unique_ptr<QFile> file;
        if (!bodyFile.isEmpty()) {
            file = std::make_unique<QFile>(bodyFile);
            if (!file->open(QIODevice::ReadOnly))
                return nullptr;
        }
        QNetworkRequest r(request.url);
        for (const auto& h : request.rawHeaders)
            r.setRawHeader(h.first, h.second);
        if (request.transferTimeoutMs > 0)
            r.setTransferTimeout(request.transferTimeoutMs);
        // Without followRedirects a 3xx answer reaches the caller as it is. With it, Qt follows
        // redirects but refuses one from https to http.
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                               : QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = nullptr;
        if (file) {
            reply = manager_.sendCustomRequest(r, method, file.get());
            // Qt reads the file while sending, so it must outlive this call. As a child of the
            // reply it is deleted along with it.
            file.release()->setParent(reply);
        } else if (method == "GET")
            reply = manager_.get(r);
        else if (method == "POST")
            reply = manager_.post(r, body);
        else if (method == "PUT")
            reply = manager_.put(r, body);
        else
            reply = manager_.sendCustomRequest(r, method, body);
        // Qt reads no more of the connection while this much waits unread.
        if (request.maxBodyBytes > 0)
            reply->setReadBufferSize(std::min<qint64>(request.maxBodyBytes + 1, kLimitedReadBuffer));
        // With a body limit, the buffer above is the smaller of limit plus one and 256 KiB: a
        // limit of 1000 gives 1001 bytes, a limit of 10 MiB gives 262144.
        return std::make_unique<QtReply>(reply);
    }

private:
    QNetworkAccessManager manager_;
};

} // namespace

class QtNetworkTransport : public QObject, public Transport {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCHOOLHOME_NETWORK_IID)
    Q_INTERFACES(platform::net::Transport)
public:
    std::unique_ptr<Session> createSession() override { return std::make_unique<QtSession>(); }
};

} // namespace platform::net

#include "QtNetworkTransport.moc"
