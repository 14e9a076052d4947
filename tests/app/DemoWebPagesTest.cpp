// The home grid's web pages under the demo server, as scripts/run serves
// them: the web host, the family-education host and the campus payment
// address all point at the stand-in, and each page shows.
#include "DemoServerTest.h"

#include "home/WebScreens.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/web/WebView.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/XQNavigationController.h"

#include <QUrlQuery>

using namespace shelltest;
using ui::TestDriver;

namespace {

class DemoWebPagesTest : public apptest::DemoServerTest {};

TEST_F(DemoWebPagesTest, FamilyEducationAndCampusPaymentShowTheirPages)
{
    storeLoggedInUser(QStringLiteral("abc12345"));
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    ui::NavigationController* nav = app_->rootNavigationConroller();
    ASSERT_TRUE(until([] { return serverclient::JSONReplyOperation::outstanding() == 0; }));
    TestDriver::settle();
    nav->popToRootViewController(false); // a parent without classes meets the join wizard first
    TestDriver::settle();

    const struct {
        const char* item;
        const char* path;
        const char* text;
    } pages[] = {{"家庭教育", "mobile/education/page.htm", "培养孩子的阅读习惯"},
                 {"校园缴费", "campus/pay/", "立即缴费"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.item);
        const QString item = QString::fromUtf8(p.item);
        ASSERT_TRUE(TestDriver::tapText(item));
        TestDriver::settle();
        auto* page = qobject_cast<home::HtmlViewerController*>(nav->topViewController());
        ASSERT_NE(page, nullptr);
        ui::WebView* web = page->web();
        ASSERT_TRUE(until([&] { return !web->isLoading() && web->title() == item; }, kEngineWait))
            << "the page did not load: " << web->title().toStdString();
        EXPECT_TRUE(pageText(web).contains(QString::fromUtf8(p.text)));
        EXPECT_EQ(TestDriver::navigationTitle(nav), item);
        const auto asked = server().requestsTo(QString::fromLatin1(p.path));
        ASSERT_FALSE(asked.isEmpty());
        if (item == QStringLiteral("校园缴费")) { // the request token rides along, no user id
            EXPECT_FALSE(QUrlQuery(asked.last().query).queryItemValue(QStringLiteral("token")).isEmpty());
        }
        TestDriver::settle(1.0);
        // For a person to look at (a page's rendering is the engine's: not compared).
        TestDriver::screenshot(screenshotFolder() + (item == QStringLiteral("家庭教育") ? QStringLiteral("/demo-family-education.png")
                                                                                      : QStringLiteral("/demo-campus-payment.png")));
        nav->popViewController(false);
        TestDriver::settle();
    }
}

} // namespace
