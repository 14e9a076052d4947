#pragma once

#include "platform/core/NetTypes.h"

#include <QObject>
#include <QString>

#include <memory>

namespace platform::net {

class ReplyImpl;
class Session;

//! One HTTP request on its way; `finished` comes once, on the main thread,
//! also for a request that could not be sent. The sender deletes it
//! (deleteLater) once it has read it. With `Request::maxBodyBytes` the reply
//! counts the body as it arrives and ends as Error::TooLarge the moment it
//! (or the announced length) passes the limit; what arrived is dropped.
class Reply : public QObject {
    Q_OBJECT
public:
    ~Reply() override;

    const Request& request() const { return request_; }
    QUrl url() const { return request_.url; }
    bool isFinished() const { return finished_; }
    //! 0 without an HTTP status.
    int statusCode() const;
    QString reasonPhrase() const;
    QByteArray rawHeader(const QByteArray& name) const;
    QString contentType() const { return QString::fromLatin1(rawHeader("Content-Type")); }
    Error error() const;
    QString errorString() const;
    //! What has arrived of the body and was not read yet (all of it once
    //! finished); a reader that streams calls it on each readyRead.
    QByteArray readAll();
    //! Ends the request as Error::Canceled (`finished` still comes).
    void abort();

signals:
    void finished();
    //! More of the body arrived.
    void readyRead();
    void downloadProgress(qint64 received, qint64 total);
    void uploadProgress(qint64 sent, qint64 total);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    friend class Manager;
    explicit Reply(const Request& request);
    void attach(std::unique_ptr<ReplyImpl> impl);
    void fail(const QString& why);
    //! Limited replies: takes what the module holds into `body_`; false once
    //! the limit is passed (the request is then aborted).
    bool pull();
    void refuseTooLarge();

    Request request_;
    std::unique_ptr<ReplyImpl> impl_;
    QString failure_; // why it could not be sent
    bool finished_ = false;
    bool progressWatched_ = false;
    QByteArray body_; // limited replies: arrived, not read yet
    qint64 received_ = 0;
    bool tooLarge_ = false;
};

//! Requests that share one cookie jar (what QNetworkAccessManager is to Qt).
//! Qt's network library is loaded at the first request.
class Manager {
public:
    Manager();
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    Reply* get(const Request& request);
    Reply* post(const Request& request, const QByteArray& body);
    Reply* put(const Request& request, const QByteArray& body);
    //! PUTs the file at `path`, read as it goes (a file that cannot be read
    //! fails the request).
    Reply* putFile(const Request& request, const QString& path);

    //! One part of a multipart/form-data body.
    struct Part {
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    //! A multipart/form-data body of `parts`; `contentType` gets the header
    //! value with its boundary.
    static QByteArray formData(const QList<Part>& parts, QByteArray* contentType);

private:
    Reply* send(const QByteArray& method, const Request& request, const QByteArray& body, const QString& bodyFile = {});
    std::unique_ptr<Session> session_;
};

} // namespace platform::net
