/*
 * Checks the share sheet, a navigation controller's title and left button, and the full-screen web
 * view on the simulated phone. The sheet tests compare frames with worked sums and read the taps
 * from a recording delegate. The web view tests first feed single navigations and load events to a
 * screen that is never opened, then open real screens for the offline document and the long press.
 * Touches reach the screen as myweb: URLs that set gesState, which the press test waits for before
 * it measures time.
 */
#include "HomeTest.h"
#include "support/SideDoor.h"

#include "foundation/Common.h"
#include "home/GridSharePanel.h"
#include "home/QKWebViewController.h"
#include "home/RZBaseNaviController.h"
#include "platform/ui/controls/ProgressView.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/core/Reachability.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

using namespace home;

namespace {

class SheetsTest : public hometest::HomeTest {};

// Keeps targets and cancels apart, so a test can see that one tap was not reported as both. The
// sheets hold a pointer to it, so it is declared before them and outlives them.
struct Recorder : GridSharePanelDelegate {
    QList<int> taps;
    int cancels = 0;
    void didClickOnImageIndex(int index) override { taps << index; }
    void didClickOnCancelButton() override { ++cancels; }
};

QList<ui::Image> images(int n)
{
    QList<ui::Image> out;
    for (int i = 0; i < n; ++i)
        out << ui::Image::named(QStringLiteral("icon"));
    return out;
}

TEST_F(SheetsTest, GridSheetGeometryFollowsTitleTargetsAndCancel)
{
    const double W = ui::PhoneWindow::shared().screenSize().width();
    // Four buttons of 55 and five gaps of 20 fill the width: 4 * 55 + 5 * 20 = 320. Another width
    // would change S and with it the numbers below.
    ASSERT_EQ(W, 320); // the rows below are for a 320-point screen: S = 55
    Recorder r;
    QPointer<GridSharePanel> five = new GridSharePanel(QString(), &r, QString(),
                                                       {"a", "b", "c", "d", "e"}, images(5));
    ASSERT_EQ(five->shareButtons.size(), 5);
    // The fifth button starts a second row. Rows are 90 apart, and without a title the first one
    // begins at 35, so this one is at 125.
    EXPECT_EQ(five->shareButtons.at(4)->frame(), ui::Rect(20, 35 + 90, 55, 55)); // second row, first column
    EXPECT_EQ(five->GridSharePanelHeight, 35 + 2 * 90 + 150);

    QPointer<GridSharePanel> cancelOnly = new GridSharePanel(QString(), &r, QStringLiteral("取消"), {}, {});
    // With a cancel button the height is that button's y plus 210: here 20 + 210 = 230, and in the
    // full sheet below 155 + 210 = 365.
    EXPECT_EQ(cancelOnly->GridSharePanelHeight, 230);
    EXPECT_EQ(cancelOnly->cancelButton->frame().y(), 20);

    QPointer<GridSharePanel> full = new GridSharePanel(QStringLiteral("分享到"), &r, QStringLiteral("取消"),
                                                       {"a", "b", "c", "d"}, images(4));
    // A title moves the first row down by 30, from 35 to 65; the cancel button follows one row of
    // 90 later, at 155.
    EXPECT_EQ(full->shareButtons.at(0)->frame().y(), 65);
    EXPECT_EQ(full->cancelButton->frame().y(), 155);
    EXPECT_EQ(full->GridSharePanelHeight, 365);
    EXPECT_TRUE(full->shareLabels.size() == 4);
    // These sheets were never shown, so no closing gets rid of them and the test deletes them
    // itself.
    for (GridSharePanel* p : {five.data(), cancelOnly.data(), full.data()})
        delete p;
}

TEST_F(SheetsTest, GridSheetReportsTheTargetOrTheCancelAndCloses)
{
    Recorder r;
    QPointer<GridSharePanel> sheet = new GridSharePanel(QString(), &r, QStringLiteral("取消"), {"a", "b"}, images(2));
    sheet->showInView();
    settle();
    EXPECT_TRUE(ui::TestDriver::isOnScreen(sheet));
    ASSERT_TRUE(ui::TestDriver::tap(sheet->shareButtons.at(1)));
    EXPECT_EQ(r.taps, QList<int>{1});

    settle();
    // A closed sheet deletes itself, which the QPointer shows by turning null. It is polled
    // because the deletion may come after the closing animation.
    EXPECT_TRUE(until([&] { return !sheet; }));

    sheet = new GridSharePanel(QString(), &r, QStringLiteral("取消"), {"a"}, images(1));
    sheet->showInView();
    settle();
    ASSERT_TRUE(ui::TestDriver::tap(sheet->cancelButton));
    EXPECT_EQ(r.cancels, 1);
    // Still the one tap of the first sheet: the cancel was not reported as a target too.
    EXPECT_EQ(r.taps.size(), 1);
    settle();
    EXPECT_TRUE(until([&] { return !sheet; }));
}

TEST_F(SheetsTest, SecondNavigationControllerTitleAndButtons)
{
    auto* root = new ui::ViewController;
    auto* nav = new RZBaseNaviController(root);
    show(nav);
    settle();
    int taps = 0;
    ui::Button* left = nav->leftButtonWithTitle(QString(), QStringLiteral("back"), QString(), [&] { ++taps; });
    ASSERT_TRUE(left);
    nav->setupTitle(QStringLiteral("标题"));
    ui::Label* title = ui::TestDriver::navigationTitleLabel(nav);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("标题"));
    // Centred where it clears the left button, else just right of it.
    EXPECT_GE(title->frame().x(), ui::TestDriver::screenFrame(left).right());
    EXPECT_NEAR(title->frame().x(), 65, 1);
    // The title leaves 65 free on both sides, 320 - 2 * 65 = 190, so it stays centred and still
    // clears the left button.
    EXPECT_EQ(title->frame().width(), 320 - 130);
    EXPECT_EQ(nav->navigationBar()->barTintColor(), QColor(0x00, 0xBC, 0xD4));
    ASSERT_TRUE(ui::TestDriver::tap(left));
    EXPECT_EQ(taps, 1);

    auto* empty = new RZBaseNaviController(nullptr);
    // Without a root screen there is nothing to carry the button, so the result is null and
    // callers must check it.
    EXPECT_FALSE(empty->leftButtonWithTitle(QStringLiteral("x"), QString(), QString()));
    delete empty;
}

class FullWebViewTest : public hometest::HomeTest {
protected:
    QString page() const { return server().baseUrl().toString() + QStringLiteral("mobile/news/list/news/1.htm"); }
    bool ask(QKWebViewController& screen, const QString& url)
    {
        ui::URLRequest r{QUrl(url)};
        r.mainDocumentURL = r.url;
        return testsupport::sideDoor("a page's navigation as the web view asks it: the test server sends no such page",
                                     [&] { return screen.shouldStartLoad(r, ui::WebNavigationType::LinkClicked); });
    }
};

TEST_F(FullWebViewTest, DocumentFilesAreKeyedByTheWholeAddress)
{
    // The three addresses end in the same c.htm and differ in query or host alone. A name made
    // from the last path part would let one page's saved document replace another's.
    const QString a = QKWebViewController::getFileName(QStringLiteral("http://one.example/a/b/c.htm?x=1"));
    EXPECT_NE(a, QKWebViewController::getFileName(QStringLiteral("http://one.example/a/b/c.htm?x=2")));
    EXPECT_NE(a, QKWebViewController::getFileName(QStringLiteral("http://two.example/a/b/c.htm?x=1")));
    EXPECT_TRUE(a.contains(QLatin1String("/tmp/WebView/")));
}

TEST_F(FullWebViewTest, RequestsCarryShareDataTouchStatesAndStoreLinks)
{
    // The screen is never opened; each ask() tests one decision, and the state it leaves carries
    // over to the next, so the order of these steps matters.
    QKWebViewController screen(page(), QStringLiteral("网页"));
    QList<QUrl> opened;
    // The opener is shared by the whole process and this one refers to a local list, so it is
    // reset at the end of the test.
    Common::setOpenURL([&](const QUrl& u) {
        opened << u;
        return true;
    });
    // Unlike PageBridge, this screen answers true to a getiosparam URL, though it takes the share
    // data in the same way.
    EXPECT_TRUE(ask(screen, QStringLiteral("getiosparam:x:http://img.example/p.png:%E6%96%87")));
    EXPECT_EQ(screen.imagepath, QStringLiteral("http://img.example/p.png"));
    EXPECT_EQ(screen.contentStr, QStringLiteral("文"));
    EXPECT_TRUE(ask(screen, QStringLiteral("getiosparam:x:http:a:b:c")));
    EXPECT_EQ(screen.contentStr, QStringLiteral("文")); // six parts: nothing taken
    EXPECT_FALSE(ask(screen, QStringLiteral("https://itunes.apple.com/cn/app/id1")));
    EXPECT_EQ(opened.size(), 1);
    // A move gives gesState 2 and an end gives 4. A start needs more than the three parts sent
    // below, so the state then stays at 4.
    EXPECT_FALSE(ask(screen, QStringLiteral("myweb:touch:move:1:2")));
    EXPECT_EQ(screen.gesState, 2);
    EXPECT_FALSE(ask(screen, QStringLiteral("myweb:touch:end")));
    EXPECT_EQ(screen.gesState, 4);
    EXPECT_FALSE(ask(screen, QStringLiteral("myweb:touch:start")));
    EXPECT_EQ(screen.gesState, 4); // too few parts: nothing changes
    EXPECT_FALSE(ask(screen, QStringLiteral("webviewprogressproxy:///complete")));
    EXPECT_EQ(screen.progress, 1.0f);
    EXPECT_TRUE(ask(screen, page()));
    // An ordinary page is allowed and remembered as the current address.
    EXPECT_EQ(screen.currentURL, page());
    Common::setOpenURL(nullptr);
}

TEST_F(FullWebViewTest, ProgressGrowsTowardsItsCeilingAndResets)
{
    QKWebViewController screen(page(), QStringLiteral("网页"));
    // A real load runs these steps at once; each is stepped here to read the bar between.
    const char* why = "the web view's load events one at a time: a real load runs them together";
    testsupport::sideDoor(why, [&] { screen.webViewDidStartLoad(); });
    EXPECT_FLOAT_EQ(screen.progress, 0.1f);
    testsupport::sideDoor(why, [&] {
        screen.webViewDidStartLoad();
        // Two loads have started and one is left, so the bar goes half the way from 0.1 to its
        // ceiling of 0.5: 0.1 + 0.4 * 0.5 = 0.3.
        screen.loadingCount = 1;
        screen.incrementProgress();
    });
    EXPECT_FLOAT_EQ(screen.progress, 0.1f + 0.4f * 0.5f);
    testsupport::sideDoor(why, [&] {
        // An interactive page raises the ceiling, and the bar may go beyond 0.5 but not beyond 0.9
        // until the load is complete.
        screen.interactive = true;
        screen.incrementProgress();
    });
    EXPECT_LE(screen.progress, 0.9f);
    testsupport::sideDoor(why, [&] { screen.completeProgress(); });
    EXPECT_EQ(screen.progress, 1.0f);
    // The reset runs on a timer after completion, so the clock must move before progress and the
    // load count are back at zero for the next load.
    advance(1.0);
    EXPECT_EQ(screen.progress, 0.0f);
    EXPECT_EQ(screen.maxLoadCount, 0u);
}

TEST_F(FullWebViewTest, OfflineTheSavedDocumentShowsAndWithoutOneTheFailureText)
{
    // Set before the screen opens, since the choice between network, saved document and failure
    // text is made as it loads.
    platform::Reachability::setOverride(false);
    auto* first = new QKWebViewController(page(), QStringLiteral("网页"));
    open(first);
    EXPECT_EQ(overlayText(), QStringLiteral("通讯失败，请检查网络是否正常"));
    EXPECT_FALSE(first->progressView);

    // QFile creates a file but not its directories, so the path is made first.
    QDir().mkpath(QFileInfo(QKWebViewController::getFileName(page())).absolutePath());
    QFile saved(QKWebViewController::getFileName(page()));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write("<html><head><title>离线</title></head><body>保存的页面</body></html>");
    // Closing writes out the buffered bytes, so the screen opened next reads the whole document.
    saved.close();
    auto* second = new QKWebViewController(page(), QStringLiteral("网页"));
    open(second);
    // The title 离线 occurs in the saved file alone, so seeing it proves which document was loaded.
    ASSERT_TRUE(until([&] { return second->zWebView && second->zWebView->title() == QStringLiteral("离线"); }, 30000));
    EXPECT_TRUE(second->progressView);
}

// A press of the mouse held on a picture of the page offers to save it, as a
// finger's long press does; a press that moves first offers nothing.
TEST_F(FullWebViewTest, APressHeldOnAPictureOffersToSaveIt)
{
    // The picture is as wide and as high as the view and starts 60 below its top, so a press at
    // the view's centre lands on it.
    server().setFixture(QStringLiteral("mobile/news/list/news/1.htm"),
                        QJsonObject{{"loopback", QJsonObject{{"contentType", "text/html; charset=utf-8"},
                                                             {"rawBody", "<!DOCTYPE html><html><head><title>新闻资讯</title></head>"
                                                                         "<body style=\"margin:0\"><p style=\"margin:0;height:60px\">本周校园新闻。</p>"
                                                                         "<img style=\"display:block;width:100vw;height:100vh;background:#48c\">"
                                                                         "</body></html>"}}}});
    const struct {
        const char* what;
        double moveBy;
        bool offered;
    } presses[] = {
        {"held on the picture", 0, true},
        {"moved on the picture", 40, false},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        auto* screen = new QKWebViewController(page(), QStringLiteral("新闻资讯"));
        screen->allowLongPress = true;
        open(screen);
        ASSERT_TRUE(until([&] { return screen->zWebView && !screen->zWebView->isLoading()
                                       && screen->zWebView->title() == QStringLiteral("新闻资讯"); }, 30000));
        // The scripts the screen ran at the load's end have run once a later one answers.
        bool answered = false;
        screen->zWebView->evaluateJavaScript(QStringLiteral("1"), [&](const QString&) { answered = true; });
        ASSERT_TRUE(until([&] { return answered; }, 30000));
        const ui::Point at = ui::TestDriver::screenFrame(screen->zWebView).center();
        ASSERT_TRUE(ui::TestDriver::touchDown(screen->zWebView));
        // gesState 1 and an image address show that the page has reported the touch. Waiting for
        // them keeps the page's own delay out of the times measured below.
        ASSERT_TRUE(until([&] { return screen->gesState == 1 && !screen->imgURL.isEmpty(); }, 30000))
            << "the page heard no touch on its picture";
        if (p.moveBy != 0) {
            ui::TestDriver::touchMove(at + ui::Point(0, p.moveBy));
            // The move must have reached the screen before the clock advances, or the press would
            // still count as held.
            ASSERT_TRUE(until([&] { return screen->gesState == 2; }, 30000));
        }
        // The offer must be absent after 0.4 s and present after 0.6 s, so the holding time lies
        // between the two.
        advance(0.4);
        EXPECT_FALSE(ui::TestDriver::visibleTexts().contains(QStringLiteral("保存到手机")));
        advance(0.2);
        EXPECT_EQ(ui::TestDriver::visibleTexts().contains(QStringLiteral("保存到手机")), p.offered);
        ui::TestDriver::touchUp();
        settle();
        // The offer is dismissed before the screen is popped, so that the next case starts with
        // nothing lying over its page.
        if (p.offered) {
            EXPECT_TRUE(ui::TestDriver::tapText(QStringLiteral("取消")));
        }
        settle();
        nav_->popViewController(false);
        settle();
    }
}

} // namespace
