#pragma once
// A chat screen against the program's private Prosody and the loopback
// platform server: the app's client logged in as one fresh user, and a second
// engine client as the peer.

#include "chat/ChatCells.h"
#include "chat/ChatPanels.h"
#include "chat/MessageToolBar.h"
#include "chat/ChatTextBubble.h"
#include "chat/ChatViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Camera.h"
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/testing/TestDriver.h"
#include "support/ScreenTest.h"
#include "support/SideDoor.h"
#include "ProsodyServer.h"
#include "TcpProxy.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <stdexcept>

#include <memory>
#include <vector>

namespace chattest {

using namespace platform::im;
using platform::im::xmpp::ServerConfig;
using platform::im::xmpp::XmppClient;

struct Events : Delegate {
    std::vector<MessagePtr> received;
    std::vector<std::pair<MessagePtr, OptionalError>> sent;
    int offline = 0;
    void didReceiveMessage(const MessagePtr& m) override { received.push_back(m); }
    void didSendMessage(const MessagePtr& m, const OptionalError& e) override { sent.push_back({m, e}); }
    void didFinishedReceiveOfflineMessages(const QList<MessagePtr>&) override { ++offline; }
};

class ChatServerTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        server();
        auto& prosody = testsupport::ProsodyServer::shared();
        ASSERT_TRUE(prosody.ensureRunning()) << prosody.error().toStdString();
        // Group numbers as fixed as the account names (the screens show them).
        XmppClient::setGroupIdSource([] { return testsupport::ProsodyServer::freshName(QStringLiteral("g")); });
    }
    void TearDown() override
    {
        nav_ = nullptr;
        peers_.clear();
        peerEvents_.clear();
        drain();
        ScreenTest::TearDown();
    }
    static ServerConfig config(int port = 0)
    {
        auto& prosody = testsupport::ProsodyServer::shared();
        ServerConfig c;
        c.port = port ? port : prosody.c2sPort();
        c.chatDomain = prosody.domain();
        c.groupDomain = prosody.groupDomain();
        return c;
    }
    //! Registers and logs `c` in as `name`; empty when done, else what did not happen.
    QString logIn(XmppClient& c, const QString& name)
    {
        c.registerSDKWithAppKey("schoolhome#home", "cert");
        bool done = false;
        OptionalError error;
        c.asyncRegisterNewAccount(name, "secret1", [&](const OptionalError&) { done = true; });
        if (!waitUntil([&] { return done; }))
            return QStringLiteral("the chat server did not answer the registration of %1 within 20 s").arg(name);
        done = false;
        c.asyncLoginWithUsername(name, "secret1", [&](const LoginInfo&, const OptionalError& e) {
            error = e;
            done = true;
        });
        if (!waitUntil([&] { return done; }))
            return QStringLiteral("the chat server did not answer the login of %1 within 20 s").arg(name);
        if (error)
            return QStringLiteral("the login of %1 failed: %2").arg(name, error->description);
        return {};
    }
    //! Ends the test (a set-up step that did not happen makes the rest meaningless).
    [[noreturn]] static void setUpFailed(const QString& what)
    {
        throw std::runtime_error("set-up failed: " + what.toStdString());
    }
    //! The app's own client, logged in as a fresh user (also the stored "userid").
    XmppClient& me(const ServerConfig& c = config())
    {
        folders_.push_back(std::make_unique<QTemporaryDir>());
        auto client = std::make_unique<XmppClient>(c, folders_.back()->path());
        XmppClient& ref = *client;
        Client::setShared(std::move(client));
        myName_ = testsupport::ProsodyServer::freshName("me");
        ref.addDelegate(&myEvents_);
        if (const QString failed = logIn(ref, myName_); !failed.isEmpty())
            setUpFailed(failed);
        if (!waitUntil([&] { return myEvents_.offline > 0; }))
            setUpFailed(QStringLiteral("the catch-up of waiting messages did not end within 20 s of the login"));
        platform::UserDefaults::standard().setString(myName_, "userid");
        return ref;
    }
    XmppClient& peer(QString* name)
    {
        folders_.push_back(std::make_unique<QTemporaryDir>());
        peers_.push_back(std::make_unique<XmppClient>(config(), folders_.back()->path()));
        peerEvents_.push_back(std::make_unique<Events>());
        *name = testsupport::ProsodyServer::freshName("peer");
        peers_.back()->addDelegate(peerEvents_.back().get());
        if (const QString failed = logIn(*peers_.back(), *name); !failed.isEmpty())
            setUpFailed(QStringLiteral("peer: ") + failed);
        // Available once its catch-up is done: messages and calls reach it live from then on.
        Events& events = *peerEvents_.back();
        if (!waitUntil([&] { return events.offline > 0; }))
            setUpFailed(QStringLiteral("the peer's catch-up of waiting messages did not end within 20 s of its login"));
        return *peers_.back();
    }
    Events& peerEvents(size_t i = 0) { return *peerEvents_[i]; }
    //! Opens the chat screen over a blank root in a navigation stack, its bar
    //! opaque, or translucent as the app's own navigation controller's.
    chat::ChatViewController* open(const QString& chatter, bool group = false, bool translucentBar = false)
    {
        auto* root = new ui::ViewController();
        nav_ = new ui::NavigationController(root);
        nav_->navigationBar()->setTranslucent(translucentBar);
        nav_->navigationBar()->setBarTintColor(QColor(74, 174, 204));
        show(nav_);
        auto* chat = new chat::ChatViewController(chatter, group);
        nav_->pushViewController(chat, false);
        chat->waitForRows();
        drain();
        return chat;
    }
    //! The cell of row `row`, brought into the list when out of sight. Laid
    //! out at once, without running the event loop: a reply handled meanwhile
    //! would change the rows under the reading.
    static ui::TableViewCell* cellAt(ui::TableView* table, int row)
    {
        const ui::IndexPath ip = ui::IndexPath::forRow(row, 0);
        if (!table->cellForRow(ip)) {
            table->scrollToRow(ip, ui::ScrollPosition::None, false);
            table->layoutIfNeeded();
        }
        return table->cellForRow(ip);
    }
    //! What the rows draw, cell by cell: a time row "T", a text bubble its
    //! drawn text, another bubble "#<kind>". Rows out of sight are brought
    //! into the list to be read, and the list put back where it stood.
    static QStringList rows(chat::ChatViewController* chat)
    {
        QStringList out;
        ui::TableView* table = chat->tableView();
        const ui::Point stood = table->contentOffset();
        for (int r = 0; r < table->numberOfRows(0); ++r) {
            ui::TableViewCell* cell = cellAt(table, r);
            if (qobject_cast<chat::TSChatTimeCell*>(cell)) {
                out << QStringLiteral("T");
            } else if (auto* row = qobject_cast<chat::TSChatViewBaseCell*>(cell)) {
                auto* text = qobject_cast<chat::TSChatTextBubbleView*>(row->bubbleView());
                out << (text ? text->textLabel()->text() : QStringLiteral("#%1").arg(row->messageModel()->type));
            } else {
                out << QStringLiteral("?");
            }
        }
        if (table->contentOffset() != stood)
            table->setContentOffset(stood);
        return out;
    }
    //! What row `row` (the last when -1) draws beside its bubble about its
    //! sending: "spinner" while it is on its way, "resend" once it failed, an
    //! empty text when nothing shows there (delivered, or received).
    static QString drawnSendState(chat::ChatViewController* chat, int row = -1)
    {
        ui::TableView* table = chat->tableView();
        if (row < 0)
            row = table->numberOfRows(0) - 1;
        auto* cell = qobject_cast<chat::TSChatViewCell*>(cellAt(table, row));
        if (!cell)
            return QStringLiteral("?");
        cell->layoutIfNeeded(); // as the next paint lays it out
        if (ui::TestDriver::isOnScreen(cell->retryButton()))
            return QStringLiteral("resend");
        if (ui::TestDriver::isOnScreen(cell->activtiy()) && cell->activtiy()->isAnimating())
            return QStringLiteral("spinner");
        return QString();
    }
    //! The message row `row` shows (null for a time row): what a test hands
    //! the engine to follow that message.
    static MessagePtr messageAt(chat::ChatViewController* chat, int row)
    {
        auto* cell = qobject_cast<chat::TSChatViewBaseCell*>(cellAt(chat->tableView(), row));
        return cell && cell->messageModel() ? cell->messageModel()->message : nullptr;
    }
    //! Films `movie` for the chat: the rear camera delivers that file, and its
    //! shutter is pressed in the picker the chat's video action shows.
    bool filmMovie(chat::ChatViewController* chat, const QString& movie)
    {
        platform::media::Camera::setDelivery(platform::media::Camera::Device::Rear, movie);
        testsupport::sideDoor("the more panel draws no video key (only 图片 and 拍照): no control reaches this action", [&] {
            chat->moreViewVideoAction(*static_cast<chat::NQChatBarMoreView*>(chat->chatToolBar()->moreView()));
        });
        ui::TestDriver::settle();
        auto* picker = qobject_cast<ui::ImagePickerController*>(
            chat->presentedViewController() ? chat->presentedViewController() : nav_->presentedViewController());
        return picker && ui::TestDriver::takePicture(picker);
    }
    //! Taps the back button the bar draws and lets the slide end.
    void goBack()
    {
        ASSERT_TRUE(ui::TestDriver::tap(ui::TestDriver::navigationBarButtons(nav_).value(0)));
        ui::TestDriver::settle();
    }
    //! A stored message of the peer's, `seconds` after 10:00 today.
    static MessagePtr stored(const QString& from, const QString& to, const QString& text, double seconds)
    {
        auto m = makeTextMessage(to, text);
        m->from = from;
        m->conversationChatter = from;
        m->deliveryState = MessageDeliveryState::Delivered;
        m->timestamp = QDateTime(QDate(2026, 12, 15), QTime(9, 0)).toMSecsSinceEpoch() + qint64(seconds * 1000);
        Client::shared().insertMessageToDB(m);
        return m;
    }
    //! Waits for `done` up to `timeoutMs` of real time, the virtual clock
    //! moving with it (reconnects, timers): a product time-out fires after as
    //! long as the test has waited, never earlier.
    [[nodiscard]] bool until(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        qint64 told = 0;
        while (!done()) {
            if (waited.elapsed() > timeoutMs)
                return done();
            (void)waitUntil(done, 50);
            const qint64 now = waited.elapsed();
            advance(double(now - told) / 1000.0);
            told = now;
        }
        return true;
    }

    QString myName_;
    Events myEvents_;
    ui::NavigationController* nav_ = nullptr;

private:
    std::vector<std::unique_ptr<QTemporaryDir>> folders_;
    std::vector<std::unique_ptr<XmppClient>> peers_;
    std::vector<std::unique_ptr<Events>> peerEvents_;
};

} // namespace chattest
