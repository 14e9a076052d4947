/*
 * Draws whole screens through the UI kit, takes pictures of them and judges the pixels. The first
 * two tests look at colours, sizes and frames directly. The last two check the comparisons that
 * picture tests depend on, by taking a reference, repeating or changing the screen and measuring
 * the share of pixels that differ. Every picture is tied to a settled screen or a known change, so
 * the order of building, settling and shooting matters.
 */
#include "support/ScreenTest.h"
#include "support/ReviewPictures.h"

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/core/Bundle.h"

#include <QImage>

using namespace ui;
namespace review = testsupport::review;

namespace {

// Controller and data source in one: the table it builds turns back to this object for its rows,
// so the data source is set before reloadData() asks for them.
class NoticeList : public ViewController, public TableViewDataSource {
public:
    TableView* table = nullptr;
    void viewDidLoad() override
    {
        setTitle("通知");
        navigationItem()->setRightBarButtonItem(new BarButtonItem("发送"));
        table = new TableView(view()->bounds(), TableViewStyle::Plain, view());
        // The inset keeps 64 points free above the first row, while the table itself still reaches
        // up to the top of the view.
        table->setContentInset({64, 0, 0, 0});
        table->setDataSource(this);
        table->reloadData();
        // An offset equal to the negated top inset puts the list at its very start. With 0 the
        // first row would begin at the table's top edge, inside the strip the inset leaves free.
        table->setContentOffset({0, -64});
    }
    int numberOfRows(TableView&, int) override { return 8; }
    TableViewCell* cellForRow(TableView&, const IndexPath& ip) override
    {
        auto* cell = new TableViewCell(CellStyle::Subtitle);
        // Rows count from 0 and the titles from 1, so the eight rows read 1 to 8.
        cell->textLabel()->setText(QStringLiteral("三年级二班 第%1周家长会通知").arg(ip.row + 1));
        cell->detailTextLabel()->setText("2026-12-15 10:00");
        cell->setAccessoryType(CellAccessory::DisclosureIndicator);
        return cell;
    }
};

class ScreenshotTest : public testsupport::ScreenTest {};

TEST_F(ScreenshotTest, NavigationTableAndAlertRenderToPng)
{
    auto* list = new NoticeList;
    auto* nav = new NavigationController(list);
    nav->navigationBar()->setBackgroundImage(Image::named("titleBar").stretchable(1, 20));
    nav->navigationBar()->setTitleTextAttributes(Font::boldSystemFont(18), Qt::white);
    nav->navigationBar()->setItemTintColor(Qt::white);
    TestDriver::showInWindow(nav);
    PhoneWindow::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    TestDriver::settle();

    const QImage shot = screenshotForReview("navigation-table");
    ASSERT_FALSE(shot.isNull());
    // The picture is measured in device pixels. Dividing by the ratio gives points: at a ratio of
    // 2, 640 x 1136 becomes 320 x 568.
    ASSERT_EQ(shot.size() / shot.devicePixelRatio(), QSize(320, 568));
    // The bar is the titleBar orange, the rows white.
    const QColor bar = shot.pixelColor(160 * shot.devicePixelRatio(), 40 * shot.devicePixelRatio());
    // Comparing two channels leaves the exact shade of the bar picture open.
    EXPECT_GT(bar.red(), bar.blue());
    // The x of 5 is in device pixels, close to the left edge, where no row text gets in the way of
    // the white.
    EXPECT_EQ(shot.pixelColor(5, 300 * shot.devicePixelRatio()), QColor(Qt::white));

    (new AlertView("提示", "确定要删除这条通知吗？", nullptr, "取消", {"删除"}))->show();
    TestDriver::settle();
    // Taken at the same size as the first picture, so the same point can be read again. White has
    // a lightness of 255, so a value under 200 there can only come from dimming.
    const QImage dimmed = screenshotForReview("navigation-table-alert");
    ASSERT_FALSE(dimmed.isNull());
    // The backdrop darkens the rows around the panel.
    EXPECT_LT(dimmed.pixelColor(5, 300 * dimmed.devicePixelRatio()).lightness(), 200);
}

TEST_F(ScreenshotTest, ScreenSizeFollowsTheDevice)
{
    // The size is set before the kit is reset and the screen shown, so that the new window and its
    // root view are built with it.
    platform::Device::setScreenSize(QSize(320, 480));
    TestDriver::resetKit();
    TestDriver::showInWindow(new ViewController);
    EXPECT_EQ(PhoneWindow::shared().screenSize(), Size(320, 480));
    EXPECT_EQ(Window::keyWindow()->rootViewController()->view()->frame(), Rect(0, 0, 320, 480));
    // The size outlives this test, and the first test expects 320 x 568. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    platform::Device::setScreenSize(QSize(320, 568));
}

} // namespace

namespace {

// The comparison that reference-picture tests rely on.
TEST_F(ScreenshotTest, ReferenceComparisonToleratesNoiseButNotAChangedScreen)
{
    View* blank = showBlankScreen();
    blank->setBackgroundColor(Qt::white);
    TestDriver::settle();
    const QString reference = screenshotFolder() + "/reference-blank.png";
    // An ASSERT, because everything below reads this file back.
    ASSERT_TRUE(TestDriver::screenshot(reference));
    expectMatchesReference(reference);

    QImage noisy(reference);
    // White is 255 in each channel, so this pixel is off by 5, well under the tolerance of 24
    // passed below.
    noisy.setPixelColor(3, 3, QColor(250, 250, 250)); // within the channel tolerance
    noisy.setPixelColor(4, 4, Qt::black);             // one pixel off: far below 1 %
    EXPECT_LT(differingFraction(noisy, QImage(reference), 24), 0.01);
    // The black pixel is off by 255 and must be counted. Without this check a comparison that
    // always answered 0 would pass the line above.
    EXPECT_GT(differingFraction(noisy, QImage(reference), 24), 0.0);

    // The label covers 200 of the 568 points in height over the full width, about 35 % of the
    // screen, far above the 10 % asked for below.
    auto* label = new Label("新的内容", Rect(0, 100, 320, 200), blank);
    label->setBackgroundColor(Qt::blue);
    const QImage changed = screenshotForReview("reference-blank-changed");
    EXPECT_GT(differingFraction(changed, QImage(reference), 24), 0.1);
    // A null picture has nothing to compare with, and counts as wholly different instead of as a
    // match.
    EXPECT_EQ(differingFraction(changed, QImage(), 24), 1.0);
}

// The review tolerance lets a screen drawn again match and catches a lost
// short text: a vote's six-character title gone from its card.
TEST_F(ScreenshotTest, ReviewComparisonCatchesALostShortTitle)
{
    View* blank = showBlankScreen();
    blank->setBackgroundColor(QColor(230, 233, 237));
    auto* card = new View(Rect(10, 90, 300, 140), blank);
    card->setBackgroundColor(Qt::white);
    auto* title = new Label("春游地点投票", Rect(10, 10, 200, 24), card);
    title->setFont(Font::systemFont(15));
    auto* body = new Label("请各位家长在截止时间前完成投票。", Rect(10, 50, 280, 24), card);
    body->setFont(Font::systemFont(14));
    TestDriver::settle();
    const QImage reference = review::settledScreenshot(screenshotFolder() + "/lost-title-reference.png");
    ASSERT_FALSE(reference.isNull());

    // The same screen taken a second time, which shows that the tolerance is not too strict. The
    // check after the title is gone shows that it is not too loose.
    EXPECT_TRUE(review::matches(review::settledScreenshot(screenshotFolder() + "/lost-title-again.png"), reference));
    // Only the text goes. The label, the card and the body stay, so the six characters are the
    // whole difference.
    title->setText(QString());
    TestDriver::settle();
    const QImage lost = review::settledScreenshot(screenshotFolder() + "/lost-title-lost.png");
    EXPECT_FALSE(review::matches(lost, reference))
        << "only " << review::differingFraction(lost, reference) * 100 << "% of the pixels differ";
}

} // namespace
