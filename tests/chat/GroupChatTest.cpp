/*
 * Creates a group on the loopback server, opens its chat, and checks that the title gains a member
 * count and that the names the server returns reach the local chat database.
 */
#include "ChatServerTest.h"

#include "core/LoopbackServer.h"
#include "models/store/ChatDB.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace chattest;

namespace {

class GroupChatTest : public ChatServerTest {};

TEST_F(GroupChatTest, TitleCountsMembersAndNamesAreCached)
{
    XmppClient& mine = me();
    QString peerName;
    peer(&peerName);
    Group made;
    bool done = false;
    mine.asyncCreateGroup("三年二班", "", {peerName}, "", GroupStyle::PrivateMemberCanInvite,
                          [&](const Group& g, const OptionalError& e) {
                              EXPECT_FALSE(e);
                              made = g;
                              done = true;
                          });
    // The callback sets done last, so made is filled when the wait ends; its groupId is needed by
    // the steps below.
    ASSERT_TRUE(waitUntil([&] { return done; }, 15000));
    // Set before the chat opens, so the names are there whenever the chat asks for them.
    server().setReply("getchatgroupmembernames",
                      QJsonObject{{"code", "0"},
                                  {"chatgroupmembernames",
                                   QJsonArray{QJsonObject{{"userid", peerName}, {"membername", "王老师"}}}}});
    auto* chat = open(made.groupId, true);
    ASSERT_TRUE(waitUntil([&] { return chat->chatTitle().startsWith("三年二班("); }, 15000)) << chat->chatTitle().toStdString();
    Group info;
    done = false;
    mine.asyncFetchGroupInfo(made.groupId, [&](const Group& g, const OptionalError&) {
        info = g;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The title counts one more person than the members list holds: a list of one gives 三年二班(2人).
    EXPECT_EQ(chat->chatTitle(), QString("三年二班(%1人)").arg(info.members.size() + 1));
    ASSERT_TRUE(waitUntil([&] {
        ChatDB db;
        db.createDataBase();
        // The row is looked up by member, signed-in user and group.
        const Chat_FriendInfo row = db.findNameChatWithfriendid(peerName, myName_, made.groupId);
        return row.name == "王老师" || row.membername == "王老师";
    }, 15000));
    bool asked = false;
    for (const auto& r : server().requests())
        asked = asked || r.path.contains("getchatgroupmembernames");
    EXPECT_TRUE(asked);
}

} // namespace
