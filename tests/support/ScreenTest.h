#pragma once

#include "platform/testing/TestDriver.h"
#include "platform/ui/core/View.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"
#include "support/AppTest.h"

#include <QImage>
#include <QString>

namespace loopback {
class LoopbackServer;
}

namespace testsupport {

//! The fixture of every screen test. On top of AppTest (own app home, virtual
//! clock, every registered single instance reset, the UI kit included) it
//! gives the phone screen, the loopback platform server on demand and
//! screenshots.
class ScreenTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Shows `root` as the root screen of a new key window on the phone screen.
    static ui::Window* show(ui::ViewController* root);
    //! Shows a blank screen and returns its view, for tests of single views.
    static ui::View* showBlankScreen();

    //! The loopback platform server of this test program: started on first
    //! use, emptied of fixtures and recorded requests before each test. Its
    //! address goes into SCHOOLHOME_SERVER, so the app's server clients talk
    //! to it unless a test points them elsewhere.
    static loopback::LoopbackServer& server();
    static bool serverStarted();

    //! The phone screen rendered to <screenshot folder>/<name>.png for a person
    //! to look at, and checked against its reference picture
    //! tests/<folder>/references/<name>.png of the sources (see
    //! referenceFolder()): a test fails when the screen no longer looks as it
    //! did, with the reference and a difference picture written beside the
    //! render (<name>.reference.png, <name>.diff.png). With
    //! SCHOOLHOME_UPDATE_REFERENCES=1 the render becomes the reference instead
    //! (`scripts/test --update-references`). The screenshot folder is
    //! SCHOOLHOME_SCREENSHOT_DIR, else "screenshots" beside the test program in
    //! the build folder. Returns the picture read back (null, with a test
    //! failure, when nothing was written).
    static QImage screenshotForReview(const QString& name);
    static QString screenshotFolder();
    //! The folder of this test program's reference pictures in the sources:
    //! the program's folder under the build tree, mirrored under the source
    //! tree, with "references" below it.
    static QString referenceFolder();

    //! Renders the phone screen and compares it with the stored reference
    //! picture `referencePng`: it matches when sizes agree and at most
    //! `maxDifferentFraction` of the pixels differ by more than `channelTolerance`
    //! in a colour channel. On a mismatch (or a missing reference) the render
    //! is left in the screenshot folder as <name>.actual.png to look at or adopt.
    static void expectMatchesReference(const QString& referencePng, double maxDifferentFraction = 0.01,
                                       int channelTolerance = 24);
    //! The share of pixels of `a` and `b` differing by more than `channelTolerance`
    //! (1 when the sizes differ).
    static double differingFraction(const QImage& a, const QImage& b, int channelTolerance);
};

//! A screen test over one blank screen; `root` is its view.
class BlankScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root = showBlankScreen();
    }
    ui::View* root = nullptr;
};

} // namespace testsupport
