#include "serverclient/http/HttpClient.h"

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace serverclient {

HttpClient::HttpClient(const QUrl& baseUrl)
    : baseUrl_(baseUrl)
    , network_(std::make_unique<QNetworkAccessManager>())
{
    // The platform's URL loading keeps cookies: QNetworkAccessManager's default jar does the same.
    setDefaultHeader("Accept-Language", acceptLanguage());
    setDefaultHeader("User-Agent", userAgent());
}

HttpClient::~HttpClient() = default;

void HttpClient::setDefaultHeader(const QByteArray& name, const QString& value)
{
    for (auto& h : headers_) {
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
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return QUrl(base + p);
}

QNetworkRequest HttpClient::requestForPath(const QString& path) const
{
    QNetworkRequest request(urlForPath(path));
    for (const auto& h : headers_)
        request.setRawHeader(h.first, h.second.toUtf8());
    request.setTransferTimeout(kTimeoutMs);
    return request;
}

std::shared_ptr<JSONReplyOperation> HttpClient::postForm(const QString& path, const FormParams& params,
                                                         JSONReplyOperation::Success success,
                                                         JSONReplyOperation::Failure failure)
{
    QNetworkRequest request = requestForPath(path);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    QNetworkReply* reply = network_->post(request, encodeForm(params));
    return JSONReplyOperation::start(reply, std::move(success), std::move(failure));
}

std::shared_ptr<JSONReplyOperation> HttpClient::getWithQuery(const QString& path, const FormParams& params,
                                                             JSONReplyOperation::Success success,
                                                             JSONReplyOperation::Failure failure)
{
    QNetworkRequest request = requestForPath(path);
    QUrl url = request.url();
    const QByteArray query = encodeForm(params);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    request.setUrl(url);
    QNetworkReply* reply = network_->get(request);
    return JSONReplyOperation::start(reply, std::move(success), std::move(failure));
}

QNetworkReply* HttpClient::postMultipart(const QString& path, const FormParams& fields, const QList<FilePart>& files)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [key, value] : fields.sortedPairs()) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + key.toUtf8() + "\"");
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    for (const FilePart& f : files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"" + f.name.toUtf8() + "\"; filename=\"" + f.fileName.toUtf8() + "\"");
        part.setRawHeader("Content-Type", f.contentType.toUtf8());
        part.setBody(f.data);
        multi->append(part);
    }
    QNetworkRequest request = requestForPath(path);
    QNetworkReply* reply = network_->post(request, multi);
    multi->setParent(reply);
    return reply;
}

QString HttpClient::acceptLanguage()
{
    return platform::stringWithFormat(QStringLiteral("%@, en-us;q=0.8"),
                                      {platform::Device::preferredLanguages().join(QStringLiteral(", "))});
}

QString HttpClient::userAgent()
{
    QString name = platform::Bundle::executableName();
    if (name.isEmpty())
        name = platform::Bundle::identifier();
    return platform::stringWithFormat(QStringLiteral("%@/%@ (%@; iOS %@; Scale/%0.2f)"),
                                      {name, platform::Bundle::bundleVersion(), platform::Device::model(),
                                       platform::Device::systemVersion(), platform::Device::screenScale()});
}

} // namespace serverclient
