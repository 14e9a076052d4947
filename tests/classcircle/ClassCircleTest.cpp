/*
 * Gives the feed tests a logged-in user, a loopback server and a navigation controller, plus
 * helpers that wait on and read back what the screens sent. Tests push a screen with open(), wait
 * through until() or untilRequests(), then check the recorded requests or the overlay. The request
 * record is shared by these helpers and grows through a test, so waits for a repeated path need a
 * higher count each time.
 */
#include "ClassCircleTest.h"

#include "classcircle/ClassCircleScreens.h"
#include "classcircle/PostCell.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/PhoneWindow.h"
#include "foundation/hud/LoadingClass.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/screens/ViewController.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/ServerConfig.h"

namespace classcircletest {

// The user defaults are written before any screen exists. A failed fixture load leaves here early,
// with nav_ and root_ still null.
void ClassCircleTest::SetUp()
{
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    ScreenTest::SetUp();
    classcircle::loadResources();
    serverclient::ServerConfig::setBaseUrl(server().baseUrl());
    server().clearFixtures();
    QString error;
    ASSERT_GT(server().loadFixtures(QStringLiteral(CLASSCIRCLE_FIXTURES), &error), 0) << error.toStdString();
    server().clearRequests();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("2001"), QStringLiteral("userid"));
    defaults.setString(QStringLiteral("李老师"), QStringLiteral("userName"));
    defaults.setString(QString(), QStringLiteral("user_pic"));
    defaults.setInteger(1, QStringLiteral("schoolinfolist"));
    root_ = new ui::ViewController;
    nav_ = new ui::NavigationController(root_);
    show(nav_);
}

loopback::RecordedRequest ClassCircleTest::lastTo(const QString& path) const
{
    // With no request recorded this gives a default record, because last() must not be called on
    // an empty list.
    const auto list = server().requestsTo(path);
    return list.isEmpty() ? loopback::RecordedRequest() : list.last();
}

QString ClassCircleTest::lastValue(const QString& path, const QString& key) const
{
    return lastTo(path).formValue(key);
}

bool ClassCircleTest::until(const std::function<bool()>& done, int timeoutMs)
{
    return waitUntil(
        [&] {
            platform::Clock::advance(0);
            return done();
        },
        timeoutMs);
}

void ClassCircleTest::screenshot(const QString& name)
{
    // Pictures scrolled off screen don't hold up the wait, and without a window there is nothing
    // to wait for.
    const auto picturesIn = [] {
        if (!ui::PhoneWindow::exists())
            return true;
        for (auto* picture : ui::PhoneWindow::shared().findChildren<classcircle::ClassCircleImageCell*>())
            if (ui::TestDriver::isOnScreen(picture) && picture->mImageView->image().isNull())
                return false;
        return true;
    };
    // A timeout after 10 seconds marks the test failed, but the screenshot is still taken.
    EXPECT_TRUE(until([&] { return serverclient::JSONReplyOperation::outstanding() == 0 && picturesIn(); }, 10000))
        << "pictures still loading on " << name.toStdString();
    ui::TestDriver::settle();
    screenshotForReview(name);
}

bool ClassCircleTest::untilRequests(const QString& path, int count)
{
    // The count is a running total: after one earlier request, a count of 1 is already met and
    // only the outstanding replies are waited for.
    return until([&] { return requestsTo(path) >= count && serverclient::JSONReplyOperation::outstanding() == 0; });
}

void ClassCircleTest::open(ui::ViewController* screen)
{
    nav_->pushViewController(screen, false);
    ui::TestDriver::settle();
}

ui::ViewController* ClassCircleTest::top() const { return ui::TestDriver::topScreen(nav_); }

QString ClassCircleTest::overlayText()
{
    ui::ProgressOverlay* hud = LoadingClass::shared().HUD();
    if (!hud || !hud->isShowing())
        return {};
    // Details text wins over the label when both are set.
    return hud->detailsLabelText().isEmpty() ? hud->labelText() : hud->detailsLabelText();
}

} // namespace classcircletest
