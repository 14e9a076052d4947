// Resident memory of a chat with a peer's camera photos (6000 x 4000 JPEGs,
// sent over the program's private Prosody), beside the same chat with texts
// in their place. Each side runs in a process of its own (this program
// started again with --side), so neither inherits the other's heap:
//
//   baseline   the chat screen with N text messages, every row scrolled on
//              screen;
//   photos     the same with N photos, every bubble drawn, the first photo
//              opened full screen and closed again.
//
// Both are measured once the screen is back at rest (VmRSS), with the peak
// of the run beside it (VmHWM). Goal: the photos side within 100 MB of the
// baseline, for any N (run with 4 and 16 photos).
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
#include "platform/ui/core/ImageCache.h"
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
    chat::TSChatImageBubbleView* first = nullptr;
    for (int row : rows()) {
        table->scrollToRow(ui::IndexPath::forRow(row, 0), ui::ScrollPosition::Middle, false);
        table->layoutIfNeeded();
        spin([] { return false; }, 30);
        auto* cell = qobject_cast<chat::TSChatViewCell*>(table->cellForRow(ui::IndexPath::forRow(row, 0)));
        if (photos && !first && cell)
            first = qobject_cast<chat::TSChatImageBubbleView*>(cell->bubbleView());
    }
    if (photos) {
        // The first photo full screen, then closed.
        table->scrollToRow(ui::IndexPath::forRow(rows().first(), 0), ui::ScrollPosition::Middle, false);
        table->layoutIfNeeded();
        if (!first || !ui::TestDriver::tap(first)) {
            std::fprintf(stderr, "the first photo's bubble could not be tapped\n");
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
        if (!opened || full->image().qimage().size() != QSize(6000, 4000)) {
            std::fprintf(stderr, "the photo did not open full size\n");
            return 1;
        }
        std::fprintf(stderr, "open full screen: rss %lld kB\n", statusKb("VmRSS"));
        auto* browserNav = chat::MessageReadManager::defaultManager().photoNavigationController();
        browserNav->dismissViewController(false);
        spin([] { return !chat::MessageReadManager::defaultManager().photoNavigationController(); }, 10000);
    }
    // At rest, with what was let go deleted, as the app's run loop deletes it
    // (turning the loop by hand leaves deferred deletions waiting).
    spin([] { return false; }, 500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spin([] { return false; }, 200);
    std::fprintf(stderr, "picture cache: %lld of %lld bytes\n", ui::ImageCache::shared().memoryCost(),
                 ui::ImageCache::shared().memoryLimit());
    std::printf("rss %lld hwm %lld\n", statusKb("VmRSS"), statusKb("VmHWM"));
    std::fflush(stdout);
    // The screen and its window before the client, the client before the application.
    ui::TestDriver::resetKit();
    platform::MainQueue::drain();
    Client::resetShared();
    return 0;
}

struct Figures {
    qint64 rss = -1;
    qint64 hwm = -1;
};

Figures runChild(const QString& program, const QString& side, int count)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, {QStringLiteral("--side=%1").arg(side), QString::number(count)});
    p.waitForFinished(600000);
    const auto m = QRegularExpression(QStringLiteral("rss (\\d+) hwm (\\d+)")).match(QString::fromLatin1(p.readAllStandardOutput()));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

} // namespace

int main(int argc, char** argv)
{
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
        std::printf("%d photos of 6000 x 4000: %.1f MB resident (peak %.1f); the chat without them: %.1f MB (peak %.1f); "
                    "difference %.1f MB at rest, %.1f MB at the peak (goal <= 100 MB); ratio %.2f\n",
                    count, photos.rss / 1024.0, photos.hwm / 1024.0, baseline.rss / 1024.0, baseline.hwm / 1024.0,
                    (photos.rss - baseline.rss) / 1024.0, (photos.hwm - baseline.hwm) / 1024.0,
                    double(photos.rss) / double(baseline.rss));
    }
    return 0;
}
