// The poster page's share item clicked twice, 0.2 s apart, against the demo
// server: the share sheet comes up with the first click and stays; the
// second click does not land on its backdrop and close it again.
#include "DemoServerTest.h"

#include "foundation/views/ShareListView.h"
#include "home/WebScreens.h"
#include "platform/testing/DoubleClick.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/navigation/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/XQNavigationController.h"

using namespace shelltest;
using ui::TestDriver;

namespace {

class PosterShareTest : public apptest::DemoServerTest {};

//! The share sheet the page's share item brings up, when it shows.
ShareListView* shownSheet()
{
    return TestDriver::find<ShareListView>(&ui::PhoneWindow::shared(),
                                           [](ShareListView* s) { return TestDriver::isOnScreen(s); });
}

TEST_F(PosterShareTest, ASecondQuickClickOnTheShareItemLeavesTheSheetUp)
{
    storeLoggedInUser(QStringLiteral("abc12345"));
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    letSettle();
    ui::NavigationController* nav = app_->rootNavigationConroller();
    nav->popToRootViewController(false); // a parent without classes meets the join wizard first
    letSettle();

    // The first poster of the demo carousel, as its tap opens it.
    auto* page = new home::JSBridgeHtmlViewController;
    page->loadUrl(server().baseUrl().toString() + QStringLiteral("mobile/news/detail/1.htm?needshare=true&userid=1001"),
                  QStringLiteral("开学典礼"));
    nav->topViewController()->presentViewController(new shell::XQNavigationController(page), true);
    letSettle(); // the page sets its title and starts its load half a second later
    ASSERT_TRUE(until([&] { return page->shareItem() && page->shareItem()->customView()
                                   && page->shareItem()->customView()->isEnabled(); }, kEngineWait))
        << "the page did not offer its share item";
    letSettle();
    const ui::Point at = TestDriver::screenFrame(page->shareItem()->customView()).center();
    TestDriver::tapAt(at);
    // The sheet comes once the engine has told the page's title and text.
    ASSERT_TRUE(until([] { return shownSheet() != nullptr; }, kEngineWait)) << "no share sheet";
    ui::secondClickAt(at);
    TestDriver::settle();
    EXPECT_NE(shownSheet(), nullptr) << "the second click closed the sheet";
}

} // namespace
