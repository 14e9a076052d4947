// Page sharing from the app delegate: the share sheet, the link, the
// per-target cuts, the 112 x 112 picture, the share panel's outcomes and the
// result messages.
#include "ShellTest.h"
#include "support/SideDoor.h"

#include "foundation/AppWindow.h"
#include "foundation/views/ShareListView.h"

#include "platform/services/ServiceSettings.h"
#include "platform/services/share/ShareService.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageCache.h"
#include "platform/ui/overlays/SharePanel.h"
#include "platform/testing/TestDriver.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"

#include <QBuffer>

using namespace shelltest;
using platform::share::ShareState;
using platform::share::Target;
using shell::AppDelegate;

namespace {

class ShareTest : public ShellTest {
protected:
    platform::share::LocalShareService& service()
    {
        return dynamic_cast<platform::share::LocalShareService&>(platform::share::ShareService::shared());
    }
    static QByteArray png(const QSize& size, const QColor& color)
    {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(color);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return bytes;
    }
    //! The share sheet on the application window (null when none).
    static ShareListView* sheet()
    {
        ui::Window* window = AppWindow::window();
        return window ? window->findChild<ShareListView*>() : nullptr;
    }
    //! What a web page's share link asks of the app (the page's road is the web screens' tests' own).
    void share(const QString& picture = QString())
    {
        app_->shareActionClicked("http://web.example/page.htm?id=7", QStringLiteral("标题"), QStringLiteral("正文"),
                                 picture);
        drain();
    }
    //! Shares a page and picks the sheet's button `button` (1 to 4); the sheet stays under what comes.
    void shareAndPick(int button, const QString& picture = QString())
    {
        share(picture);
        ASSERT_NE(sheet(), nullptr);
        ASSERT_TRUE(ui::TestDriver::tap(sheet()->buttons().value(button - 1)));
        ui::TestDriver::settle();
    }
    //! Once what the share said has gone, a tap on the dimmed part closes the sheet.
    void closeSheet()
    {
        advance(3);
        ui::TestDriver::settle();
        ASSERT_NE(sheet(), nullptr);
        ASSERT_TRUE(ui::TestDriver::tap(sheet()->dimmingView()));
        drain();
        EXPECT_EQ(sheet(), nullptr);
    }
};

TEST(ShareLink, AddsTheFlagToTheQuery)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://h/p.htm", "http://h/p.htm?shareflag=true"},
        {"http://h/p.htm?a=1", "http://h/p.htm?a=1&shareflag=true"},
        {"http://h/p.htm?", "http://h/p.htm?shareflag=true"},
        {"http://h/p.htm#top", "http://h/p.htm?shareflag=true#top"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDelegate::shareLink(c.in), QString(c.out)) << c.in;
}

TEST(ShareCuts, EachTargetTakesItsLengths)
{
    const QString t40(40, QLatin1Char('a')), t41(41, QLatin1Char('a')), t401(401, QLatin1Char('b'));
    const QString title30(30, QLatin1Char('c')), title31(31, QLatin1Char('c')), title201(201, QLatin1Char('d'));
    EXPECT_EQ(AppDelegate::shareContentFor(3, title30, t40).text.size(), 40);
    EXPECT_EQ(AppDelegate::shareContentFor(3, title30, t41).text.size(), 39);
    EXPECT_EQ(AppDelegate::shareContentFor(3, title30, t40).title.size(), 30);
    EXPECT_EQ(AppDelegate::shareContentFor(3, title31, t40).title.size(), 29);
    EXPECT_EQ(AppDelegate::shareContentFor(1, title201, t401).text.size(), 400);
    EXPECT_EQ(AppDelegate::shareContentFor(1, title201, t401).title.size(), 201);
    EXPECT_EQ(AppDelegate::shareContentFor(2, title201, t401).text.size(), 400);
    EXPECT_EQ(AppDelegate::shareContentFor(4, title201, t401).text.size(), 399);
    EXPECT_EQ(AppDelegate::shareContentFor(4, title201, t401).title.size(), 199);
    EXPECT_EQ(AppDelegate::shareContentFor(1, "", "").type, platform::share::ContentType::WebPage);
    EXPECT_EQ(AppDelegate::shareContentFor(2, "", "").type, platform::share::ContentType::Auto);
}

TEST(SharePicture, FillsAndCentresTheTarget)
{
    // A wide picture, left half red, right half blue: the middle stays.
    QImage wide(400, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    for (int x = 200; x < 400; ++x)
        for (int y = 0; y < 100; ++y)
            wide.setPixelColor(x, y, Qt::blue);
    const ui::Image out = AppDelegate::imageByScalingAndCroppingForSize(ui::Size(112, 112), ui::Image(wide));
    ASSERT_EQ(out.qimage().size(), QSize(112, 112));
    EXPECT_EQ(out.qimage().pixelColor(10, 56), QColor(Qt::red));
    EXPECT_EQ(out.qimage().pixelColor(100, 56), QColor(Qt::blue));
    QImage exact(112, 112, QImage::Format_ARGB32);
    exact.fill(Qt::green);
    EXPECT_EQ(AppDelegate::imageByScalingAndCroppingForSize(ui::Size(112, 112), ui::Image(exact)).qimage(), exact);
    EXPECT_TRUE(AppDelegate::imageByScalingAndCroppingForSize(ui::Size(112, 112), ui::Image()).isNull());
}

TEST_F(ShareTest, MissingAddressSharesNothing)
{
    launch();
    app_->shareActionClicked(QString(), "t", "c", QString()); // a page's share link without its address
    drain();
    EXPECT_EQ(overlayText(), QStringLiteral("数据获取异常"));
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(ShareTest, SheetOffersTheFourTargetsAndStaysUntilItsDimmedPartIsTapped)
{
    launch();
    // Shared from the screen a person shares from, not from the splash.
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    ui::TestDriver::settle();
    share();
    ASSERT_NE(sheet(), nullptr);
    const QStringList texts = ui::TestDriver::visibleTexts(sheet());
    for (const char* target : {"微信", "朋友圈", "QQ", "QQ空间"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(target))) << target;
    for (ui::Button* b : sheet()->buttons())
        EXPECT_FALSE(b->imageForState(ui::StateNormal).isNull()) << b->tag();
    screenshotForReview("share_sheet");

    ASSERT_TRUE(ui::TestDriver::tap(sheet()->buttons()[0]));
    ASSERT_TRUE(until([] { return ui::SharePanel::current() != nullptr; }));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("取消"), ui::SharePanel::current()));
    drain();
    ASSERT_NE(sheet(), nullptr) << "a share leaves the sheet up";
    ASSERT_TRUE(ui::TestDriver::tap(sheet()->dimmingView()));
    drain();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(service().requests().size(), 1u);
}

TEST_F(ShareTest, PanelShowsTheShareAndReportsEachOutcome)
{
    launch();
    // The panel's picture is taken over the login page, not over a splash
    // screen that may or may not have given way yet.
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    ui::TestDriver::settle();
    ui::ImageCache::shared().setFetcher([](const QUrl&, auto done) { done(png({300, 200}, Qt::darkCyan), QString()); });
    shareAndPick(3, "http://pics.example/p.png");
    // The picture is decoded off the UI thread; the share goes out when it is there.
    ASSERT_TRUE(until([] { return ui::SharePanel::current() != nullptr; }));
    const auto texts = ui::TestDriver::visibleTexts(ui::SharePanel::current());
    EXPECT_TRUE(texts.contains(QStringLiteral("分享到QQ好友")));
    EXPECT_TRUE(texts.contains(QStringLiteral("http://web.example/page.htm?id=7&shareflag=true")));
    ASSERT_EQ(service().requests().size(), 1u);
    EXPECT_EQ(service().requests()[0].target, Target::QQFriend);
    EXPECT_EQ(ui::Image::fromData(service().requests()[0].content.imageData).qimage().size(), QSize(112, 112));
    screenshotForReview("share_panel");

    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发送")));
    drain();
    EXPECT_EQ(overlayText(), QStringLiteral("分享成功"));
    EXPECT_EQ(ui::SharePanel::current(), nullptr);
    closeSheet();

    shareAndPick(1);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("模拟发送失败")));
    drain();
    EXPECT_EQ(overlayText(), QStringLiteral("分享失败"));
    closeSheet();

    shareAndPick(4);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("取消")));
    drain();
    EXPECT_EQ(overlayText(), QString()) << "a cancelled share says nothing";
}

TEST_F(ShareTest, PictureThatNeverArrivesGoesOutAsTheIconAfterTheTimeOut)
{
    launch();
    ui::ImageCache::shared().setFetcher([](const QUrl&, auto) {}); // never answers
    shareAndPick(2, "http://pics.example/slow.png");
    EXPECT_EQ(ui::SharePanel::current(), nullptr) << "the share waits for the picture";
    advance(AppDelegate::kSharePictureTimeout);
    drain();
    ASSERT_NE(ui::SharePanel::current(), nullptr);
    ASSERT_EQ(service().requests().size(), 1u);
    EXPECT_EQ(ui::Image::fromData(service().requests()[0].content.imageData).qimage().size(),
              ui::Image::named("icon.png").qimage().size());
}

TEST_F(ShareTest, AShareWaitingForItsPictureShowsTheWaitAndTakesNoSecondTap)
{
    launch();
    advance(15); // past the splash: the login page's view comes no more over the sheet
    ui::TestDriver::settle();
    ui::ImageCache::shared().setFetcher([](const QUrl&, auto) {}); // never answers
    share("http://pics.example/slow.png");
    ASSERT_NE(sheet(), nullptr);
    ASSERT_TRUE(ui::TestDriver::tap(sheet()->buttons()[1]));
    drain();
    EXPECT_EQ(overlayText(), QStringLiteral("加载中...."));
    // More taps while it waits: on the covered sheet or through it, none makes a share.
    // (The wait's box covers some of the targets: a tap may land on it.)
    static_cast<void>(ui::TestDriver::tryTap(sheet()->buttons()[1]));
    static_cast<void>(ui::TestDriver::tryTap(sheet()->buttons()[0]));
    testsupport::sideDoor("a tap that got through the wait's box: no finger reaches it",
                          [&] { sheet()->shareAction(sheet()->buttons()[0]); });
    advance(AppDelegate::kSharePictureTimeout);
    drain();
    ASSERT_NE(ui::SharePanel::current(), nullptr);
    EXPECT_EQ(overlayText(), QString());
    ASSERT_EQ(service().requests().size(), 1u);
    EXPECT_EQ(service().requests()[0].target, Target::WeChatTimeline);
    testsupport::sideDoor("the sheet under the share panel is out of a finger's reach",
                          [&] { sheet()->shareAction(sheet()->buttons()[0]); }); // still under way
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("取消"), ui::SharePanel::current()));
    drain();
    ui::TestDriver::settle(); // the panel and the wait's overlay are gone
    EXPECT_EQ(overlayText(), QString());
    EXPECT_EQ(ui::SharePanel::current(), nullptr);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(ui::TestDriver::isOnScreen(sheet()->buttons()[0]));

    // Once it ended, the next tap shares again.
    ASSERT_TRUE(ui::TestDriver::tap(sheet()->buttons()[0]));
    drain();
    ASSERT_TRUE(until([] { return ui::SharePanel::current() != nullptr; }));
    EXPECT_EQ(service().requests().size(), 2u);
}

TEST_F(ShareTest, UnconfiguredTargetFails)
{
    platform::ServiceSettings::set(platform::ServiceSettings::kQQAppKey, "");
    launch();
    shareAndPick(3);
    drain();
    EXPECT_EQ(ui::SharePanel::current(), nullptr);
    EXPECT_EQ(overlayText(), QStringLiteral("分享失败"));
    platform::ServiceSettings::reset();
}

} // namespace
