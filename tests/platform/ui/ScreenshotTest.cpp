/*
 * Renders a navigation bar over a table, first plain and then under an alert, saves both as PNG
 * files and reads single pixels back to check the colours. NoticeList supplies the screen and its
 * rows, and outDir the folder where the pictures remain after the run. Colours are compared
 * loosely where artwork or dimming decides them, exactly where the row is plain white. A second
 * test changes the device's screen size, which is shared state, and has to put it back for
 * whatever runs next.
 */
#include "UiTest.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/Font.h"
#include "platform/core/Bundle.h"

#include <QDir>
#include <QImage>

using namespace ui;

namespace {

class NoticeList : public ViewController, public TableViewDataSource {
public:
    TableView* table = nullptr;
    void viewDidLoad() override
    {
        setTitle("通知");
        navigationItem()->setRightBarButtonItem(new BarButtonItem("发送"));
        table = new TableView(view()->bounds(), TableViewStyle::Plain, view());
        // The table fills the view and runs under the bar. The inset of 64 with the matching
        // offset of -64 makes the first row start just below it.
        table->setContentInset({64, 0, 0, 0});
        table->setDataSource(this);
        table->reloadData();
        table->setContentOffset({0, -64});
    }
    int numberOfRows(TableView&, int) override { return 8; }
    TableViewCell* cellForRow(TableView&, const IndexPath& ip) override
    {
        // Makes a new cell on each call and reuses none, which is enough for eight rows.
        auto* cell = new TableViewCell(CellStyle::Subtitle);
        cell->textLabel()->setText(QStringLiteral("三年级二班 第%1周家长会通知").arg(ip.row + 1));
        cell->detailTextLabel()->setText("2026-12-15 10:00");
        cell->setAccessoryType(CellAccessory::DisclosureIndicator);
        return cell;
    }
};

QString outDir()
{
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

class ScreenshotTest : public uitest::UiTest {};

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

    const QString plain = outDir() + "/navigation-table.png";
    ASSERT_TRUE(TestDriver::screenshot(plain));
    QImage shot(plain);
    // Dividing by the pixel ratio gives points, so the check holds at any density; at ratio 2 the
    // file would be 640 by 1136 pixels.
    ASSERT_EQ(shot.size() / shot.devicePixelRatio(), QSize(320, 568));
    // The bar is the titleBar orange, the rows white.
    const QColor bar = shot.pixelColor(160 * shot.devicePixelRatio(), 40 * shot.devicePixelRatio());
    EXPECT_GT(bar.red(), bar.blue());
    // With rows 44 high starting at 64, y 300 falls 16 points into the sixth row, and x 5 stays
    // near the left edge, away from the text.
    EXPECT_EQ(shot.pixelColor(5, 300 * shot.devicePixelRatio()), QColor(Qt::white));

    (new AlertView("提示", "确定要删除这条通知吗？", nullptr, "取消", {"删除"}))->show();
    TestDriver::settle();
    const QString alert = outDir() + "/navigation-table-alert.png";
    ASSERT_TRUE(TestDriver::screenshot(alert));
    QImage dimmed(alert);
    // The backdrop darkens the rows around the panel.
    EXPECT_LT(dimmed.pixelColor(5, 300 * dimmed.devicePixelRatio()).lightness(), 200);
}

TEST_F(ScreenshotTest, ScreenSizeFollowsTheDevice)
{
    // The size is set before the kit is reset, so the window made afterwards takes it up.
    platform::Device::setScreenSize(QSize(320, 480));
    TestDriver::resetKit();
    TestDriver::showInWindow(new ViewController);
    EXPECT_EQ(PhoneWindow::shared().screenSize(), Size(320, 480));
    EXPECT_EQ(Window::keyWindow()->rootViewController()->view()->frame(), Rect(0, 0, 320, 480));
    // Restores the size the rendering test expects. The checks above are EXPECTs, which do not
    // return on failure, so this line is still reached.
    platform::Device::setScreenSize(QSize(320, 568));
}

} // namespace
