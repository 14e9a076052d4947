/*
 * Answers a page's messages and navigations on behalf of a web screen. load() builds a request and
 * keeps it in m_urlRequest; shouldStartLoad() then tests a navigation in a fixed order: bridge
 * message, pop-out link, ordinary move, the last compared with that stored request. Share data
 * picked up on the way stays in two strings until pageStarted() clears them, and share() hands it
 * on together with the page's title and link.
 */
#include "home/PageBridge.h"

#include "foundation/Common.h"
#include "foundation/NSStringExtensions.h"
#include "home/HomeConfig.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <memory>

namespace home {

QString PageBridge::userId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }

QString PageBridge::scriptLiteral(const QString& text)
{
    // A one-element JSON array, without its brackets, is a JSON string literal;
    // the two line separators JavaScript once refused in literals are escaped too.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // Cuts one bracket off each end: ["a"] is five characters long, and mid(1, 3) leaves "a" with
    // its quotes.
    json = json.mid(1, json.size() - 2);
    // Has to follow the JSON step, which would double the backslash of an escape put in earlier.
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

std::function<void(const QString&, const QString&, const QString&, const QString&)>& PageBridge::shareEntry()
{
    static std::function<void(const QString&, const QString&, const QString&, const QString&)> entry;
    return entry;
}

QString PageBridge::titleFromLink(const QString& url)
{
    const int at = url.indexOf(QLatin1String("title="));
    if (at < 0)
        return QStringLiteral("微门户");
    QString rest = url.mid(at + 6);
    // The value ends at the next '&' or the next "title=", whichever comes first: "title=A&b=1"
    // gives "A", and so does "title=Atitle=B". With neither, the rest of the link is the value.
    int end = rest.indexOf(QLatin1Char('&'));
    const int again = rest.indexOf(QLatin1String("title="));
    if (again >= 0 && (end < 0 || again < end))
        end = again;
    if (end >= 0)
        rest = rest.left(end);
    const QString decoded = NSStringUrlEncode::urlDecode(rest);
    return decoded.isNull() ? rest : decoded;
}

void PageBridge::pageStarted()
{
    // Null, not just empty: share() takes null to mean that the page sent no text and falls back
    // to the visible text.
    imagepath = QString();
    contentStr = QString();
}

bool PageBridge::shouldStartLoad(ui::WebView& web, const ui::URLRequest& request)
{
    const QUrl url = WebPageStore::originalURL(request.url);
    const QString text = url.toString(QUrl::FullyEncoded);
    const QStringList parts = text.split(QLatin1Char(':'));
    const bool bridge = parts.size() > 1 && parts.first() == QLatin1String("getiosparam");

    // Share data.
    if (bridge && parts.size() == 5) {
        // The split also cut the picture address at its own colon, so "http" and "//host/p.png"
        // are joined again. With any other number of parts the share data stays as it was.
        imagepath = parts.at(2) + QLatin1Char(':') + parts.at(3);
        contentStr = NSStringUrlEncode::urlDecode(parts.at(4));
    }
    // Commands: the user's id goes only to pages of the platform's web hosts.
    if (bridge) {
        const QString command = parts.at(1);
        if (command == QLatin1String("getUserId") || command == QLatin1String("getUserIdNoNewid")) {
            QUrl page = WebPageStore::originalURL(web.request().url);
            if (page.isEmpty())
                page = WebPageStore::originalURL(m_urlRequest.url);
            if (!HomeConfig::isBridgeHost(page)) {
                platform::log(QStringLiteral("page bridge: refused for a page of another host"));
                return false;
            }
            QString script;
            if (command == QLatin1String("getUserId")) {
                const QString newsId = parts.size() > 2 ? NSStringUrlEncode::urlDecode(parts.at(2)) : QString();
                // Both values go in with one arg() call, so a "%2" inside the news id is not taken
                // for the second slot. Id 12 and user 7 give newsuserview("12","7");
                script = QStringLiteral("newsuserview(%1,%2);")
                             .arg(scriptLiteral(newsId.isNull() ? QString() : newsId), scriptLiteral(userId()));
            } else {
                script = QStringLiteral("setSessionUser(%1);").arg(scriptLiteral(userId()));
            }
            if (runScript)
                runScript(web, script);
            else
                web.evaluateJavaScript(script);
        }
        // A bridge URL is a message to the app, never a page: loading it would
        // start a new page (and take the page's share data and address with it).
        return false;
    }
    // Pop-out links; the user's id goes only to the hosts that may ask for it.
    if (openPopOut && text.contains(QLatin1String("needpop=true"))) {
        const QString title = popOutTitle.isEmpty() ? titleFromLink(text) : popOutTitle;
        openPopOut(HomeConfig::isBridgeHost(url) ? text + QStringLiteral("&userid=") + NSStringUrlEncode::urlEncode(userId())
                                                 : text,
                   title);
        return false;
    }
    // Ordinary navigation.
    if (text == WebPageStore::originalURL(m_urlRequest.url).toString(QUrl::FullyEncoded))
        return true;
    if (!request.isMainFrame())
        return true; // frames follow their page
    std::optional<CachedURLResponse> cached;
    // Looked up before the network test, so the store is asked online too, though the answer
    // counts only offline.
    if (m_urlCache)
        cached = m_urlCache->cachedResponseForRequest(ui::URLRequest(url));
    if (Common::isHasNetWork() != 0)
        return true;
    if (cached) {
        platform::log(QStringLiteral("如果有缓存输出，从缓存中获取数据"));
        // The load below takes its address from here, and the comparison above then lets it
        // through if the web view asks about it. Without a copy the address is left alone, so the
        // current request is loaded again.
        m_urlRequest.url = url;
        m_urlRequest.cachePolicy = ui::URLRequestCachePolicy::ReturnCacheDataDontLoad;
    }
    if (loader)
        loader(web, m_urlRequest);
    else
        web.loadRequest(m_urlRequest);
    return false;
}

void PageBridge::load(ui::WebView& web, const QUrl& url)
{
    // A whole new request, so a copy-only policy left by an earlier offline navigation does not
    // carry over to this page.
    m_urlRequest = ui::URLRequest(url, ui::URLRequestCachePolicy::UseProtocolCachePolicy, 30);
    std::optional<CachedURLResponse> cached;
    if (m_urlCache)
        cached = m_urlCache->cachedResponseForRequest(m_urlRequest);
    if (Common::isHasNetWork() == 0 && cached)
        m_urlRequest.cachePolicy = ui::URLRequestCachePolicy::ReturnCacheDataDontLoad;
    if (loader)
        loader(web, m_urlRequest);
    else
        web.loadRequest(m_urlRequest);
}

void PageBridge::share(ui::WebView& web)
{
    const QString link = WebPageStore::originalURL(web.request().url).toString(QUrl::FullyEncoded);
    // Copied now because the title arrives later: by then pageStarted() may have cleared the
    // fields, or the bridge may be gone. For the same reason the callbacks do not capture `this`.
    const QString picture = imagepath;
    const QString text = contentStr;
    QPointer<ui::WebView> page(&web);
    web.evaluateJavaScript(QStringLiteral("document.title"), [page, link, picture, text](const QString& title) {
        const auto hand = [link, title, picture](const QString& body) {
            if (shareEntry())
                shareEntry()(link, title, body, picture);
            else
                platform::log(QStringLiteral("page sharing: no share entry"));
        };
        // Text sent by the page is used even when it is empty; only null leads to the innerText
        // query. If the web view is gone, the text is handed on as it is, null included.
        if (!text.isNull() || !page) {
            hand(text);
            return;
        }
        page->evaluateJavaScript(QStringLiteral("document.documentElement.innerText"), hand);
    });
}

} // namespace home
