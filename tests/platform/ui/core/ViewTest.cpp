/*
 * Exercises the basic behaviour of views and controls: animation, touches and recognizers,
 * accessibility, text fitting, picture layout and drawing, and work tied to a widget's first
 * paint. Most tests put their views on the fixture's blank `root`, act through TestDriver or by
 * advancing the platform clock, and then read the result as model values, event lists,
 * accessibility nodes or pixels. Views given a parent are deleted with it, so only views taken out
 * or tested for their end are deleted by hand.
 */
#include "support/ScreenTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/FirstPaint.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/core/Font.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>

#include <QAccessible>
#include <QAccessibleActionInterface>

using namespace ui;

namespace {

class ViewTest : public testsupport::BlankScreenTest {};

TEST_F(ViewTest, AnimationMovesOnThePlatformClockAndCompletes)
{
    auto* v = new View(Rect(0, 0, 100, 100), root);
    bool finished = false;
    // Lasts 0.4 s after a delay of 0.1 s. The linear curve makes the halfway value easy to state.
    View::animate(0.4, 0.1, AnimationOptions{AnimationCurve::Linear}, [v] {
        v->setFrame(Rect(100, 0, 100, 100));
        v->setAlpha(0.5);
    }, [&](bool done) { finished = done; });
    // The model value is the target at once; the screen follows the clock.
    EXPECT_EQ(v->frame().x(), 100);
    // frame() is the model value and geometry() is what is on screen, which has not moved yet.
    EXPECT_EQ(v->geometry().x(), 0);
    // The delay plus half the duration: of the way from 0 to 100, 50 is done. The tolerance below
    // allows for the step the animation last took.
    advance(0.1 + 0.2);
    EXPECT_NEAR(v->geometry().x(), 50, 3);
    EXPECT_FALSE(finished);
    // Now 0.5 s in all, which is delay plus duration, so the view has arrived and the completion
    // has run.
    advance(0.2);
    EXPECT_EQ(v->geometry().x(), 100);
    EXPECT_TRUE(finished);
}

TEST_F(ViewTest, ANewValueCutsARunningAnimationShort)
{
    auto* v = new View(Rect(0, 0, 10, 10), root);
    // An optional tells a completion that never ran from one that ran with false.
    std::optional<bool> first;
    View::animate(1.0, [v] { v->setAlpha(0); }, [&](bool done) { first = done; });
    advance(0.2);
    // Set outside animate() after 0.2 s of 1 s. The running animation must give way, report that
    // it did not finish and leave this value standing.
    v->setAlpha(1);
    // Pending work is run before the check, so the completion need not have been called from
    // within setAlpha().
    drain();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(*first);
    EXPECT_DOUBLE_EQ(v->alpha(), 1);
}

TEST_F(ViewTest, TagsHiddenAndInteraction)
{
    auto* box = new View(Rect(0, 100, 320, 100), root);
    auto* a = new Button(Rect(10, 10, 100, 40), box);
    a->setTag(11);
    int taps = 0;
    a->addAction(ControlEvent::TouchUpInside, [&] { ++taps; });
    // The button is a grandchild of `root`, so the search has to go deeper than direct children.
    // An unknown tag gives null.
    EXPECT_EQ(root->viewWithTag(11), a);
    EXPECT_EQ(root->viewWithTag(99), nullptr);

    EXPECT_TRUE(TestDriver::tap(a));
    EXPECT_EQ(taps, 1);
    // Switched off on the parent: the button itself is still enabled, yet touches must not reach
    // it.
    box->setUserInteractionEnabled(false);
    TestDriver::tap(a);
    EXPECT_EQ(taps, 1);
    box->setUserInteractionEnabled(true);
    a->setHidden(true);
    // tryTap() is used since a failed tap is the expected outcome here.
    EXPECT_FALSE(TestDriver::tryTap(a));
    a->setHidden(false);
    a->setEnabled(false);
    TestDriver::tap(a);
    // Still the one tap from the start: neither the blocked parent, nor hiding, nor disabling let
    // another through.
    EXPECT_EQ(taps, 1);

    // Moving a view keeps its hidden flag; removing leaves it to the caller.
    a->setHidden(true);
    // Adding to another view moves it there. Qt hides a widget whenever its parent changes, so the
    // view's own hidden flag cannot simply be read from Qt's visibility.
    root->addSubview(a);
    EXPECT_TRUE(a->isHiddenView());
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    delete a;
}

TEST_F(ViewTest, HoldToTalkSeesDragExitAndTouchUpOutside)
{
    auto* talk = new Button(Rect(10, 500, 300, 40), root);
    QStringList events;
    talk->addAction(ControlEvent::TouchDown, [&] { events << "down"; });
    talk->addAction(ControlEvent::TouchDragExit, [&] { events << "exit"; });
    talk->addAction(ControlEvent::TouchDragEnter, [&] { events << "enter"; });
    talk->addAction(ControlEvent::TouchUpInside, [&] { events << "upInside"; });
    talk->addAction(ControlEvent::TouchUpOutside, [&] { events << "upOutside"; });
    const Point c = TestDriver::screenFrame(talk).center();
    // The button is 40 points high, so 200 points up is far outside. The pointer does not come
    // back, hence no "enter", and the release counts as outside.
    TestDriver::drag(c, c - Point(0, 200));
    EXPECT_EQ(events, QStringList({"down", "exit", "upOutside"}));
    events.clear();
    // Twenty points up from the centre is the button's top edge, which still counts as inside, so
    // there is no exit.
    TestDriver::drag(c, c - Point(0, 20));
    EXPECT_EQ(events, QStringList({"down", "upInside"}));
}

TEST_F(ViewTest, TapAndLongPressRecognizers)
{
    auto* image = new ImageView(Rect(10, 100, 80, 80), root);
    // Needed for the image to take touches at all; the plain image view below shows what happens
    // without it.
    image->setUserInteractionEnabled(true);
    int taps = 0;
    QList<GestureState> states;
    image->onTap([&] { ++taps; });
    image->addGestureRecognizer(new LongPressGestureRecognizer([&](GestureRecognizer& g) { states << g.state(); }));
    TestDriver::tap(image);
    EXPECT_EQ(taps, 1);
    TestDriver::longPress(image, 1.0);
    // The whole list is compared, so it also shows that the short tap before added no state of its
    // own.
    EXPECT_EQ(states, QList<GestureState>({GestureState::Began, GestureState::Ended}));
    // An image view takes no touches unless asked to.
    auto* plain = new ImageView(Rect(100, 100, 80, 80), root);
    int plainTaps = 0;
    plain->onTap([&] { ++plainTaps; });
    TestDriver::tap(plain);
    EXPECT_EQ(plainTaps, 0);
}

TEST_F(ViewTest, RemovedChildrenAreToldApartFromRecognizers)
{
    // Children of every kind come and go; only recognizers leave the list
    // (the sanitizer build checks that no other child is taken for one).
    auto* view = new View(Rect(0, 100, 100, 100), root);
    auto* tap = view->onTap([] {});
    auto* other = new TapGestureRecognizer([](GestureRecognizer&) {});
    view->addGestureRecognizer(other);
    // Deleting a child tells the parent while the child is already being destroyed, so the view
    // can no longer ask it for its full type.
    delete new Label("x", Rect(0, 0, 10, 10), view);
    delete new QObject(view);
    QObject passing;
    passing.setParent(view);
    // Taken out again by hand: `passing` lives on the stack, and a parent deletes its children, so
    // `view` must not still own it when deleted below.
    passing.setParent(nullptr);
    EXPECT_EQ(view->gestureRecognizers().size(), 2);

    delete tap; // destroyed: gone from the list, no dangling entry
    EXPECT_EQ(view->gestureRecognizers(), QList<GestureRecognizer*>{other});
    auto* second = new View(Rect(0, 0, 10, 10), root);
    // A recognizer belongs to one view at a time, so adding it here must also take it off the
    // first view's list.
    second->addGestureRecognizer(other); // moved to another view
    EXPECT_TRUE(view->gestureRecognizers().isEmpty());
    EXPECT_EQ(other->view(), second);
    // `other` is deleted with the view and must not be used after this line.
    delete second; // its recognizer dies with it
    delete view;
}

TEST_F(ViewTest, ControlsAreAccessibleByRoleNameAndPress)
{
    auto* b = new Button(Rect(10, 100, 120, 40), root);
    b->setTitle("登录");
    int pressed = 0;
    b->addAction(ControlEvent::TouchUpInside, [&] { ++pressed; });
    auto* label = new Label("用户名", Rect(10, 150, 120, 20), root);
    auto* image = new ImageView(Rect(10, 200, 40, 40), root);
    // The accessible name checked at the end comes from this file name without its ending.
    image->setImageNamed("back.png");
    image->setUserInteractionEnabled(true);
    image->onTap([] {});

    // Qt keeps the interfaces it hands out here, so the test does not delete them.
    QAccessibleInterface* ib = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->role(), QAccessible::Button);
    EXPECT_EQ(ib->text(QAccessible::Name), "登录");
    ASSERT_NE(ib->actionInterface(), nullptr);
    // Pressed through the accessibility interface with no touch involved; the same TouchUpInside
    // action has to run.
    ib->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, 1);

    QAccessibleInterface* il = QAccessible::queryAccessibleInterface(label);
    EXPECT_EQ(il->role(), QAccessible::StaticText);
    EXPECT_EQ(il->text(QAccessible::Name), "用户名");

    QAccessibleInterface* ii = QAccessible::queryAccessibleInterface(image);
    // An image that takes touches and has a tap action is announced as a button, not as a picture.
    EXPECT_EQ(ii->role(), QAccessible::Button);
    EXPECT_EQ(ii->text(QAccessible::Name), "back");
}

TEST_F(ViewTest, EachFieldIsOneNodeAndATitleIsReadOnce)
{
    auto* name = new TextField(Rect(10, 100, 200, 30), root);
    name->setPlaceholder("请输入用户名");
    auto* secret = new TextField(Rect(10, 140, 200, 30), root);
    secret->setPlaceholder("请输入密码");
    secret->setSecureTextEntry(true);
    // Real text goes into the secure field, so that the checks below can show it does not leak
    // into the tree.
    ASSERT_TRUE(TestDriver::type(secret, "abc123"));
    auto* text = new TextView(Rect(10, 180, 200, 60), root);
    ASSERT_TRUE(TestDriver::type(text, "多行文字"));
    auto* button = new Button(Rect(10, 250, 120, 40), root);
    button->setTitle("登录");

    const QStringList tree = TestDriver::accessibilityTree(root);
    // Each entry starts with its role, so the anchor counts nodes of that role and not names that
    // happen to contain the word.
    const QRegularExpression editable("^EditableText");
    // Two text fields and one text view. More would mean that a field and the Qt editor inside it
    // were both listed.
    EXPECT_EQ(tree.filter(editable).size(), 3) << tree.join(" | ").toStdString();
    EXPECT_TRUE(tree.contains("EditableText 请输入用户名"));
    EXPECT_TRUE(tree.contains("EditableText 请输入密码"));
    EXPECT_EQ(tree.filter("登录"), QStringList{"Button 登录"}); // the title label is no node of its own
    EXPECT_FALSE(tree.join(' ').contains("abc123"));

    // The line edit is the field: it reads the text, masked when secure.
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(secret->findChild<QLineEdit*>());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->role(), QAccessible::EditableText);
    EXPECT_NE(edit->text(QAccessible::Value), "abc123");
    ASSERT_NE(edit->parent(), nullptr);
    // The view around the line edit reports itself as a mere group, which leaves one editable node
    // for each field.
    EXPECT_EQ(edit->parent()->role(), QAccessible::Grouping);
}

TEST_F(ViewTest, LabelWrapsAndShrinks)
{
    auto* l = new Label(Rect(0, 0, 100, 20), root);
    l->setFont(Font::systemFont(17));
    l->setText("一二三四五六七八九十一二三四五六七八九十");
    l->setNumberOfLines(0);
    // With 0 lines the label may wrap freely. Twenty characters of about 17 pixels need some 340,
    // so a width of 100 takes about four lines, more than the two asked for below.
    const Size two = l->sizeThatFits(Size(100, 0));
    EXPECT_GT(two.height(), Font::lineHeight(l->font()) * 2);
    EXPECT_LE(two.width(), 100);
    l->setNumberOfLines(1);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumScaleFactor(0.5);
    // On one line the text would have to shrink to about 5 pixels to fit. The scale factor stops
    // it at half of 17, that is 8.5, so the whole-pixel size is at least 8.
    EXPECT_LT(l->effectiveFont().pixelSize(), 17);
    EXPECT_GE(l->effectiveFont().pixelSize(), 8);
}

TEST_F(ViewTest, PictureInsetsMakeTheAreaThePictureIsCentredAndShrunkIn)
{
    // Insets are given as top, left, bottom, right. In the second case they leave 66 - 5 - 30 = 31
    // by 46 - 5 - 10 = 31; the 23-point picture gets 4 points on each side and starts at 5 + 4 =
    // 9. In the last case the area is 10 wide, so the 20 x 10 picture is halved to 10 x 5 and
    // centred at (30 - 5) / 2 = 12.5.
    const struct {
        Rect frame;
        Size picture;
        EdgeInsets insets;
        Rect expected;
    } cases[] = {
        {Rect(0, 0, 80, 60), Size(57, 57), EdgeInsets{10, 20, 10, 20}, Rect(20, 10, 40, 40)}, // shrunk to fit
        {Rect(0, 0, 66, 46), Size(23, 23), EdgeInsets{5, 5, 10, 30}, Rect(9, 9, 23, 23)},    // fits: centred
        {Rect(0, 0, 40, 20), Size(20, 10), EdgeInsets{}, Rect(10, 5, 20, 10)},
        {Rect(0, 0, 30, 30), Size(20, 10), EdgeInsets{0, 0, 0, 20}, Rect(0, 12.5, 10, 5)}, // keeps its shape
    };
    for (const auto& c : cases) {
        Button b(c.frame);
        b.setImage(Image::filled(Qt::red, c.picture));
        b.setImageEdgeInsets(c.insets);
        EXPECT_EQ(b.imageRect(), c.expected) << c.frame.width() << " x " << c.frame.height();
    }
}

TEST_F(ViewTest, BundleImagesAndStretchCaps)
{
    const Image back = Image::named("back.png");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), Size(23, 23));
    // The ending may be left out; both names give the same picture.
    EXPECT_EQ(Image::named("back"), back);
    // Asked for twice on purpose, so that the log check below can show that the second miss adds
    // no line.
    EXPECT_TRUE(Image::named("no-such-picture.png").isNull());
    EXPECT_TRUE(Image::named("no-such-picture.png").isNull());
    // A missing picture is named in the log, once.
    EXPECT_EQ(logLines().filter("image not found: no-such-picture.png").size(), 1);
    const Image bar = Image::named("titleBar").stretchable(1, 20);
    EXPECT_TRUE(bar.isStretchable());
    EXPECT_EQ(bar.leftCapWidth(), 1);
    QImage canvas(640, 64, QImage::Format_ARGB32_Premultiplied);
    // Starting fully transparent makes the alpha of a pixel tell whether the picture was drawn
    // there.
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    bar.draw(p, Rect(0, 0, 640, 64));
    // The painter has to be done with the canvas before its pixels are read.
    p.end();
    EXPECT_GT(canvas.pixelColor(600, 30).alpha(), 200); // stretched across the whole width
}

TEST_F(ViewTest, StretchedPictureShowsNoSeamsWhereItsSlicesMeet)
{
    // A bubble of a width the text decides: its slices meet between pixels.
    const Image bubble = Image::filled(Qt::green, Size(40, 50)).stretchable(5, 35);
    // Fractional sizes, and in the second case a fractional origin, put the slice edges inside
    // pixels. Slices smoothed one by one would each cover such a pixel partly and let the
    // transparent canvas show through.
    for (const Rect& rect : {Rect(0, 0, 37.4, 30.6), Rect(0.5, 0.25, 80.3, 61.7)}) {
        QImage canvas(100, 80, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        bubble.draw(p, rect);
        p.end();
        int faint = 0;
        // The outermost pixels are left out, because the picture's own edge also falls between
        // pixels and is rightly faint there. For the first rectangle this checks columns 1 to 35
        // and rows 1 to 28.
        for (int y = int(rect.top()) + 1; y < int(rect.bottom()) - 1; ++y)
            for (int x = int(rect.left()) + 1; x < int(rect.right()) - 1; ++x)
                faint += canvas.pixelColor(x, y).alpha() < 250;
        EXPECT_EQ(faint, 0) << rect.width() << " x " << rect.height();
    }
}

namespace {
//! Notes each paint, and what was noted while it painted.
class PaintLog : public QWidget {
public:
    using QWidget::QWidget;
    // Shared by the paint event and the test's callbacks, so the order of the entries is the order
    // in which things ran.
    std::vector<std::string> log;

protected:
    void paintEvent(QPaintEvent*) override { log.push_back("paint"); }
};
} // namespace

TEST_F(ViewTest, WorkBeforeTheFirstPaintAndAfterTheFirstFrameRunsOnceAroundIt)
{
    auto* w = new PaintLog(root);
    w->resize(40, 40);
    w->show();
    ui::beforeFirstPaint(w, [w] { w->log.push_back("before"); });
    ui::afterFirstFrame(w, [w] { w->log.push_back("after"); });
    // grab() paints the widget at once, without waiting for the event loop. That makes it the
    // first paint, and the "before" work has to run ahead of it.
    w->grab();
    // The work after the frame waits for the paint to be over.
    EXPECT_EQ(w->log, (std::vector<std::string>{"before", "paint"}));
    // The event loop turns here, which is when the "after" work gets its chance. The second grab
    // and turn below would reveal work that runs again with a later paint.
    QCoreApplication::processEvents();
    w->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(w->log.begin(), w->log.end(), "before"), 1);
    EXPECT_EQ(std::count(w->log.begin(), w->log.end(), "after"), 1);
    EXPECT_EQ(w->log.back(), "paint") << "painted again after the work";

    // A widget that goes between its frame and the work takes the work with it.
    bool ran = false;
    auto* gone = new PaintLog(root);
    gone->resize(40, 40);
    gone->show();
    // Refers to a local flag and not to the widget, so the result can still be read once the
    // widget is gone.
    ui::afterFirstFrame(gone, [&ran] { ran = true; });
    gone->grab();
    // Deleted after its paint but before the event loop turns, exactly while the work is waiting.
    delete gone;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
