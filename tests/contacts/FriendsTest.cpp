// Friend requests, the applications list, the friend list with its sections,
// remarks and deletes, and the add-friend search, against the private chat
// server and the loopback platform server's contacts state.
#include "ContactsTest.h"

#include "support/SideDoor.h"

#include "contacts/AddFriendViewController.h"
#include "contacts/ApplyViewController.h"
#include "contacts/ContactsSupport.h"
#include "contacts/ContactsViewController.h"
#include "foundation/IndexedCollation.h"
#include "models/store/ChatDB.h"
#include "models/store/NoticeCommand.h"
#include "models/store/StoreOwner.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/http/JSONReplyOperation.h"

using namespace contactstest;
using contacts::AddFriendViewController;
using contacts::ApplyViewController;
using contacts::ContactsViewController;
using ui::TestDriver;

namespace {

QString rowText(ui::TableView* t, int row, int section = 0)
{
    return t->textsForRow(ui::IndexPath::forRow(row, section)).join(QLatin1Char('|'));
}

class FriendsTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        loginApp(QStringLiteral("王老师"));
        app().addDelegate(&glue);
    }
    void TearDown() override
    {
        app().removeDelegate(&glue);
        ContactsTest::TearDown();
    }
    //! A peer who asked the user for friendship, and the user accepted in the list.
    XmppClient& acceptedFriend(const QString& displayName, QString* name)
    {
        XmppClient& p = peer(displayName, name);
        EXPECT_FALSE(p.addBuddy(me(), displayName + QStringLiteral(",请求添加您为好友")));
        ChatDB db;
        db.createDataBase();
        EXPECT_TRUE(until([&] {
            for (const IMInfo& n : db.findAllIMInfo())
                if (n.infouserid == *name)
                    return true;
            return false;
        }));
        auto* list = new ApplyViewController;
        open(list);
        const QList<IMInfo> rows = list->applyArray;
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].infouserid == *name) {
                EXPECT_TRUE(TestDriver::selectRow(list->tableView(), i)); // a pending request's row accepts it
            }
        const QString peerName = *name;
        EXPECT_TRUE(until([&] {
            for (const auto& b : app().buddyList())
                if (b.username == peerName && b.followState == 3)
                    return true;
            return false;
        })) << [&] {
            std::string s = "rows " + std::to_string(rows.size()) + ":";
            for (const auto& b : app().buddyList())
                s += " " + b.username.toStdString() + "=" + std::to_string(b.followState);
            return s;
        }();
        return p;
    }
    RequestGlue glue;
};

TEST_F(FriendsTest, RequestShowsInTheListAcceptMirrorsAndBothSidesListTheFriendUnderItsLetter)
{
    QString peerName;
    XmppClient& p = peer(QStringLiteral("赵家长"), &peerName);
    ASSERT_FALSE(p.addBuddy(me(), QStringLiteral("赵家长,请求添加您为好友")));
    ChatDB db;
    db.createDataBase();
    ASSERT_TRUE(until([&] { return !db.findAllIMInfo().isEmpty(); }));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(models::applyUnreadKey(me())), 1);

    auto* list = ApplyViewController::shareController();
    open(list);
    ASSERT_EQ(list->applyArray.size(), 1);
    // The server names the requester; before that the message's name stands.
    EXPECT_TRUE(until([&] { return list->nameDic.contains(peerName); }));
    EXPECT_EQ(server().requestsTo("getuserinfobyuserids").last().formValue("userids"), peerName);
    EXPECT_TRUE(rowText(list->tableView(), 0).contains(QStringLiteral("赵家长"))) << rowText(list->tableView(), 0).toStdString();
    EXPECT_TRUE(rowText(list->tableView(), 0).contains(QStringLiteral("接受")));
    screenshotForReview(QStringLiteral("applications-list"));

    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), 0)); // a tap on a pending row accepts it
    ASSERT_TRUE(until([&] { return countOf("addfriends") == 1; }));
    EXPECT_EQ(server().requestsTo("addfriends").first().formValue("frienduserid"), peerName);
    EXPECT_TRUE(state.areFriends(me(), peerName));
    EXPECT_EQ(list->applyArray.first().commandflag, NoticeCommand::kFlagHandled);
    EXPECT_TRUE(rowText(list->tableView(), 0).contains(QStringLiteral("已接受")));
    // Both sides: the friend list asks the server for the names of the user's
    // own friends as it appears, so the user's side must know the friend by then.
    ASSERT_TRUE(until([&] {
        for (const auto& b : p.buddyList())
            if (b.username == me() && b.followState == 3)
                return true;
        return false;
    }));
    ASSERT_TRUE(until([&] {
        for (const auto& b : app().buddyList())
            if (b.username == peerName && b.followState == 3)
                return true;
        return false;
    }));

    // The friend list names the friend from the server and files it under Z (赵).
    auto* friends = new ContactsViewController;
    auto* nav = open(friends);
    ASSERT_TRUE(until([&] { return friends->contactsSource.contains(peerName); }));
    ASSERT_TRUE(until([&] {
        const int z = int(friends->sectionTitles.indexOf(QStringLiteral("Z")));
        return z >= 0 && friends->dataSource.value(z).size() == 1
               && friends->dataSource[z].first().displayName == QStringLiteral("赵家长");
    }));
    EXPECT_TRUE(friends->warningLabel()->isHidden());
    // A tap on the index strip's "Z" leads to that letter's section (two fixed
    // sections first); the list may stop at its end, so the section shows
    // rather than lies at the top.
    const int z = int(friends->sectionTitles.indexOf(QStringLiteral("Z")));
    ui::TableView* table = friends->tableView();
    ui::View* strip = table->sectionIndexView();
    ASSERT_NE(strip, nullptr);
    const QStringList letters = table->sectionIndexTitles();
    const int letter = int(letters.indexOf(QStringLiteral("Z")));
    ASSERT_GE(letter, 0) << letters.join(' ').toStdString();
    const double rowH = qMin(16.0, double(strip->height()) / double(letters.size()));
    const double top = (strip->height() - rowH * letters.size()) / 2;
    const ui::Point atZ = TestDriver::screenFrame(strip).topLeft() + ui::Point(strip->width() / 2, top + (letter + 0.5) * rowH);
    ASSERT_EQ(ui::PhoneWindow::shared().childAt(atZ.toPoint()), strip) << "the strip lies under the finger";
    TestDriver::tapAt(atZ);
    TestDriver::settle();
    EXPECT_TRUE(TestDriver::isOnScreen(table->cellForRow({z + 2, 0}))) << TestDriver::describeScreen().toStdString();
    EXPECT_EQ(rowText(friends->tableView(), 0, z + 2), QStringLiteral("赵家长"));
    screenshotForReview(QStringLiteral("friend-list"));

    // Tapping the friend opens the chat titled with the cached name.
    ASSERT_TRUE(TestDriver::selectRow(friends->tableView(), 0, z + 2));
    TestDriver::settle();
    ASSERT_FALSE(chats.isEmpty());
    EXPECT_EQ(chats.last()->chatter, peerName);
    EXPECT_FALSE(chats.last()->isGroup);
    EXPECT_EQ(TestDriver::navigationTitle(nav), QStringLiteral("赵家长"));
}

// A requester who is offline when the user accepts stays a friend of one way
// (the server is not asked for their name) until their client answers. The
// friend list names them as the applications list did, under their letter,
// also once the server has named the user's other friends.
TEST_F(FriendsTest, AFriendAcceptedWhileTheRequesterIsOfflineKeepsTheNameTheApplicationShowed)
{
    QString other;
    acceptedFriend(QStringLiteral("李明"), &other);
    QString peerName;
    XmppClient& p = peer(QStringLiteral("赵家长"), &peerName);
    ASSERT_FALSE(p.addBuddy(me(), QStringLiteral("赵家长,请求添加您为好友")));
    ChatDB db;
    db.createDataBase();
    ASSERT_TRUE(until([&] {
        for (const IMInfo& n : db.findAllIMInfo())
            if (n.infouserid == peerName)
                return true;
        return false;
    }));
    bool off = false;
    p.asyncLogoffWithUnbindDeviceToken(false, [&](const platform::im::LoginInfo&, const platform::im::OptionalError&) { off = true; });
    ASSERT_TRUE(until([&] { return off; }));

    auto* list = new ApplyViewController;
    open(list);
    int row = -1;
    for (int i = 0; i < list->applyArray.size(); ++i)
        if (list->applyArray[i].infouserid == peerName)
            row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(until([&] { return serverclient::JSONReplyOperation::outstanding() == 0; }));
    EXPECT_TRUE(rowText(list->tableView(), row).contains(QStringLiteral("赵家长")));
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), row));
    ASSERT_TRUE(until([&] { return rowText(list->tableView(), row).contains(QStringLiteral("已接受")); }));
    const auto oneWay = contacts::buddy(peerName);
    ASSERT_TRUE(oneWay.has_value());
    EXPECT_EQ(oneWay->followState, 2) << "the requester's client has not answered";

    auto* friends = new ContactsViewController;
    open(friends);
    ASSERT_TRUE(until([&] {
        return countOf("getfriendsnicknamebatch") > 0 && serverclient::JSONReplyOperation::outstanding() == 0;
    }));
    EXPECT_EQ(server().requestsTo("getfriendsnicknamebatch").last().formValue("frienduserids"), other);
    TestDriver::settle();
    const int z = int(friends->sectionTitles.indexOf(QStringLiteral("Z")));
    ASSERT_GE(z, 0);
    EXPECT_EQ(rowText(friends->tableView(), 0, z + 2), QStringLiteral("赵家长"));
    ui::View* header = friends->tableView()->headerViewForSection(z + 2);
    ASSERT_NE(header, nullptr) << "the Z section is drawn";
    EXPECT_NE(TestDriver::find<ui::Label>(header, [](ui::Label* l) { return l->text() == QStringLiteral("Z"); }), nullptr);
    EXPECT_TRUE(TestDriver::isOnScreen(header));
    for (int s = 0; s < friends->dataSource.size(); ++s) {
        if (s == z)
            continue;
        for (const auto& e : friends->dataSource[s])
            EXPECT_NE(e.username, peerName) << "also under " << friends->sectionTitles.value(s).toStdString();
    }
}

// The user asked; the friend accepts while the friend list is up: the roster
// brings the row, and the row's name is asked for at once (the list had
// appeared without that friend).
TEST_F(FriendsTest, TheRequestersNewFriendIsNamedAsSoonAsItsRowShows)
{
    QString peerName;
    XmppClient& p = peer(QStringLiteral("王家长"), &peerName);
    struct Heard : platform::im::Delegate {
        QStringList from;
        void didReceiveBuddyRequest(const QString& u, const QString&) override { from << u; }
    } heard;
    p.addDelegate(&heard);
    auto* friends = new ContactsViewController;
    open(friends);
    EXPECT_TRUE(friends->contactsSource.isEmpty());
    const int asked = countOf("getfriendsnicknamebatch");

    ASSERT_FALSE(app().addBuddy(peerName, QStringLiteral("王老师,请求添加您为好友")));
    const QString mine = me();
    ASSERT_TRUE(until([&] { return heard.from.contains(mine); }));
    p.removeDelegate(&heard);
    state.addFriends(peerName, me()); // the friend's app tells the server, as its list does
    std::optional<platform::im::OptionalError> accepted;
    p.asyncAcceptBuddyRequest(me(), [&](const platform::im::OptionalError& e) { accepted = e; });
    ASSERT_TRUE(until([&] { return accepted.has_value(); }));
    ASSERT_FALSE(*accepted);

    const auto shownRow = [&]() -> QString {
        const int w = int(friends->sectionTitles.indexOf(QStringLiteral("W")));
        return w >= 0 && friends->dataSource.value(w).size() == 1 ? rowText(friends->tableView(), 0, w + 2) : QString();
    };
    ASSERT_TRUE(until([&] { return shownRow() == QStringLiteral("王家长"); }))
        << "rows: " << friends->contactsSource.join(",").toStdString();
    ASSERT_GT(countOf("getfriendsnicknamebatch"), asked);
    EXPECT_TRUE(server().requestsTo("getfriendsnicknamebatch").last().formValue("frienduserids").split(',').contains(peerName));
    const int hash = int(friends->sectionTitles.indexOf(QStringLiteral("#")));
    EXPECT_TRUE(hash < 0 || friends->dataSource.value(hash).isEmpty()) << "a nameless row under #";
    // Named, the rows rebuilt by the name's arrival ask nothing more.
    ASSERT_TRUE(until([&] { return serverclient::JSONReplyOperation::outstanding() == 0; }));
    const int after = countOf("getfriendsnicknamebatch");
    quietFor(300);
    TestDriver::settle();
    EXPECT_EQ(countOf("getfriendsnicknamebatch"), after);
}

TEST_F(FriendsTest, FailedAcceptKeepsTheNoticePendingAndSendsNothing)
{
    IMInfo n = NoticeCommand::make(NoticeCommand::Event::FriendRequest);
    n.infouserid = QStringLiteral("");
    n.groupname = QStringLiteral("无名");
    ChatDB db;
    db.createDataBase();
    db.saveIMInfo(n); // the IM client refuses an empty user name
    auto* list = ApplyViewController::shareController();
    open(list);
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), 0));
    TestDriver::settle();
    EXPECT_EQ(countOf("addfriends"), 0);
    EXPECT_TRUE(NoticeCommand::isPending(db.findAllIMInfo().first()));
    EXPECT_TRUE(NoticeCommand::isPending(list->applyArray.first()));
    EXPECT_EQ(countOf("getuserinfobyuserids"), 0) << "no ids: no names request";
}

TEST_F(FriendsTest, RemarkMovesTheFriendAndDeleteAfterARebuildFindsTheFriendByName)
{
    QString a, b;
    acceptedFriend(QStringLiteral("李明"), &a);
    acceptedFriend(QStringLiteral("张华"), &b);
    auto* friends = new ContactsViewController;
    open(friends);
    auto sectionOf = [&](const QString& user) {
        for (int s = 0; s < friends->dataSource.size(); ++s)
            for (int r = 0; r < friends->dataSource[s].size(); ++r)
                if (friends->dataSource[s][r].username == user)
                    return ui::IndexPath::forRow(r, s + 2);
        return ui::IndexPath{-1, -1};
    };
    ASSERT_TRUE(until([&] { return sectionOf(a).section >= 0 && sectionOf(b).section >= 0
                                   && friends->dataSource[sectionOf(a).section - 2][sectionOf(a).row].displayName
                                          == QStringLiteral("李明"); }));
    // The names asked for as the list appeared are in first: their answer,
    // older than the remark, would name the friend again.
    ASSERT_TRUE(until([&] { return serverclient::JSONReplyOperation::outstanding() == 0; }));

    // Remark: 11 characters are refused, 10 are sent and the friend moves to A (阿).
    // A long press on the friend's row asks for the remark.
    const auto holdRow = [&](const ui::IndexPath& ip) {
        ui::TableView* table = friends->tableView();
        const ui::Point middle = TestDriver::screenFrame(table).center();
        for (int turn = 0; turn < 120 && !table->cellForRow(ip); ++turn)
            TestDriver::scrollWheel(middle, turn < 40 ? -1 : 1); // down, then back up
        ui::TableViewCell* cell = table->cellForRow(ip);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(TestDriver::scrollTo(cell));
        ASSERT_TRUE(TestDriver::longPress(cell, 1.2));
    };
    holdRow(sectionOf(a));
    advance(0.5);
    auto* field = TestDriver::find<ui::TextField>(nullptr, [](ui::TextField* f) { return f->text() == QStringLiteral("李明"); });
    ASSERT_NE(field, nullptr);
    TestDriver::clear(field);
    TestDriver::type(field, QStringLiteral("阿一二三四五六七八九十"));
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("确定")));
    advance(1);
    TestDriver::settle();
    EXPECT_EQ(countOf("addfriendsnickname"), 0);
    advance(3);
    holdRow(sectionOf(a));
    advance(0.5);
    field = TestDriver::find<ui::TextField>(nullptr, [](ui::TextField* f) { return f->text() == QStringLiteral("李明"); });
    ASSERT_NE(field, nullptr);
    TestDriver::clear(field);
    TestDriver::type(field, QStringLiteral("阿一二三四五六七八九"));
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("确定")));
    ASSERT_TRUE(until([&] { return countOf("addfriendsnickname") == 1; }));
    EXPECT_EQ(server().lastRequest().formValue("nickname"), QStringLiteral("阿一二三四五六七八九"));
    ASSERT_TRUE(until([&] {
        const ui::IndexPath at = sectionOf(a);
        return at.section >= 0 && friends->sectionTitles.value(at.section - 2) == QStringLiteral("A");
    }));
    EXPECT_EQ(state.nickname(me(), a), QStringLiteral("阿一二三四五六七八九"));

    // Delete: the swipe names 张华; the list is rebuilt before the answer and
    // the friend is found again by name.
    TestDriver::settle(3); // the prompt and the message go
    const ui::IndexPath at = sectionOf(b);
    ASSERT_TRUE(TestDriver::swipeDelete(friends->tableView(), at.row, at.section));
    TestDriver::settle(0.5);
    ui::AlertView* alert = TestDriver::currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("确定解除好友关系"));
    testsupport::sideDoor("a rebuild of the list while the alert covers it comes from the app's own events, never a tap",
                          [&] { friends->reloadDataSource(); });
    ASSERT_TRUE(TestDriver::tapAlertButton(1));
    ASSERT_TRUE(until([&] { return countOf("delfriends") == 1; }))
        << sectionOf(b).section << " " << TestDriver::visibleTexts().join(",").toStdString();
    EXPECT_EQ(server().requestsTo("delfriends").first().formValue("frienduserid"), b);
    EXPECT_FALSE(state.areFriends(me(), b));
    EXPECT_EQ(sectionOf(b).section, -1);
    EXPECT_NE(sectionOf(a).section, -1) << "the other friend stays";
    ASSERT_TRUE(until([&] {
        for (const auto& x : app().buddyList())
            if (x.username == b && x.followState != 0)
                return false;
        return true;
    }));
}

TEST_F(FriendsTest, BadgeShowsTheUnreadCountAndOpeningTheListClearsIt)
{
    platform::UserDefaults::standard().setInteger(7, models::applyUnreadKey(me()));
    auto* friends = new ContactsViewController;
    open(friends);
    EXPECT_FALSE(friends->unapplyCountLabel()->isHidden());
    EXPECT_EQ(friends->unapplyCountLabel()->text(), QStringLiteral("7"));
    EXPECT_EQ(friends->unapplyCountLabel()->frame().width(), 20);
    EXPECT_TRUE(friends->warningLabel()->isVisible()) << "no friends yet";
    EXPECT_EQ(friends->tableView()->numberOfRows(0), 2);
    ASSERT_TRUE(TestDriver::selectRow(friends->tableView(), 0, 0));
    ASSERT_TRUE(TestDriver::selectRow(friends->tableView(), 0, 0)); // a second tap within 0.1 s opens nothing more
    advance(0.2);
    TestDriver::settle();
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(models::applyUnreadKey(me())), 0);
    EXPECT_TRUE(friends->unapplyCountLabel()->isHidden());
    EXPECT_EQ(friends->navigationController()->viewControllers().size(), 2);
}

TEST_F(FriendsTest, AddFriendSearchesByNameOrMobileAndSendsTheRequestMessage)
{
    QString other;
    XmppClient& p = peer(QStringLiteral("钱老师"), &other);
    struct Heard : platform::im::Delegate {
        QString message;
        void didReceiveBuddyRequest(const QString&, const QString& m) override { message = m; }
    } heard;
    p.addDelegate(&heard);
    auto* screen = new AddFriendViewController;
    open(screen);
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 1) << "only the hint row";
    EXPECT_EQ(rowText(screen->tableView(), 0), QStringLiteral("可通过搜索找到其他好友"));
    TestDriver::type(screen->textField(), QStringLiteral("钱"));
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(screen->navigationController(), QStringLiteral("搜索")));
    ASSERT_TRUE(until([&] { return screen->dataSource.size() == 1; }));
    EXPECT_EQ(server().lastRequest().formValue("searchinput"), QStringLiteral("钱"));
    EXPECT_TRUE(rowText(screen->tableView(), 0).contains(QStringLiteral("添加")));
    screenshotForReview(QStringLiteral("add-friend-results"));
    // By mobile number too; the user never finds themself.
    TestDriver::clear(screen->textField());
    TestDriver::type(screen->textField(), QStringLiteral("139000"));
    TestDriver::settle(0.5); // a second tap on "搜索" at once is a double tap, which sends nothing again
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(screen->navigationController(), QStringLiteral("搜索")));
    TestDriver::settle();
    // Answered too: the progress overlay over the rows goes with the answer.
    ASSERT_TRUE(until([&] {
        return countOf("searchcontact") == 2 && serverclient::JSONReplyOperation::outstanding() == 0;
    }));
    TestDriver::settle();
    EXPECT_EQ(screen->dataSource.size(), 1) << "nobody else: the earlier results stay";

    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), 0));
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->title(), QStringLiteral("是否添加好友"));
    ASSERT_TRUE(TestDriver::tapAlertButton(1));
    ASSERT_TRUE(until([&] { return !heard.message.isEmpty(); }));
    EXPECT_EQ(heard.message, QStringLiteral("王老师,请求添加您为好友"));
    p.removeDelegate(&heard);
}

} // namespace
