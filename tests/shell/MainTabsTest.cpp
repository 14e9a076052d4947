#include "ShellTest.h"
#include "support/SideDoor.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/Image.h"

#include "platform/audio/SystemSound.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/im/ImMessage.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/TestDriver.h"
#include "shell/AppDelegate.h"
#include "shell/LoginState.h"
#include "shell/MainViewController.h"
#include "shell/ShellConfig.h"
#include "shell/ShellScreens.h"
#include "shell/XQNavigationController.h"

#include <QPointer>

#include <memory>
using namespace shelltest;
using shell::MainViewController;

namespace {

class MainTabsTest : public ShellTest {
protected:
    // The password decides whether the weak-password alert comes up; the role and the number of
    // schools decide whether the join-a-class screen opens. All of it is stored before launch(),
    // which reads it. The addClass factory is set here each time, so one that a test sets
    // beforehand is replaced.
    void enter(const QString& password, const QString& role, int schools)
    {
        storeLoggedInUser(password);
        auto& d = platform::UserDefaults::standard();
        d.setString(role, "roleid");
        d.setInteger(schools, "schoolinfolist");
        shell::ShellScreens::shared().addClass = [] { return new shell::EmptyTabViewController("加入班级"); };
        server().setReply("checkuserpassword", QJsonObject{{"code", "0"}});
        launch();
        // Catches links the app would open, so a test can compare them. It comes after launch()
        // because it is set on the running app, and a second enter() in the same test sets it
        // anew.
        app_->openURLHandler = [this](const QString& url) { opened_ << url; };
        ASSERT_TRUE(until([&] { return tabs() != nullptr; }));
    }
    MainViewController* tabs() { return rootAs<MainViewController>(); }
    ui::NavigationController* nav() { return app_->rootNavigationConroller(); }
    QList<ui::View*> barButtons() { return ui::TestDriver::navigationBarButtons(nav()); }
    // Counts the navigation stack: 1 is the tabs alone, and each screen pushed over them adds one.
    int screens() { return app_->rootNavigationConroller()->count(); }
    void post(const char* name) { platform::NotificationCenter::defaultCenter().postNotificationName(name); }
    QStringList opened_;
};

TEST_F(MainTabsTest, FourTabsWithTheirTitlesAndButtons)
{
    enter("abc12345", "P_TEACHER", 1);
    MainViewController* t = tabs();
    QStringList titles;
    QList<int> tags;
    for (ui::ViewController* screen : t->viewControllers()) {
        titles << screen->tabBarItem()->title();
        tags << screen->tabBarItem()->tag();
    }
    EXPECT_EQ(titles, (QStringList{"首页", "通知", "微门户", "设置"}));
    // The tags are not the positions: the fourth tab sits at index 3 but carries tag 4.
    EXPECT_EQ(tags, (QList<int>{0, 1, 2, 4}));
    // Each tab item shows drawn pictures, in both states.
    for (ui::ViewController* screen : t->viewControllers())
        for (const QString& name : {screen->tabBarItem()->imageName(), screen->tabBarItem()->selectedImageName()})
            EXPECT_FALSE(ui::Image::named(name).isNull()) << name.toStdString();
    // Draws everything once, so that a picture missing at drawing time would leave its line in the
    // log checked next.
    t->view()->repaint();
    EXPECT_TRUE(logLines().filter("image not found").isEmpty()) << logLines().filter("image not found").join(' ').toStdString();
    EXPECT_EQ(t->selectedIndex(), 0);
    // Below the opaque bar the tabs keep their tab bar at the bottom of the screen.
    EXPECT_EQ(ui::TestDriver::screenFrame(t->tabBar()).bottom(), ui::PhoneWindow::shared().screenSize().height());
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav()), "张三");
    // The whole list is compared: on the first tab the add-class button is there and nothing else
    // is.
    EXPECT_EQ(barButtons(), QList<ui::View*>{t->addClassItem()->customView()});
    auto* addClass = qobject_cast<ui::Button*>(t->addClassItem()->customView());
    ASSERT_NE(addClass, nullptr);
    EXPECT_EQ(addClass->currentTitle(), QStringLiteral("加入班级"));
    // Compares the area of the title with the button's own bounds, both in the button's
    // coordinates, so a title cut off at the edge fails.
    EXPECT_TRUE(QRectF(addClass->rect()).contains(addClass->titleRect())) << "the title shows on its pill";

    // The last tap returns to the first tab, to show that the add-class button comes back and not
    // only goes away. The titles are those of the navigation bar, which may differ from the tab's:
    // "设置" becomes "系统设置", and "首页" gives way to the user's name.
    const struct {
        int index;
        const char* title;
        bool addClass;
    } taps[] = {{1, "通知", false}, {2, "微门户", false}, {3, "系统设置", false}, {0, "张三", true}};
    for (const auto& tap : taps) {
        ASSERT_TRUE(ui::TestDriver::tap(t->tabBar()->itemView(tap.index)));
        EXPECT_EQ(ui::TestDriver::navigationTitle(nav()), QString::fromUtf8(tap.title));
        EXPECT_EQ(barButtons().contains(t->addClassItem()->customView()), tap.addClass) << tap.title;
    }
    EXPECT_TRUE(postedNames().contains("pushchanel"));
}

//! The notices tab as the main tabs meet it: on coming into view it asks for
//! the search button on its boxes and for none on its send menu, and again
//! each time the person switches between them.
class NoticesTabStandIn : public shell::EmptyTabViewController, public shell::NoticesTab {
public:
    NoticesTabStandIn() : EmptyTabViewController("通知") {}
    // Changes the state first and then asks, since ask() reads it. The state is kept while the tab
    // is out of view, so viewDidAppear() repeats the last wish.
    void openSendMenu() { sendMenu_ = true; ask(); }
    void openInbox() { sendMenu_ = false; ask(); }
    void searchxxtAction() override { ++searches; }
    int searches = 0;

protected:
    void viewDidAppear(bool) override { ask(); }

private:
    void ask()
    {
        // The wish travels in the notification's object, as the text "show" or "noshow".
        platform::NotificationCenter::defaultCenter().postNotificationName("NotificationShowSearchButton",
                                                                           sendMenu_ ? "noshow" : "show");
    }
    bool sendMenu_ = false;
};

TEST_F(MainTabsTest, TheNoticesTabShowsItsSearchButtonOnTheInboxOnly)
{
    // Filled by the factory when the tabs are built and null until then. As a QPointer it does not
    // keep the screen alive and turns null if the screen is destroyed.
    QPointer<NoticesTabStandIn> notices;
    shell::ShellScreens::shared().notices = [&notices] { return notices = new NoticesTabStandIn; };
    enter("abc12345", "P_TEACHER", 1);
    MainViewController* t = tabs();
    ASSERT_TRUE(notices);
    ui::View* search = t->searchItem()->customView();
    ui::View* addClass = t->addClassItem()->customView();
    // The notices tab exists but has not come into view, so its button must not be on the bar yet.
    EXPECT_EQ(barButtons(), QList<ui::View*>{addClass});

    ASSERT_TRUE(ui::TestDriver::tap(t->tabBar()->itemView(1)));
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav()), "通知");
    ASSERT_EQ(barButtons(), QList<ui::View*>{search}) << "the inbox offers the search";
    ASSERT_TRUE(ui::TestDriver::tap(search));
    // One tap on the bar button arrives as one call of searchxxtAction() on the tab's own screen.
    EXPECT_EQ(notices->searches, 1);

    notices->openSendMenu();
    EXPECT_TRUE(barButtons().isEmpty()) << "no search over the send menu";
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav()), "通知");

    ASSERT_TRUE(ui::TestDriver::tap(t->tabBar()->itemView(0)));
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav()), "张三");
    EXPECT_EQ(barButtons(), QList<ui::View*>{addClass});
    ASSERT_TRUE(ui::TestDriver::tap(t->tabBar()->itemView(1)));
    // The tab was left on its send menu and asks for no button when it reappears, so the search
    // must not return by itself.
    EXPECT_TRUE(barButtons().isEmpty()) << "back on the send menu";
    notices->openInbox();
    EXPECT_EQ(barButtons(), QList<ui::View*>{search});

    // A push selects the notices tab by position: the tab's own request sets the bar.
    ASSERT_TRUE(ui::TestDriver::tap(t->tabBar()->itemView(2)));
    EXPECT_TRUE(barButtons().isEmpty());
    // Selects without a tap on the tab bar. Title and button must come out the same as on the
    // tapped way.
    t->setSelectedIndex(1);
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav()), "通知");
    EXPECT_EQ(barButtons(), QList<ui::View*>{search});
    ASSERT_TRUE(ui::TestDriver::tap(t->tabBar()->itemView(3)));
    EXPECT_TRUE(barButtons().isEmpty());
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav()), "系统设置");
}

TEST_F(MainTabsTest, WeakPasswordPromptsAndLaterOpensJoinAClassForAParent)
{
    // Seven characters are one too few for a strong password, and a parent with no school is the
    // one who gets the join-a-class screen. The test needs both at once.
    enter("abc1234", "P_USER", 0);
    ui::AlertView* alert = ui::TestDriver::currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag, MainViewController::kPasswordAlertTag);
    EXPECT_EQ(alert->message(), "您的密码过于简单，请修改密码");
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(1)); // 下次再说
    // Closing the alert opens nothing at once; the screen comes only after the delay that
    // advance() lets pass.
    EXPECT_EQ(screens(), 1);
    advance(1.0);
    ui::TestDriver::settle();
    EXPECT_EQ(screens(), 2);
}

TEST_F(MainTabsTest, JoinAClassOpensOnlyForAParentWithoutSchools)
{
    // Role and number of schools must both fit: the second case changes only the role, the third
    // only the number, and either is enough to keep the screen away.
    const struct {
        const char* role;
        int schools;
        int screens;
    } cases[] = {{"P_USER", 0, 2}, {"P_TEACHER", 0, 1}, {"P_USER", 1, 1}};
    for (const auto& c : cases) {
        // The app of the last round goes first; enter() then stores the new role and number and
        // launches again.
        app_.reset();
        enter("abc12345", c.role, c.schools);
        // The password is strong here, so no alert stands between the launch and the join-a-class
        // screen.
        EXPECT_EQ(ui::TestDriver::currentAlert(), nullptr);
        advance(1.0);
        ui::TestDriver::settle();
        EXPECT_EQ(screens(), c.screens) << c.role << c.schools;
    }
}

TEST_F(MainTabsTest, TheLaunchScreenStaysInFrontOfTheJoinClassScreen)
{
    auto& named = shell::ShellScreens::shared();
    named.registerScreen("chat", [](const QString& peer) -> ui::ViewController* {
        return new shell::EmptyTabViewController(peer);
    });
    // The part before the colon picks the registered screen and the rest is its argument: "2001"
    // reaches the factory as peer and becomes the title.
    named.launchScreen = "chat:2001";
    enter("abc12345", "P_USER", 0);
    ui::TestDriver::settle(0.5); // the push, not yet the join-class screen's second
    auto* nav = app_->rootNavigationConroller();
    ASSERT_EQ(screens(), 2);
    EXPECT_EQ(ui::TestDriver::topScreen(nav)->title(), "2001");
    advance(1.0);
    ui::TestDriver::settle();
    // From the bottom up the stack is now the tabs, the join-a-class screen and the chat: the late
    // screen went in below the top one.
    ASSERT_EQ(screens(), 3);
    EXPECT_EQ(ui::TestDriver::topScreen(nav)->title(), "2001") << "the asked-for screen stays on top";
    nav->popViewController(false);
    ui::TestDriver::settle();
    EXPECT_EQ(ui::TestDriver::topScreen(nav)->title(), "加入班级") << "met on the way back";
}

TEST_F(MainTabsTest, OneVersionOrOfflineAlertAtATime)
{
    enter("abc1234", "P_TEACHER", 1);
    ASSERT_EQ(ui::TestDriver::currentAlert()->tag, MainViewController::kPasswordAlertTag);
    post("NewVersionNotification");
    post("TakeOffLineNotification");
    // The version notice takes the place of the password alert. The offline notice that follows
    // does not take the place of the version notice, so one alert is left, and it is the first of
    // the two.
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::TestDriver::currentAlert()->tag, MainViewController::kNewVersionAlertTag);
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    EXPECT_EQ(opened_, QStringList{shell::ShellConfig::defaultInstallLink()});
    // The offline notice was passed over and must not leave its flag set.
    EXPECT_FALSE(tabs()->isShowTakeOffAlert);

    // With the first alert answered the way is free again, and the same notice may show once more.
    post("NewVersionNotification");
    EXPECT_EQ(ui::TestDriver::currentAlert()->tag, MainViewController::kNewVersionAlertTag);
}

TEST_F(MainTabsTest, ForcedLogoutChangesOnlyTheLoginState)
{
    enter("abc12345", "P_TEACHER", 1);
    post("TakeOffLineNotification");
    ASSERT_EQ(ui::TestDriver::currentAlert()->message(), "同一账号已在其他设备登录");
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    auto& d = platform::UserDefaults::standard();
    EXPECT_EQ(d.stringForKey("login_type"), "login");
    EXPECT_EQ(d.stringForKey("login_auto"), "no");
    EXPECT_EQ(d.stringForKey("checkuserpasswordmodified"), "NO");
    // The saved password goes, but the login name and user id checked next stay.
    EXPECT_TRUE(shell::LoginState::savedPassword().isEmpty());
    EXPECT_EQ(d.stringForKey("login_name"), "parent01");
    EXPECT_EQ(d.stringForKey("userid"), "1001");
    EXPECT_FALSE(app_->m_isLogin);
}

} // namespace

// The launch option opens screens by name, and screens that need an argument
// (a chat peer, a group id) as "<name>:<argument>".
TEST(ShellScreensTest, NamesWithAndWithoutAnArgument)
{
    shell::ShellScreens screens;
    screens.registerScreen("settings", [] { return new shell::EmptyTabViewController("设置"); });
    // This factory takes an argument and may answer null, here for an empty one. That is no
    // unknown name: hasScreen() still says true while makeScreen() gives no screen.
    screens.registerScreen("chat", [](const QString& peer) -> ui::ViewController* {
        return peer.isEmpty() ? nullptr : new shell::EmptyTabViewController(peer);
    });
    struct Case {
        const char* name;
        bool known;
        const char* title;
    };
    // Only the first colon divides name and argument, so "chat:a:b" gives "a:b". "chat:" and
    // "chat" both hand over an empty argument, and an unknown name stays unknown with or without
    // one.
    for (const Case& c : {Case{"settings", true, "设置"}, Case{"chat:teacher01", true, "teacher01"},
                          Case{"chat:a:b", true, "a:b"}, Case{"chat:", true, nullptr}, Case{"chat", true, nullptr},
                          Case{"unknown", false, nullptr}, Case{"unknown:x", false, nullptr}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screens.hasScreen(c.name), c.known);
        // The caller owns the new screen, and the pointer deletes it at the end of each round;
        // null is an expected result.
        std::unique_ptr<ui::ViewController> screen(screens.makeScreen(c.name));
        EXPECT_EQ(screen ? screen->title() : QString(), c.title ? QString::fromUtf8(c.title) : QString());
    }
    // The names come in alphabetical order, not in that of registration, and a screen that takes
    // an argument is listed with a placeholder for it.
    EXPECT_EQ(screens.screenNames(), QStringList({"chat:<argument>", "settings"}));
}

namespace {

// The main tabs' share of the chat events: the 3-second sound gate and the
// local notification of a message that comes while the app is in the background.
class MainTabsChatTest : public MainTabsTest {
protected:
    // Counts all vibrations played so far, so a test has to compare with a count taken earlier.
    static int vibrations()
    {
        return int(platform::audio::SystemSound::playedForTesting().count(platform::audio::SystemSound::kVibrate));
    }
    // Sets both a sender id and a group sender's name, so the notification texts show which one
    // was used: the name for a group, the id for a single chat.
    static platform::im::MessagePtr message(platform::im::MessageBodyType type, const QString& text, bool group)
    {
        auto m = std::make_shared<platform::im::Message>();
        m->from = "teacher01";
        m->groupSenderName = QStringLiteral("李老师");
        m->messageType = group ? platform::im::MessageType::GroupChat : platform::im::MessageType::Chat;
        platform::im::MessageBody body;
        body.type = type;
        body.text = text;
        m->messageBodies << body;
        return m;
    }
};

TEST_F(MainTabsChatTest, SoundAtMostEveryThreeSecondsAndANotificationInTheBackground)
{
    enter("abc12345", "P_TEACHER", 1);
    MainViewController* t = tabs();
    // Taken after the launch, so that only the messages sent below are counted.
    const int before = vibrations();
    const char* peer = "a peer's message from the chat server: the local chat stand-in has no peer";
    testsupport::sideDoor(peer, [&] { t->didReceiveMessage(message(platform::im::MessageBodyType::Text, "hi", false)); });
    advance(2);
    testsupport::sideDoor(peer, [&] { t->didReceiveMessage(message(platform::im::MessageBodyType::Text, "again", false)); });
    EXPECT_EQ(vibrations() - before, 1) << "two messages 2 s apart sound once";
    // The messages come at 0, 2 and 3 s. The third sounds although the second was only 1 s before
    // it, so the gate counts from the last sound and a silent message does not hold it shut.
    advance(1);
    testsupport::sideDoor(peer, [&] { t->didReceiveMessage(message(platform::im::MessageBodyType::Text, "third", false)); });
    EXPECT_EQ(vibrations() - before, 2);
    EXPECT_TRUE(platform::push::RemoteNotifications::shared().scheduledLocalNotifications().empty())
        << "no notification in the foreground";

    testsupport::sideDoor("the app going to the background: the offscreen window system sends no such event",
                          [&] { app_->applicationWillResignActive(); });
    // With no delay the notification is already scheduled when the list is read just below.
    platform::push::RemoteNotifications::shared().setLatency(0);
    testsupport::sideDoor(peer, [&] { t->didReceiveMessage(message(platform::im::MessageBodyType::Image, QString(), true)); });
    const auto scheduled = platform::push::RemoteNotifications::shared().scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1u);
    // An image has no text, so a fixed label in brackets stands for it after the group sender's
    // name.
    EXPECT_EQ(scheduled[0].alertBody, QStringLiteral("李老师:[图片]"));
    EXPECT_EQ(scheduled[0].alertAction, QStringLiteral("打开"));
    EXPECT_EQ(MainViewController::notificationBody(*message(platform::im::MessageBodyType::Text, "你好", false)),
              QStringLiteral("teacher01:你好"));
    // For a file the text "x" is not shown; sender and colon are all that is left.
    EXPECT_EQ(MainViewController::notificationBody(*message(platform::im::MessageBodyType::File, "x", false)),
              QStringLiteral("teacher01:"));
}

} // namespace
