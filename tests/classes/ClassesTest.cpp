/*
 * Prepares the state from which the classes screen tests start and gives them helpers for looking
 * at the outcome. SetUp runs the inherited screen set-up, points the client at the loopback
 * server, swaps in the class fixtures, stores a parent as the current user and shows a navigation
 * controller over a plain root. The helpers then read the top screen, the loading overlay, table
 * rows and screenshot pixels.
 */
#include "ClassesTest.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/core/Bundle.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/ServerConfig.h"
#include "shell/XQNavigationController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace classestest {

void ClassesTest::SetUp()
{
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    ScreenTest::SetUp();
    serverclient::ServerConfig::setBaseUrl(server().baseUrl());
    server().clearFixtures();
    QString error;
    ASSERT_GT(server().loadFixtures(QStringLiteral(CLASSES_FIXTURES), &error), 0) << error.toStdString();
    // Emptied last, so that request counts in a test start at zero.
    server().clearRequests();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("1001"), QStringLiteral("userid"));
    defaults.setString(QStringLiteral("P_USER"), QStringLiteral("roleid"));
    defaults.setString(QStringLiteral("王家长"), QStringLiteral("username"));
    // The school count starts at 1, which lets a test tell a counted join (2) from a refused one
    // (still 1).
    defaults.setInteger(1, QStringLiteral("schoolinfolist"));
    // The app's own navigation controller: its orange bar, white title and arrow.
    root_ = new ui::ViewController;
    nav_ = new shell::XQNavigationController(root_);
    show(nav_);
}

bool ClassesTest::barShowsTheAppsOrangeAndAWhiteBackArrow(const QImage& shot)
{
    if (shot.isNull())
        return false;
    // Positions below are in points and the picture may be denser: at scale 2 the bar is sampled
    // at pixel (400, 120).
    const double scale = shot.width() / platform::Device::screenSize().width();
    const QColor bar = shot.pixelColor(int(200 * scale), int(60 * scale));
    const bool orange = bar.red() > 200 && bar.green() > 80 && bar.green() < 140 && bar.blue() < 60;
    int white = 0;
    for (int y = int(24 * scale); y < int(60 * scale); ++y)
        for (int x = 0; x < int(40 * scale); ++x) {
            const QColor c = shot.pixelColor(x, y);
            white += c.red() > 235 && c.green() > 235 && c.blue() > 235;
        }
    // The threshold is an area of 10 square points, so it grows with the square of the scale: at
    // scale 2 more than 40 white pixels are needed.
    return orange && white > 10 * scale * scale;
}

ui::ViewController* ClassesTest::top() const { return ui::TestDriver::topScreen(nav_); }

bool ClassesTest::overlayShowsLoading()
{
    ui::ProgressOverlay* hud = LoadingClass::shared().HUD();
    return hud && hud->isShowing() && hud->labelText() == QStringLiteral("正在努力获取中，请稍候");
}

QStringList ClassesTest::rows(ui::TableView* table, int section)
{
    return ui::TestDriver::rowTexts(table, section);
}

} // namespace classestest
