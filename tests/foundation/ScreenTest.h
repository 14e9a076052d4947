#pragma once

#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QFileInfo>
#include "support/AppTest.h"

#include <QCoreApplication>
#include <QDir>

namespace foundationtest {

//! A screen test: a fresh kit, the phone screen of 320 x 568 points.
class ScreenTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ui::TestDriver::resetKit();
    }
    void TearDown() override
    {
        ui::TestDriver::resetKit();
        AppTest::TearDown();
    }
    //! Renders the phone screen to <screenshots>/<name>.png and checks it was written.
    static void screenshot(const QString& name)
    {
        QString dir = qEnvironmentVariable("SCHOOLHOME_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        const QString path = dir + u'/' + name + QStringLiteral(".png");
        ASSERT_TRUE(ui::TestDriver::screenshot(path)) << path.toStdString();
        ASSERT_TRUE(QFileInfo(path).size() > 0);
    }
};

} // namespace foundationtest
