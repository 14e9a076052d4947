// The web view on the real engine, headless: local pages from the test's
// folder, a loopback socket that never answers for the time-out, and the
// app's own schemes served by a handler.
#include "support/ScreenTest.h"

#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/web/WebView.h"

#include "platform/core/RunLoop.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <unistd.h>

using namespace ui;

namespace {

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

//! What the hooks of one web view saw, in order.
struct Events {
    QStringList log;
    QList<URLRequest> asked;
    QList<WebNavigationType> types;
    QList<WebError> errors;
    QList<double> progress;
    int finished = 0;
    //! The schemes the hook refuses, as the page bridge does.
    QStringList refuse{QStringLiteral("getiosparam"), QStringLiteral("myweb"), QStringLiteral("webviewprogressproxy")};

    void attach(WebView* web)
    {
        web->shouldStartLoad = [this](const URLRequest& r, WebNavigationType type) {
            asked << r;
            types << type;
            log << QStringLiteral("ask ") + r.absoluteString();
            return !refuse.contains(r.url.scheme());
        };
        web->didStartLoad = [this] { log << QStringLiteral("start"); };
        web->didFinishLoad = [this] {
            log << QStringLiteral("finish");
            ++finished;
        };
        web->didFailLoad = [this](const WebError& e) {
            log << QStringLiteral("fail %1").arg(e.code);
            errors << e;
        };
        web->progressChanged = [this](double p) { progress << p; };
    }
};

class WebViewTest : public testsupport::BlankScreenTest {
protected:
    static constexpr int kEngineWait = 30000;
    WebView* web = nullptr;
    Events events;

    void SetUp() override
    {
        BlankScreenTest::SetUp();
        // Before the first page of the process; later calls are no-ops.
        if (!WebView::isEngineLoaded()) {
            for (const char* s : {"getiosparam", "myweb", "webviewprogressproxy"})
                WebView::registerScheme(QString::fromLatin1(s));
            WebView::registerScheme(QStringLiteral("pagecache"), true);
        }
        web = new WebView(Rect(0, 64, root->width(), root->height() - 64), root);
        events.attach(web);
    }
    void TearDown() override
    {
        WebView::setSchemeHandler(QStringLiteral("pagecache"), {});
        WebView::setRequestInterceptor({});
        BlankScreenTest::TearDown();
    }

    QUrl page(const QString& name, const QString& html)
    {
        const QString path = QDir(home()).filePath(name);
        QDir().mkpath(home());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
        return QUrl::fromLocalFile(path);
    }
    bool loadAndWait(const URLRequest& request)
    {
        const int before = events.finished;
        web->loadRequest(request);
        return waitUntil([&] { return events.finished > before || !events.errors.isEmpty(); }, kEngineWait) &&
               events.finished > before;
    }
    QString eval(const QString& script)
    {
        QString result;
        bool done = false;
        web->evaluateJavaScript(script, [&](const QString& r) {
            result = r;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, kEngineWait)) << script.toStdString();
        return result;
    }
};

const char* kFirst = R"(<html><head><meta charset="utf-8"><title>第一页</title></head>
<body style="background:#4AAECC;color:white;font-size:28px"><p>家校通网页</p>
<a id="next" href="second.html">下一页</a></body></html>)";
const char* kSecond = R"(<html><head><meta charset="utf-8"><title>第二页</title></head><body>二</body></html>)";
const char* kThird = R"(<html><head><meta charset="utf-8"><title>第三页</title></head><body>三</body></html>)";

//! The engine's page processes started by this process (the children of its
//! zygotes, which fork them), not those of the other programs on the machine.
QList<pid_t> ownPageProcesses()
{
    const auto parentOf = [](pid_t pid) -> pid_t {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const int end = text.lastIndexOf(')'); // the name may hold spaces
        const QList<QByteArray> fields = text.mid(end + 2).split(' ');
        return fields.size() > 1 ? pid_t(fields[1].toInt()) : 0;
    };
    const auto commandLine = [](pid_t pid) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        const pid_t parent = parentOf(pid);
        if (parent > 1 && parentOf(parent) == ::getpid() && commandLine(parent).contains("--type=zygote"))
            found << pid;
    }
    return found;
}

TEST_F(WebViewTest, EngineLoadsOnlyWhenTheFirstPageOpens)
{
    if (WebView::isEngineLoaded())
        GTEST_SKIP() << "an earlier test of this process opened a page";
    ASSERT_FALSE(engineMapped());
    // Everything short of opening a page leaves the engine alone.
    QString value = QStringLiteral("unset");
    web->evaluateJavaScript(QStringLiteral("document.title"), [&](const QString& r) { value = r; });
    EXPECT_EQ(value, QStringLiteral("unset")) << "the value comes on the main queue, not inside the call";
    drain();
    EXPECT_EQ(value, QString(""));
    EXPECT_EQ(web->title(), QString());
    EXPECT_FALSE(web->canGoBack());
    web->goBack();
    web->reload();
    EXPECT_FALSE(WebView::isEngineLoaded());
    EXPECT_FALSE(engineMapped());
    EXPECT_EQ(web->engineWidget(), nullptr);

    web->loadHTMLString(QStringLiteral("<title>x</title>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    EXPECT_TRUE(WebView::isEngineLoaded());
    EXPECT_TRUE(engineMapped());
    ASSERT_TRUE(waitUntil([&] { return events.finished == 1; }, kEngineWait));
    // The HTML string's load is asked for under its base URL.
    ASSERT_FALSE(events.asked.isEmpty());
    EXPECT_EQ(events.asked.first().absoluteString(), QStringLiteral("http://127.0.0.1/"));
}

TEST_F(WebViewTest, LoadsAPageWithEventsProgressTitleAndScriptValues)
{
    const QUrl first = page("first.html", QString::fromUtf8(kFirst));
    ASSERT_TRUE(loadAndWait(URLRequest(first, URLRequestCachePolicy::UseProtocolCachePolicy, 30)));
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("ask ") + first.toString(QUrl::FullyEncoded),
                                       QStringLiteral("start"), QStringLiteral("finish")}));
    EXPECT_EQ(events.types.first(), WebNavigationType::Other);
    EXPECT_TRUE(events.asked.first().isMainFrame());
    ASSERT_FALSE(events.progress.isEmpty());
    EXPECT_DOUBLE_EQ(events.progress.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(events.progress.begin(), events.progress.end()));
    EXPECT_EQ(web->title(), QStringLiteral("第一页"));
    EXPECT_EQ(web->request().url, first);
    EXPECT_EQ(web->request().timeoutInterval, 30);
    EXPECT_FALSE(web->isLoading());

    EXPECT_EQ(eval(QStringLiteral("document.title")), QStringLiteral("第一页"));
    EXPECT_EQ(eval(QStringLiteral("6*7")), QStringLiteral("42"));
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('nothing')")), QString(""));

    // Completions keep the order of the scripts, one after the other.
    QStringList order;
    for (int i = 0; i < 5; ++i)
        web->evaluateJavaScript(QStringLiteral("window.n = (window.n || 0) + 1; window.n"),
                                [&order](const QString& r) { order << r; });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 5; }, kEngineWait));
    EXPECT_EQ(order, (QStringList{"1", "2", "3", "4", "5"}));
}

TEST_F(WebViewTest, LinksBackAndForwardWalkTheHistory)
{
    const QUrl first = page("first.html", QString::fromUtf8(kFirst));
    page("second.html", QString::fromUtf8(kSecond));
    ASSERT_TRUE(loadAndWait(URLRequest(first)));
    EXPECT_FALSE(web->canGoBack());

    eval(QStringLiteral("document.getElementById('next').click()"));
    ASSERT_TRUE(waitUntil([&] { return events.finished == 2; }, kEngineWait));
    EXPECT_EQ(events.types.last(), WebNavigationType::LinkClicked);
    EXPECT_TRUE(events.asked.last().absoluteString().endsWith(QStringLiteral("second.html")));
    EXPECT_EQ(web->title(), QStringLiteral("第二页"));
    EXPECT_TRUE(web->request().absoluteString().endsWith(QStringLiteral("second.html")));
    EXPECT_TRUE(web->canGoBack());

    web->goBack();
    ASSERT_TRUE(waitUntil([&] { return events.finished == 3; }, kEngineWait)) << events.log.join(", ").toStdString();
    EXPECT_EQ(events.types.last(), WebNavigationType::BackForward);
    EXPECT_EQ(web->title(), QStringLiteral("第一页"));
    EXPECT_TRUE(web->canGoForward());
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(WebViewTest, HookSeesAppSchemesAndFramesAndRefusesThemQuietly)
{
    const QUrl bridge = page("bridge.html", QStringLiteral(R"(<html><head><title>桥</title></head><body>
<script>
function go() {
  location.href = 'getiosparam:getUserId:57';
  var f = document.createElement('iframe');
  f.src = 'webviewprogressproxy:///complete';
  document.body.appendChild(f);
  setTimeout(function() { location.href = 'myweb:touch:end'; }, 50);
}
</script></body></html>)"));
    ASSERT_TRUE(loadAndWait(URLRequest(bridge)));
    events.log.clear();
    eval(QStringLiteral("go()"));
    auto asked = [&](const QString& url) {
        for (const URLRequest& r : events.asked)
            if (r.absoluteString() == url)
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return asked(QStringLiteral("myweb:touch:end")); }, kEngineWait));
    ASSERT_TRUE(asked(QStringLiteral("getiosparam:getUserId:57")));
    ASSERT_TRUE(waitUntil([&] { return asked(QStringLiteral("webviewprogressproxy:///complete")); }, kEngineWait));
    for (const URLRequest& r : events.asked) {
        if (r.url.scheme() == QLatin1String("webviewprogressproxy")) {
            EXPECT_FALSE(r.isMainFrame()) << "the iframe belongs to the page";
            EXPECT_EQ(r.mainDocumentURL, bridge);
        } else {
            EXPECT_TRUE(r.isMainFrame());
        }
    }
    // Refused navigations start nothing and fail nothing; the page stays.
    // (Script round trips: what the engine had to tell has been told by then.)
    for (int i = 0; i < 3; ++i)
        eval(QStringLiteral("0"));
    EXPECT_FALSE(events.log.contains(QStringLiteral("start"))) << events.log.join(", ").toStdString();
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(web->title(), QStringLiteral("桥"));
    EXPECT_EQ(web->request().url, bridge);
}

TEST_F(WebViewTest, TheHookMayRunScriptAndLoadAnotherPageWhileItRefuses)
{
    // The page bridge's two moves: answer a command by running script in the
    // page, and (offline) refuse a link while the current page loads again.
    const QUrl first = page("first.html", QString::fromUtf8(kFirst));
    page("second.html", QString::fromUtf8(kSecond));
    ASSERT_TRUE(loadAndWait(URLRequest(first)));
    web->shouldStartLoad = [this, first](const URLRequest& r, WebNavigationType) {
        events.asked << r;
        events.log << QStringLiteral("ask ") + r.absoluteString();
        if (r.url.scheme() == QLatin1String("getiosparam")) {
            web->evaluateJavaScript(QStringLiteral("window.sessionUser = '57';"));
            return false;
        }
        if (r.absoluteString().endsWith(QLatin1String("second.html"))) {
            web->loadRequest(URLRequest(first));
            return false;
        }
        return true;
    };
    eval(QStringLiteral("location.href = 'getiosparam:getUserIdNoNewid'"));
    ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.sessionUser || ''")) == QLatin1String("57"); },
                          kEngineWait));
    // Several rounds: the load asked for while refusing must survive the
    // engine's tear-down of the refused navigation every time.
    for (int round = 0; round < 3; ++round) {
        const int finished = events.finished;
        eval(QStringLiteral("document.getElementById('next').click()"));
        const bool next = waitUntil([&] { return events.finished > finished; }, kEngineWait);
        ASSERT_TRUE(next) << "round " << round << ": " << events.log.join(", ").toStdString() << "\n  the kit's log: "
                          << logLines().filter(QStringLiteral("WebView")).join(" | ").toStdString() << "\n  the page: "
                          << eval(QStringLiteral("document.readyState + ' ' + location.href + ' ' + !!document.getElementById('next')"))
                                 .toStdString();
        EXPECT_EQ(web->title(), QStringLiteral("第一页"));
        EXPECT_EQ(web->request().url, first);
        EXPECT_TRUE(events.errors.isEmpty()) << "round " << round;
    }
}

TEST_F(WebViewTest, ALoadThatNeverAnswersFailsWithTheTimeOut)
{
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.serverPort()));
    web->loadRequest(URLRequest(url, URLRequestCachePolicy::UseProtocolCachePolicy, 30));
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }, kEngineWait));
    advance(29);
    EXPECT_TRUE(events.errors.isEmpty());
    advance(1);
    drain();
    ASSERT_EQ(events.errors.size(), 1);
    EXPECT_EQ(events.errors[0].code, WebError::kTimedOut);
    EXPECT_EQ(events.errors[0].domain, QStringLiteral("NSURLErrorDomain"));
    EXPECT_EQ(events.errors[0].failingURL, url);
    // The engine's own stop report is not told a second time (it comes
    // before the answers of later script round trips).
    for (int i = 0; i < 3; ++i)
        eval(QStringLiteral("0"));
    EXPECT_EQ(events.errors.size(), 1);
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, AFailedLoadTellsTheErrorAndKeepsThePage)
{
    const QUrl first = page("first.html", QString::fromUtf8(kFirst));
    ASSERT_TRUE(loadAndWait(URLRequest(first)));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close(); // nothing listens there now
    web->loadRequest(URLRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))));
    ASSERT_TRUE(waitUntil([&] { return !events.errors.isEmpty(); }, kEngineWait));
    EXPECT_EQ(events.errors[0].code, WebError::kCannotConnectToHost);
    EXPECT_EQ(web->title(), QStringLiteral("第一页")) << "no error page replaces the page";

    // A request without a URL fails on the next turn, without the engine's help.
    events.errors.clear();
    web->loadRequest(URLRequest(QUrl()));
    EXPECT_TRUE(events.errors.isEmpty());
    drain();
    ASSERT_EQ(events.errors.size(), 1);
    EXPECT_EQ(events.errors[0].code, WebError::kResourceUnavailable);
}

TEST_F(WebViewTest, AnEarlierRequestReportsNothingOnceALaterOneIsAskedFor)
{
    // A request that fails at once, then another one right away: only the second is told.
    const QUrl first = page("first.html", QString::fromUtf8(kFirst));
    web->loadRequest(URLRequest(QUrl()));
    web->loadRequest(URLRequest(first));
    ASSERT_TRUE(waitUntil([&] { return events.finished == 1; }, kEngineWait)) << events.log.join(", ").toStdString();
    drain();
    EXPECT_TRUE(events.errors.isEmpty()) << events.log.join(", ").toStdString();
    EXPECT_EQ(web->request().url, first);

    // The load a refusal asks for waits for the decision; a request made
    // after it (here on the main queue, ahead of it) takes its place.
    page("second.html", QString::fromUtf8(kSecond));
    const QUrl third = page("third.html", QString::fromUtf8(kThird));
    web->shouldStartLoad = [this, first, third](const URLRequest& r, WebNavigationType) {
        events.log << QStringLiteral("ask ") + r.absoluteString();
        if (!r.absoluteString().endsWith(QLatin1String("second.html")))
            return true;
        QPointer<WebView> view(web);
        platform::MainQueue::async([view, third] {
            if (view)
                view->loadRequest(URLRequest(third));
        });
        web->loadRequest(URLRequest(first));
        return false;
    };
    eval(QStringLiteral("document.getElementById('next').click()"));
    ASSERT_TRUE(waitUntil([&] { return events.finished == 2; }, kEngineWait)) << events.log.join(", ").toStdString();
    EXPECT_EQ(web->title(), QStringLiteral("第三页")) << events.log.join(", ").toStdString();
    EXPECT_EQ(web->request().url, third);
    EXPECT_TRUE(events.errors.isEmpty()) << events.log.join(", ").toStdString();
}

TEST_F(WebViewTest, APageProcessThatEndsFailsThePageAndTheNextLoadWorks)
{
    const QUrl first = page("first.html", QString::fromUtf8(kFirst));
    ASSERT_TRUE(loadAndWait(URLRequest(first)));
    const QList<pid_t> pages = ownPageProcesses();
    ASSERT_FALSE(pages.isEmpty()) << "no page process of this test program found";
    for (pid_t pid : pages)
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !events.errors.isEmpty(); }, kEngineWait)) << events.log.join(", ").toStdString();
    EXPECT_EQ(events.errors[0].code, WebError::kUnknown);
    EXPECT_EQ(events.errors[0].failingURL, first);
    EXPECT_TRUE(logged(QStringLiteral("the page's process ended")));
    EXPECT_FALSE(web->isLoading());

    events.errors.clear();
    const QUrl second = page("second.html", QString::fromUtf8(kSecond));
    ASSERT_TRUE(loadAndWait(URLRequest(second))) << events.log.join(", ").toStdString();
    EXPECT_EQ(web->title(), QStringLiteral("第二页"));
}

TEST_F(WebViewTest, InterceptedRequestsCanBeServedByTheAppsScheme)
{
    // The offline page store's road: the interceptor sends a page it holds to
    // the app's scheme, whose handler serves the stored copy; the copy's
    // picture goes through the interceptor too, which blocks it.
    QStringList served;
    WebView::setSchemeHandler(QStringLiteral("pagecache"), [&](std::shared_ptr<WebSchemeTask> task) {
        served << task->request().absoluteString();
        if (task->request().url.path() == QLatin1String("/stored.htm"))
            task->didReceive("text/html", QStringLiteral("<html><head><meta charset=\"utf-8\"><title>离线副本</title>"
                                                         "</head><body><img src=\"http://school.example/a.gif\" "
                                                         "onerror=\"document.title='blocked'\"></body></html>")
                                              .toUtf8());
        else
            task->didFail(true);
    });
    QList<WebInterceptedRequest> seen;
    WebView::setRequestInterceptor([&](WebInterceptedRequest& r) {
        seen << r;
        if (r.url.host() == QLatin1String("school.example") && r.url.path() == QLatin1String("/stored.htm"))
            r.redirectTo = QUrl(QStringLiteral("pagecache://store/stored.htm"));
        if (r.url.path().endsWith(QLatin1String(".gif")))
            r.block = true;
    });
    ASSERT_TRUE(loadAndWait(URLRequest(QUrl(QStringLiteral("http://school.example/stored.htm")))));
    EXPECT_EQ(served, QStringList{QStringLiteral("pagecache://store/stored.htm")});
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first().resourceType, WebResourceType::MainFrame);
    EXPECT_EQ(seen.first().httpMethod, QStringLiteral("GET"));
    ASSERT_TRUE(waitUntil([&] { return web->title() == QLatin1String("blocked"); }, kEngineWait)) << web->title().toStdString();
    bool sawImage = false;
    for (const auto& r : seen)
        sawImage |= r.resourceType == WebResourceType::Image && r.url.path() == QLatin1String("/a.gif");
    EXPECT_TRUE(sawImage);

    // A scheme URL the handler does not hold fails as a missing resource.
    events.errors.clear();
    web->loadRequest(URLRequest(QUrl(QStringLiteral("pagecache://store/missing.htm"))));
    ASSERT_TRUE(waitUntil([&] { return !events.errors.isEmpty(); }, kEngineWait));
    EXPECT_NE(events.errors[0].code, 0);
}

//! A web view with a screen reader on (the accessibility bridge tells Qt so
//! when a reader starts), read through the kit's node of the web view.
class WebReaderTest : public WebViewTest {
protected:
    void TearDown() override
    {
        QAccessible::setActive(false);
        WebViewTest::TearDown();
    }
    //! Loads `html` (next to the page "second.html"), turns the reader on and
    //! waits for the engine's tree of the page to hold a link.
    bool openAndRead(const QString& html)
    {
        page("second.html", QString::fromUtf8(kSecond));
        if (!loadAndWait(URLRequest(page("reading.html", html))))
            return false;
        QAccessible::setActive(true);
        webNode = QAccessible::queryAccessibleInterface(web);
        return webNode && waitUntil([&] { return node(QAccessible::Link) != nullptr; }, kEngineWait);
    }
    //! The page's first node of `role`, in a reader's walk.
    QAccessibleInterface* node(QAccessible::Role role) const
    {
        std::function<QAccessibleInterface*(QAccessibleInterface*)> find = [&](QAccessibleInterface* n) {
            if (!n || n->role() == role)
                return n;
            for (int i = 0; i < n->childCount(); ++i)
                if (QAccessibleInterface* f = find(n->child(i)))
                    return f;
            return static_cast<QAccessibleInterface*>(nullptr);
        };
        return find(webNode);
    }
    QRect onScreen() const { return QRect(web->mapToGlobal(QPoint(0, 0)), web->size()); }
    //! Presses `n` as a reader does and waits until the page has followed it.
    bool pressAndFollow(QAccessibleInterface* n, const std::function<void()>& meanwhile = {})
    {
        QAccessibleActionInterface* actions = n ? n->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        const int before = events.finished;
        actions->doAction(QAccessibleActionInterface::pressAction());
        if (meanwhile)
            meanwhile();
        return waitUntil([&] { return events.finished > before; }, kEngineWait)
               && events.types.last() == WebNavigationType::LinkClicked && web->title() == QStringLiteral("第二页");
    }

    QAccessibleInterface* webNode = nullptr;
};

TEST_F(WebReaderTest, HearsThePageInOrderWhereItIsDrawnAndFollowsALink)
{
    ASSERT_TRUE(openAndRead(QStringLiteral(R"(<html><head><meta charset="utf-8"><title>通知</title></head>
<body><h1>运动会通知</h1><p>周五下午举行运动会。</p><a href="second.html">报名表</a></body></html>)")))
        << TestDriver::spokenTexts(web).join(u' ').toStdString();
    // Under the web view, its document: the heading, the text, the link, in
    // the page's order, each text once (a heading's or a link's words are
    // read with it).
    ASSERT_EQ(webNode->childCount(), 1);
    QAccessibleInterface* document = webNode->child(0);
    EXPECT_EQ(document->role(), QAccessible::WebDocument);
    EXPECT_EQ(document->parent(), webNode);
    EXPECT_EQ(TestDriver::spokenTexts(web), QStringList({"通知", "运动会通知", "周五下午举行运动会。", "报名表"}));
    ASSERT_NE(node(QAccessible::Heading), nullptr);
    EXPECT_EQ(node(QAccessible::Heading)->text(QAccessible::Name), QStringLiteral("运动会通知"));

    // Placed where the page is drawn, also once the screen around it has
    // moved (a push slides the screen in; the engine never hears of it).
    for (const QPoint shift : {QPoint(0, 0), QPoint(40, 100)}) {
        root->setFrame(Rect(shift.x(), shift.y(), root->width(), root->height()));
        drain();
        SCOPED_TRACE(QStringLiteral("screen moved by %1,%2").arg(shift.x()).arg(shift.y()).toStdString());
        EXPECT_EQ(document->rect(), onScreen());
        for (QAccessibleInterface* n : {node(QAccessible::Heading), node(QAccessible::Link)}) {
            EXPECT_TRUE(onScreen().contains(n->rect())) << n->text(QAccessible::Name).toStdString();
            EXPECT_LT(n->rect().top() - onScreen().top(), 200) << "near the page's top";
        }
        EXPECT_EQ(webNode->childAt(onScreen().center().x(), onScreen().top() + 1), document);
    }

    // The link's press reaches the page, which follows it; the new page reads.
    EXPECT_TRUE(pressAndFollow(node(QAccessible::Link)));
    EXPECT_TRUE(waitUntil([&] { return TestDriver::spokenTexts(web).contains(QStringLiteral("二")); }, kEngineWait));
}

TEST_F(WebReaderTest, APressOnALinkOutOfViewScrollsItInAndFollowsIt)
{
    ASSERT_TRUE(openAndRead(QStringLiteral(R"(<html><head><meta charset="utf-8"><title>长页</title></head>
<body><p>开头</p><div style="height:3000px"></div><a href="second.html">页尾链接</a></body></html>)")));
    QAccessibleInterface* link = node(QAccessible::Link);
    ASSERT_FALSE(onScreen().intersects(link->rect())) << "the link starts below the fold";
    // The engine focuses it, which scrolls it in; the tap follows a moment later.
    EXPECT_TRUE(pressAndFollow(link, [&] {
        ASSERT_TRUE(waitUntil([&] { return onScreen().contains(link->rect().center()); }, kEngineWait));
        EXPECT_EQ(web->title(), QStringLiteral("长页")) << "nothing is followed before the tap";
        advance(0.3);
    }));
}

TEST_F(WebViewTest, PageRendersToPngWithItsProgressBar)
{
    auto* bar = new WebProgressView(Rect(0, 62, root->width(), 2), root);
    // Not animated: the engine's reports differ from run to run, and an
    // animated bar on the still virtual clock would show where one began.
    web->progressChanged = [bar](double p) { bar->setProgress(p, false); };
    const QUrl first = page("first.html", QString::fromUtf8(kFirst));
    ASSERT_TRUE(loadAndWait(URLRequest(first)));
    EXPECT_DOUBLE_EQ(bar->progress(), 1.0);
    // For a person to look at: the page as the phone screen shows it (the
    // comparison lets the engine's first frame come).
    const QImage shot = screenshotForReview(QStringLiteral("webview"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size().width(), int(PhoneWindow::shared().screenSize().width() * shot.devicePixelRatio()));
}

//! The engine starts once per process: these run this program again, as a
//! child whose one test opens a page (WebEngineChild below).
QByteArray runEngineChild(const QByteArray& mode, const QList<QPair<QByteArray, QByteArray>>& extra, int* exitCode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As a user starts the app: nothing turns the engine's sandbox off.
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    env.insert(QStringLiteral("SCHOOLHOME_TEST_ENGINE_CHILD"), QString::fromLatin1(mode));
    for (const auto& [name, value] : extra)
        env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WebEngineChild.*")});
    child.waitForFinished(180000);
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return child.readAll();
}

TEST(WebEngineStart, AsRootThePagesOpenWithoutTheSandboxAndSaySo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs only as root";
    int code = 0;
    const QByteArray out = runEngineChild("page", {}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(WebEngineStart, AnEngineThatCannotStartFailsThePageLoad)
{
    int code = 0;
    const QByteArray out = runEngineChild("nohelper", {{"QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess"}}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

class WebEngineChild : public testsupport::BlankScreenTest {};

TEST_F(WebEngineChild, OpensOnePage)
{
    const QByteArray mode = qgetenv("SCHOOLHOME_TEST_ENGINE_CHILD");
    if (mode.isEmpty())
        GTEST_SKIP() << "run by WebEngineStart";
    auto* web = new WebView(Rect(0, 64, root->width(), root->height() - 64), root);
    Events events;
    events.attach(web);
    web->loadHTMLString(QStringLiteral("<title>子进程</title>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    ASSERT_TRUE(waitUntil([&] { return events.finished + events.errors.size() > 0; }, 60000));
    if (mode == "nohelper") {
        ASSERT_EQ(events.errors.size(), 1);
        EXPECT_EQ(events.errors[0].code, WebError::kEngineUnavailable);
        EXPECT_TRUE(logged(QStringLiteral("QtWebEngineProcess is missing")));
        return;
    }
    EXPECT_EQ(events.finished, 1) << events.log.join(", ").toStdString();
    EXPECT_EQ(web->title(), QStringLiteral("子进程"));
    EXPECT_TRUE(logged(QStringLiteral("running as root: the web pages run without the engine's sandbox")));
}

TEST(WebScriptText, ValuesReadAsThePhoneGaveThem)
{
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariant(), QString("")},
        {QVariant::fromValue(nullptr), QString("")},
        {QVariant(QStringLiteral("家校")), QStringLiteral("家校")},
        {QVariant(true), QStringLiteral("true")},
        {QVariant(42.0), QStringLiteral("42")},
        {QVariant(-3.0), QStringLiteral("-3")},
        {QVariant(0.1), QStringLiteral("0.1")},
        {QVariant(1.5e300), QStringLiteral("1.5e+300")},
        {QVariant(QVariantList{1.0, QStringLiteral("a")}), QStringLiteral("1,a")},
        {QVariant(QVariantMap{{QStringLiteral("k"), 1}}), QStringLiteral("[object Object]")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebView::scriptResultText(c.value), c.text) << c.value.typeName();
}

class WebProgressViewTest : public testsupport::BlankScreenTest {};

TEST_F(WebProgressViewTest, FillsFadesAtTheEndAndStartsAgain)
{
    auto* bar = new WebProgressView(Rect(0, 0, 300, 2), root);
    View* fill = bar->subviews().first();
    bar->setProgress(0.5);
    advance(1);
    EXPECT_DOUBLE_EQ(fill->frame().width(), 150);
    EXPECT_DOUBLE_EQ(fill->alpha(), 1);
    bar->setProgress(1.0);
    advance(1);
    EXPECT_DOUBLE_EQ(fill->alpha(), 0) << "the full bar fades out";
    bar->setProgress(0.1);
    EXPECT_DOUBLE_EQ(fill->frame().width(), 30) << "a new load starts from the left edge";
    advance(1);
    EXPECT_DOUBLE_EQ(fill->alpha(), 1);
}

} // namespace

