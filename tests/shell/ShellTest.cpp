/*
 * Runs the app shell inside a test and gives the shell tests their common steps. SetUp() prepares
 * the environment and removes delays from the local services, launch() then builds an app
 * delegate, and TearDown() destroys it. Stored logins and server replies are to be prepared before
 * launch(), because start-up uses them. Most other helpers drive or read the running screens
 * through app_, and until() waits for results that arrive later.
 */
#include "ShellTest.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/testing/TestDriver.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/im/ImClient.h"
#include "ProsodyServer.h"
#include "platform/services/im/LocalClient.h"
#include "platform/services/push/PushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "shell/AppDelegate.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/TextField.h"
#include "shell/LoginPageViewController.h"
#include "shell/LoginState.h"
#include "shell/XQNavigationController.h"

#include <QJsonArray>

#include <limits>

namespace shelltest {

void ShellTest::SetUp()
{
    // Set before the base set-up, so that the choice of a file for credentials is in force before
    // anything there can open the store.
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    ScreenTest::SetUp();
    server();
    // current() may be null, so the delay is removed only where a local client is in use.
    if (auto* im = platform::im::LocalClient::current())
        im->setLatency(0);
    if (auto* push = platform::push::LocalPushService::current())
        push->setLatency(0);
    platform::push::RemoteNotifications::shared().setLatency(0);
}

void ShellTest::TearDown()
{
    // The app goes before the base class takes down the surroundings it runs in.
    app_.reset();
    ScreenTest::TearDown();
}

bool ShellTest::until(const std::function<bool()>& done, int timeoutMs)
{
    return waitUntil(
        [&] {
            // Advancing by zero leaves the time as it is, so waiting here cannot carry a test past
            // a timed hold; that takes an explicit advance().
            platform::Clock::advance(0);
            return done();
        },
        timeoutMs);
}

// Gives the main label, or the details label when the main one is empty. No overlay on show gives
// an empty string, which tests use to check that nothing is said.
QString ShellTest::overlayText()
{
    ui::ProgressOverlay* overlay = LoadingClass::shared().HUD();
    if (!overlay || !overlay->isShowing())
        return QString();
    return overlay->labelText().isEmpty() ? overlay->detailsLabelText() : overlay->labelText();
}

// Distance from the bar's lower edge to the first row's upper edge on the screen: a row at 70
// under a bar ending at 64 gives 6, and a negative value means an overlap. If either is off screen
// the result is NaN, which fails ordinary comparisons instead of passing for a real gap.
double ShellTest::firstRowBelowBar(ui::TableView* table, ui::NavigationController* nav, int section)
{
    table->layoutIfNeeded();
    ui::TableViewCell* row = table->cellForRow({section, 0});
    if (!row || !ui::TestDriver::isOnScreen(row) || !ui::TestDriver::isOnScreen(nav->navigationBar()))
        return std::numeric_limits<double>::quiet_NaN();
    return ui::TestDriver::screenFrame(row).top() - ui::TestDriver::screenFrame(nav->navigationBar()).bottom();
}

QString ShellTest::alertMessage()
{
    ui::AlertView* alert = ui::TestDriver::currentAlert();
    return alert ? alert->message() : QString();
}

bool ShellTest::useChatServer()
{
    auto& prosody = testsupport::ProsodyServer::shared();
    if (!prosody.ensureRunning())
        return false;
    platform::ServiceSettings::set("im.host", "127.0.0.1");
    platform::ServiceSettings::set("im.port", QString::number(prosody.c2sPort()));
    platform::ServiceSettings::set("im.chatDomain", prosody.domain());
    platform::ServiceSettings::set("im.groupDomain", prosody.groupDomain());
    // Drops the shared client after the settings are written, so that the next one is made with
    // them.
    platform::im::Client::resetShared();
    return true;
}

void ShellTest::leaveChatServer()
{
    platform::im::Client::resetShared();
    platform::ServiceSettings::reset();
}

// Replaces what the login page already shows. An empty argument leaves its field empty: with
// "parent01" in the field and "" given, the text is cleared and nothing is typed.
void ShellTest::fillLogin(const QString& name, const QString& password)
{
    auto* page = rootAs<shell::LoginPageViewController>();
    ASSERT_NE(page, nullptr) << "no login page at the root";
    for (auto [field, text] : {std::pair{page->userName(), name}, std::pair{page->pwd(), password}}) {
        if (!field->text().isEmpty()) {
            ASSERT_TRUE(ui::TestDriver::clear(field));
        }
        if (!text.isEmpty()) {
            ASSERT_TRUE(ui::TestDriver::type(field, text));
        }
    }
}

void ShellTest::tapLogin()
{
    auto* page = rootAs<shell::LoginPageViewController>();
    ASSERT_NE(page, nullptr) << "no login page at the root";
    ui::TestDriver::settle(); // the page rises with the keyboard
    ASSERT_TRUE(ui::TestDriver::tap(page->loginButton()));
}

// Replaces an earlier app, so a reference returned before is no longer valid after a second call.
// app_ is assigned before start-up runs, so the helpers can already reach the delegate.
shell::AppDelegate& ShellTest::launch()
{
    app_ = std::make_unique<shell::AppDelegate>();
    app_->didFinishLaunchingWithOptions();
    return *app_;
}

// Returns the bottom of the navigation stack, not the visible top, so a pushed page does not
// change the answer.
QObject* ShellTest::rootScreen() const
{
    if (!app_ || !app_->rootNavigationConroller())
        return nullptr;
    const auto screens = app_->rootNavigationConroller()->viewControllers();
    return screens.isEmpty() ? nullptr : screens.first();
}

QJsonObject ShellTest::loginReply(const QString& userid, const QString& roleid, int schools)
{
    // School ids count up from 100 and names from 1: two schools give 100 and 101. Zero gives an
    // empty list, while the user's own schoolid stays 100.
    QJsonArray list;
    for (int i = 0; i < schools; ++i)
        list.append(QJsonObject{{"schoolid", QString::number(100 + i)},
                                {"schoolname", QStringLiteral("第%1小学").arg(i + 1)},
                                {"membertype", "1"}});
    return QJsonObject{{"code", "0"},
                       {"msg", "ok"},
                       {"userinfo", QJsonObject{{"access_token", "tok-" + userid},
                                                {"userid", userid},
                                                {"schoolid", "100"},
                                                {"name", QStringLiteral("张老师")},
                                                {"mobile", "13800000000"},
                                                {"roleid", roleid},
                                                {"username", "u" + userid},
                                                {"schoolname", QStringLiteral("实验小学")},
                                                {"headurl", "http://127.0.0.1/h.png"},
                                                {"usercode", "C" + userid},
                                                {"schoolinfolist", list}}}};
}

// Writes the traces of an earlier login, so it has to run before launch(). The password goes
// through LoginState and not into the defaults with the rest.
void ShellTest::storeLoggedInUser(const QString& password)
{
    auto& d = platform::UserDefaults::standard();
    d.setString(QString(""), QStringLiteral("login_type"));
    d.setString(QStringLiteral("parent01"), QStringLiteral("login_name"));
    d.setString(QStringLiteral("张三"), QStringLiteral("userName"));
    d.setString(QStringLiteral("tok"), QStringLiteral("accessToken"));
    d.setString(QStringLiteral("1001"), QStringLiteral("userid"));
    d.setString(QStringLiteral("P_USER"), QStringLiteral("roleid"));
    d.setInteger(1, QStringLiteral("schoolinfolist"));
    shell::LoginState::setSavedPassword(password);
}

} // namespace shelltest
