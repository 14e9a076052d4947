/*
 * Builds requests under one base URL and sends them through one network manager. The three senders
 * start from requestForPath, which puts the URL, the default headers and the limits on a fresh
 * request, and then add their own body or query. postForm and getWithQuery wrap the sending in a
 * closure that JSONReplyOperation runs when it may, while postMultipart sends at once and hands
 * back the bare reply. The closures hold the manager weakly, so a waiting request does not keep it
 * alive after the client.
 */
#include "serverclient/http/HttpClient.h"

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"

#include "platform/core/Net.h"
#include <QUrlQuery>

namespace serverclient {

HttpClient::HttpClient(const QUrl& baseUrl)
    : baseUrl_(baseUrl)
    , network_(std::make_shared<platform::net::Manager>())
{
    // The platform's URL loading keeps cookies: so does the manager's cookie jar.
    setDefaultHeader("Accept-Language", acceptLanguage());
    setDefaultHeader("User-Agent", userAgent());
}

HttpClient::~HttpClient() = default;

void HttpClient::setDefaultHeader(const QByteArray& name, const QString& value)
{
    for (auto& h : headers_) {
        // Header names are compared without regard to case, so "user-agent" replaces "User-Agent"
        // instead of adding a second entry.
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers_.append({name, value});
}

QString HttpClient::defaultHeader(const QByteArray& name) const
{
    for (const auto& h : headers_)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QUrl HttpClient::urlForPath(const QString& path) const
{
    QString base = baseUrl_.toString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString p = path;
    // Leading slashes go, so the two halves meet at exactly one: a base ending in "api" and the
    // path "/login" give "api/login".
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return QUrl(base + p);
}

platform::net::Request HttpClient::requestForPath(const QString& path) const
{
    platform::net::Request request(urlForPath(path));
    // The headers are copied into the request, so a later setDefaultHeader affects only requests
    // built after it.
    for (const auto& h : headers_)
        request.setRawHeader(h.first, h.second.toUtf8());
    request.transferTimeoutMs = kTimeoutMs;
    request.maxBodyBytes = kMaxReplyBytes;
    return request;
}

std::shared_ptr<JSONReplyOperation> HttpClient::postForm(const QString& path, const FormParams& params,
                                                         JSONReplyOperation::Success success,
                                                         JSONReplyOperation::Failure failure)
{
    platform::net::Request request = requestForPath(path);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    // The form is encoded now, so the caller may change or drop it while the request waits. If the
    // client is gone when the closure runs, lock gives null and the operation fails as cancelled.
    auto send = [network = std::weak_ptr(network_), request, body = encodeForm(params)]() -> platform::net::Reply* {
        const auto n = network.lock();
        return n ? n->post(request, body) : nullptr;
    };
    return JSONReplyOperation::start(request, std::move(send), std::move(success), std::move(failure));
}

std::shared_ptr<JSONReplyOperation> HttpClient::getWithQuery(const QString& path, const FormParams& params,
                                                             JSONReplyOperation::Success success,
                                                             JSONReplyOperation::Failure failure)
{
    platform::net::Request request = requestForPath(path);
    QUrl url = request.url;
    const QByteArray query = encodeForm(params);
    // An empty form leaves the URL without a bare "?". The query is already escaped and pure
    // ASCII, hence the Latin-1 conversion and the strict mode, which takes the escapes as written.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    request.url = url;
    auto send = [network = std::weak_ptr(network_), request]() -> platform::net::Reply* {
        const auto n = network.lock();
        return n ? n->get(request) : nullptr;
    };
    return JSONReplyOperation::start(request, std::move(send), std::move(success), std::move(failure));
}

platform::net::Reply* HttpClient::postMultipart(const QString& path, const FormParams& fields, const QList<FilePart>& files)
{
    QList<platform::net::Manager::Part> parts;
    // Part values travel as plain UTF-8: percent escapes belong to the urlencoded form, not to
    // multipart.
    for (const auto& [key, value] : fields.sortedPairs())
        parts.append({{{"Content-Disposition", "form-data; name=\"" + key.toUtf8() + "\""}}, value.toUtf8()});
    for (const FilePart& f : files)
        parts.append({{{"Content-Disposition",
                        "form-data; name=\"" + f.name.toUtf8() + "\"; filename=\"" + f.fileName.toUtf8() + "\""},
                       {"Content-Type", f.contentType.toUtf8()}},
                      f.data});
    // formData fills in the content type that belongs to this body, so it has to run before the
    // header is set.
    QByteArray contentType;
    const QByteArray body = platform::net::Manager::formData(parts, &contentType);
    platform::net::Request request = requestForPath(path);
    request.setRawHeader("Content-Type", contentType);
    return network().post(request, body);
}

QString HttpClient::acceptLanguage()
{
    // With "zh-Hans" and "en" preferred, the header reads "zh-Hans, en, en-us;q=0.8".
    return platform::stringWithFormat(QStringLiteral("%@, en-us;q=0.8"),
                                      {platform::Device::preferredLanguages().join(QStringLiteral(", "))});
}

QString HttpClient::userAgent()
{
    QString name = platform::Bundle::executableName();
    // The bundle identifier stands in when there is no executable name, so that the part before
    // the slash is filled.
    if (name.isEmpty())
        name = platform::Bundle::identifier();
    return platform::stringWithFormat(QStringLiteral("%@/%@ (%@; iOS %@; Scale/%0.2f)"),
                                      {name, platform::Bundle::bundleVersion(), platform::Device::model(),
                                       platform::Device::systemVersion(), platform::Device::screenScale()});
}

} // namespace serverclient
