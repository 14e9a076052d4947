// The message document that travels in a chat stanza's body.
#include "platform/services/im/MessageDocument.h"
#include "platform/services/im/xmpp/XmppClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <set>

using namespace platform::im;

namespace {

// Puts one body between a fixed sender and receiver, so the expected texts of the table below
// differ in their body alone. The other fields stay at their defaults, and none of them shows up
// in the written document.
Message messageWith(MessageBody body)
{
    Message m;
    m.from = "alice";
    m.to = "bob";
    m.messageBodies = {body};
    return m;
}

// The comparison is of exact text, so it also fixes the layout: compact JSON with the keys of each
// object in alphabetical order. A field left at its default is expected to leave no key behind:
// the voice body sets no secret and no size, and neither appears.
TEST(MessageDocumentTest, EachBodyKindIsWrittenByItsPresenceRules)
{
    // No type is set here, yet "txt" is expected, so a default body has to be a text one.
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
    // Two lengths travel side by side: the duration of 3 goes out as "length", the 900 bytes of
    // the file as "file_length".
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

// Four entries go in and two come out: the bare number and the unknown "gif" are skipped without
// spoiling the rest. The sender loses the space and newline around it, and numbers written as text
// ("10", "77") are read as numbers.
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
    // The document names no thumbnail, so the reader puts the image's own url in its place.
    EXPECT_EQ(img.thumbnailRemotePath, "http://h/1");
    EXPECT_EQ(img.secretKey, "");
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.fileLength, 77);
    EXPECT_EQ(img.attachmentDownloadStatus, AttachmentDownloadState::Pending);
    EXPECT_EQ(parsed->bodies[1].text, "hi");

    // Empty input, an array, broken JSON and a bare string each give an empty optional, not a
    // document with no bodies.
    for (const char* bad : {"", "[]", "not json", "\"text\""})
        EXPECT_FALSE(document::read(bad)) << bad;
}

// What a peer writes is read within bounds: a location off the globe, a
// text-less or body-less document is no message; numbers are kept in range.
TEST(MessageDocumentTest, HostileDocumentsAreRefusedOrBounded)
{
    // A row giving just the text and the flag expects zeros in the four numbers. Mind the order:
    // the third number is the file's size, the fourth the duration, which the JSON calls "length".
    // So a "length" of 1e20 is cut to 86400 and a "file_length" of 1e300 to 4 GiB, while negative
    // values become 0.
    const struct {
        const char* json;
        bool readable;
        double width = 0, height = 0;
        qint64 length = 0, duration = 0;
    } cases[] = {
        {R"({"bodies":[{"type":"loc","lat":39.9,"lng":1e15,"addr":"x"}]})", false},
        {R"({"bodies":[{"type":"loc","lat":91,"lng":116,"addr":"x"}]})", false},
        {R"({"bodies":[{"type":"loc","lat":"nan","lng":116}]})", false},
        {R"({"bodies":[{"type":"loc","lat":39.9}]})", false},
        {R"({"bodies":[{"type":"loc","lat":-90,"lng":180,"addr":"x"}]})", true},
        {R"({"bodies":[]})", false},
        {R"({"from":"a"})", false},
        {R"({"bodies":[{"type":"txt"}]})", false},
        {R"({"bodies":[{"type":"txt","msg":12}]})", false},
        {R"({"bodies":[{"type":"txt","msg":""}]})", false},
        {R"({"bodies":[{"type":"gif"},{"type":"txt","msg":"ok"}]})", true},
        {R"({"bodies":[{"type":"audio","url":"http://h/a","length":-7,"file_length":-1}]})", true},
        {R"({"bodies":[{"type":"audio","url":"http://h/a","length":1e20,"file_length":1e300}]})", true, 0, 0,
         4LL * 1024 * 1024 * 1024, 86400},
        {R"({"bodies":[{"type":"audio","url":"http://h/a","length":"12abc","file_length":"x"}]})", true},
        {R"({"bodies":[{"type":"audio","url":"http://h/a","length":"59"}]})", true, 0, 0, 0, 59},
        {R"({"bodies":[{"type":"img","url":"http://h/i","size":{"width":-500,"height":1e30}}]})", true, 0, 20000},
        {R"({"bodies":[{"type":"img","url":"http://h/i","size":{"width":"800","height":600.5}}]})", true, 800, 600.5},
        {R"({"bodies":[{"type":"video","url":"http://h/v","size":{"width":true,"height":[1]},"length":3.9}]})", true,
         0, 0, 0, 3},
    };
    for (const auto& c : cases) {
        const auto parsed = document::read(c.json);
        ASSERT_EQ(bool(parsed), c.readable) << c.json;
        if (!parsed)
            continue;
        // The last body is the one compared, so in the row with an unknown "gif" first it is the
        // text behind it that counts.
        const MessageBody& b = parsed->bodies.last();
        EXPECT_EQ(b.width, c.width) << c.json;
        EXPECT_EQ(b.height, c.height) << c.json;
        EXPECT_EQ(b.fileLength, c.length) << c.json;
        EXPECT_EQ(b.duration, c.duration) << c.json;
    }
    // The address is spliced in between two raw strings, the first ending in its opening quote. An
    // overlong address is cut and the message kept, whereas a coordinate out of range refuses the
    // document. -90 and 180 lie on the edge and are accepted.
    const auto far = document::read(R"({"bodies":[{"type":"loc","lat":-90,"lng":180,"addr":")" + QByteArray(5000, 'a')
                                    + R"("}]})");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->bodies[0].latitude, -90);
    EXPECT_LE(far->bodies[0].address.size(), 500) << "an address is bounded too";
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
    // The same time is passed on each of the thousand calls, and a set drops duplicates, so a
    // single repeated id would make it smaller than 1000.
    for (int i = 0; i < 1000; ++i)
        ids.insert(xmpp::XmppClient::newMessageId(1765000000000));
    EXPECT_EQ(ids.size(), 1000u);
    // The id starts with its time in hexadecimal, 255 giving "ff", then a dash before the part
    // that tells ids of one time apart.
    EXPECT_TRUE(xmpp::XmppClient::newMessageId(255).startsWith("ff-"));
}

} // namespace
