/*
 * Drives pinches, two-finger pans, taps, long presses and desktop mouse input at views, and checks
 * which gesture recognizers act, in what order of states and with what numbers. The gesture tests
 * collect a recognizer's callbacks in a Record or in plain counters, and use a delegate with two
 * switches to change who may begin and who may run together. The zoom tests share a fixture that
 * puts a picture in a scroll view and logs what the scroll view's delegate hears. Animated zooming
 * and the quiet end of a wheel pinch depend on time, so those tests advance the clock before they
 * check the final state.
 */
#include "support/ScreenTest.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/PinchPanGesture.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/text/TextField.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

using namespace ui;

namespace {

// Assigning a fresh Record clears the log in place. The recognizer's callback holds a reference to
// the same object, so it goes on writing there after a reset.
struct Record {
    std::vector<GestureState> states;
    double lastScale = 0;
    Point lastTranslation;
    // The highest touch count seen in a callback, so a smaller count reported while the fingers
    // lift does not hide the two that took part.
    int touches = 0;
};

// Adds a recognizer of type R to the view, with a callback that logs into rec. The callback keeps
// rec by reference, so rec must outlive the last gesture the recognizer can receive. The
// recognizer is returned so a test can set its touch limits or delegate, or delete it.
template <typename R>
R* recorder(View* view, Record& rec)
{
    auto* r = new R([&rec, view](GestureRecognizer& g) {
        rec.states.push_back(g.state());
        rec.touches = qMax(rec.touches, g.numberOfTouches());
        // One callback serves both kinds of recognizer: the cast yields null for the kind it is
        // not, so a pinch leaves lastTranslation alone and a pan leaves lastScale alone.
        if (auto* p = qobject_cast<PinchGestureRecognizer*>(&g))
            rec.lastScale = p->scale();
        if (auto* p = qobject_cast<PanGestureRecognizer*>(&g))
            rec.lastTranslation = p->translationInView(view);
    });
    view->addGestureRecognizer(r);
    return r;
}

// The same answer is given whichever recognizers ask. The defaults let a gesture begin but not run
// beside another, so a test changes just the switch it is about.
class Hooks : public GestureRecognizerDelegate {
public:
    bool begin = true;
    bool together = false;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override
    {
        return together;
    }
};

class GestureTest : public testsupport::BlankScreenTest {};

TEST_F(GestureTest, PinchGoesThroughItsStatesAndEndsCancelsOrFails)
{
    auto* v = new View(Rect(20, 100, 200, 200), root);
    Record rec;
    auto* pinch = recorder<PinchGestureRecognizer>(v, rec);

    TestDriver::pinch(v, 2.0);
    // Must be an ASSERT: the lines below read the front, the second and the last state, which is
    // undefined on a shorter vector.
    ASSERT_GE(rec.states.size(), 3u);
    EXPECT_EQ(rec.states.front(), GestureState::Began);
    EXPECT_EQ(rec.states[1], GestureState::Changed);
    EXPECT_EQ(rec.states.back(), GestureState::Ended);
    EXPECT_NEAR(rec.lastScale, 2.0, 1e-9);
    EXPECT_EQ(rec.touches, 2);
    // A finished pinch is ready again at once, whereas the failed one below still reads Failed
    // after the fingers lift.
    EXPECT_EQ(pinch->state(), GestureState::Possible);

    // Lifted before the fingers spread: failed, no action.
    rec = Record();
    TwoFingerTouch::begin(v, v->bounds().center());
    // The second argument is the gap between the fingers. The gap starts at 100, as the 0.6 for a
    // gap of 60 further down shows, so 102 is a change of 2 points, too little to begin a pinch.
    TwoFingerTouch::move(Point(), 102);
    TwoFingerTouch::end();
    EXPECT_TRUE(rec.states.empty());
    EXPECT_EQ(pinch->state(), GestureState::Failed);

    // Cancelled by the system while pinching.
    rec = Record();
    TwoFingerTouch::begin(v, v->bounds().center());
    TwoFingerTouch::move(Point(), 60);
    TwoFingerTouch::cancel();
    ASSERT_FALSE(rec.states.empty());
    EXPECT_EQ(rec.states.back(), GestureState::Cancelled);
    // A gap of 60 against the starting 100 gives 0.6; the cancel reports the scale reached and
    // does not reset it.
    EXPECT_NEAR(rec.lastScale, 0.6, 1e-9);
}

TEST_F(GestureTest, TwoFingerPanMovesByTheTranslationAndOneFingerDoesNotStartIt)
{
    auto* v = new View(Rect(20, 100, 200, 200), root);
    Record rec;
    auto* pan = recorder<PanGestureRecognizer>(v, rec);
    pan->minimumNumberOfTouches = 2;
    pan->maximumNumberOfTouches = 2;
    // The handler moves the view along, as the picture browser's pages do:
    // the translation must not feed back from the view's own movement.
    const Point start = v->center();
    // Places the view at its starting centre plus the whole translation, rather than adding steps.
    // If the translation were measured against the moving view, each move would eat into the next
    // value and the centre would miss start + (120, -40).
    auto* mover = new PanGestureRecognizer([v, start](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        v->setCenter(start + p.translationInView(v));
    });
    mover->minimumNumberOfTouches = 2;
    // Both pans sit on the same view and would compete for the touches. Allowing them to run
    // together lets the recorder log the drag while the mover shifts the view.
    Hooks together;
    together.together = true;
    mover->setDelegate(&together);
    v->addGestureRecognizer(mover);

    TestDriver::twoFingerDrag(v, Point(120, -40));
    EXPECT_EQ(rec.states.front(), GestureState::Began);
    EXPECT_EQ(rec.states.back(), GestureState::Ended);
    EXPECT_NEAR(rec.lastTranslation.x(), 120, 1e-6);
    EXPECT_NEAR(rec.lastTranslation.y(), -40, 1e-6);
    EXPECT_NEAR(v->center().x(), start.x() + 120, 1e-6);
    EXPECT_NEAR(v->center().y(), start.y() - 40, 1e-6);

    rec = Record();
    // The frame is asked for again because the view has moved by (120, -40) since it was made.
    TestDriver::drag(TestDriver::screenFrame(v).center(), TestDriver::screenFrame(v).center() + Point(80, 0));
    EXPECT_TRUE(rec.states.empty()) << "a two-finger pan ignores one finger";
}

TEST_F(GestureTest, ShouldBeginAndSimultaneousRecognitionDecideWhoRuns)
{
    auto* outer = new View(Rect(0, 80, 320, 300), root);
    auto* inner = new View(Rect(40, 40, 200, 200), outer);
    // The first two switches go to the inner recognizer's delegate; the last two say which
    // recognizers should run. The outer one has no delegate, so the inner one's answer alone
    // decides whether they share.
    struct Case {
        const char* name;
        bool innerBegins;
        bool together;
        bool innerRuns, outerRuns;
    };
    const Case cases[] = {
        {"deepest wins", true, false, true, false},
        {"together", true, true, true, true},
        {"inner refuses", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record ri, ro;
        auto* a = recorder<PanGestureRecognizer>(inner, ri);
        auto* b = recorder<PanGestureRecognizer>(outer, ro);
        Hooks hooks;
        hooks.begin = c.innerBegins;
        hooks.together = c.together;
        a->setDelegate(&hooks);
        TestDriver::twoFingerDrag(inner, Point(0, 60));
        EXPECT_EQ(!ri.states.empty(), c.innerRuns);
        EXPECT_EQ(!ro.states.empty(), c.outerRuns);
        // A recognizer kept from beginning ends as Failed, while one that ran does not, so the
        // state must agree with the recorded callbacks.
        EXPECT_EQ(a->state() == GestureState::Failed, !c.innerRuns);
        // Both callbacks refer to this pass's records, and the inner recognizer also points at
        // this pass's hooks. Deleting the recognizers here keeps them from being called in the
        // next pass, when those locals are gone.
        delete a;
        delete b;
    }
}

TEST_F(GestureTest, AViewThatOnlyPinchesLetsATapThroughToItsSuperview)
{
    auto* parent = new View(Rect(0, 80, 320, 300), root);
    int taps = 0;
    parent->onTap([&] { ++taps; });
    auto* child = new View(Rect(40, 40, 200, 200), parent);
    Record rec;
    // The pinch recognizer does not claim a one-finger tap, so the superview counts it; the pinch
    // afterwards shows that the child still gets its own gesture.
    recorder<PinchGestureRecognizer>(child, rec);
    EXPECT_TRUE(TestDriver::tap(child));
    EXPECT_EQ(taps, 1);
    TestDriver::pinch(child, 1.5);
    EXPECT_EQ(rec.states.back(), GestureState::Ended);
}

TEST_F(GestureTest, AButtonKeepsASingleTapFromTheTapRecognizersAroundIt)
{
    // As on the phone: whatever the superview's tap says about cancelling, a
    // single tap on a button is the button's; beside it the tap is the panel's.
    struct Case {
        const char* name;
        bool cancels;
        bool controlsKeepTouches;
    };
    const Case cases[] = {
        {"cancelling tap (default)", true, false},
        {"tap that lets touches through", false, false},
        {"tap with ControlsKeepTouches", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* panel = new View(Rect(0, 80, 320, 300), root);
        auto* button = new Button(Rect(40, 40, 120, 44), panel);
        QStringList events;
        button->addAction(ControlEvent::TouchDown, [&] { events << "down"; });
        button->addAction(ControlEvent::TouchUpInside, [&] { events << "upInside"; });
        button->addAction(ControlEvent::TouchCancel, [&] { events << "cancel"; });
        int taps = 0;
        Point where;
        auto* tap = new TapGestureRecognizer([&](GestureRecognizer& g) {
            ++taps;
            where = g.locationInView(panel);
        });
        tap->setCancelsTouchesInView(c.cancels);
        // Without this delegate the tap recognizer runs on its default rules. The expected events
        // are the same in the three cases, so neither setting may change who gets the tap.
        if (c.controlsKeepTouches)
            tap->setDelegate(&ControlsKeepTouches::shared());
        panel->addGestureRecognizer(tap);

        EXPECT_TRUE(TestDriver::tap(button));
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(events, QStringList({"down", "upInside"}));
        EXPECT_FALSE(button->isHighlighted());
        // A finger that slides off before lifting is no tap: the button tracks it alone.
        events.clear();
        const Point at = TestDriver::screenFrame(button).center();
        // The button is 44 high, so its centre is at 22 and the finger lifts at 62, which is 18
        // points below the edge. The button still counts that as inside, hence upInside and not
        // cancel.
        TestDriver::drag(at, at + Point(0, 40));
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(events, QStringList({"down", "upInside"}));
        // The button covers x 40 to 160 and y 40 to 84 of the panel, so (250, 250) is well clear
        // of it.
        TestDriver::tapAt(TestDriver::screenFrame(panel).topLeft() + Point(250, 250));
        EXPECT_EQ(taps, 1);
        EXPECT_EQ(where, Point(250, 250)) << "in the panel's points";
        // The callbacks refer to locals of this pass, so the panel goes before they do, and the
        // next case starts with no older panel under its touches.
        delete panel;
    }
}

TEST_F(GestureTest, TheNearestRecognizerWinsUnlessBothMayRecognizeTogether)
{
    auto* outer = new View(Rect(0, 80, 320, 300), root);
    auto* inner = new View(Rect(40, 40, 200, 200), outer);
    int innerTaps = 0, outerTaps = 0;
    auto* innerTap = inner->onTap([&] { ++innerTaps; });
    outer->onTap([&] { ++outerTaps; });
    std::vector<GestureState> held;
    auto* press = new LongPressGestureRecognizer([&](GestureRecognizer& g) { held.push_back(g.state()); });
    outer->addGestureRecognizer(press);

    EXPECT_TRUE(TestDriver::tap(inner));
    EXPECT_EQ(innerTaps, 1);
    EXPECT_EQ(outerTaps, 0);
    EXPECT_TRUE(held.empty());

    Hooks together;
    together.together = true;
    // The delegate is set on the inner tap alone: one side agreeing is enough for both to
    // recognize. The counts go from 1 and 0 to 2 and 1.
    innerTap->setDelegate(&together);
    EXPECT_TRUE(TestDriver::tap(inner));
    EXPECT_EQ(innerTaps, 2);
    EXPECT_EQ(outerTaps, 1);

    // A long press that began keeps the taps from ending it as a tap.
    innerTap->setDelegate(nullptr);
    TestDriver::longPress(inner, 1.0);
    EXPECT_EQ(held, std::vector<GestureState>({GestureState::Began, GestureState::Ended}));
    EXPECT_EQ(innerTaps, 2);
    EXPECT_EQ(outerTaps, 1);

    // A tap whose delegate refuses lets the next one up take it.
    Hooks refuses;
    refuses.begin = false;
    innerTap->setDelegate(&refuses);
    EXPECT_TRUE(TestDriver::tap(inner));
    EXPECT_EQ(innerTaps, 2);
    EXPECT_EQ(outerTaps, 2);
}

TEST_F(GestureTest, ATapThatEndsEditingLeavesTheFieldATapFocusedAlone)
{
    auto* form = new View(Rect(0, 80, 320, 300), root);
    auto* field = new TextField(Rect(20, 20, 280, 32), form);
    auto* notes = new TextView(Rect(20, 80, 280, 80), form);
    // If this recognizer also fired for a tap on a field, it would end the editing that the tap
    // had just begun, and the first check in the loop would fail.
    form->onTap([form] { form->endEditing(true); });
    // The casts give both inputs one common type, which the braced list needs in order to be
    // looped over.
    for (ResponderView* input : {static_cast<ResponderView*>(field), static_cast<ResponderView*>(notes)}) {
        ASSERT_TRUE(TestDriver::tap(input));
        EXPECT_TRUE(input->isFirstResponder());
        // The text view ends at y 160 in the form, so y 250 lands on bare form below both inputs.
        TestDriver::tapAt(TestDriver::screenFrame(form).topLeft() + Point(160, 250));
        EXPECT_FALSE(input->isFirstResponder()) << "a tap beside the fields ends editing";
    }
}

TEST_F(GestureTest, ClicksFromTheWindowSystemEndEditingAsTheDriversTapsDo)
{
    // The class circle's publish screen: a tap recognizer on the screen's view,
    // switched on while the text edits, ends editing; a list below the text.
    auto* screen = new View(Rect(0, 64, 320, 504), root);
    auto* area = new View(Rect(0, 0, 320, 150), screen);
    area->setBackgroundColor(Qt::white);
    auto* notes = new TextView(Rect(10, 5, 300, 95), area);
    auto* list = new ScrollView(Rect(0, 160, 320, 300), screen);
    list->setContentSize(Size(320, 300));
    // The content is exactly as tall as the list, so there is nothing to scroll. Bouncing still
    // lets the list follow a drag, and a click on it must end editing all the same.
    list->alwaysBounceVertical = true;
    auto* ends = new TapGestureRecognizer([screen](GestureRecognizer&) { screen->endEditing(true); });
    screen->addGestureRecognizer(ends);
    auto* window = PhoneWindow::shared().windowHandle();
    // A widget has no window handle until its native window exists, and the clicks below are sent
    // to that handle rather than to a widget.
    ASSERT_NE(window, nullptr);
    const auto click = [&](const Point& at) {
        QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
        advance(0.5); // no double click of the next one
    };
    // The text ends at y 100 and its white area at 150, and the list starts at 160. So y 120 hits
    // the area, 200 the list, and 155 the ten-point strip of the screen's own view between them.
    struct Case {
        const char* name;
        Point at; // in the screen's view
    } cases[] = {{"beside the text", {160, 120}}, {"on the list", {160, 200}}, {"on the grey between", {160, 155}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(TestDriver::screenFrame(notes).center());
        ASSERT_TRUE(notes->isFirstResponder()) << "a click in the text begins editing";
        click(TestDriver::screenFrame(screen).topLeft() + c.at);
        EXPECT_FALSE(notes->isFirstResponder()) << "a click beside the text ends editing";
    }
}

TEST_F(GestureTest, ALongPressOnATileInsideAScrollViewReachesTheScrollViewsRecognizer)
{
    auto* grid = new ScrollView(Rect(10, 80, 300, 120), root);
    grid->setContentSize(Size(300, 600));
    auto* tile = new View(Rect(0, 0, 60, 60), grid);
    auto* badge = new Button(Rect(0, 0, 30, 30), tile);
    int badgeTaps = 0, rootTaps = 0;
    badge->addAction(ControlEvent::TouchUpInside, [&] { ++badgeTaps; });
    root->onTap([&] { ++rootTaps; });
    std::vector<GestureState> states;
    // Starts true, so the first pass cannot succeed on a flag that the callback never set.
    bool draggingAtBegin = true;
    auto* press = new LongPressGestureRecognizer([&](GestureRecognizer& g) {
        states.push_back(g.state());
        if (g.state() == GestureState::Began)
            draggingAtBegin = grid->isDragging();
    });
    grid->addGestureRecognizer(press);

    // The button lies on the tile and tracks touches itself, so the second target checks that the
    // long press still reaches the scroll view's recognizer through a control.
    for (View* target : {tile, static_cast<View*>(badge)}) {
        SCOPED_TRACE(target == tile ? "tile" : "button on the tile");
        states.clear();
        TestDriver::longPress(target, 0.8);
        EXPECT_EQ(states, std::vector<GestureState>({GestureState::Began, GestureState::Ended}));
        EXPECT_FALSE(draggingAtBegin) << "the long press stops the scroll view's drag";
        EXPECT_FALSE(grid->isDragging());
    }
    EXPECT_EQ(badgeTaps, 0) << "the long press cancelled the button's touch";
    EXPECT_EQ(rootTaps, 0) << "the long press made the root's tap fail";
}

TEST_F(GestureTest, DesktopCtrlWheelPinchesAndAltDragPansWithTwoFingers)
{
    auto* v = new View(Rect(20, 100, 200, 200), root);
    Record pinchRec, panRec;
    recorder<PinchGestureRecognizer>(v, pinchRec);
    auto* pan = recorder<PanGestureRecognizer>(v, panRec);
    pan->minimumNumberOfTouches = 2;

    const QPointF local(100, 100);
    const QPointF global = v->mapToGlobal(local);
    for (int i = 0; i < 3; ++i) {
        // An angle delta of 120 is one wheel notch. Each notch with Ctrl held multiplies the scale
        // by 1.1, so three give 1.331.
        QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &wheel);
    }
    ASSERT_FALSE(pinchRec.states.empty());
    // These wheel events carry no scroll phase, so nothing marks the last one. The pinch stays in
    // Changed until the wheel has been quiet for a while.
    EXPECT_EQ(pinchRec.states.back(), GestureState::Changed);
    EXPECT_NEAR(pinchRec.lastScale, 1.1 * 1.1 * 1.1, 1e-6);
    advance(0.5); // the wheel went quiet: the pinch ends
    EXPECT_EQ(pinchRec.states.back(), GestureState::Ended);

    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, v->mapToGlobal(at), Qt::LeftButton, buttons, Qt::AltModifier);
        QApplication::sendEvent(v, &e);
    };
    mouse(QEvent::MouseButtonPress, local, Qt::LeftButton);
    mouse(QEvent::MouseMove, local + QPointF(30, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, local + QPointF(50, 20), Qt::LeftButton);
    // On a release Qt reports the buttons still held, so the released one is left out. The
    // position repeats the last move, and the translation stays (50, 20) from the press at (100,
    // 100).
    mouse(QEvent::MouseButtonRelease, local + QPointF(50, 20), Qt::NoButton);
    ASSERT_FALSE(panRec.states.empty());
    EXPECT_EQ(panRec.states.back(), GestureState::Ended);
    EXPECT_NEAR(panRec.lastTranslation.x(), 50, 1e-6);
    EXPECT_NEAR(panRec.lastTranslation.y(), 20, 1e-6);
}

//! A zooming scroll view around a picture, recording what its delegate hears.
class Zoomer : public ScrollViewDelegate {
public:
    ImageView* picture = nullptr;
    QStringList events;
    double endScale = 0;
    View* viewForZooming(ScrollView&) override { return picture; }
    void scrollViewWillBeginZooming(ScrollView&, View*) override { events << "will"; }
    // Logs a run of zoom steps as one entry, so will, zoom, zoom, end reads as will, zoom, end.
    // The tests can then compare the whole list without depending on how many steps a pinch or an
    // animation takes.
    void scrollViewDidZoom(ScrollView&) override
    {
        if (events.isEmpty() || events.back() != "zoom")
            events << "zoom";
    }
    void scrollViewDidEndZooming(ScrollView&, View* view, double scale) override
    {
        events << "end";
        endScale = scale;
        EXPECT_EQ(view, picture);
    }
};

class ZoomTest : public testsupport::BlankScreenTest {
protected:
    ScrollView* scroll = nullptr;
    Zoomer zoomer;
    void SetUp() override
    {
        // The base set-up comes first because the scroll view is placed in the root view it
        // provides.
        BlankScreenTest::SetUp();
        scroll = new ScrollView(Rect(0, 64, 320, 416), root);
        QImage image(320, 416, QImage::Format_RGB32);
        image.fill(QColor(70, 130, 180));
        // The painter is a temporary that ends with this statement. Painting on the image is
        // therefore finished before the image is handed on below.
        QPainter(&image).fillRect(100, 150, 120, 120, QColor(250, 210, 60));
        zoomer.picture = new ImageView(Image(image), nullptr);
        zoomer.picture->setFrame(Rect(0, 0, 320, 416));
        zoomer.picture->setContentMode(ContentMode::ScaleAspectFit);
        scroll->addSubview(zoomer.picture);
        // At scale 1 the content, the picture and the scroll view are all 320 by 416, so the
        // expected sizes and offsets in the tests follow directly from the scale.
        scroll->setContentSize(Size(320, 416));
        scroll->setDelegate(&zoomer);
        scroll->setMinimumZoomScale(0.5);
        scroll->setMaximumZoomScale(2.0);
    }
};

TEST_F(ZoomTest, PinchZoomsAboutTheFingersWithinTheLimits)
{
    TestDriver::pinch(scroll, 1.5);
    EXPECT_NEAR(scroll->zoomScale(), 1.5, 1e-9);
    EXPECT_EQ(zoomer.events, QStringList({"will", "zoom", "end"}));
    EXPECT_NEAR(zoomer.endScale, 1.5, 1e-9);
    EXPECT_NEAR(scroll->contentSize().width(), 480, 1e-6);
    EXPECT_NEAR(zoomer.picture->width(), 480, 1e-6);
    // The content point under the fingers (the middle) stayed there.
    EXPECT_NEAR(scroll->contentOffset().x(), (160 * 1.5) - 160, 1e-6);
    // The middle of the content, (160, 208), lies at (240, 312) once scaled by 1.5. Keeping it
    // under the fingers takes an offset of (80, 104).
    EXPECT_NEAR(scroll->contentOffset().y(), (208 * 1.5) - 208, 1e-6);
    EXPECT_FALSE(screenshotForReview(QStringLiteral("zoom-pinched")).isNull());
}

TEST_F(ZoomTest, PastTheLimitsAPinchBouncesBackOnTheClockUnlessBouncingIsOff)
{
    TestDriver::pinch(scroll, 3.0);
    EXPECT_GT(scroll->zoomScale(), 2.0) << "the zoom resists past the maximum while the fingers are on";
    EXPECT_TRUE(scroll->isZoomBouncing());
    // The end is held back until the bounce settles, so the delegate hears the final 2.0 and not
    // the overshoot.
    EXPECT_FALSE(zoomer.events.contains("end"));
    advance(0.35);
    EXPECT_NEAR(scroll->zoomScale(), 2.0, 1e-9);
    EXPECT_EQ(zoomer.events.back(), "end");
    EXPECT_NEAR(zoomer.endScale, 2.0, 1e-9);

    zoomer.events.clear();
    scroll->bouncesZoom = false;
    // From 2.0 a factor of 0.1 asks for far less than the 0.5 minimum. With bouncing off the scale
    // stops at the limit and the end comes at once, with no time advanced.
    TestDriver::pinch(scroll, 0.1);
    EXPECT_NEAR(scroll->zoomScale(), 0.5, 1e-9);
    EXPECT_EQ(zoomer.events.back(), "end");
    EXPECT_NEAR(zoomer.endScale, 0.5, 1e-9);
}

TEST_F(ZoomTest, SetZoomScaleAnimatesOnThePlatformClock)
{
    scroll->setZoomScale(1.8);
    EXPECT_NEAR(scroll->zoomScale(), 1.8, 1e-9);
    EXPECT_EQ(zoomer.events, QStringList({"zoom"})) << "no end of zooming without animation";
    scroll->setZoomScale(5); // clamped
    EXPECT_NEAR(scroll->zoomScale(), 2.0, 1e-9);

    // Drops the entries of the two immediate changes, so the single end counted below belongs to
    // the animation.
    zoomer.events.clear();
    scroll->setZoomScale(1.0, true);
    // Partway from 2.0 to 1.0 the scale must lie strictly between the two. After 0.35 seconds in
    // total it has arrived, and the end has been reported once.
    advance(0.15);
    EXPECT_GT(scroll->zoomScale(), 1.0);
    EXPECT_LT(scroll->zoomScale(), 2.0);
    EXPECT_FALSE(zoomer.events.contains("end"));
    advance(0.2);
    EXPECT_NEAR(scroll->zoomScale(), 1.0, 1e-9);
    EXPECT_EQ(zoomer.events.count("end"), 1);
    EXPECT_NEAR(scroll->contentSize().width(), 320, 1e-6);
}

} // namespace
