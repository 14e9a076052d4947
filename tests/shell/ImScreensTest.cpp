// The app's instant-messaging glue, the main tabs' chat events, the block
// list and the push options against the program's private chat server, with
// a second client as the peer.
#include "ShellTest.h"
#include "support/SideDoor.h"

#include "ProsodyServer.h"
#include "models/store/ChatDB.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/ServiceSettings.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/im/LocalClient.h"
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "shell/XQNavigationController.h"
#include "platform/ui/controls/Switch.h"
#include "platform/testing/TestDriver.h"
#include "shell/AppDelegate.h"
#include "shell/BlackListViewController.h"
#include "shell/ImOptionScreens.h"
#include "shell/MainViewController.h"
#include "shell/ShellScreens.h"

#include <QTemporaryDir>

using namespace shelltest;
using platform::im::OptionalError;
using platform::im::xmpp::XmppClient;

namespace {

// Fixture for the tests that need a running chat server. The app's side uses the shared client;
// peer_ is a second client in the same process, so one test can play both ends of a conversation.
// A test usually launches the app if it needs it, calls twoUsers(), acts through one client and
// waits with until() for the effect on the other, because everything between them travels through
// the server.
class ImScreensTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a server that did not start. TearDown still runs.
        ASSERT_TRUE(useChatServer()) << testsupport::ProsodyServer::shared().error().toStdString();
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order of setting up: the peer first, then the app's
        // fixture, and the chat server last, so neither client outlives the server arrangement it
        // was made for.
        peer_.reset();
        ShellTest::TearDown();
        leaveChatServer();
    }
    platform::im::Client& im() { return platform::im::Client::shared(); }

    // Turns two callback-style calls into one yes or no: registers the name, then logs in with it,
    // pumping events through until() for up to 15 seconds at each step. A timeout and a reported
    // error both come back as false.
    bool account(platform::im::Client& c, const QString& name)
    {
        bool done = false;
        OptionalError failed;
        c.asyncRegisterNewAccount(name, "secret1", [&](const OptionalError& e) {
            failed = e;
            done = true;
        });
        if (!until([&] { return done; }, 15000) || failed)
            return false;
        // Without this reset the second wait would end at once on the registration's flag.
        // `failed` needs no reset, since an error would have returned above.
        done = false;
        c.asyncLoginWithUsername(name, "secret1", [&](const platform::im::LoginInfo&, const OptionalError& e) {
            failed = e;
            done = true;
        });
        return until([&] { return done; }, 15000) && !failed;
    }
    //! The app's user on the shared client, and a peer on a client of its own.
    void pickNames()
    {
        // A filled me_ marks the names as picked. A test may thus call pickNames() before launch()
        // and twoUsers() afterwards, and both work with the same pair of names.
        if (!me_.isEmpty())
            return;
        me_ = testsupport::ProsodyServer::freshName("me");
        other_ = testsupport::ProsodyServer::freshName("peer");
        // The app's stored user id is made equal to the chat name, so notices and chat events
        // belong to one user.
        platform::UserDefaults::standard().setString(me_, "userid");
    }
    void twoUsers()
    {
        pickNames();
        // Some tests call twoUsers() without launching the app, so the shared client may still
        // lack its registration; after a launch it may already have one.
        if (!im().isRegistered())
            im().registerSDKWithAppKey("schoolhome#home", "cert");
        ASSERT_TRUE(account(im(), me_));
        auto& c = testsupport::ProsodyServer::shared();
        // The peer connects to the same server instance as the app but keeps its files in
        // peerDir_, so the two clients share nothing but the server.
        platform::im::xmpp::ServerConfig config;
        config.port = c.c2sPort();
        config.chatDomain = c.domain();
        config.groupDomain = c.groupDomain();
        peer_ = std::make_unique<XmppClient>(config, peerDir_.path());
        peer_->registerSDKWithAppKey("schoolhome#home", "cert");
        ASSERT_TRUE(account(*peer_, other_));
    }
    QList<IMInfo> notices()
    {
        // A new ChatDB is opened for each call, so the result is what the app has stored by then,
        // not a list remembered from an earlier call.
        ChatDB db;
        db.createDataBase();
        return db.findAllIMInfo();
    }

    QString me_, other_;
    // Declared before peer_ and therefore destroyed after it: the directory exists for as long as
    // the client that was given its path.
    QTemporaryDir peerDir_;
    std::unique_ptr<XmppClient> peer_;
};

TEST_F(ImScreensTest, FriendRequestsMakeOneNoticeAndReachTheApplicationsList)
{
    QList<QVariantMap> applies;
    shell::ShellScreens::shared().addNewApply = [&](const QVariantMap& e) { applies << e; };
    launch();
    twoUsers();
    // addBuddy returns an optional error, so "false" here means the request went out. Its arrival
    // is a separate matter, awaited on the next line.
    ASSERT_FALSE(peer_->addBuddy(me_, QStringLiteral("李老师,三年级二班")));
    ASSERT_TRUE(until([&] { return applies.size() == 1; }, 15000));
    // The same request again while the first waits.
    app_->didReceiveBuddyRequest(other_, QStringLiteral("李老师,三年级二班"));
    const QList<IMInfo> stored = notices();
    ASSERT_EQ(stored.size(), 1) << "a repeated pending request makes one notice";
    EXPECT_EQ(stored[0].commandtype, "1");
    EXPECT_EQ(stored[0].commandflag, "1");
    EXPECT_EQ(stored[0].infouserid, other_);
    // The request's text is split at the comma: of "李老师,三年级二班" the part before it, "李老师", is
    // stored as the name.
    EXPECT_EQ(stored[0].groupname, QStringLiteral("李老师"));
    EXPECT_EQ(applies[0].value("username").toString(), other_);
    EXPECT_EQ(applies[0].value("applyStyle").toInt(), 0);
}

TEST_F(ImScreensTest, GroupEventsOfTheGlue)
{
    launch();
    QList<QVariantMap> applies;
    shell::ShellScreens::shared().addNewApply = [&](const QVariantMap& e) { applies << e; };
    platform::UserDefaults::standard().setString("u1", "userid");
    platform::im::Group g = platform::im::Group::withId("g42");
    // Group events come from the chat server; the local stand-in sends none.
    const char* server = "a group event of the chat server: the local chat stand-in sends none";
    testsupport::sideDoor(server, [&] { app_->groupDidLeave(g, platform::im::GroupLeaveReason::UserLeave, std::nullopt); });
    // Checked before the other events are sent, while the table can still be expected to be empty.
    // The same callback with the reason Destroyed follows next.
    EXPECT_TRUE(notices().isEmpty()) << "leaving by oneself records nothing";
    testsupport::sideDoor(server, [&] {
        app_->groupDidLeave(g, platform::im::GroupLeaveReason::Destroyed, std::nullopt);
        app_->didReceiveRejectApplyToJoinGroup("g42", QStringLiteral("家长群"), QString());
    });
    EXPECT_EQ(alertMessage(), QStringLiteral("被拒绝加入群组“家长群”"));
    testsupport::sideDoor(server, [&] {
        app_->didReceiveApplyToJoinGroup("g42", QStringLiteral("家长群"), "p7", QString());
        // The same application with an empty group id. The two applications together must give one
        // entry in the applications list, which is what applies.size() checks below.
        app_->didReceiveApplyToJoinGroup("", QStringLiteral("家长群"), "p7", QString());
        app_->didAcceptInvitationFromGroup(platform::im::Group::withId("g43"), std::nullopt);
    });
    const QList<IMInfo> stored = notices();
    QStringList kinds;
    // Each notice becomes type/flag/group id, such as "5/2/g43" for the accepted invitation to
    // g43. A notice without a group id ends in the slash, as "6/2/" does. Sorting makes the
    // comparison independent of the order in which the table returns its rows.
    for (const IMInfo& n : stored)
        kinds << n.commandtype + "/" + n.commandflag + "/" + n.groupid;
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"5/2/g43", "6/2/", "8/2/g42", "9/1/g42"}));
    ASSERT_EQ(applies.size(), 1);
    EXPECT_EQ(applies[0].value("applyStyle").toInt(), 2);
    ChatDB db;
    db.createDataBase();
    EXPECT_EQ(db.findNameWithGroupid("g43", "u1").groupname, "g43") << "a group without a subject is named by its id";
}

TEST_F(ImScreensTest, RefusedFriendRequestWritesANoticeAndSaysSo)
{
    storeLoggedInUser("abc12345");
    // Picked before the launch so that the app starts with me_ as its user id; twoUsers() below
    // then keeps these names and creates the accounts.
    pickNames();
    server().setReply("checkuserpassword", QJsonObject{{"code", "0"}});
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    twoUsers();
    // Records who asked the peer, so that the refusal is sent after the request has really
    // arrived; refusing earlier would answer a request the peer does not have yet.
    struct Requests : platform::im::Delegate {
        QStringList from;
        void didReceiveBuddyRequest(const QString& u, const QString&) override { from << u; }
    } requests;
    peer_->addDelegate(&requests);
    ASSERT_FALSE(im().addBuddy(other_, "hi"));
    ASSERT_TRUE(until([&] { return requests.from.contains(me_); }, 15000));
    ASSERT_FALSE(peer_->rejectBuddyRequest(me_, "no"));
    const bool shown = until([&] { return alertMessage() == QStringLiteral("您被'%1'拒绝了").arg(other_); }, 15000);
    ASSERT_TRUE(shown) << alertMessage().toStdString() << " / " << notices().size();
    bool found = false;
    // Looks through all notices instead of expecting exactly one, so other notices written since
    // the launch do not disturb the test. Type "3" with the peer's id is the refusal.
    for (const IMInfo& n : notices())
        found |= n.commandtype == "3" && n.infouserid == other_;
    EXPECT_TRUE(found);
    // The delegate lives on this function's stack, while the peer lives until TearDown, so it has
    // to be taken off before the function returns.
    peer_->removeDelegate(&requests);
}

//! The section of the list whose drawn rows show `name` (-1 when none does).
int sectionShowing(ui::TableView* table, const QString& name)
{
    // The texts are joined with a line break so that a name cannot match across the end of one
    // text and the start of the next.
    for (int s = 0; s < table->numberOfSections(); ++s)
        if (ui::TestDriver::rowTexts(table, s).join(QLatin1Char('\n')).contains(name))
            return s;
    return -1;
}

TEST_F(ImScreensTest, BlockListUnblocksOnlyWhenTheServiceConfirms)
{
    twoUsers();
    ASSERT_FALSE(im().blockBuddy(other_));
    ASSERT_TRUE(until([&] { return im().blockedList().contains(other_); }, 15000));
    auto* list = new shell::BlackListViewController;
    auto* nav = new ui::NavigationController(list);
    show(nav);
    ui::TestDriver::settle();
    // The peer's name is freshly made and the sections follow the names, so the section is looked
    // up rather than assumed. The account is new too, so its one blocked user is row 0 there.
    const int section = sectionShowing(list->tableView(), other_);
    ASSERT_GE(section, 0);
    EXPECT_GE(firstRowBelowBar(list->tableView(), nav, section), 0);
    testsupport::sideDoor("the index strip's answers as the table asks them: the driver reads no index strip", [&] {
        EXPECT_TRUE(list->sectionIndexTitles(*list->tableView()).contains(list->sectionTitles()[section]));
        EXPECT_EQ(list->sectionForSectionIndexTitle(*list->tableView(), list->sectionTitles()[section], 0), section);
    });
    screenshotForReview("block_list");

    // The row stays until the service confirms (BlockListRefusalTest holds the
    // answer back); the local chat server may answer while the swipe runs.
    ASSERT_TRUE(ui::TestDriver::swipeDelete(list->tableView(), 0, section));
    ASSERT_TRUE(until([&] { return sectionShowing(list->tableView(), other_) < 0; }, 15000));
    EXPECT_FALSE(im().blockedList().contains(other_));
}

//! A chat client whose service refuses every unblocking, a little later.
class RefusingClient : public platform::im::LocalClient {
public:
    int unblocks = 0;
    void addDelegate(platform::im::Delegate* d) override
    {
        // The base class gets the delegate as well; the copy in delegates_ is what unblockBuddy
        // goes through to deliver its refusal.
        LocalClient::addDelegate(d);
        delegates_ << d;
    }
    void removeDelegate(platform::im::Delegate* d) override
    {
        LocalClient::removeDelegate(d);
        delegates_.removeAll(d);
    }
    QStringList blockedList() const override { return {QStringLiteral("2001")}; }
    OptionalError unblockBuddy(const QString& username) override
    {
        ++unblocks;
        // Returning no error says the request was accepted; the refusal follows half a second
        // later through the delegates. That gap lets a test look at the row while the answer is
        // pending. The client must still exist when the delayed call runs.
        platform::MainQueue::after(0.5, [this, username] {
            for (platform::im::Delegate* d : delegates_)
                testsupport::sideDoor("the stand-in client hands on the server's refusal as the real client does", [&] {
                    d->didFailToUnblockBuddy(username, platform::im::Error{500, QStringLiteral("refused")});
                });
        });
        return std::nullopt;
    }

private:
    QList<platform::im::Delegate*> delegates_;
};

class BlockListRefusalTest : public ShellTest {
protected:
    void TearDown() override
    {
        ShellTest::TearDown();
        // Reset after the base teardown, so that teardown still finds the refusing client in
        // place, and later tests do not inherit it.
        platform::im::Client::resetShared();
    }
};

TEST_F(BlockListRefusalTest, ARefusedUnblockLeavesTheRowReadyForAnotherTry)
{
    auto owned = std::make_unique<RefusingClient>();
    // Ownership moves to the shared slot on the next line; this plain pointer stays usable until
    // TearDown resets the slot. The swap comes before the list is built, so the list meets the
    // refusing client from the start.
    RefusingClient* client = owned.get();
    platform::im::Client::setShared(std::move(owned));
    auto* list = new shell::BlackListViewController;
    show(new ui::NavigationController(list));
    ui::TestDriver::settle();
    const int section = sectionShowing(list->tableView(), QStringLiteral("2001"));
    ASSERT_GE(section, 0);
    // Fetches the cell anew after a layout, because a reload may have replaced it. A missing cell
    // gives an invalid colour.
    const auto rowColour = [&] {
        list->tableView()->layoutIfNeeded();
        ui::TableViewCell* cell = list->tableView()->cellForRow({section, 0});
        return cell ? cell->textLabel()->textColor() : QColor();
    };
    const QColor ready = rowColour();

    // The second round shows that the first refusal left nothing behind: the count must go from 1
    // to 2, which needs the row to accept another swipe.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(ui::TestDriver::swipeDelete(list->tableView(), 0, section));
        EXPECT_EQ(client->unblocks, attempt);
        EXPECT_NE(rowColour(), ready) << "greyed while the service answers";
        // Matches the 0.5 seconds that RefusingClient waits before it refuses; drain() then lets
        // the queued work finish.
        advance(0.5);
        drain();
        EXPECT_EQ(overlayText(), QStringLiteral("操作失败"));
        EXPECT_TRUE(list->unblocking().isEmpty());
        EXPECT_EQ(rowColour(), ready) << attempt;
        EXPECT_EQ(sectionShowing(list->tableView(), QStringLiteral("2001")), section);
        // The first message must be gone before the next round, or its text could satisfy the
        // second round's check.
        advance(3); // the message leaves
    }
}

TEST(BlockListSorting, SectionsByPinyinAndNamesWithoutPinyinUnderHash)
{
    shell::BlackListViewController list;
    const QList<QStringList> sections = testsupport::sideDoor("the sort alone, on names no list shows", [&] {
        return list.sortDataArray({QStringLiteral("王五"), "alice", "1001", QStringLiteral("★"), "Bob"});
    });
    const QStringList titles = list.sectionTitles();
    // The sort returns one section more than there are titles, and that last one is empty. For the
    // extra index, titles.value(i) below would give an empty string instead of reading out of
    // range.
    ASSERT_EQ(sections.size(), titles.size() + 1);
    EXPECT_TRUE(sections.last().isEmpty());
    auto sectionOf = [&](const QString& name) {
        for (int i = 0; i < sections.size(); ++i)
            if (sections[i].contains(name))
                return titles.value(i);
        return QString("<none>");
    };
    EXPECT_EQ(sectionOf(QStringLiteral("王五")), "W");
    EXPECT_EQ(sectionOf("alice"), "A");
    EXPECT_EQ(sectionOf("Bob"), "B");
    EXPECT_EQ(sectionOf(QStringLiteral("★")), "#");
    // For a name of digits the test asks just that it lands in some section, without fixing which.
    EXPECT_NE(sectionOf("1001"), "<none>");
}

TEST_F(ImScreensTest, PushOptionsAreSavedOnlyWhenChanged)
{
    twoUsers();
    auto* options = new shell::PushNotificationViewController;
    // A plain root controller lies beneath the options screen, so the bar has a back button; the
    // count of two buttons further down relies on it.
    auto* nav = new shell::XQNavigationController(new ui::ViewController);
    show(nav);
    nav->pushViewController(options, false);
    ui::TestDriver::settle();
    EXPECT_FALSE(options->_isNoDisturbing);
    ui::TableView* t = options->tableView();
    // The "显示详情" switch lies below the bar, where a finger reaches it.
    EXPECT_GE(firstRowBelowBar(t, nav), 0);
    // The starting position is read, not assumed, and the expected style follows from it: a switch
    // that was on goes to style 0, one that was off to style 1. The second tap restores the start.
    const bool wasOn = options->pushDisplaySwitch()->isOn();
    ASSERT_TRUE(ui::TestDriver::tap(options->pushDisplaySwitch()));
    EXPECT_NE(options->pushDisplaySwitch()->isOn(), wasOn);
    EXPECT_EQ(options->_pushDisplayStyle, wasOn ? 0 : 1);
    ASSERT_TRUE(ui::TestDriver::tap(options->pushDisplaySwitch()));
    EXPECT_EQ(t->cellForRow({1, 2})->accessoryType(), ui::CellAccessory::Checkmark);
    EXPECT_EQ(t->cellForRow({1, 0})->accessoryType(), ui::CellAccessory::None);
    screenshotForReview("push_options");

    ASSERT_TRUE(ui::TestDriver::selectRow(t, 0, 1));
    // Declining the question must leave the setting as it was; the next step picks a row in
    // section 1 instead.
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0)); // "no"
    EXPECT_FALSE(options->_isNoDisturbing);
    ASSERT_TRUE(ui::TestDriver::selectRow(t, 1, 1));
    EXPECT_EQ(t->cellForRow({1, 1})->accessoryType(), ui::CellAccessory::Checkmark);
    // The check at the end expects display style 1, so the switch is brought to "on" whatever its
    // starting position was.
    if (!options->pushDisplaySwitch()->isOn()) {
        ASSERT_TRUE(ui::TestDriver::tap(options->pushDisplaySwitch()));
    }
    ui::TestDriver::settle(0.5);
    ASSERT_EQ(ui::TestDriver::navigationBarButtons(nav).size(), 2); // the back button and "保存"
    ASSERT_TRUE(ui::TestDriver::tap(ui::TestDriver::navigationBarButtons(nav).last()));
    // Saving goes through the service, so the client's options are awaited. The hours checked
    // next, 22 to 7, form a window that runs past midnight.
    ASSERT_TRUE(until([&] { return im().pushOptions().noDisturbing; }, 15000));
    EXPECT_EQ(im().pushOptions().noDisturbingStartH, 22);
    EXPECT_EQ(im().pushOptions().noDisturbingEndH, 7);
    EXPECT_EQ(im().pushOptions().displayStyle, 1);
}

TEST_F(ImScreensTest, DiagnosticsShowTheClientVersion)
{
    auto* debug = new shell::DebugViewController;
    auto* nav = new ui::NavigationController(new ui::ViewController);
    show(nav);
    nav->pushViewController(debug, false);
    ui::TestDriver::settle();
    debug->tableView()->layoutIfNeeded();
    ASSERT_NE(debug->tableView()->cellForRow({0, 0}), nullptr);
    EXPECT_GE(firstRowBelowBar(debug->tableView(), nav), 0);
    EXPECT_EQ(debug->tableView()->cellForRow({0, 0})->detailTextLabel()->text(), im().version());
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav), QStringLiteral("诊断"));
    ASSERT_TRUE(ui::TestDriver::tap(debug->uploadButton()));
    screenshotForReview("im_diagnostics");
    // value(0) yields a null pointer for an empty list, where indexing would be out of range. One
    // controller left afterwards means the screen was popped back to the root.
    ASSERT_TRUE(ui::TestDriver::tap(ui::TestDriver::navigationBarButtons(nav).value(0))); // the bar's back
    ui::TestDriver::settle();
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

} // namespace
