/*
 * Gives screen tests one loopback server per process and turns the phone screen into PNG files
 * that are compared with stored ones. server() creates that server on its first call; SetUp
 * empties it only if it exists, so a test that never asks for it starts none. screenshotForReview
 * takes its picture once the screen has settled and applies the review tolerances, while
 * expectMatchesReference uses the driver's screenshot directly and tolerances from its caller.
 * Renders go to the screenshot folder; screenshotForReview finds its references in the source
 * tree.
 */
#include "support/ScreenTest.h"

#include "support/ReviewPictures.h"

#include "core/LoopbackServer.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/core/View.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>


namespace testsupport {

namespace {
loopback::LoopbackServer*& sharedServer()
{
    // Handed out by reference so that server() can fill it in. It is never deleted, so the server
    // object lasts until the process ends.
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
    // Alerts go first, so that what their dismissal leaves queued can still run here, before
    // AppTest takes down the test's surroundings.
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
        // A failed start is recorded as a test failure but the object is kept, so later calls
        // return it without listening again.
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
    // With the program in tests/app below the build folder this is tests/app, and the result is
    // tests/app/references below the source folder.
    const QString program = QDir(QStringLiteral(SCHOOLHOME_BINARY_DIR)).relativeFilePath(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(QStringLiteral(SCHOOLHOME_SOURCE_DIR) + u'/' + program + QStringLiteral("/references"));
}

QImage ScreenTest::screenshotForReview(const QString& name)
{
    // A name may hold a folder ("walk-320x480/chat_2001"): the render and its
    // reference keep it.
    const QString path = screenshotFolder() + u'/' + name + QStringLiteral(".png");
    const QString referencePath = referenceFolder() + u'/' + name + QStringLiteral(".png");
    const QString referenceCopy = screenshotFolder() + u'/' + name + QStringLiteral(".reference.png");
    const QString diffPath = screenshotFolder() + u'/' + name + QStringLiteral(".diff.png");
    QDir().mkpath(QFileInfo(path).path());
    const QImage actual = review::settledScreenshot(path);
    if (actual.isNull()) {
        ADD_FAILURE() << "no screenshot written to " << path.toStdString();
        return {};
    }
    // Leftovers of an earlier mismatch would suggest a new one, and QFile::copy does not
    // overwrite, so the copy below needs the name free.
    QFile::remove(referenceCopy);
    QFile::remove(diffPath);
    if (qEnvironmentVariable("SCHOOLHOME_UPDATE_REFERENCES") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(referencePath).path());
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
    if (!review::matches(actual, reference)) {
        QFile::copy(referencePath, referenceCopy);
        review::differencePicture(actual, reference).save(diffPath);
        ADD_FAILURE() << "the screen " << path.toStdString() << " differs from its reference "
                      << referencePath.toStdString() << " in " << review::differingFraction(actual, reference) * 100
                      << "% of its pixels (at most " << review::kMaxDifferentFraction * 100 << "%); see "
                      << referenceCopy.toStdString() << " and " << diffPath.toStdString()
                      << " (after a deliberate change of the screen: scripts/test --update-references)";
    }
    return actual;
}

double ScreenTest::differingFraction(const QImage& a, const QImage& b, int channelTolerance)
{
    return review::differingFraction(a, b, channelTolerance);
}

void ScreenTest::expectMatchesReference(const QString& referencePng, double maxDifferentFraction, int channelTolerance)
{
    // The folder is dropped and only the last suffix cut: refs/chat.v2.png gives chat.v2.
    // References with the same file name in different folders therefore share one render file.
    const QString name = QFileInfo(referencePng).completeBaseName();
    const QString actualPath = screenshotFolder() + u'/' + name + QStringLiteral(".actual.png");
    // A failed assertion returns from this void function, so the comparison is not reached without
    // a new render.
    ASSERT_TRUE(ui::TestDriver::screenshot(actualPath)) << actualPath.toStdString();
    const QImage actual(actualPath);
    const QImage reference(referencePng);
    if (reference.isNull()) {
        ADD_FAILURE() << "no reference picture " << referencePng.toStdString() << "; the render is in "
                      << actualPath.toStdString() << " (copy it there once it looks right)";
        return;
    }
    const double fraction = differingFraction(actual, reference, channelTolerance);
    // The limit itself still passes: at the default 0.01, a 320 x 568 screen (181760 pixels) may
    // differ in 1817 pixels but not in 1818.
    if (fraction <= maxDifferentFraction) {
        QFile::remove(actualPath);
        return;
    }
    ADD_FAILURE() << referencePng.toStdString() << ": " << fraction * 100 << "% of the pixels differ (at most "
                  << maxDifferentFraction * 100 << "% allowed); the render is in " << actualPath.toStdString();
}

} // namespace testsupport
