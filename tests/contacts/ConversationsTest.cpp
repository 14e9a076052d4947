// The conversation list against the private chat server: order, summaries,
// unread badges, removal and the lost-connection header.
#include "ContactsTest.h"

#include "contacts/ChatListViewController.h"
#include "contacts/ListSearch.h"
#include "models/store/ChatDB.h"
#include "platform/services/im/ImMessage.h"

using namespace contactstest;
using contacts::ChatListViewController;
using platform::im::MessageBody;
using platform::im::MessageBodyType;
using ui::TestDriver;

namespace {

// The bar keeps neighbouring labels apart, so a `contains` check cannot match text that runs from
// one label into the next.
QString rowText(ui::TableView* t, int row)
{
    return t->textsForRow(ui::IndexPath::forRow(row, 0)).join(QLatin1Char('|'));
}

// The message has no text body, so whatever a list shows as its summary has to come from the
// body's type.
platform::im::MessagePtr locationTo(const QString& to)
{
    auto m = std::make_shared<platform::im::Message>();
    m->to = to;
    MessageBody b;
    b.type = MessageBodyType::Location;
    b.address = QStringLiteral("实验小学");
    b.latitude = 30.1;
    b.longitude = 120.2;
    m->messageBodies = {b};
    return m;
}

// Adds the two steps several tests share: a group that already has a message, and a log-off that
// is complete when it returns.
class ConversationsTest : public ContactsTest {
protected:
    //! "三年级家长群" made by the app with `member` in it, and the app's "大家好" in it.
    platform::im::Group groupWithAGreeting(const QString& member)
    {
        // Stays without an id if the creation fails or times out; the callers assert on the id
        // before they go on.
        platform::im::Group made;
        app().asyncCreateGroup(QStringLiteral("三年级家长群"), QStringLiteral(""), {member}, QStringLiteral(""),
                               platform::im::GroupStyle::PublicJoinNeedApproval,
                               [&](const platform::im::Group& g, const platform::im::OptionalError&) { made = g; });
        if (!until([&] { return !made.groupId.isEmpty(); }))
            return {};
        // Sent without a callback and not waited for. A test that needs the greeting's
        // conversation waits for it in `conversations()`.
        app().asyncSendMessage(platform::im::makeTextMessage(made.groupId, QStringLiteral("大家好"),
                                                             platform::im::MessageType::GroupChat),
                               {});
        return made;
    }
    //! Logs the app's chat client off, as before a late login.
    bool logOff()
    {
        // The callback sets the flag whatever error it carries, so true means that the log-off was
        // answered.
        bool off = false;
        app().asyncLogoffWithUnbindDeviceToken(false, [&](const platform::im::LoginInfo&, const platform::im::OptionalError&) {
            off = true;
        });
        return until([&] { return off; });
    }
};

// Only the app's connection runs through the proxy. That lets the test cut it later while both
// peers stay connected to the server.
TEST_F(ConversationsTest, NewestFirstWithSummariesBadgesAndSwipeRemoval)
{
    auto& proxied = proxy();
    loginApp(QStringLiteral("王老师"), proxied.port());
    QString first, second;
    XmppClient& a = peer(QStringLiteral("李明"), &first);
    XmppClient& b = peer(QStringLiteral("张华"), &second);
    a.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("明天开家长会")), {});
    // The first message has to be in before the clock moves, or both conversations could get the
    // same stamp and their order would prove nothing.
    ASSERT_TRUE(until([&] { return app().conversations().size() == 1; }));
    advance(60); // messages are stamped on arrival by the run loop's clock
    // Location, text, location: three unread messages, the last of them a location, so the row
    // must show both the count 3 and the summary [位置].
    b.asyncSendMessage(locationTo(me()), {});
    b.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("收到")), {});
    b.asyncSendMessage(locationTo(me()), {});
    ASSERT_TRUE(until([&] {
        const auto list = app().conversations();
        // Waiting for the count and not only for two conversations makes sure that the last
        // location has arrived before the screen is opened.
        return list.size() == 2 && app().unreadCountOf(second) == 3;
    }));

    // The rows are named from the contact cache: fixed names, so that the
    // picture does not change with the fresh account names.
    ChatDB db;
    db.createDataBase();
    for (const auto& [id, name] : {std::pair{first, QStringLiteral("李明")}, std::pair{second, QStringLiteral("张华")}}) {
        Chat_FriendInfo row;
        row.userid = id;
        row.name = name;
        db.saveContactFriend(row, me(), QStringLiteral("1"));
    }
    // Opened only after the names are stored, so the rows can find them when they are first built.
    auto* screen = new ChatListViewController;
    open(screen);
    ASSERT_EQ(screen->dataSource.size(), 2);
    EXPECT_EQ(screen->dataSource[0]->chatter(), second) << "the newest message first";
    EXPECT_TRUE(rowText(screen->tableView(), 0).contains(QStringLiteral("张华")));
    EXPECT_EQ(screen->dataSource[1]->chatter(), first);
    const QString top = rowText(screen->tableView(), 0);
    EXPECT_TRUE(top.contains(QStringLiteral("[位置]"))) << top.toStdString();
    // Looks for a label that is exactly "3". A search in the joined row text would also accept a 3
    // inside a time or an account name.
    EXPECT_TRUE(screen->tableView()->textsForRow(ui::IndexPath::forRow(0, 0)).contains(QStringLiteral("3")))
        << "three unread: " << top.toStdString();
    EXPECT_TRUE(rowText(screen->tableView(), 1).contains(QStringLiteral("明天开家长会")));
    EXPECT_TRUE(screen->warningLabel()->isHidden());

    // The connection goes: the header says so; it comes back: the header goes.
    proxied.cut();
    ASSERT_TRUE(until([&] { return screen->tableView()->tableHeaderView() != nullptr; }));
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("当前网络连接失败")));
    screenshotForReview(QStringLiteral("conversation-list"));
    // Each poll also moves the run loop's clock by a second, so timers that run on that clock get
    // their turn while the real connection is made again. The limit is twice the usual 15 seconds.
    ASSERT_TRUE(until([&] {
        advance(1);
        return screen->tableView()->tableHeaderView() == nullptr;
    }, 30000));

    // A swipe removes the conversation and its messages.
    ASSERT_TRUE(TestDriver::swipeDelete(screen->tableView(), 1));
    TestDriver::settle();
    EXPECT_EQ(screen->dataSource.size(), 1);
    // The client's own list is checked as well, since a row could leave the screen while the
    // conversation stayed stored.
    bool gone = true;
    for (const auto& c : app().conversations())
        if (c->chatter() == first)
            gone = false;
    EXPECT_TRUE(gone);
}

// The peer comes from peer() and not from friendPeer(), so the two accounts can write to each
// other without being friends. One list then holds both cases, a group and a stranger, and each
// row leads somewhere else when tapped.
TEST_F(ConversationsTest, OwnGroupMessageReadsMeAndAPeerWhoIsNoFriendIsOfferedForRemoval)
{
    loginApp(QStringLiteral("王老师"));
    QString other;
    XmppClient& a = peer(QStringLiteral("李明"), &other);
    const platform::im::Group made = groupWithAGreeting(other);
    ASSERT_FALSE(made.groupId.isEmpty());
    a.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("老师好")), {});
    // Two conversations: the group with the app's own greeting, and the one-to-one chat that the
    // peer's message starts.
    ASSERT_TRUE(until([&] { return app().conversations().size() == 2; }));

    auto* screen = new ChatListViewController;
    auto* nav = open(screen);
    // Which of the two is newer is not fixed here, so the rows are found by kind. The conditional
    // picks the variable to assign: with the peer on top, peerRow becomes 0 and groupRow 1. A kind
    // that is missing leaves its -1.
    int groupRow = -1, peerRow = -1;
    for (int i = 0; i < screen->dataSource.size(); ++i)
        (screen->dataSource[i]->isGroup() ? groupRow : peerRow) = i;
    ASSERT_GE(groupRow, 0);
    // 我 stands in front because the app's user wrote the last message in the group.
    EXPECT_TRUE(rowText(screen->tableView(), groupRow).contains(QStringLiteral("我:大家好")))
        << rowText(screen->tableView(), groupRow).toStdString();
    EXPECT_TRUE(rowText(screen->tableView(), groupRow).contains(QStringLiteral("三年级家长群")));

    // The group opens its chat titled with the subject and the count.
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), groupRow));
    TestDriver::settle();
    ASSERT_FALSE(chats.isEmpty());
    EXPECT_TRUE(chats.last()->isGroup);
    // The count takes in the owner: one invited member and the app's user make 2.
    EXPECT_EQ(TestDriver::navigationTitle(nav), QStringLiteral("三年级家长群(2人)"));
    // Back to the list, because the next step taps another row of it.
    nav->popViewController(false);
    TestDriver::settle();

    // The peer is no friend: the list asks before it removes the conversation.
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), peerRow));
    // The alert has to be there right after the tap, with no settling in between; button 1 is the
    // one that confirms the removal.
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->title(), QStringLiteral("此用户已与您解除好友关系，是否删除？"));
    ASSERT_TRUE(TestDriver::tapAlertButton(1));
    TestDriver::settle();
    EXPECT_EQ(screen->dataSource.size(), 1);
}

// A search result stays the conversation it found while new messages re-sort
// the list under it.
TEST_F(ConversationsTest, ASearchResultOpensItsOwnChatAfterTheListReSorts)
{
    // The search result and the list start out with 张华 in row 0 of both. After 李明 writes again,
    // row 0 of the list is his, and only a result tied to its conversation still opens the right
    // chat.
    loginApp(QStringLiteral("王老师"));
    QString first, second;
    XmppClient& a = peer(QStringLiteral("李明"), &first);
    XmppClient& b = peer(QStringLiteral("张华"), &second);
    a.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("一")), {});
    ASSERT_TRUE(until([&] { return app().conversations().size() == 1; }));
    // Puts a minute between the stamps, so 二 is clearly newer than 一 and 张华 comes first.
    advance(60);
    b.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("二")), {});
    ASSERT_TRUE(until([&] { return app().conversations().size() == 2; }));

    auto* screen = new ChatListViewController;
    open(screen);
    ASSERT_EQ(screen->dataSource.size(), 2);
    ASSERT_EQ(screen->dataSource[0]->chatter(), second);
    // Searches by the account name. No contact names are stored in this test, and the result's
    // text is expected to contain that account name.
    ASSERT_TRUE(TestDriver::type(screen->search()->bar()->textField(), second));
    ui::TableView* results = screen->search()->controller()->searchResultsTableView();
    // The results are polled for, as they need not be there in the same turn as the typing.
    ASSERT_TRUE(until([&] { return TestDriver::rowTexts(results).size() == 1; }));
    EXPECT_TRUE(TestDriver::rowTexts(results)[0].contains(second)) << TestDriver::rowTexts(results)[0].toStdString();
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(results->rectForRow(ui::IndexPath::forRow(0, 0)).height(),
                     screen->tableView()->rectForRow(ui::IndexPath::forRow(0, 0)).height())
        << "a result row is as high as the list's";

    // The other peer writes again: its conversation moves to the top.
    advance(60);
    a.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("三")), {});
    // Waits on the screen's own list and not the client's, because the tap below only means
    // something once the rows have changed places.
    ASSERT_TRUE(until([&] { return !screen->dataSource.isEmpty() && screen->dataSource[0]->chatter() == first; }));
    // Counted before the tap, so that `chats.last()` is known to be the chat this tap opened.
    const int opened = int(chats.size());
    ASSERT_TRUE(TestDriver::selectRow(results, 0));
    TestDriver::settle();
    ASSERT_EQ(int(chats.size()), opened + 1);
    EXPECT_EQ(chats.last()->chatter, second) << "the conversation found, not the one now in its row";
}

// The list opened before the chat login completes shows the stored
// conversations once it does, with no pull.
TEST_F(ConversationsTest, ALateLoginFillsTheListItself)
{
    loginApp(QStringLiteral("王老师"));
    QString other;
    XmppClient& a = peer(QStringLiteral("李明"), &other);
    // Leaves one stored conversation behind for the second login to bring back.
    a.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("在吗")), {});
    ASSERT_TRUE(until([&] { return app().conversations().size() == 1; }));
    ASSERT_TRUE(logOff());
    // Waited for separately from the log-off's answer, so the screen is sure to open on an empty
    // list.
    ASSERT_TRUE(until([&] { return app().conversations().isEmpty(); }));

    auto* screen = new ChatListViewController;
    open(screen);
    // Proves the starting point: without it, a list that was filled from the beginning would pass
    // too.
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("您还没有会话")));
    // The password is the one registerAndLogin used for the account. The test does nothing to the
    // screen after this call, so the row can only come from the screen's own reaction to the
    // login.
    app().asyncLoginWithUsername(me(), QStringLiteral("secret1"), {});
    ASSERT_TRUE(until([&] { return screen->tableView()->numberOfRows(0) == 1; }))
        << "the list stayed empty after the login";
    EXPECT_FALSE(TestDriver::showsText(QStringLiteral("您还没有会话")));
    EXPECT_TRUE(rowText(screen->tableView(), 0).contains(QStringLiteral("在吗")));
}

// The joined groups come after the login's conversations: a group row first
// named by its id takes the group's name once the groups are known, in the
// list and in the search results.
TEST_F(ConversationsTest, AGroupRowTakesTheGroupsNameWhenTheGroupsArrive)
{
    loginApp(QStringLiteral("王老师"));
    QString other;
    // Only the account name is needed: the peer is there to be a member of the group and sends
    // nothing.
    peer(QStringLiteral("李明"), &other);
    const platform::im::Group made = groupWithAGreeting(other);
    ASSERT_FALSE(made.groupId.isEmpty());
    // The greeting has to be stored before the log-off, since its conversation is the row that the
    // next login shows.
    ASSERT_TRUE(until([&] { return app().conversations().size() == 1; }));
    ASSERT_TRUE(logOff());
    // With the groups gone from the client, the new login has to fetch them again, which is the
    // moment under test.
    ASSERT_TRUE(until([&] { return app().groupList().isEmpty(); }));

    auto* screen = new ChatListViewController;
    open(screen);
    app().asyncLoginWithUsername(me(), QStringLiteral("secret1"), {});
    // The subject is compared along with the id, so a group that is listed but not yet named does
    // not end the wait.
    ASSERT_TRUE(until([&] {
        for (const auto& g : app().groupList())
            if (g.groupId == made.groupId && g.groupSubject == QStringLiteral("三年级家长群"))
                return true;
        return false;
    }));
    TestDriver::settle();
    ASSERT_EQ(screen->tableView()->numberOfRows(0), 1);
    const QString row = rowText(screen->tableView(), 0);
    EXPECT_TRUE(row.contains(QStringLiteral("三年级家长群"))) << row.toStdString();
    // The name has to replace the id: a row showing both would pass the check above but not this
    // one.
    EXPECT_FALSE(row.contains(made.groupId)) << row.toStdString();

    // The id is no longer in the row's text, yet typing it still has to find the conversation, and
    // the result has to carry the group's name.
    ASSERT_TRUE(TestDriver::type(screen->search()->bar()->textField(), made.groupId));
    ui::TableView* results = screen->search()->controller()->searchResultsTableView();
    ASSERT_TRUE(until([&] { return TestDriver::rowTexts(results).size() == 1; }));
    EXPECT_TRUE(TestDriver::rowTexts(results)[0].contains(QStringLiteral("三年级家长群")))
        << TestDriver::rowTexts(results)[0].toStdString();
}

// A conversation found by the search and read there loses its badge, in the
// results and in the list, as one opened from the list does.
TEST_F(ConversationsTest, AConversationReadFromTheSearchResultsLosesItsBadge)
{
    // The same conversation is shown in two tables, the list and the search results. Reading it
    // through one of them has to clear the badge in both.
    loginApp(QStringLiteral("王老师"));
    QString other;
    XmppClient& a = peer(QStringLiteral("李明"), &other);
    a.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("在吗")), {});
    a.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("明天见")), {});
    // Waits for the count, because one conversation exists as soon as the first of the two
    // messages is in.
    ASSERT_TRUE(until([&] { return app().unreadCountOf(other) == 2; }));

    auto* screen = new ChatListViewController;
    auto* nav = open(screen);
    ui::TableView* results = screen->search()->controller()->searchResultsTableView();
    // Reads the badge of the first row. A missing cell gives "(no row)" and a hidden label gives
    // an empty string, so a row that is gone cannot pass for one without a badge.
    const auto badgeOf = [](ui::TableView* t) -> QString {
        auto* cell = qobject_cast<contacts::ChatListCell*>(t->cellForRow(ui::IndexPath::forRow(0, 0)));
        if (!cell)
            return QStringLiteral("(no row)");
        // Brings the cell up to date before its label is read, in case a layout is still pending.
        cell->layoutIfNeeded();
        return cell->unreadLabel->isHidden() ? QString() : cell->unreadLabel->text();
    };
    EXPECT_EQ(badgeOf(screen->tableView()), QStringLiteral("2"));
    // The first six characters are enough, which shows that part of an account name finds the
    // conversation.
    ASSERT_TRUE(TestDriver::type(screen->search()->bar()->textField(), other.left(6)));
    ASSERT_TRUE(until([&] { return TestDriver::rowTexts(results).size() == 1; }));
    TestDriver::settle();
    EXPECT_TRUE(TestDriver::rowTexts(results)[0].contains(other)) << TestDriver::rowTexts(results)[0].toStdString();
    EXPECT_EQ(badgeOf(results), QStringLiteral("2"));
    ASSERT_TRUE(TestDriver::selectRow(results, 0));
    TestDriver::settle();
    ASSERT_FALSE(chats.isEmpty());
    EXPECT_EQ(chats.last()->chatter, other);
    // The chat is a stub that only remembers whom it is for, so the count must have been cleared
    // on the way to it and not by the chat screen.
    EXPECT_EQ(app().unreadCountOf(other), 0);
    nav->popViewController(false);
    TestDriver::settle();
    // Both tables are read after the return from the chat, with the search text still in place, so
    // the results have to refresh without a new search.
    EXPECT_EQ(badgeOf(results), QString()) << "the results still show the badge";
    EXPECT_EQ(badgeOf(screen->tableView()), QString());
}

} // namespace
