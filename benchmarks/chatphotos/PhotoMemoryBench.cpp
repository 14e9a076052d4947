// Resident memory of a chat with a peer's camera photos (6000 x 4000 JPEGs,
// sent over the program's private Prosody), beside the same chat with texts
// in their place. Each side runs in a process of its own (this program
// started again with --side), so neither inherits the other's heap:
//
//   baseline   the chat screen with N text messages, every row scrolled on
//              screen;
//   photos     the same with N photos, every bubble drawn, then the first
//              four photos opened full screen in turn, each closed again.
//
// Figures: the resident memory at rest (VmRSS) of each side; on the photos
// side also before the first photo opens and the peak while they open and
// close (VmHWM, set back to the resident memory before the first). Goals:
// the peak while the photos open at most 40 MB over the chat with texts, and
// back in the chat the memory within 5 MB of where it was before they
// opened (run with 4 and 16 photos).
#include "ProsodyServer.h"

#include "../ProsodyBench.h"
#include "../../tests/support/LargePhoto.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "chat/ChatViewController.h"
#include "chat/MessageReadManager.h"
#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/ui/images/ImageCache.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/core/View.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace platform::im;
using platform::im::xmpp::XmppClient;

namespace {

//! A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const auto m = line.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

bool spin(const std::function<bool()>& done, int timeoutMs = 60000) { return bench::spin(done, timeoutMs, 5); }

QString logIn(XmppClient& c, const QString& name)
{
    c.registerSDKWithAppKey("schoolhome#home", "bench");
    bool done = false;
    c.asyncRegisterNewAccount(name, "secret1", [&](const OptionalError&) { done = true; });
    if (!spin([&] { return done; }))
        return QStringLiteral("no answer to the registration of %1").arg(name);
    done = false;
    OptionalError error;
    c.asyncLoginWithUsername(name, "secret1", [&](const LoginInfo&, const OptionalError& e) {
        error = e;
        done = true;
    });
    if (!spin([&] { return done; }) || error)
        return QStringLiteral("the login of %1 failed").arg(name);
    return {};
}

//! One side in this process; prints "rss <kB> hwm <kB>" or an error.
int runSide(bool photos, int count)
{
    QTemporaryDir home, mine, theirs;
    platform::AppHome::setRoot(home.path());
    auto& prosody = testsupport::ProsodyServer::shared();
    if (!prosody.ensureRunning()) {
        std::fprintf(stderr, "prosody: %s\n", qPrintable(prosody.error()));
        return 1;
    }
    auto owned = std::make_unique<XmppClient>(bench::prosodyConfig(), mine.path());
    XmppClient& me = *owned;
    Client::setShared(std::move(owned));
    XmppClient peer(bench::prosodyConfig(), theirs.path());
    const QString myName = testsupport::ProsodyServer::freshName("photome");
    const QString peerName = testsupport::ProsodyServer::freshName("photopeer");
    for (const auto& [client, name] : {std::pair<XmppClient*, QString>{&me, myName}, {&peer, peerName}})
        if (const QString failed = logIn(*client, name); !failed.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failed));
            return 1;
        }
    platform::UserDefaults::standard().setString(myName, "userid");

    ui::View::setAnimationsEnabled(false);
    auto* nav = new ui::NavigationController(new ui::ViewController());
    nav->navigationBar()->setTranslucent(false);
    ui::TestDriver::showInWindow(nav);
    auto* chat = new chat::ChatViewController(peerName, false);
    nav->pushViewController(chat, false);
    chat->waitForRows();

    for (int i = 0; i < count; ++i) {
        MessageBody b;
        if (photos) {
            b.type = MessageBodyType::Image;
            b.localPath = QDir(theirs.path()).filePath(QStringLiteral("photo%1.jpg").arg(i));
            if (!testsupport::writeLargePhoto(b.localPath, QSize(6000, 4000)))
                return 1;
            b.displayName = QStringLiteral("image.jpg");
            b.width = 6000;
            b.height = 4000;
        } else {
            b.text = QStringLiteral("第%1张照片的位置").arg(i);
        }
        auto m = std::make_shared<Message>();
        m->to = myName;
        m->messageBodies = {b};
        peer.asyncSendMessage(m, nullptr);
    }
    // Every row in, each photo on this machine.
    auto rows = [&] {
        chat->waitForRows();
        QList<int> found;
        for (int i = 0; i < chat->dataSource().size(); ++i) {
            const chat::ChatRow& r = chat->dataSource()[i];
            if (r.isTime())
                continue;
            if (photos) {
                const auto guard = r.model->message->lock();
                if (r.model->type != chat::kBodyImage
                    || r.model->message->messageBodies[0].attachmentDownloadStatus != AttachmentDownloadState::Successed)
                    continue;
            }
            found << i;
        }
        return found;
    };
    if (!spin([&] { return rows().size() == count; }, 180000)) {
        std::fprintf(stderr, "%d of %d messages arrived\n", int(rows().size()), count);
        return 1;
    }
    // Each row on screen in turn: every bubble draws its picture.
    ui::TableView* table = chat->tableView();
    for (int row : rows()) {
        table->scrollToRow(ui::IndexPath::forRow(row, 0), ui::ScrollPosition::Middle, false);
        table->layoutIfNeeded();
        spin([] { return false; }, 30);
    }
    // At rest, with what was let go deleted, as the app's run loop deletes it
    // (turning the loop by hand leaves deferred deletions waiting).
    const auto rest = [] {
        spin([] { return false; }, 500);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spin([] { return false; }, 200);
    };
    rest();
    const qint64 before = statusKb("VmRSS");
    std::fprintf(stderr, "before: rss %lld kB (heap and other anonymous %lld, files %lld)\n", before,
                 statusKb("RssAnon"), statusKb("RssFile"));
    qint64 peak = before;
    if (photos) {
        // The peak from here on: the kernel sets VmHWM back to VmRSS.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            std::fprintf(stderr, "the peak cannot be set back: it covers the whole run\n");
        clear.close();
        const QSize bound = ui::PhotoBrowserScrollView::picturePixels(ui::PhotoBrowserScrollView::kMaximumZoom);
        const QList<int> photoRows = rows();
        for (int n = 0; n < qMin<int>(4, int(photoRows.size())); ++n) {
            // The photo's bubble on screen, tapped: the photo full screen, then closed.
            table->scrollToRow(ui::IndexPath::forRow(photoRows[n], 0), ui::ScrollPosition::Middle, false);
            table->layoutIfNeeded();
            spin([] { return false; }, 30);
            auto* cell = qobject_cast<chat::TSChatViewCell*>(table->cellForRow(ui::IndexPath::forRow(photoRows[n], 0)));
            auto* bubble = cell ? qobject_cast<chat::TSChatImageBubbleView*>(cell->bubbleView()) : nullptr;
            if (!bubble || !ui::TestDriver::tap(bubble)) {
                std::fprintf(stderr, "photo %d: its bubble could not be tapped\n", n + 1);
                return 1;
            }
            ui::ImageView* full = nullptr;
            const bool opened = spin([&] {
                auto* browserNav = qobject_cast<ui::NavigationController*>(
                    chat::MessageReadManager::defaultManager().photoNavigationController());
                auto* browser = browserNav ? qobject_cast<ui::PictureBrowserViewController*>(browserNav->topViewController()) : nullptr;
                ui::PhotoScrollView* page = browser && browser->browserView() && browser->browserView()->pager()
                                                ? browser->browserView()->pager()->page(0)
                                                : nullptr;
                full = page ? qobject_cast<ui::ImageView*>(page->childView()) : nullptr;
                return full && !full->image().isNull();
            });
            if (!opened) {
                std::fprintf(stderr, "photo %d did not open\n", n + 1);
                return 1;
            }
            const QSize decoded = full->image().qimage().size();
            std::fprintf(stderr, "photo %d open full screen: decoded %d x %d (bound %d x %d), rss %lld kB\n", n + 1,
                         decoded.width(), decoded.height(), bound.width(), bound.height(), statusKb("VmRSS"));
            chat::MessageReadManager::defaultManager().photoNavigationController()->dismissViewController(false);
            spin([] { return !chat::MessageReadManager::defaultManager().photoNavigationController(); }, 10000);
            rest();
        }
        peak = statusKb("VmHWM");
    }
    std::fprintf(stderr, "picture cache: %lld of %lld bytes\n", ui::ImageCache::shared().memoryCost(),
                 ui::ImageCache::shared().memoryLimit());
    std::fprintf(stderr, "after: rss %lld kB (heap and other anonymous %lld, files %lld)\n", statusKb("VmRSS"),
                 statusKb("RssAnon"), statusKb("RssFile"));
    std::printf("rss %lld before %lld peak %lld\n", statusKb("VmRSS"), before, peak);
    std::fflush(stdout);
    // The screen and its window before the client, the client before the application.
    ui::TestDriver::resetKit();
    platform::MainQueue::drain();
    Client::resetShared();
    return 0;
}

struct Figures {
    qint64 rss = -1;
    qint64 before = -1;
    qint64 peak = -1;
};

Figures runChild(const QString& program, const QString& side, int count)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, {QStringLiteral("--side=%1").arg(side), QString::number(count)});
    p.waitForFinished(600000);
    const auto m = QRegularExpression(QStringLiteral("rss (\\d+) before (\\d+) peak (\\d+)"))
                       .match(QString::fromLatin1(p.readAllStandardOutput()));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong()};
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb with a DISPLAY).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    const QString side = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (side.startsWith(QLatin1String("--side="))) {
        QApplication app(argc, argv);
        platform::setLogSink([](const QString&) {});
        const int count = argc > 2 ? qBound(1, atoi(argv[2]), 64) : 4;
        return runSide(side.endsWith(QLatin1String("photos")), count);
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    for (int count : {4, 16}) {
        const Figures baseline = runChild(self, QStringLiteral("baseline"), count);
        const Figures photos = runChild(self, QStringLiteral("photos"), count);
        if (baseline.rss < 0 || photos.rss < 0) {
            std::printf("%d photos: a side failed\n", count);
            continue;
        }
        const auto mb = [](qint64 kb) { return kb / 1024.0; };
        std::printf("%d photos of 6000 x 4000, four opened in turn: peak %.1f MB, over the chat with texts (%.1f MB) "
                    "%+.1f MB (goal <= 40), ratio %.2f; back in the chat %.1f MB, %+.1f MB from before they opened "
                    "(%.1f MB; goal within 5); at rest %+.1f MB over the texts; load %.2f\n",
                    count, mb(photos.peak), mb(baseline.rss), mb(photos.peak - baseline.rss),
                    double(photos.peak) / double(baseline.rss), mb(photos.rss), mb(photos.rss - photos.before),
                    mb(photos.before), mb(photos.rss - baseline.rss), loadAverage());
    }
    return 0;
}
