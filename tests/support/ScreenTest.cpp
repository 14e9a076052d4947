#include "support/ScreenTest.h"

#include "core/LoopbackServer.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {
loopback::LoopbackServer*& sharedServer()
{
    static loopback::LoopbackServer* s = nullptr;
    return s;
}
} // namespace

void ScreenTest::SetUp()
{
    AppTest::SetUp();
    if (auto* s = sharedServer()) {
        s->clearFixtures();
        s->clearRequests();
    }
}

void ScreenTest::TearDown()
{
    ui::AlertView::dismissAll();
    drain();
    QCoreApplication::processEvents();
    AppTest::TearDown();
}

ui::Window* ScreenTest::show(ui::ViewController* root)
{
    return ui::TestDriver::showInWindow(root);
}

ui::View* ScreenTest::showBlankScreen()
{
    auto* vc = new ui::ViewController;
    ui::TestDriver::showInWindow(vc);
    return vc->view();
}

loopback::LoopbackServer& ScreenTest::server()
{
    loopback::LoopbackServer*& s = sharedServer();
    if (!s) {
        s = new loopback::LoopbackServer;
        if (!s->listen())
            ADD_FAILURE() << "loopback server did not start";
        qputenv("SCHOOLHOME_SERVER", s->baseUrl().toString().toUtf8());
    }
    return *s;
}

bool ScreenTest::serverStarted()
{
    return sharedServer() != nullptr;
}

QString ScreenTest::screenshotFolder()
{
    QString dir = qEnvironmentVariable("SCHOOLHOME_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

QImage ScreenTest::screenshotForReview(const QString& name)
{
    const QString path = screenshotFolder() + u'/' + name + QStringLiteral(".png");
    if (!ui::TestDriver::screenshot(path) || QFileInfo(path).size() == 0) {
        ADD_FAILURE() << "no screenshot written to " << path.toStdString();
        return {};
    }
    return QImage(path);
}

double ScreenTest::differingFraction(const QImage& a, const QImage& b, int channelTolerance)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (d > channelTolerance)
                ++differing;
        }
    }
    return double(differing) / double(qint64(x.width()) * x.height());
}

void ScreenTest::expectMatchesReference(const QString& referencePng, double maxDifferentFraction, int channelTolerance)
{
    const QString name = QFileInfo(referencePng).completeBaseName();
    const QString actualPath = screenshotFolder() + u'/' + name + QStringLiteral(".actual.png");
    ASSERT_TRUE(ui::TestDriver::screenshot(actualPath)) << actualPath.toStdString();
    const QImage actual(actualPath);
    const QImage reference(referencePng);
    if (reference.isNull()) {
        ADD_FAILURE() << "no reference picture " << referencePng.toStdString() << "; the render is in "
                      << actualPath.toStdString() << " (copy it there once it looks right)";
        return;
    }
    const double fraction = differingFraction(actual, reference, channelTolerance);
    if (fraction <= maxDifferentFraction) {
        QFile::remove(actualPath);
        return;
    }
    ADD_FAILURE() << referencePng.toStdString() << ": " << fraction * 100 << "% of the pixels differ (at most "
                  << maxDifferentFraction * 100 << "% allowed); the render is in " << actualPath.toStdString();
}

} // namespace testsupport
