// The chat engine's store file: a damaged one is set aside under its time,
// and a second damaged one never takes the first copy's place.
#include "support/AppTest.h"

#include "platform/core/AppHome.h"
#include "platform/services/im/xmpp/ImStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class ImStoreTest : public testsupport::AppTest {};

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

TEST_F(ImStoreTest, EachBrokenStoreIsKeptUnderItsOwnTime)
{
    const QString path = platform::AppHome::resolve("Library/im/accounts/312/store.sqlite");
    platform::im::xmpp::ImStore store;
    for (const QByteArray& garbage : {QByteArray(4096, 'a'), QByteArray(4096, 'b')}) {
        ASSERT_TRUE(store.open(path));
        store.setValue("k", "v");
        store.close();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(garbage);
        f.close();
        ASSERT_TRUE(store.open(path));
        EXPECT_FALSE(store.isReadOnly());
        EXPECT_TRUE(store.value("k").isNull()) << "a new store";
        store.close();
        advance(1);
    }
    const QDir folder = QFileInfo(path).dir();
    const QStringList copies = folder.entryList({"store.sqlite.corrupt-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(copies.size(), 2) << copies.join(' ').toStdString();
    EXPECT_EQ(contentsOf(folder.filePath(copies.at(0))), QByteArray(4096, 'a'));
    EXPECT_EQ(contentsOf(folder.filePath(copies.at(1))), QByteArray(4096, 'b'));
    EXPECT_TRUE(logged("im: store: " + path + " is damaged"));
}

} // namespace

namespace {

// Bodies are written as JSON text of the store's own: what a peer may send
// (quotes, backslashes, controls, emoji, a number that is no number) comes
// back as it went in, a null text apart from an empty one, across a reopen.
TEST_F(ImStoreTest, BodiesComeBackAsTheyWentInAfterAReopen)
{
    using namespace platform::im;
    const QString path = platform::AppHome::resolve("Library/im/accounts/a/store.sqlite");
    Message m;
    m.messageId = "m1";
    m.conversationChatter = "peer";
    m.timestamp = 5;
    MessageBody text;
    text.type = MessageBodyType::Text;
    text.text = QString::fromUtf8("\"quoted\" back\\slash\ttab\nline\x01 😀 中文 </body>");
    text.displayName = "";
    MessageBody location;
    location.type = MessageBodyType::Location;
    location.address = QString::fromUtf8("上海");
    location.latitude = 31.2304;
    location.longitude = std::numeric_limits<double>::quiet_NaN();
    location.width = 1e300;
    MessageBody command;
    command.type = MessageBodyType::Command;
    command.action = "act";
    command.params = {QVariant("p1"), QVariant(2)};
    m.messageBodies = {text, location, command};
    {
        platform::im::xmpp::ImStore store;
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.insertMessage(m));
    }
    platform::im::xmpp::ImStore store;
    ASSERT_TRUE(store.open(path));
    const auto back = store.message("m1");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->messageBodies.size(), 3);
    const MessageBody& t = back->messageBodies[0];
    EXPECT_EQ(t.text, text.text);
    EXPECT_FALSE(t.displayName.isNull());
    EXPECT_TRUE(t.remotePath.isNull());
    const MessageBody& l = back->messageBodies[1];
    EXPECT_EQ(l.type, MessageBodyType::Location);
    EXPECT_EQ(l.address, location.address);
    EXPECT_DOUBLE_EQ(l.latitude, 31.2304);
    EXPECT_EQ(l.longitude, 0) << "no NaN in the store";
    EXPECT_DOUBLE_EQ(l.width, 1e300);
    EXPECT_TRUE(l.text.isNull());
    const MessageBody& c = back->messageBodies[2];
    EXPECT_EQ(c.action, "act");
    EXPECT_EQ(c.params, (QVariantList{QVariant("p1"), QVariant(2)}));
}

} // namespace

namespace {

// A failed send's end writes the message over its stored row: every field,
// in its place among messages of the same time, and never a row for a
// message the store does not hold (a command is never stored); an
// acknowledged one writes its state alone, under the same rule.
TEST_F(ImStoreTest, ARewriteOrAStateWriteChangesTheStoredRowInPlaceAndAddsNone)
{
    using namespace platform::im;
    platform::im::xmpp::ImStore store;
    ASSERT_TRUE(store.open(platform::AppHome::resolve("Library/im/accounts/a/store.sqlite")));
    Message first;
    first.messageId = "m1";
    first.conversationChatter = "peer";
    first.timestamp = 5;
    first.deliveryState = MessageDeliveryState::Delivering;
    Message second = first;
    second.messageId = "m2";
    ASSERT_TRUE(store.insertMessage(first));
    ASSERT_TRUE(store.insertMessage(second));
    first.deliveryState = MessageDeliveryState::Failed;
    first.errorCode = 408;
    first.ext = {{"k", "v"}};
    MessageBody text;
    text.type = MessageBodyType::Text;
    text.text = "after";
    first.messageBodies = {text};
    EXPECT_TRUE(store.rewriteMessage(first));
    const auto back = store.message("m1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->deliveryState, MessageDeliveryState::Failed);
    EXPECT_EQ(back->errorCode, 408);
    EXPECT_EQ(back->ext.value("k").toString(), "v");
    ASSERT_EQ(back->messageBodies.size(), 1);
    EXPECT_EQ(back->messageBodies[0].text, "after");
    const QList<Message> page = store.messages("peer", 10, std::numeric_limits<qint64>::max());
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].messageId, "m1") << "kept its place";
    Message unknown = first;
    unknown.messageId = "m3";
    EXPECT_FALSE(store.rewriteMessage(unknown));
    EXPECT_FALSE(store.message("m3"));
    // The state alone: its row's state and code, nothing else of any row.
    EXPECT_TRUE(store.setDeliveryState("m2", MessageDeliveryState::Delivered, 0));
    EXPECT_FALSE(store.setDeliveryState("m3", MessageDeliveryState::Delivered, 0));
    EXPECT_FALSE(store.message("m3"));
    const auto firstAfter = store.message("m1"), secondAfter = store.message("m2");
    ASSERT_TRUE(firstAfter && secondAfter);
    EXPECT_EQ(firstAfter->deliveryState, MessageDeliveryState::Failed);
    EXPECT_EQ(firstAfter->errorCode, 408);
    ASSERT_EQ(firstAfter->messageBodies.size(), 1);
    EXPECT_EQ(firstAfter->messageBodies[0].text, "after");
    EXPECT_EQ(secondAfter->deliveryState, MessageDeliveryState::Delivered);
    EXPECT_EQ(secondAfter->conversationChatter, "peer");
    EXPECT_EQ(secondAfter->timestamp, 5);
}

} // namespace
