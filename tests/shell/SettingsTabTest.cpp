// The settings tab: its menu, the web-page cache, the version check, the
// logout with its hold, and the contact pages.
#include "ShellTest.h"

#include "platform/core/AppHome.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "platform/core/Bundle.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/LocalClient.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/core/Window.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/LoginState.h"
#include "shell/MainViewController.h"
#include "shell/SettingViewController.h"
#include "shell/ShellScreens.h"
#include "shell/VersionCheck.h"
#include "shell/XQNavigationController.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace shelltest;
using shell::SettingViewController;

namespace {

// Fixture for tests that need a running, logged-in app with the settings tab in front. Each test
// gets its controller from enterSettings(), and opened_ gathers the URLs that the app delegate
// passes to its openURLHandler.
class SettingsTabTest : public ShellTest {
protected:
    platform::UserDefaults& d() { return platform::UserDefaults::standard(); }
    // Starts the app as a returning user. The stored login and the accepting reply to the password
    // check have to be in place before launch(), because the start-up depends on both to reach the
    // tabs. The result is null when the tab at index 3 shows another kind of controller.
    SettingViewController* enterSettings()
    {
        storeLoggedInUser("abc12345");
        server().setReply("checkuserpassword", QJsonObject{{"code", "0"}});
        launch();
        // launch() builds a new AppDelegate, so the handler can only be set afterwards, and a
        // second launch() in the same test starts without it.
        app_->openURLHandler = [this](const QString& url) { opened_ << url; };
        EXPECT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
        auto* tabs = rootAs<shell::MainViewController>();
        tabs->setSelectedIndex(3);
        ui::TestDriver::settle();
        return qobject_cast<SettingViewController*>(tabs->selectedViewController());
    }
    // Reloads and lays out the table first, so a title that depends on outside state, such as the
    // cache size, is worked out anew. A row without a cell gives a marker text, which makes a
    // comparison fail readably instead of crashing on null.
    QString rowTitle(SettingViewController* s, int section, int row)
    {
        s->tableView()->reloadData();
        s->tableView()->layoutIfNeeded();
        auto* cell = qobject_cast<shell::SettingViewTableViewCell*>(s->tableView()->cellForRow({section, row}));
        return cell ? cell->titleLabel->text() : QString("<off screen>");
    }
    // Puts a file of exactly the given size into the web-page cache folder.
    static void writeCache(const QString& name, qint64 bytes)
    {
        const QString path = platform::AppHome::tmp() + "/WebView/" + name;
        // The name may hold a subfolder, as in "URLCACHE/a", and QFile does not create missing
        // folders when it opens a file.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }
    QStringList opened_;
};

TEST(VersionCheckTest, OnlyAStrictlyNewerNumberCounts)
{
    // The parts are expected to compare as numbers, not as text: 2.10 beats 2.9 because 10 > 9,
    // while 1.09 equals 1.9. A missing part counts as zero, so "2" is no newer than "2.0" but
    // "2.0.1" is. An empty or wordy server version is not newer.
    const struct {
        const char* server;
        const char* running;
        bool newer;
    } cases[] = {
        {"2.1", "2.0", true},   {"2.0", "2.0", false}, {"1.9", "2.0", false}, {"1.09", "1.9", false},
        {"2.10", "2.9", true},  {"2", "2.0", false},   {"2.0.1", "2.0", true}, {"", "2.0", false},
        {"abc", "2.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::isNewerVersion(c.server, c.running), c.newer) << c.server << " vs " << c.running;
    EXPECT_TRUE(shell::isNewerVersion("2.1", QString())) << "a running version without a number: any other text";
}

TEST_F(SettingsTabTest, MenuRowsAndCacheTitle)
{
    SettingViewController* s = enterSettings();
    ASSERT_NE(s, nullptr);
    // Three sections of three rows, read section by section. The cache title is the seventh entry,
    // which makes it section 2, row 0.
    const QStringList expected{"个人设置", "我的班级", "子女管理", "我的收藏", "推荐给好友",
                               "联系我们", "清除缓存 （0.00M）", "检查更新", "帮助"};
    QStringList titles;
    for (int section = 0; section < 3; ++section)
        for (int row = 0; row < 3; ++row)
            titles << rowTitle(s, section, row);
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(s->logoutButton()->currentTitle(), QStringLiteral("注销"));
    screenshotForReview("settings_tab");

    // 1048576 + 524288 = 1572864 bytes, and divided by 1048576 that is 1.50M. One file lies in a
    // subfolder, so the sum has to reach below the top level.
    writeCache("URLCACHE/a", 1048576);
    writeCache("b", 524288);
    EXPECT_EQ(rowTitle(s, 2, 0), QStringLiteral("清除缓存 （1.50M）"));
    // selectRow() takes the row before the section, the reverse of rowTitle(): (0, 2) here is the
    // cell that rowTitle(s, 2, 0) reads.
    ui::TestDriver::selectRow(s->tableView(), 0, 2);
    ASSERT_EQ(ui::TestDriver::currentAlert()->title(), QStringLiteral("确定清除缓存吗？"));
    ui::TestDriver::tapAlertButton(0);
    EXPECT_EQ(overlayText(), QStringLiteral("缓存清理完毕"));
    // Clearing empties the folder but keeps the folder itself, so both halves are checked.
    EXPECT_TRUE(QDir(platform::AppHome::tmp() + "/WebView").exists());
    EXPECT_TRUE(QDir(platform::AppHome::tmp() + "/WebView").isEmpty());
    EXPECT_EQ(rowTitle(s, 2, 0), QStringLiteral("清除缓存 （0.00M）"));
}

TEST_F(SettingsTabTest, VersionRowOffersOnlyANewerVersion)
{
    SettingViewController* s = enterSettings();
    const QString own = platform::Bundle::shortVersion();
    // Recorded after enterSettings(), since the check made at launch can change this key. A
    // version equal to the running one is not newer, so the row must answer with the plain "latest
    // version" message.
    d().setString(own, "serviceVersion");
    ui::TestDriver::selectRow(s->tableView(), 1, 2);
    ASSERT_EQ(ui::TestDriver::currentAlert()->title(), QStringLiteral("更新"));
    EXPECT_EQ(alertMessage(), QStringLiteral("此版本为最新版本") + own);
    ui::TestDriver::tapAlertButton(0);

    d().setString("999.0", "serviceVersion");
    d().setString("https://dl.example/app.plist", "serviceUpdateUrl");
    ui::TestDriver::selectRow(s->tableView(), 1, 2);
    ASSERT_EQ(ui::TestDriver::currentAlert()->title(), QStringLiteral("新版本提示"));
    EXPECT_EQ(alertMessage(), QStringLiteral("当前版本：%1\n最新版本：999.0").arg(own));
    ui::TestDriver::tapAlertButton(0);
    ASSERT_EQ(opened_.size(), 1);
    // The manifest address is percent-encoded as a whole, so its colon and slashes stay inside the
    // url parameter.
    EXPECT_EQ(opened_[0], "itms-services://?action=download-manifest&url=https%3A%2F%2Fdl.example%2Fapp.plist");
}

TEST_F(SettingsTabTest, AVersionNoLongerAnnouncedIsNoLongerOffered)
{
    // An update recorded by an earlier check, withdrawn since: the check answers without a version.
    d().setString("999.0", "serviceVersion");
    d().setString("https://dl.example/app.plist", "serviceUpdateUrl");
    // Code 0 with no version field is a successful answer that announces nothing. It must remove
    // both recorded keys, not just leave them as they were.
    server().setReply("getiosnewversion", QJsonObject{{"code", "0"}});
    SettingViewController* s = enterSettings();
    // Waits for the request and for its effect: the request is counted before its reply has been
    // handled, so the count alone would let the checks run too early.
    ASSERT_TRUE(until([&] { return requestsTo("getiosnewversion") > 0 && d().stringForKey("serviceVersion").isNull(); }));
    EXPECT_TRUE(d().stringForKey("serviceUpdateUrl").isNull());
    ui::TestDriver::selectRow(s->tableView(), 1, 2);
    ASSERT_EQ(ui::TestDriver::currentAlert()->title(), QStringLiteral("更新"));
    EXPECT_EQ(alertMessage(), QStringLiteral("此版本为最新版本") + platform::Bundle::shortVersion());
    ui::TestDriver::tapAlertButton(0);
    EXPECT_TRUE(opened_.isEmpty());

    // A refused check (another code) keeps what is recorded.
    d().setString("999.0", "serviceVersion");
    ASSERT_TRUE(d().synchronize());
    server().setReply("getiosnewversion", QJsonObject{{"code", "1"}});
    // Destroys the old delegate before the new one is built. Without this, launch() would
    // construct the second while the first still lives, because the assignment frees the old
    // object last.
    app_.reset();
    launch(); // the app opened again checks again
    // Two requests mean that the relaunch has asked again. Nothing outstanding means that the
    // refusal has been received; otherwise the unchanged value could be read before the reply had
    // a chance to touch it.
    ASSERT_TRUE(until([&] {
        return requestsTo("getiosnewversion") >= 2 && serverclient::JSONReplyOperation::outstanding() == 0;
    }));
    EXPECT_EQ(d().stringForKey("serviceVersion"), "999.0");
}

TEST_F(SettingsTabTest, NamedRowsOpenTheirScreens)
{
    // Registers a simple titled screen under the row's name, so the test can recognise it by its
    // navigation title.
    shell::ShellScreens::shared().registerScreen("子女管理", [] { return new shell::EmptyTabViewController("子女管理"); });
    SettingViewController* s = enterSettings();
    ui::TestDriver::selectRow(s->tableView(), 2, 0);
    ui::TestDriver::settle();
    EXPECT_EQ(ui::TestDriver::navigationTitle(app_->rootNavigationConroller()), QStringLiteral("子女管理"));
    // Returns to the tabs first, so that the next title belongs to a screen opened from the
    // settings table and not to the one still on top.
    ASSERT_TRUE(ui::TestDriver::tap(app_->rootNavigationConroller()->navigationBar()->backButton()));
    ui::TestDriver::settle();
    ui::TestDriver::selectRow(s->tableView(), 0, 0);
    ui::TestDriver::settle();
    EXPECT_EQ(ui::TestDriver::navigationTitle(app_->rootNavigationConroller()), QStringLiteral("用户信息"));
}

TEST_F(SettingsTabTest, LogoutHoldsThreeSecondsThenShowsTheLoginPage)
{
    SettingViewController* s = enterSettings();
    ui::TableView* t = s->tableView();
    // Scrolls to the end to bring the logout button into reach of a tap. Content 700 high in a
    // table of 500 gives an offset of 200; content shorter than the table would give a negative
    // offset, which qMax holds at 0.
    t->setContentOffset({0, qMax(0.0, t->contentSize().height() - t->height())});
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::tap(s->logoutButton()));
    // The login state is dropped at once, while the change of screen waits for the hold to end.
    ASSERT_TRUE(until([&] { return !shell::LoginState::isLoggedIn(); }));
    EXPECT_FALSE(shell::LoginState::isLoggedIn());
    EXPECT_EQ(d().stringForKey("login_auto"), "no");
    EXPECT_EQ(shell::LoginState::savedPassword(), QString(""));
    EXPECT_NE(rootAs<shell::MainViewController>(), nullptr) << "the tabs stay during the hold";
    EXPECT_FALSE(app_->window()->isUserInteractionEnabled());
    // 2.9 and then 0.2 seconds bracket the three-second hold: the tabs must still be there at 2.9
    // and the login page must come by 3.1. until() adds no time to the test clock.
    advance(2.9);
    EXPECT_NE(rootAs<shell::MainViewController>(), nullptr);
    advance(0.2);
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    EXPECT_TRUE(app_->window()->isUserInteractionEnabled());
}

TEST_F(SettingsTabTest, ALogoutOnAFullDiskStillLeavesTheNextLaunchOnTheLoginPage)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    SettingViewController* s = enterSettings();
    ASSERT_NE(s, nullptr);
    // Stores the logged-in state before the disk fills. The disk then holds a login that the
    // logout cannot simply overwrite, which is the case the relaunch has to get right.
    ASSERT_TRUE(d().synchronize());
    ASSERT_TRUE(disk.fill());

    ui::TableView* t = s->tableView();
    t->setContentOffset({0, qMax(0.0, t->contentSize().height() - t->height())});
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::tap(s->logoutButton()));
    ASSERT_TRUE(until([&] { return !shell::LoginState::isLoggedIn(); }));
    advance(3.1);
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));

    // The next launch reads what the disk holds.
    const auto relaunch = [&] {
        app_.reset();
        platform::UserDefaults::resetStandard();
        platform::CredentialStore::resetShared();
        launch();
        return until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; });
    };
    ASSERT_TRUE(relaunch()) << "the launch after the logout goes to the login page";
    auto* page = rootAs<shell::LoginPageViewController>();
    // The name comes from storeLoggedInUser(). A logout clears the password but keeps the name for
    // the next login.
    EXPECT_EQ(page->userName()->text(), "parent01");
    EXPECT_EQ(page->pwd()->text(), QString("")) << "the saved password went with the logout";
    EXPECT_FALSE(shell::LoginState::isLoggedIn());

    // With room again, the logout is stored and its mark goes.
    disk.release();
    // No second logout is made here: this launch itself has to finish storing the earlier one.
    ASSERT_TRUE(relaunch());
    EXPECT_FALSE(QFileInfo::exists(shell::LoginState::loggedOutMarkPath()));
    // Reads through a fresh store, so the empty password comes from what was saved and not from a
    // value held in memory.
    platform::CredentialStore::resetShared();
    EXPECT_EQ(platform::CredentialStore::shared().readPassword("login_pwd"), QString(""));
    EXPECT_EQ(rootAs<shell::LoginPageViewController>()->pwd()->text(), QString(""));
}

TEST_F(SettingsTabTest, ContactPageCallsMailsAndLogsOutAsTheSettingsTabDoes)
{
    SettingViewController* s = enterSettings();
    ui::TestDriver::selectRow(s->tableView(), 2, 1);
    ui::TestDriver::settle();
    auto* page = qobject_cast<shell::ContactUSViewController*>(app_->rootNavigationConroller()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("联系我们"));
    screenshotForReview("contact_page");
    // Each button's text is drawn whole inside the button, the long mail address too.
    for (const QString& start : {QStringLiteral("拨打电话"), QStringLiteral("发送邮件"), QStringLiteral("注销登录")}) {
        auto* button = ui::TestDriver::find<ui::Button>(
            page->view(), [&](ui::Button* b) { return b->currentTitle().startsWith(start); });
        ASSERT_NE(button, nullptr) << start.toStdString();
        ui::Label* label = button->titleLabel();
        const QString text = button->currentTitle();
        // The text must fit its label, and the label must lie within the button. The width check
        // alone would pass a label that sticks out over the button's edge.
        EXPECT_LE(ui::Text::widthWithFont(text, label->effectiveFont()), label->width()) << text.toStdString();
        EXPECT_TRUE(QRectF(button->rect()).contains(QRectF(label->frame()))) << text.toStdString();
        if (start == QStringLiteral("发送邮件")) {
            EXPECT_TRUE(text.endsWith(page->mailAddress()));
        }
    }

    QList<QUrl> links;
    // Records each link, then accepts only mailto. Refusing tel stands for a device that cannot
    // call, which is what brings up the "not supported" alert.
    ui::Application::setOpenURLHandler([&](const QUrl& url) {
        links << url;
        return url.scheme() == "mailto";
    });
    // The ASSERT macros return from the function they are in, so a failure here leaves only this
    // lambda and the test goes on.
    const auto tapButton = [&](const QString& start) {
        auto* button = ui::TestDriver::find<ui::Button>(
            page->view(), [&](ui::Button* b) { return b->currentTitle().startsWith(start); });
        ASSERT_NE(button, nullptr) << start.toStdString();
        ASSERT_TRUE(ui::TestDriver::tap(button)) << start.toStdString();
    };
    tapButton(QStringLiteral("拨打电话"));
    ASSERT_NE(ui::TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(ui::TestDriver::currentAlert()->title(), QStringLiteral("拨打电话功能"));
    EXPECT_EQ(alertMessage(), QStringLiteral("此设备不支持"));
    ui::TestDriver::tapAlertButton(0);
    tapButton(QStringLiteral("发送邮件"));
    EXPECT_EQ(ui::TestDriver::currentAlert(), nullptr);
    // The refused call link is counted too, because the handler records a link before it answers.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].toString(), "tel:" + page->phoneNumber());
    EXPECT_EQ(links[1].toString(), "mailto:" + page->mailAddress());

    tapButton(QStringLiteral("注销登录"));
    // Cancelling is tried first, while the login is still there to be kept; the same button is
    // then tapped again and confirmed.
    ui::TestDriver::tapAlertButton(1); // 取消
    ui::TestDriver::settle();
    EXPECT_TRUE(shell::LoginState::isLoggedIn());
    tapButton(QStringLiteral("注销登录"));
    ui::TestDriver::tapAlertButton(0); // 确定
    ASSERT_TRUE(until([&] { return !shell::LoginState::isLoggedIn(); }));
    EXPECT_FALSE(shell::LoginState::isLoggedIn());
    // Passes the same three-second hold as the logout on the settings tab.
    advance(3.1);
    EXPECT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
}

} // namespace
