/*
 * Builds views, screens and navigation bars under a test root and checks the frames, layout passes
 * and drawn text that result. A layout request only marks a view as pending, so the tests drain
 * the main queue or call layoutIfNeeded() before they look at the outcome. Small subclasses count
 * or log their layout hooks, and their set-up passes are either cleared from the log or
 * subtracted. The navigation tests wait with TestDriver::settle() and measure in screen
 * coordinates, because a view's own frame is relative to its superview. The last test makes kit
 * calls from a worker thread and expects them to be reported without effect.
 */
#include "support/ScreenTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/TestDriver.h"

using namespace ui;

namespace {

//! Counts its layout passes.
class CountingView : public View {
public:
    using View::View;
    int passes = 0;
    // Taken during the pass, so a test can tell whether the pass ran before or after a resize.
    Rect boundsAtLastPass;
    void layoutSubviews() override
    {
        ++passes;
        boundsAtLastPass = bounds();
    }
};

class LayoutTest : public testsupport::BlankScreenTest {};

TEST_F(LayoutTest, SetNeedsLayoutRunsOneCoalescedPassOnTheMainQueue)
{
    auto* v = new CountingView(Rect(0, 0, 100, 100), root);
    // Lets any pass queued by creating the view run first; the counts below are relative to
    // `before`.
    drain();
    const int before = v->passes;
    v->setNeedsLayout();
    v->setNeedsLayout();
    v->setNeedsLayout();
    EXPECT_EQ(v->passes, before) << "laid out before the main queue ran";
    EXPECT_TRUE(v->needsLayout());
    drain();
    // Three requests give one pass: the first marks the view as pending and the others add nothing
    // to the queue's work.
    EXPECT_EQ(v->passes, before + 1);
    EXPECT_FALSE(v->needsLayout());
    drain();
    EXPECT_EQ(v->passes, before + 1) << "a pass without a new request";
}

TEST_F(LayoutTest, LayoutIfNeededLaysOutPendingViewsNowSuperviewsFirst)
{
    QStringList order;
    struct Named : View {
        Named(const QString& n, QStringList& log, const Rect& f, QWidget* parent) : View(f, parent), name(n), log(log) {}
        void layoutSubviews() override { log << name; }
        QString name;
        QStringList& log;
    };
    auto* outer = new Named("outer", order, Rect(0, 0, 200, 200), root);
    auto* inner = new Named("inner", order, Rect(0, 0, 50, 50), outer);
    drain();
    order.clear();
    // The inner view asks first, so an order that followed the requests would log "inner" before
    // "outer"; the expected order follows the tree instead.
    inner->setNeedsLayout();
    outer->setNeedsLayout();
    // Called on the outer view alone, yet it also lays out the pending view inside it.
    outer->layoutIfNeeded();
    EXPECT_EQ(order, QStringList({"outer", "inner"}));
    drain();
    EXPECT_EQ(order, QStringList({"outer", "inner"})) << "the queued pass found nothing left to do";
    outer->layoutIfNeeded();
    EXPECT_EQ(order.size(), 2) << "nothing pending, nothing laid out";
}

TEST_F(LayoutTest, HiddenViewIsLaidOutByThePassAfterASizeChange)
{
    auto* v = new CountingView(Rect(0, 0, 100, 100), root);
    v->setHidden(true);
    drain();
    v->setFrame(Rect(0, 0, 150, 80));
    drain();
    // How many passes a hidden view gets is left open; what counts is that the last one saw the
    // new size.
    EXPECT_GE(v->passes, 1);
    EXPECT_EQ(v->boundsAtLastPass, Rect(0, 0, 150, 80));
}

TEST_F(LayoutTest, ResizingFlagsShareTheSuperviewsChange)
{
    using A = Autoresizing;
    // The child leaves margins of 20 left and right and 10 above and below, and the superview
    // grows by 100 on both axes. A single flexible part takes the whole 100: a flexible width goes
    // from 60 to 160, a flexible left margin from 20 to 120. Several flexible parts on one axis
    // share it in proportion to their sizes.
    struct Case {
        const char* what;
        AutoresizingMask mask;
        Rect after; // child (20, 10, 60, 30) in a 100 x 50 superview that grows to 200 x 150
    } cases[] = {
        {"fixed", A::None, Rect(20, 10, 60, 30)},
        {"flexible width", A::FlexibleWidth, Rect(20, 10, 160, 30)},
        {"flexible height", A::FlexibleHeight, Rect(20, 10, 60, 130)},
        {"flexible left margin: pinned right", A::FlexibleLeftMargin, Rect(120, 10, 60, 30)},
        {"flexible right margin", A::FlexibleRightMargin, Rect(20, 10, 60, 30)},
        {"flexible top margin: pinned bottom", A::FlexibleTopMargin, Rect(20, 110, 60, 30)},
        {"flexible bottom margin", A::FlexibleBottomMargin, Rect(20, 10, 60, 30)},
        // Both margins flexible: stays centred (margins 20 and 20 share the 100).
        {"centred horizontally", A::FlexibleLeftMargin | A::FlexibleRightMargin, Rect(70, 10, 60, 30)},
        // Margin 20 and width 60 share 100 in proportion: 25 and 75.
        {"left margin and width", A::FlexibleLeftMargin | A::FlexibleWidth, Rect(45, 10, 135, 30)},
        // All three vertical parts: 10, 30, 10 share 100 as 20, 60, 20.
        {"all vertical", A::FlexibleTopMargin | A::FlexibleHeight | A::FlexibleBottomMargin, Rect(20, 30, 60, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* parent = new View(Rect(0, 0, 100, 50), root);
        auto* child = new View(Rect(20, 10, 60, 30), parent);
        // The mask has to be set before the superview is resized, as the resize is what applies
        // it.
        child->setAutoresizingMask(c.mask);
        parent->setFrame(Rect(0, 0, 200, 150));
        EXPECT_EQ(child->frame(), c.after);
        parent->removeFromSuperviewAndDelete();
    }
}

TEST_F(LayoutTest, ShorthandsAndTurningSubviewResizingOff)
{
    auto* parent = new View(Rect(0, 0, 100, 100), root);
    auto* child = new View(Rect(0, 0, 100, 100), parent);
    child->setAutoresizesWidth(true);
    child->setAutoresizesHeight(true);
    // Each shorthand adds its own flag and keeps the other, so the mask ends with both.
    EXPECT_EQ(child->autoresizingMask(), Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    parent->setFrame(Rect(0, 0, 50, 70));
    EXPECT_EQ(child->frame(), Rect(0, 0, 50, 70));
    parent->setAutoresizesSubviews(false);
    parent->setFrame(Rect(0, 0, 100, 100));
    EXPECT_EQ(child->frame(), Rect(0, 0, 50, 70));
    // Shrinking below zero keeps the size at zero.
    parent->setAutoresizesSubviews(true);
    // The child is 50 x 70 in a superview 100 high. Shrinking that to 10 takes 90 off, which would
    // leave the child at -20, so its height stops at 0.
    parent->setFrame(Rect(0, 0, 100, 10));
    parent->setFrame(Rect(0, 0, 100, 0));
    EXPECT_EQ(child->height(), 0);
}

//! Records the screen's layout hooks.
class LayingOutScreen : public ViewController {
public:
    // The screen and its content view write to this one list, which is what makes the order
    // between their hooks visible.
    QStringList hooks;
    Rect boundsAtDidLayout;
    class Content : public View {
    public:
        using View::View;
        // Null until loadView() sets it, so a pass that came earlier would go unlogged instead of
        // following a null pointer.
        QStringList* hooks = nullptr;
        void layoutSubviews() override
        {
            if (hooks)
                *hooks << "layoutSubviews";
        }
    };
    Content* content = nullptr;

protected:
    void loadView() override
    {
        content = new Content(PhoneWindow::shared().screenBounds());
        content->hooks = &hooks;
        setView(content);
    }
    void viewWillAppear(bool) override { hooks << "willAppear"; }
    void viewWillLayoutSubviews() override { hooks << "willLayout"; }
    void viewDidLayoutSubviews() override
    {
        hooks << "didLayout";
        boundsAtDidLayout = view()->bounds();
    }
};

TEST_F(LayoutTest, ScreenHearsWillAndDidLayoutAroundEveryLayoutOfItsView)
{
    auto* screen = new LayingOutScreen;
    auto* nav = new NavigationController(new ViewController);
    show(nav);
    nav->pushViewController(screen, false);
    ui::TestDriver::settle();
    // Coming on screen lays the view out after viewWillAppear.
    const int appear = screen->hooks.indexOf("willAppear");
    // indexOf() gives -1 for a missing hook, and the slice below would then start at the head of
    // the list.
    ASSERT_GE(appear, 0);
    // Looks only at the three entries right after willAppear, so further passes while the screen
    // settles don't matter.
    EXPECT_EQ(screen->hooks.mid(appear + 1, 3), QStringList({"willLayout", "layoutSubviews", "didLayout"}));

    screen->hooks.clear();
    screen->view()->setNeedsLayout();
    drain();
    EXPECT_EQ(screen->hooks, QStringList({"willLayout", "layoutSubviews", "didLayout"}));

    screen->hooks.clear();
    screen->view()->setFrame(Rect(0, 0, 320, 400));
    // Lays out at once after the resize; the drain that follows must not add a second trio of
    // hooks for the same change.
    screen->view()->layoutIfNeeded();
    drain();
    EXPECT_EQ(screen->hooks, QStringList({"willLayout", "layoutSubviews", "didLayout"}));
    EXPECT_EQ(screen->boundsAtDidLayout, Rect(0, 0, 320, 400));
}

} // namespace

#include "platform/ui/core/UiThread.h"

#include <thread>

namespace {

//! A screen that lays itself out in viewDidLoad at the size its view has
//! then, as the phone's screens do, and hides the bar as it appears.
class BandScreen : public ViewController {
public:
    // Read in viewWillAppear(), so it must be set before the screen is shown.
    bool hidesBar = false;
    View* list = nullptr;
    View* bottomBar = nullptr;
    View* fixedBox = nullptr;
    // Stays at -1 if the view loads while the screen has no navigation controller.
    double topWhenLoaded = -1;

protected:
    // The frames come from the view's size at load and no resizing mask is set. In a view 504 high
    // the list gets a height of 440 and the bottom bar a top of 460, so keeping them at the bottom
    // after a later resize is left to the kit.
    void viewDidLoad() override
    {
        View* root = view();
        list = new View(Rect(0, 64, root->width(), root->height() - 64), root);
        bottomBar = new View(Rect(0, root->height() - 44, root->width(), 44), root);
        fixedBox = new View(Rect(0, 0, root->width(), 64), root);
        if (NavigationController* nav = navigationController())
            topWhenLoaded = nav->contentFrame().top();
    }
    void viewWillAppear(bool) override
    {
        if (hidesBar)
            navigationController()->setNavigationBarHidden(true);
    }
};

TEST_F(LayoutTest, ViewsMadeAtLoadKeepReachingTheBottomWhenTheScreenIsPlaced)
{
    auto* screen = new BandScreen;
    screen->hidesBar = true;
    auto* nav = new NavigationController(screen);
    // Set before the window shows the controller, so that the screen's view loads at the smaller
    // size below an opaque bar.
    nav->navigationBar()->setTranslucent(false);
    TestDriver::showInWindow(nav);
    TestDriver::settle();
    // Loaded below the opaque bar (504 high), placed full screen once the bar hid.
    const double h = PhoneWindow::shared().screenSize().height();
    EXPECT_DOUBLE_EQ(screen->view()->height(), h);
    // Growing from 504 to 568, for example, must stretch the list from 440 to 504 and move the
    // bottom bar from 460 to 524 at an unchanged height. The box that never reached the bottom
    // keeps its 64.
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(screen->list).bottom(), h);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(screen->list).top(), 64);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(screen->bottomBar).bottom(), h);
    EXPECT_DOUBLE_EQ(screen->bottomBar->height(), 44);
    EXPECT_DOUBLE_EQ(screen->fixedBox->height(), 64);
}

TEST_F(LayoutTest, ABarStyledBeforeTheViewIsAskedForIsKnownToTheRootScreen)
{
    // A controller that styles its bar as it is made: the root screen loads
    // only afterwards, below the opaque bar.
    auto* screen = new BandScreen;
    auto* nav = new NavigationController(screen);
    nav->navigationBar()->setTranslucent(false);
    nav->toolbar();
    TestDriver::showInWindow(nav);
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(screen->topWhenLoaded, 64);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(screen->view()).top(), 64);
    // The list starts 64 down inside a view that itself starts 64 down the screen, hence 128.
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(screen->list).top(), 128);
}

//! The rows of ink in `image` (anything not white).
std::pair<int, int> inkRows(const QImage& image)
{
    // Both stay -1 when no pixel is darker than grey 200. Paler pixels, such as the faint edges of
    // antialiased glyphs, count as background.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) {
                if (first < 0)
                    first = y;
                last = y;
                // One dark pixel is enough to count the row, so the rest of it is skipped.
                break;
            }
    return {first, last};
}

TEST_F(LayoutTest, ALabelDrawsTheLinesThatFitWholeChineseAsLatin)
{
    // As the notice rows: two lines of Arial 15 in 35 pt, the Chinese glyphs
    // from the CJK fallback font, which stands taller than Arial.
    for (const QString& text : {QStringLiteral("请各位家长注意：明天上午八点在学校操场举行运动会，同学们穿校服准时到校。"),
                                QStringLiteral("Sports day tomorrow at eight on the school field, please come in uniform.")}) {
        SCOPED_TRACE(text.toStdString());
        auto* label = new Label(text, Rect(10, 100, 250, 35), root);
        label->setFont(Font::fontWithName(QStringLiteral("Arial"), 15));
        label->setNumberOfLines(2);
        // An opaque white ground lets inkRows() tell the glyphs from what surrounds them.
        label->setBackgroundColor(Qt::white);
        const QList<Rect> lines = label->drawnLineRects();
        ASSERT_EQ(lines.size(), 2);
        for (const Rect& line : lines) {
            // The half point of slack on both edges allows for rounding in the font metrics.
            EXPECT_GE(line.top(), -0.5);
            EXPECT_LE(line.bottom(), 35.5);
        }
        // As drawn: the second line's ink ends above the label's bottom edge.
        const QImage drawn = label->grab().toImage().scaled(250, 35);
        // The grabbed picture was scaled to the label's 250 x 35, whatever the screen's pixel
        // ratio, so a row number is a distance in points and can be set against the line rects.
        const auto [top, bottom] = inkRows(drawn);
        EXPECT_GE(top, 0);
        // Rows run from 0 to 34. Ink in row 34 would touch the bottom edge, which is how a cut
        // line shows, so the last ink may be in row 33 at most.
        EXPECT_LT(bottom, 34) << "the last line is cut at the label's edge";
        EXPECT_LE(bottom, lines.last().bottom() + 1) << "drawn below where the label says its line ends";

        // Too low for a second line: one line, whole.
        label->setFrame(Rect(10, 100, 250, 20));
        EXPECT_EQ(label->drawnLineRects().size(), 1);
        // Removes the label from the root before the next text is tried at the same place.
        delete label;
    }
}

TEST_F(LayoutTest, AValueCellKeepsItsTitleWholeAndCutsALongValue)
{
    auto* cell = new TableViewCell(CellStyle::Value1, QStringLiteral("cell"));
    cell->setParent(root);
    cell->setFrame(Rect(0, 100, 320, 44));
    // Qt hides a widget when its parent changes, so it has to be shown again.
    cell->show();
    cell->textLabel()->setText(QStringLiteral("聊天服务"));
    cell->detailTextLabel()->setText(QStringLiteral("2.0.0 (XMPP, libstrophe 0.12.2) on the loopback chat server of the demo"));
    // The texts were set after the frame. This marks the cell as pending, without which
    // layoutIfNeeded() could find nothing to do.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    const Rect title = cell->textLabel()->frame();
    const Rect value = cell->detailTextLabel()->frame();
    // The title gets at least the full width of its text and the value has to fit in what is left,
    // starting no further left than the title's end.
    EXPECT_GE(title.width(), Text::widthWithFont(QStringLiteral("聊天服务"), cell->textLabel()->font()));
    EXPECT_LE(title.right(), value.left());
    // Guards the other extreme, where the value would be squeezed to almost nothing.
    EXPECT_GT(value.width(), 100);
}

TEST_F(LayoutTest, TheBarTitleIsCentredInTheRoomBetweenItsItems)
{
    auto* below = new ViewController;
    below->setTitle(QStringLiteral("我的聊天组"));
    auto* nav = new NavigationController(below);
    TestDriver::showInWindow(nav);
    // A wide right item: the short title stays whole, centred on the bar.
    below->navigationItem()->setRightBarButtonItem(new BarButtonItem(QStringLiteral("创建聊天组"), [] {}));
    TestDriver::settle();
    Label* title = TestDriver::navigationTitleLabel(nav);
    ASSERT_NE(title, nullptr);
    // 160 is the middle of a bar 320 wide; the wide item on the right must not push a short title
    // off it.
    EXPECT_NEAR(TestDriver::screenFrame(title).center().x(), 160, 1);
    EXPECT_GE(title->width(), Text::widthWithFont(title->text(), title->font()));

    // A long title between the back button and "管理", plain or a screen's
    // own label as wide as the bar: inside the room, its text cut there.
    const QString longTitle = QStringLiteral("二年级三班家长交流群（周末活动与作业讨论）二年级三班家长交流群（周末活动与作业讨论）");
    for (const bool asTitleView : {false, true}) {
        SCOPED_TRACE(asTitleView ? "a title view" : "a plain title");
        auto* chat = new ViewController;
        chat->setTitle(longTitle);
        if (asTitleView) {
            // As wide as the whole bar, so it fits between the items only if the bar narrows it.
            auto* label = new Label(Rect(0, 0, 320, 44));
            label->setTextAlignment(TextAlignment::Center);
            label->setLineBreakMode(LineBreakMode::TruncatingMiddle);
            label->setText(longTitle);
            chat->navigationItem()->setTitleView(label);
        }
        chat->navigationItem()->setRightBarButtonItem(new BarButtonItem(QStringLiteral("管理"), [] {}));
        nav->pushViewController(chat, false);
        TestDriver::settle();
        title = TestDriver::navigationTitleLabel(nav);
        ASSERT_NE(title, nullptr);
        // The label keeps the full string; shortening happens only in drawing, which is why the
        // drawn rects are measured too.
        EXPECT_EQ(title->text(), longTitle);
        const Rect t = TestDriver::screenFrame(title);
        const Rect back = TestDriver::screenFrame(nav->navigationBar()->backButton());
        const QList<Rect> ink = title->drawnLineRects();
        ASSERT_EQ(ink.size(), 1);
        // Drawn line rects are relative to the label, so they are moved by its screen position
        // before being compared with the buttons.
        const Rect drawn = ink[0].translated(t.topLeft());
        EXPECT_GE(t.left(), back.right());
        EXPECT_GE(drawn.left(), back.right());
        for (View* item : TestDriver::navigationBarButtons(nav)) {
            // The back button lies to the left of the title and was checked above; the remaining
            // items must start at or after the title's right end.
            if (item != nav->navigationBar()->backButton()) {
                EXPECT_LE(t.right(), TestDriver::screenFrame(item).left());
                EXPECT_LE(drawn.right(), TestDriver::screenFrame(item).left());
            }
        }
        // The title is far longer than the room, so text drawn at half its full width or more
        // would mean that it was not shortened.
        EXPECT_LT(drawn.width(), Text::widthWithFont(longTitle, title->font()) / 2) << "the text is not cut";
        // Returns to the first screen, so that both rounds push onto the same stack and get the
        // same back button.
        nav->popViewController(false);
        TestDriver::settle();
    }
}

class UiThreadTest : public testsupport::BlankScreenTest {};

TEST_F(UiThreadTest, KitCallsFromAnotherThreadAreReportedAndDropped)
{
#ifndef SCHOOLHOME_UI_THREAD_CHECKS
    GTEST_SKIP() << "the check is compiled out of Release builds";
#else
    std::vector<std::string> reported;
    // The handler appends without a lock. That works because the list is read only after join(),
    // when the worker has finished.
    auto previous = UiThread::setViolationHandler([&](const char* where) { reported.emplace_back(where); });
    auto* v = new View(Rect(0, 0, 100, 100), root);
    ViewController screen;
    std::thread worker([&] {
        v->setFrame(Rect(0, 0, 10, 10));
        v->setNeedsLayout();
        // The null argument is never put to use, as the thread check drops the call first.
        v->addSubview(nullptr);
        // On the UI thread, asking for the view would load it. Here the call gives null, and
        // isViewLoaded() below confirms that no load was started.
        EXPECT_EQ(screen.view(), nullptr);
        screen.setTitle("后台");
    });
    worker.join();
    // Puts the earlier handler back before the local list that the lambda refers to goes out of
    // scope.
    UiThread::setViolationHandler(previous);
    // Checks the order as well as the names: one report for each call, in the order the worker
    // made them.
    EXPECT_EQ(reported, (std::vector<std::string>{"View::setFrame", "View::setNeedsLayout", "View::addSubview",
                                                  "ViewController::view", "ViewController::setTitle"}));
    EXPECT_EQ(v->frame(), Rect(0, 0, 100, 100)) << "the call from the worker changed nothing";
    EXPECT_FALSE(screen.isViewLoaded());
    // On the UI thread nothing is reported.
    v->setFrame(Rect(0, 0, 10, 10));
    EXPECT_EQ(reported.size(), 5u);
#endif
}

} // namespace
