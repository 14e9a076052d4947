#include "support/ScreenTest.h"

#include "core/LoopbackServer.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/core/View.h"
#include "platform/ui/core/ViewController.h"
#include "platform/ui/core/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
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

QString ScreenTest::referenceFolder()
{
    const QString program = QDir(QStringLiteral(SCHOOLHOME_BINARY_DIR)).relativeFilePath(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(QStringLiteral(SCHOOLHOME_SOURCE_DIR) + u'/' + program + QStringLiteral("/references"));
}

namespace {

//! Where the two pictures differ, in red over a faded copy of the reference.
QImage differencePicture(const QImage& actual, const QImage& reference, int channelTolerance)
{
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage r = reference.convertToFormat(QImage::Format_ARGB32);
    QImage out(a.size().expandedTo(r.size()), QImage::Format_ARGB32);
    out.fill(Qt::white);
    for (int y = 0; y < out.height(); ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const bool inA = x < a.width() && y < a.height();
            const bool inR = x < r.width() && y < r.height();
            if (!inA || !inR) {
                o[x] = qRgb(255, 0, 0);
                continue;
            }
            const QRgb p = a.pixel(x, y);
            const QRgb q = r.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            const int grey = 191 + qGray(q) / 4;
            o[x] = d > channelTolerance ? qRgb(255, 0, 0) : qRgb(grey, grey, grey);
        }
    }
    return out;
}

} // namespace

QImage ScreenTest::screenshotForReview(const QString& name)
{
    const QString path = screenshotFolder() + u'/' + name + QStringLiteral(".png");
    if (!ui::TestDriver::screenshot(path) || QFileInfo(path).size() == 0) {
        ADD_FAILURE() << "no screenshot written to " << path.toStdString();
        return {};
    }
    const QImage actual(path);
    const QString referencePath = referenceFolder() + u'/' + name + QStringLiteral(".png");
    const QString referenceCopy = screenshotFolder() + u'/' + name + QStringLiteral(".reference.png");
    const QString diffPath = screenshotFolder() + u'/' + name + QStringLiteral(".diff.png");
    QFile::remove(referenceCopy);
    QFile::remove(diffPath);
    if (qEnvironmentVariable("SCHOOLHOME_UPDATE_REFERENCES") == QLatin1String("1")) {
        QDir().mkpath(referenceFolder());
        QFile::remove(referencePath);
        if (!QFile::copy(path, referencePath))
            ADD_FAILURE() << "could not write the reference " << referencePath.toStdString();
        return actual;
    }
    const QImage reference(referencePath);
    if (reference.isNull()) {
        ADD_FAILURE() << "no reference picture " << referencePath.toStdString() << " for the screen " << path.toStdString()
                      << " (scripts/test --update-references takes it once the screen looks right)";
        return actual;
    }
    constexpr double kMaxDifferentFraction = 0.005;
    constexpr int kChannelTolerance = 32;
    double fraction = differingFraction(actual, reference, kChannelTolerance);
    // A screen caught mid-way (an answer from a server on its way, a picture
    // still decoding) settles by itself: the events that finish it are let
    // through (the virtual clock stays where the test put it) and the screen
    // is looked at again, for a few seconds at most.
    QImage settled = actual;
    QElapsedTimer waited;
    waited.start();
    while (fraction > kMaxDifferentFraction && waited.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
        if (!ui::TestDriver::screenshot(path))
            break;
        settled = QImage(path);
        fraction = differingFraction(settled, reference, kChannelTolerance);
    }
    if (fraction > kMaxDifferentFraction) {
        QFile::copy(referencePath, referenceCopy);
        differencePicture(settled, reference, kChannelTolerance).save(diffPath);
        ADD_FAILURE() << "the screen " << path.toStdString() << " differs from its reference "
                      << referencePath.toStdString() << " in " << fraction * 100 << "% of its pixels (at most "
                      << kMaxDifferentFraction * 100 << "%); see " << referenceCopy.toStdString() << " and "
                      << diffPath.toStdString()
                      << " (after a deliberate change of the screen: scripts/test --update-references)";
    }
    return actual;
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
