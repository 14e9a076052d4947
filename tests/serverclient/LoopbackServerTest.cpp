// The stand-in server itself: fixture forms, recording, loopback only.
#include "ServerTest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

using namespace serverclient;
using servertest::Outcome;

namespace {

class LoopbackServerTest : public servertest::ServerTest {
protected:
    QString codeOf(const QString& smsid)
    {
        Outcome o;
        client->getRecevieSMSList("815", smsid, "", "20", [&](const RecevieSMSList& l) {
            o.succeeded = true;
            o.reply.insert("code", l.code);
        }, onFailure(o));
        EXPECT_TRUE(waitFor(o));
        return o.failed ? QStringLiteral("failed %1").arg(o.error->httpStatus) : o.reply.value("code").toString();
    }
};

TEST_F(LoopbackServerTest, SequencesRepeatTheirLastReply)
{
    server->setFixture("getsmsreceivelist",
                       QJsonObject{{"loopback", QJsonObject{{"sequence", QJsonArray{QJsonObject{{"code", "1"}},
                                                                                   QJsonObject{{"code", "0"}}}}}}});
    EXPECT_EQ(codeOf("0"), "1");
    EXPECT_EQ(codeOf("0"), "0");
    EXPECT_EQ(codeOf("0"), "0");
}

TEST_F(LoopbackServerTest, RepliesChosenByAFormKey)
{
    server->setFixture("getsmsreceivelist",
                       QJsonObject{{"loopback", QJsonObject{{"selectBy", "smsid"},
                                                            {"cases", QJsonObject{{"0", QJsonObject{{"code", "0"}}},
                                                                                  {"*", QJsonObject{{"code", "9"}}}}}}}});
    EXPECT_EQ(codeOf("0"), "0");
    EXPECT_EQ(codeOf("55"), "9");
}

TEST_F(LoopbackServerTest, UnknownPathsAre404)
{
    EXPECT_EQ(codeOf("0"), "failed 404");
}

TEST_F(LoopbackServerTest, FixtureFolderLoads)
{
    QString error;
    const int n = server->loadFixtures(QStringLiteral(SERVERCLIENT_FIXTURES), &error);
    EXPECT_GE(n, 1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(codeOf("0"), "0");
}

TEST_F(LoopbackServerTest, RelativeFixtureFolderKeepsPathNames)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(SERVERCLIENT_FIXTURES "/.."));
    server->loadFixtures(QStringLiteral("fixtures"));
    QDir::setCurrent(before);
    EXPECT_EQ(codeOf("0"), "0");
}

TEST(LoopbackServerParsing, MultipartAndForm)
{
    const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nabc\r\n"
                            "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"pic.jpg\"\r\n"
                            "Content-Type: image/jpg\r\n\r\n\x01\x02\r\n--XyZ--\r\n";
    const auto parts = loopback::LoopbackServer::parseMultipart(body, "multipart/form-data; boundary=\"XyZ\"");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(0).body, "abc");
    EXPECT_TRUE(parts.at(0).fileName.isNull());
    EXPECT_EQ(parts.at(1).fileName, "pic.jpg");
    EXPECT_EQ(parts.at(1).body, QByteArray("\x01\x02"));
    const auto form = loopback::LoopbackServer::parseForm("b=%E8%AF%AD&a=&c");
    ASSERT_EQ(form.size(), 3);
    EXPECT_EQ(form.at(0).second, QStringLiteral("语"));
    EXPECT_EQ(form.at(2).first, "c");
}

TEST(LoopbackServerParsing, RefusesNonLoopbackAddresses)
{
    loopback::LoopbackServer s;
    EXPECT_FALSE(s.listen("0.0.0.0"));
    EXPECT_FALSE(s.listen("not an address"));
    EXPECT_TRUE(s.listen("::1") || s.listen("127.0.0.1"));
}

} // namespace
