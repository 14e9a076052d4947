#include "ClassesTest.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/ServerConfig.h"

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
    server().clearRequests();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("1001"), QStringLiteral("userid"));
    defaults.setString(QStringLiteral("P_USER"), QStringLiteral("roleid"));
    defaults.setString(QStringLiteral("王家长"), QStringLiteral("username"));
    defaults.setInteger(1, QStringLiteral("schoolinfolist"));
    showOverPlainRoot();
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
