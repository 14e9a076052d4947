// The message document that travels in a chat stanza's body.
#include "platform/services/im/MessageDocument.h"
#include "platform/services/im/xmpp/XmppClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <set>

using namespace platform::im;

namespace {

Message messageWith(MessageBody body)
{
    Message m;
    m.from = "alice";
    m.to = "bob";
    m.messageBodies = {body};
    return m;
}

TEST(MessageDocumentTest, EachBodyKindIsWrittenByItsPresenceRules)
{
    MessageBody text;
    text.text = QString::fromUtf8("你好 \"quoted\" / [):]");
    MessageBody image;
    image.type = MessageBodyType::Image;
    image.remotePath = "http://h/f/1";
    image.displayName = "image.jpg";
    image.secretKey = "s1";
    image.width = 120;
    image.height = 80;
    image.fileLength = 2048;
    MessageBody location;
    location.type = MessageBodyType::Location;
    location.address = "x";
    location.latitude = 39.5;
    location.longitude = 116.25;
    MessageBody voice;
    voice.type = MessageBodyType::Voice;
    voice.remotePath = "http://h/f/2";
    voice.displayName = "audio";
    voice.duration = 3;
    voice.fileLength = 900;
    MessageBody command;
    command.type = MessageBodyType::Command;
    command.action = "refresh";

    const struct {
        MessageBody body;
        const char* json;
    } cases[] = {
        {text, R"({"bodies":[{"msg":"你好 \"quoted\" / [):]","type":"txt"}],"from":"alice","to":"bob"})"},
        // In the clear an image has no thumbnail of its own.
        {image, R"({"bodies":[{"file_length":2048,"filename":"image.jpg","secret":"s1","size":{"height":80,"width":120},"type":"img","url":"http://h/f/1"}],"from":"alice","to":"bob"})"},
        {location, R"({"bodies":[{"addr":"x","lat":39.5,"lng":116.25,"type":"loc"}],"from":"alice","to":"bob"})"},
        {voice, R"({"bodies":[{"file_length":900,"filename":"audio","length":3,"type":"audio","url":"http://h/f/2"}],"from":"alice","to":"bob"})"},
        {command, R"({"bodies":[{"action":"refresh","type":"cmd"}],"from":"alice","to":"bob"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(document::write(messageWith(c.body))), QString::fromUtf8(c.json));
}

TEST(MessageDocumentTest, ReaderKeepsWhatItKnowsAndFillsThumbnails)
{
    const auto parsed = document::read(R"({"from":" alice\n","to":"bob","ext":[1],"bodies":[
        3, {"type":"gif"}, {"type":"img","url":"http://h/1","size":{"width":"10","height":20},"file_length":"77"},
        {"type":"txt","msg":"hi"}]})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->from, "alice");
    EXPECT_FALSE(parsed->hasExt) << "an ext that is no object is ignored";
    ASSERT_EQ(parsed->bodies.size(), 2);
    const MessageBody& img = parsed->bodies[0];
    EXPECT_EQ(img.type, MessageBodyType::Image);
    EXPECT_EQ(img.thumbnailRemotePath, "http://h/1");
    EXPECT_EQ(img.secretKey, "");
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.fileLength, 77);
    EXPECT_EQ(img.attachmentDownloadStatus, AttachmentDownloadState::Pending);
    EXPECT_EQ(parsed->bodies[1].text, "hi");

    for (const char* bad : {"", "[]", "not json", "\"text\""})
        EXPECT_FALSE(document::read(bad)) << bad;
}

TEST(MessageDocumentTest, AddressesCarryTheKeyAndLowerCase)
{
    Addressing a{"schoolhome#home", "chat.test", "groups.test"};
    EXPECT_EQ(a.userJid(" Bob "), "schoolhome#home_bob@chat.test");
    EXPECT_EQ(a.groupJid("G1"), "schoolhome#home_g1@groups.test");
    EXPECT_EQ(a.nameOf("schoolhome#home_bob@chat.test/phone"), "bob");
    EXPECT_EQ(a.nameOf("schoolhome#home_g1@groups.test/alice"), "g1");
    EXPECT_TRUE(a.nameOf("other_bob@chat.test").isNull());
    EXPECT_TRUE(a.nameOf("schoolhome#home_bob@elsewhere.test").isNull());
    EXPECT_EQ(Addressing::resourceOf("x@groups.test/alice"), "alice");
}

TEST(MessageDocumentTest, IdsOfOneMillisecondNeverCollide)
{
    std::set<QString> ids;
    for (int i = 0; i < 1000; ++i)
        ids.insert(xmpp::XmppClient::newMessageId(1765000000000));
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_TRUE(xmpp::XmppClient::newMessageId(255).startsWith("ff-"));
}

} // namespace
