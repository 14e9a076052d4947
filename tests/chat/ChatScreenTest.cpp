#include "ChatServerTest.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "chat/Emoji.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/text/KeyboardManager.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/overlays/MenuController.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/Pasteboard.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextView.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace chattest;
using chat::ChatViewController;

namespace {

class ChatScreenTest : public ChatServerTest {};

TEST_F(ChatScreenTest, TimeRowsAndPaging)
{
    me();
    const QString a = "peer_a", b = "peer_b";
    stored(a, myName_, "one", 0);
    stored(a, myName_, "two", 60);   // exactly 60 s: same time row
    stored(a, myName_, "three", 121); // 61 s after the last time row
    auto* chat = open(a);
    EXPECT_EQ(rows(chat), (QStringList{"T", "one", "two", "T", "three"}));
    // A rebuild starts afresh: the same rows, not a time row before the first.
    testsupport::sideDoor("a rebuild of the rows follows the archive's answer, which no person sends",
                          [&] { chat->reloadData(); });
    chat->waitForRows();
    EXPECT_EQ(rows(chat), (QStringList{"T", "one", "two", "T", "three"}));

    for (int i = 0; i < 30; ++i)
        stored(b, myName_, QString::number(i), i);
    goBack();
    auto* paged = new ChatViewController(b, false);
    nav_->pushViewController(paged, false);
    paged->waitForRows();
    EXPECT_EQ(paged->messages().size(), 20);
    EXPECT_EQ(rows(paged).first(), "T");
    EXPECT_EQ(rows(paged)[1], "10");
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(paged->tableView())); // asks for 20 more than it holds
    paged->waitForRows();
    EXPECT_EQ(paged->messages().size(), 30);
    EXPECT_EQ(rows(paged)[1], "0");
}

TEST_F(ChatScreenTest, AFewStoredMessagesShowAsTheyAre)
{
    me();
    for (int i = 0; i < 5; ++i)
        stored("peer_c", myName_, QString::number(i), i * 200);
    auto* chat = open("peer_c");
    EXPECT_EQ(chat->messages().size(), 5);
    EXPECT_EQ(rows(chat), (QStringList{"T", "0", "T", "1", "T", "2", "T", "3", "T", "4"}));
}

TEST_F(ChatScreenTest, TextWithEmojiReachesThePeerAsCodesAndTurnsDelivered)
{
    me();
    QString peerName;
    peer(&peerName);
    auto* chat = open(peerName);
    ui::TextView* input = chat->chatToolBar()->inputTextView();
    ASSERT_TRUE(ui::TestDriver::tap(input));
    ui::TestDriver::type(input, "hi" + chat::Emoji::emojiWithCode(0x1F60A));
    ui::TestDriver::type(input, "\n");
    chat->waitForRows();
    ASSERT_EQ(rows(chat), (QStringList{"T", QString("hi") + chat::Emoji::emojiWithCode(0x1F60A)}));
    // On its way (the spinner), or delivered already when the server was the quicker.
    const QString state = drawnSendState(chat);
    EXPECT_TRUE(state == "spinner" || state.isEmpty()) << state.toStdString();
    EXPECT_EQ(chat->messages().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !peerEvents().received.empty(); }));
    EXPECT_EQ(peerEvents().received[0]->messageBodies[0].text, "hi[):]");
    ASSERT_TRUE(waitUntil([&] {
        chat->waitForRows();
        return drawnSendState(chat).isEmpty();
    })) << "the spinner stops once delivered";
}

TEST_F(ChatScreenTest, RowsStartBelowTheBarAndTheInputBarAloneMovesOverTheKeyboard)
{
    me();
    ui::KeyboardManager& manager = ui::KeyboardManager::shared();
    manager.setEnabled(true);
    stored("peer_k", myName_, "first", 0);
    auto* chat = open("peer_k", false, true);
    EXPECT_EQ(chat->tableView()->frame().top(), nav_->navigationBar()->frame().bottom());
    EXPECT_FALSE(manager.isEnabled());

    ASSERT_TRUE(ui::TestDriver::tap(chat->chatToolBar()->inputTextView()));
    ui::TestDriver::settle();
    EXPECT_EQ(manager.liftedView(), nullptr) << "the screen stays; the bar goes above the keyboard";
    EXPECT_EQ(chat->tableView()->frame().top(), nav_->navigationBar()->frame().bottom());
    EXPECT_LE(chat->tableView()->frame().bottom(), chat->chatToolBar()->frame().top() + 0.5);
    goBack();
    EXPECT_TRUE(manager.isEnabled());
}

TEST_F(ChatScreenTest, ATapOnTheRowsHidesTheKeyboardAndTheFieldKeepsItsOwnTaps)
{
    me();
    stored("peer_tap", myName_, "first", 0);
    auto* chat = open("peer_tap");
    ui::TextView* input = chat->chatToolBar()->inputTextView();
    ASSERT_TRUE(ui::TestDriver::tap(input));
    ui::TestDriver::settle();
    ASSERT_TRUE(input->isFirstResponder());
    ASSERT_TRUE(ui::TestDriver::tap(input));
    EXPECT_TRUE(input->isFirstResponder()) << "a tap in the field places the caret, the keys stay";

    // The time row: the row itself is under the finger, no bubble.
    ASSERT_TRUE(ui::TestDriver::tap(chat->tableView()->cellForRow(ui::IndexPath::forRow(0, 0))));
    ui::TestDriver::settle();
    EXPECT_FALSE(input->isFirstResponder());
}

TEST_F(ChatScreenTest, OnlyMessagesOfThisConversationAreAppended)
{
    me();
    QString peerName, otherName;
    XmppClient& p = peer(&peerName);
    XmppClient& other = peer(&otherName);
    auto* chat = open(peerName);
    other.asyncSendMessage(makeTextMessage(myName_, "elsewhere"), nullptr);
    p.asyncSendMessage(makeTextMessage(myName_, "[(D)] here"), nullptr);
    // Live or through the archive catch-up (the screen reloads its page then).
    ASSERT_TRUE(waitUntil([&] {
        chat->waitForRows();
        return chat->messages().size() >= 1 && peerEvents(1).sent.size() == 1;
    }, 20000));
    chat->waitForRows();
    EXPECT_EQ(rows(chat), (QStringList{"T", chat::Emoji::emojiWithCode(0x1F44D) + " here"}));
    EXPECT_EQ(chat->messages().size(), 1);
}

TEST_F(ChatScreenTest, AChatOpenedBeforeTheLoginShowsWhatCameMeanwhileAndWhatComesLive)
{
    // What waited comes stamped by the chat server's clock: the page the chat
    // reads ends at the app's now.
    platform::Clock::setCurrentDateTime(QDateTime::currentDateTime().addSecs(60));
    XmppClient& app = me();
    QString peerName;
    XmppClient& p = peer(&peerName);
    bool off = false;
    app.asyncLogoffWithUnbindDeviceToken(false, [&](const LoginInfo&, const OptionalError&) { off = true; });
    ASSERT_TRUE(waitUntil([&] { return off; }));
    // The chat opens before the login, as with the launch option: nothing to show yet.
    auto* chat = open(peerName);
    EXPECT_TRUE(chat->messages().isEmpty());
    for (const char* text : {"one", "two"})
        p.asyncSendMessage(makeTextMessage(myName_, text), nullptr);
    ASSERT_TRUE(waitUntil([&] { return peerEvents().sent.size() == 2; }, 15000));

    bool in = false;
    app.asyncLoginWithUsername(myName_, "secret1", [&](const LoginInfo&, const OptionalError& e) {
        EXPECT_FALSE(e);
        in = true;
    });
    ASSERT_TRUE(waitUntil([&] { return in; }, 15000));
    // Right after the login, while the catch-up may still run.
    p.asyncSendMessage(makeTextMessage(myName_, "three"), nullptr);
    ASSERT_TRUE(waitUntil([&] {
        chat->waitForRows();
        return chat->messages().size() == 3;
    }, 20000)) << rows(chat).join(" | ").toStdString();
    chat->waitForRows();
    QStringList texts = rows(chat);
    texts.removeAll("T");
    EXPECT_EQ(texts, (QStringList{"one", "two", "three"}));
}

TEST_F(ChatScreenTest, ASendThroughACutConnectionFailsAndItsRetryDelivers)
{
    testsupport::TcpProxy proxy(testsupport::ProsodyServer::shared().c2sPort());
    ServerConfig c = config(proxy.port());
    c.connectWait = 2;
    me(c);
    QString peerName;
    peer(&peerName);
    auto* chat = open(peerName);
    proxy.setRefusing(true);
    proxy.cut();
    ASSERT_TRUE(until([&] { return !Client::shared().isConnected(); }));
    ui::TextView* input = chat->chatToolBar()->inputTextView();
    ASSERT_TRUE(ui::TestDriver::tap(input));
    ASSERT_TRUE(ui::TestDriver::type(input, "lost"));
    ui::TestDriver::type(input, "\n"); // the keyboard's send key: the field takes no new line
    ASSERT_TRUE(until([&] {
        chat->waitForRows();
        return drawnSendState(chat) == "resend";
    })) << drawnSendState(chat).toStdString();
    EXPECT_EQ(rows(chat).last(), "lost");
    screenshotForReview("chat_failed_message");

    proxy.setRefusing(false);
    ASSERT_TRUE(until([&] { return Client::shared().isConnected(); }));
    // The rows the reconnection rebuilt are on screen before the press, as
    // they are for a person.
    chat->waitForRows();
    chat->tableView()->layoutIfNeeded();
    auto* cell = qobject_cast<chat::TSChatViewCell*>(
        chat->tableView()->cellForRow(ui::IndexPath::forRow(chat->tableView()->numberOfRows(0) - 1, 0)));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(ui::TestDriver::tap(cell->retryButton()));
    EXPECT_EQ(drawnSendState(chat), "spinner");
    ASSERT_TRUE(until([&] {
        chat->waitForRows();
        return drawnSendState(chat).isEmpty();
    })) << "the spinner stops once delivered";
    ASSERT_TRUE(waitUntil([&] { return !peerEvents().received.empty(); }));
    EXPECT_EQ(peerEvents().received[0]->messageBodies[0].text, "lost");
}

TEST_F(ChatScreenTest, CopyAndDeleteMenuKeepsTimeRowsWithTheirMessages)
{
    me();
    stored("peer_d", myName_, "first", 0);
    stored("peer_d", myName_, "second", 10);
    stored("peer_d", myName_, "last", 500);
    auto* chat = open("peer_d");
    ASSERT_EQ(rows(chat), (QStringList{"T", "first", "second", "T", "last"}));
    // A rebuild under way (the window becoming active, say) is let finish
    // before each press, as a person's press comes to rows on the screen.
    auto pressRow = [&](int row) {
        chat->waitForRows();
        chat->tableView()->layoutIfNeeded();
        ASSERT_TRUE(ui::TestDriver::longPress(chat->tableView()->cellForRow(ui::IndexPath::forRow(row, 0))));
    };
    pressRow(0); // a time row: nothing
    EXPECT_FALSE(chat->longPressRow());
    pressRow(1);
    EXPECT_EQ(ui::TestDriver::menuItemTitles(), (QStringList{"复制", "删除"}));
    ASSERT_TRUE(ui::TestDriver::tapMenuItem("复制"));
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), "first");

    pressRow(4); // the only message under its time row
    ASSERT_EQ(chat->longPressRow(), 4);
    ASSERT_TRUE(ui::TestDriver::tapMenuItem("删除"));
    EXPECT_EQ(rows(chat), (QStringList{"T", "first", "second"}));
    pressRow(1); // one of two: the time row stays
    ASSERT_EQ(chat->longPressRow(), 1);
    ui::TestDriver::tapMenuItem("删除");
    EXPECT_EQ(rows(chat), (QStringList{"T", "second"}));
    EXPECT_EQ(chat->messages().size(), 1);
    // A day in the background: once the app is active again (the desktop's focus
    // leaves the phone window and comes back) the rows are built anew, from what is
    // left (the deleted ones stay gone), and the time row tells the new day.
    ui::Application::setDelegate(nullptr);
    const auto timeRow = [&] {
        chat->tableView()->layoutIfNeeded();
        auto* cell = qobject_cast<chat::TSChatTimeCell*>(chat->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
        return cell ? cell->textLabel()->text() : QString();
    };
    const QString today = timeRow();
    ASSERT_FALSE(today.isEmpty());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive); // what Qt hears of the desktop's focus
    advance(24 * 3600);
    chat->waitForRows();
    EXPECT_EQ(timeRow(), today);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    chat->waitForRows();
    EXPECT_EQ(rows(chat), (QStringList{"T", "second"}));
    EXPECT_NE(timeRow(), today);
    EXPECT_TRUE(timeRow().contains(QStringLiteral("昨天"))) << timeRow().toStdString();
    EXPECT_EQ(Client::shared().conversationForChatter("peer_d", ConversationType::Chat)
                  ->loadNumbersOfMessages(20, QDateTime::currentMSecsSinceEpoch() * 2).size(),
              1);
}

TEST_F(ChatScreenTest, DeleteAllAsksAndTheGroupNotificationsActOnTheirGroupOnly)
{
    me();
    stored("peer_e", myName_, "keep?", 0);
    auto* chat = open("peer_e");
    auto* deleteAll = qobject_cast<ui::Button*>(chat->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(deleteAll);
    ui::TestDriver::tap(deleteAll);
    ASSERT_TRUE(ui::TestDriver::currentAlert());
    ui::TestDriver::tapAlertButton(0); // cancel
    EXPECT_EQ(rows(chat).size(), 2);
    ui::TestDriver::tap(deleteAll);
    ui::TestDriver::tapAlertButton(1);
    EXPECT_TRUE(rows(chat).isEmpty());
    EXPECT_TRUE(chat->messages().isEmpty());
    ui::TestDriver::tap(deleteAll); // nothing left: only the hint
    EXPECT_FALSE(ui::TestDriver::currentAlert());

    // "RemoveAllMessages" names a group; a one-to-one chat ignores it, "ExitGroup" closes any chat.
    stored("peer_f", myName_, "stays", 0);
    auto* other = new ChatViewController("peer_f", false);
    nav_->pushViewController(other, false);
    other->waitForRows();
    platform::NotificationCenter::defaultCenter().postNotificationName("RemoveAllMessages", QString("peer_f"));
    EXPECT_EQ(rows(other).size(), 2);
    platform::NotificationCenter::defaultCenter().postNotificationName("ExitGroup");
    ui::TestDriver::settle();
    EXPECT_EQ(nav_->count(), 1);
}

TEST_F(ChatScreenTest, AnArchivePageBuiltBeforeDeleteAllDoesNotBringTheMessagesBack)
{
    me();
    const QString group = QStringLiteral("g_archive");
    for (const char* text : {"one", "two"}) {
        auto m = makeTextMessage(group, QString::fromLatin1(text), MessageType::GroupChat);
        m->from = QStringLiteral("peer_g");
        m->conversationChatter = group;
        m->deliveryState = MessageDeliveryState::Delivered;
        m->timestamp = QDateTime(QDate(2026, 12, 15), QTime(9, 0)).toMSecsSinceEpoch();
        Client::shared().insertMessageToDB(m);
    }
    auto* chat = open(group, true);
    ASSERT_EQ(rows(chat), (QStringList{"T", "one", "two"}));
    // The archive's answer makes the screen read its page again; "delete all"
    // (here from the group's settings) comes while those rows are being built.
    testsupport::sideDoor("the archive's answer and a delete-all from the group's settings meeting while the rows "
                          "are built: no person can time the two",
                          [&] {
                              chat->didFinishedReceiveOfflineMessages({});
                              platform::NotificationCenter::defaultCenter().postNotificationName("RemoveAllMessages", group);
                          });
    chat->waitForRows();
    EXPECT_TRUE(rows(chat).isEmpty()) << rows(chat).join(",").toStdString();
    chat->tableView()->layoutIfNeeded();
    EXPECT_EQ(chat->tableView()->numberOfRows(0), 0);
}

} // namespace
