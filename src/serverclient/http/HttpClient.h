#pragma once

#include "serverclient/http/FormParams.h"
#include "serverclient/http/JSONReplyOperation.h"

#include <QByteArray>
#include <QList>
#include "platform/core/Net.h"
#include <QUrl>

#include <memory>

namespace platform::net {
class Manager;
}
namespace platform::net {
class Reply;
}

namespace serverclient {

//! One file of a multipart upload.
struct FilePart {
    QString name;
    QString fileName;
    QString contentType;
    QByteArray data;
};

//! The HTTP client under the server clients: one base URL, default headers,
//! form and multipart posts, every request with a 60-second transfer
//! time-out, a bound on its reply's size and the platform's cookie handling.
//! No retries.
class HttpClient {
public:
    static constexpr int kTimeoutMs = 60000;
    //! A reply body past this (or announced past it) ends its request at once
    //! as a transport failure. The largest usual reply, an inbox of thousands
    //! of notices, is a few MB.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

    explicit HttpClient(const QUrl& baseUrl);
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    QUrl baseUrl() const { return baseUrl_; }
    void setDefaultHeader(const QByteArray& name, const QString& value);
    QString defaultHeader(const QByteArray& name) const;

    //! The base URL with `path` appended ("getusermenus" -> <base>getusermenus).
    QUrl urlForPath(const QString& path) const;
    //! A request to `path` carrying the default headers, the time-out and the
    //! reply's size bound.
    platform::net::Request requestForPath(const QString& path) const;

    //! POSTs the form (x-www-form-urlencoded; charset=utf-8) and reads the reply as JSON.
    std::shared_ptr<JSONReplyOperation> postForm(const QString& path, const FormParams& params,
                                                 JSONReplyOperation::Success success,
                                                 JSONReplyOperation::Failure failure);
    //! GETs `path` with the form in the query, read as JSON.
    std::shared_ptr<JSONReplyOperation> getWithQuery(const QString& path, const FormParams& params,
                                                     JSONReplyOperation::Success success,
                                                     JSONReplyOperation::Failure failure);
    //! POSTs multipart/form-data: text parts in key order (without regard to
    //! case), then the files. The caller reads the reply (deleted on finish).
    platform::net::Reply* postMultipart(const QString& path, const FormParams& fields, const QList<FilePart>& files);

    platform::net::Manager& network() { return *network_; }

    //! "%@, en-us;q=0.8" of the preferred languages.
    static QString acceptLanguage();
    //! "%@/%@ (%@; iOS %@; Scale/%0.2f)".
    static QString userAgent();

private:
    QUrl baseUrl_;
    QList<QPair<QByteArray, QString>> headers_;
    std::shared_ptr<platform::net::Manager> network_; // shared with requests a launch holds back
};

} // namespace serverclient
