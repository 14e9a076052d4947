// A double click as the window system delivers it (press, release, then the
// second press as a double-click event 0.2 s later): the second press never
// lands on what the first click brought up or uncovered, and still reaches
// what the first click left where it was.
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "platform/core/RunLoop.h"
#include "platform/testing/DoubleClick.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Keyboard_p.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/overlays/PopoverListView.h"
#include "platform/ui/text/TextField.h"


#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace ui;

namespace {

// One place shared by the control clicked first and by what lies under or over it, so a click at
// its centre (160, 222) would hit either of them.
const Rect kSpot(60, 200, 200, 44);

struct Counts {
    int first = 0; //!< the control clicked first
    int under = 0; //!< what lies at its place once it acted
};

// Makes a button that adds one to `count` for each completed click and then runs `then`. The
// background makes it visible in the scene.
Button* counter(const Rect& frame, QWidget* parent, int& count, std::function<void()> then = {})
{
    auto* b = new Button(frame, parent);
    b->setTitle(QStringLiteral("按钮"));
    b->setBackgroundColor(Qt::lightGray);
    b->addAction(ControlEvent::TouchUpInside, [&count, then] {
        // Counted before `then` runs, because `then` may delete this very button along with its
        // panel. Nothing after that call touches the button.
        ++count;
        // `then` is empty by default, and calling an empty std::function throws.
        if (then)
            then();
    });
    return b;
}

//! A view that moves out from under the pointer as it is pressed, before
//! the release (as a field that begins editing lifts its screen for the
//! keyboard).
class MovesOnPress : public View {
public:
    MovesOnPress(const Rect& frame, QWidget* parent, int& count) : View(frame, parent), count_(count)
    {
        setBackgroundColor(Qt::darkGray);
    }
    // Counts the press itself, not a completed click, since the view is no longer under the
    // pointer when the release comes.
    void mousePressEvent(QMouseEvent* event) override
    {
        ++count_;
        // From kSpot the top goes from 200 to 50 and the bottom to 94, so the clicked point at 222
        // is uncovered before the release.
        setOrigin(Point(frame().x(), frame().y() - 150));
        // An accepted press is not handed on to the parent widget.
        event->accept();
    }

private:
    int& count_;
};

// One case of the parameterised tests. `expected` holds the counts after a double click, and
// `laterReachesUnder` is for two separate taps, where the second may act on whatever is there by
// then.
struct Scene {
    const char* name;
    //! Builds the scene on `root` and gives the point to click.
    std::function<Point(View* root, Counts& c)> build;
    Counts expected;
    //! Whether a second click that comes later lands on what the first uncovered or brought up.
    bool laterReachesUnder;
};

// GoogleTest finds this by the argument's type and names the scene in its messages. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

// In the first five scenes the first click uncovers something or brings it up, and a later click
// may reach that. In the others the control stays in place. Of those, some take both clicks ({2,
// 0}) and some must ignore the second ({1, 0}), depending on what the first one changed.
const Scene kScenes[] = {
    {"a panel's button that removes the panel",
     [](View* root, Counts& c) {
         // Made before the panel, since Qt stacks later siblings on top. The panel therefore hides
         // this button until it is removed.
         counter(kSpot, root, c.under);
         auto* panel = new View(root->bounds(), root);
         panel->setBackgroundColor(Qt::white);
         // The pointer turns null when the panel is deleted, so running the action once more would
         // not delete it twice.
         QPointer<View> p(panel);
         counter(kSpot, panel, c.first, [p] {
             if (p)
                 p->removeFromSuperviewAndDelete();
         });
         return TestDriver::screenFrame(panel).topLeft() + kSpot.center();
     },
     {1, 0}, true},
    {"a button that lays a panel over itself",
     [](View* root, Counts& c) {
         // The covering panel is built inside the action, so at the second press another button
         // already stands at the same point.
         counter(kSpot, root, c.first, [root, &c] {
             auto* panel = new View(root->bounds(), root);
             panel->setBackgroundColor(Qt::white);
             counter(kSpot, panel, c.under);
         });
         return TestDriver::screenFrame(root).topLeft() + kSpot.center();
     },
     {1, 0}, true},
    {"an alert's button over a button",
     [](View* root, Counts& c) {
         Button* below = counter(kSpot, root, c.under);
         // Widened to the whole root, so that it lies under the alert's button wherever the alert
         // places it.
         below->setFrame(root->bounds());
         auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确定删除吗?"), nullptr,
                                     QStringLiteral("取消"), {QStringLiteral("删除")});
         // Index 1 is the delete button; the cancel button comes before it.
         alert->setButtonAction(1, [&c] { ++c.first; });
         alert->show();
         // The button's place is read only after the alert has settled, so that the click goes to
         // where it finally stands.
         TestDriver::settle();
         auto* remove = TestDriver::find<Button>(alert->panel(), [](Button* b) { return b->currentTitle() == "删除"; });
         // If the button is not found, the click goes to the corner. `first` then stays 0 and the
         // scene fails instead of following a null pointer.
         return remove ? TestDriver::screenFrame(remove).center() : Point();
     },
     {1, 0}, true},
    {"a button that opens a popover list beside it",
     [](View* root, Counts& c) {
         // The list stands in the middle of the screen; the button above it,
         // where the second click meets the dimmed area that closes the list.
         counter(Rect(60, 100, 200, 44), root, c.first, [&c] {
             auto* list = new PopoverListView(Rect(0, 0, 200, 115));
             // Here `under` counts the end of the list, not a click on a control: a second click
             // that closes the list shows up as 1.
             QObject::connect(list, &QObject::destroyed, [&c] { ++c.under; });
             list->show();
         });
         // The centre of the button above: 60 + 100 across and 100 + 22 down.
         return TestDriver::screenFrame(root).topLeft() + Point(160, 122);
     },
     {1, 0}, true},
    {"a view its press moves away from a button",
     [](View* root, Counts& c) {
         counter(kSpot, root, c.under);
         // Added after the button, so it lies on top and takes the first press.
         new MovesOnPress(kSpot, root, c.first);
         return TestDriver::screenFrame(root).topLeft() + kSpot.center();
     },
     {1, 0}, true},
    {"a button that changes nothing",
     [](View* root, Counts& c) {
         // The plain case: the click changes nothing on the screen, so both clicks must count. It
         // guards against dropping every second click.
         counter(kSpot, root, c.first);
         return TestDriver::screenFrame(root).topLeft() + kSpot.center();
     },
     {2, 0}, false},
    {"a button its click retitles (\"编辑\" to \"完成\")",
     [](View* root, Counts& c) {
         Button* b = counter(kSpot, root, c.first);
         b->setTitle(QStringLiteral("编辑"));
         QPointer<Button> self(b);
         // A second action on the same event, next to the counting one. Were the second click to
         // land, the count would be 2 and the title would be back where it started.
         b->addAction(ControlEvent::TouchUpInside, [self] {
             if (self)
                 self->setTitle(self->currentTitle() == QStringLiteral("编辑") ? QStringLiteral("完成") : QStringLiteral("编辑"));
         });
         return TestDriver::screenFrame(b).center();
     },
     {1, 0}, false},
    {"a switch its click turns on",
     [](View* root, Counts& c) {
         auto* sw = new Switch(Rect(130, 200, 51, 31), root);
         sw->setAccessibilityLabel(QStringLiteral("通知提醒"));
         // Turning on adds one and turning off takes one away. A second click that landed would
         // bring the sum back to 0, while the scene expects 1.
         sw->addAction(ControlEvent::ValueChanged, [&c, sw] { c.first += sw->isOn() ? 1 : -1; });
         return TestDriver::screenFrame(sw).center();
     },
     {1, 0}, false},
    {"a back item that moves its screen back a step",
     [](View* root, Counts& c) {
         // The button itself stays the same; only this label tells that the screen has moved a
         // step. That is enough for the second click to be dropped.
         auto* step = new Label(Rect(10, 100, 300, 30), root);
         step->setText(QStringLiteral("请选择班级"));
         counter(kSpot, root, c.first, [step] { step->setText(QStringLiteral("请选择学校")); });
         return TestDriver::screenFrame(root).topLeft() + kSpot.center();
     },
     {1, 0}, false},
    {"a key of the screen's own panel that types into a field",
     [](View* root, Counts& c) {
         // The counterpart of the scene before: again the click changes text elsewhere, but in a
         // field being filled. Pressing such a key twice means two entries, so both clicks count.
         auto* field = new TextField(Rect(10, 100, 300, 30), root);
         counter(kSpot, root, c.first, [field] {
             testsupport::sideDoor("the key's own action, standing in for a screen's code, puts the text in",
                                   [field] { field->setText(field->text() + QStringLiteral("[微笑]")); });
         });
         return TestDriver::screenFrame(root).topLeft() + kSpot.center();
     },
     {2, 0}, false},
    {"a picture zoomed by a double tap",
     [](View* root, Counts& c) {
         auto* picture = new View(kSpot, root);
         picture->setBackgroundColor(Qt::darkGray);
         auto* zoom = new TapGestureRecognizer([&c](GestureRecognizer&) { ++c.first; });
         // The recognizer needs both taps to fire. A count of 1 therefore shows that the second
         // click got through; if it were dropped, the count would stay 0.
         zoom->setNumberOfTapsRequired(2);
         picture->addGestureRecognizer(zoom);
         return TestDriver::screenFrame(picture).center();
     },
     {1, 0}, false},
};

// Runs each scene as a parameter. The TEST_F cases further down share this fixture but have no
// parameter, so they must not call GetParam() or expectCounts().
class SecondClickTest : public testsupport::BlankScreenTest, public ::testing::WithParamInterface<Scene> {
protected:
    //! Builds the scene, double-clicks it with `twice` and checks the counts.
    void expectCounts(const std::function<void(const Point&)>& twice)
    {
        Counts c;
        const Point at = GetParam().build(root, c);
        // The scene settles before the click, and once more afterwards so that work the clicks
        // left pending is done before the counts are read.
        TestDriver::settle();
        twice(at);
        TestDriver::settle();
        EXPECT_EQ(c.first, GetParam().expected.first);
        EXPECT_EQ(c.under, GetParam().expected.under);
    }
};

TEST_P(SecondClickTest, ADoubleClickReachesOnlyWhatTheFirstClickLeftInPlace)
{
    expectCounts([](const Point& at) { doubleClickAt(at); });
}

TEST_P(SecondClickTest, SoDoesTheWindowSystemsOwnDoubleClick)
{
    // Through Qt's own double-click making: the second press comes marked as
    // making a double click, then the double-click event, on the events' stamps.
    expectCounts([](const Point& at) {
        // The ASSERT below leaves only this lambda, not the test. The counts are still checked,
        // and fail because nothing was clicked.
        QWindow* window = PhoneWindow::shared().windowHandle();
        ASSERT_TRUE(window);
        // QTest takes whole pixels in the window's coordinates, hence the native window and
        // toPoint().
        QTest::mouseDClick(window, Qt::LeftButton, {}, at.toPoint());
    });
}

TEST_P(SecondClickTest, ASlowerSecondClickLandsOnWhatItSees)
{
    // Does not go through expectCounts(), because the scene's expected counts hold for a double
    // click only. Here just `under` is checked.
    Counts c;
    const Point at = GetParam().build(root, c);
    TestDriver::settle();
    TestDriver::tapAt(at);
    // Half a second on the platform clock sets the two taps apart. In the first scene the first
    // tap removes the panel and the second then presses the button beneath, so `under` becomes 1.
    platform::Clock::advance(0.5);
    TestDriver::tapAt(at);
    TestDriver::settle();
    EXPECT_EQ(c.under, GetParam().laterReachesUnder ? 1 : 0);
}

// Each of the eleven scenes goes through the three TEST_P tests above.
INSTANTIATE_TEST_SUITE_P(Scenes, SecondClickTest, ::testing::ValuesIn(kScenes));

// A screen with a button at kSpot. The first one pushes a second of the same kind, whose button
// lies at the same place but counts into `underneath` and pushes nothing, so the stack ends at two
// screens.
class Pusher : public ViewController {
public:
    Pusher(int& pushes, int& underneath, bool last) : pushes_(pushes), underneath_(underneath), last_(last) {}
    void viewDidLoad() override
    {
        view()->setBackgroundColor(Qt::white);
        counter(kSpot, view(), last_ ? underneath_ : pushes_, [this] {
            // Pushed without animation, so the new screen is in place at once and no transition
            // stands between it and the second press.
            if (!last_)
                navigationController()->pushViewController(new Pusher(pushes_, underneath_, true), false);
        });
    }

private:
    int& pushes_;
    int& underneath_;
    bool last_;
};

TEST_F(SecondClickTest, ASecondClickMissesTheScreenPushedWithoutAnimation)
{
    int pushes = 0, underneath = 0;
    auto* nav = new NavigationController(new Pusher(pushes, underneath, false));
    TestDriver::showInWindow(nav);
    TestDriver::settle();
    // The button is looked up in the top screen before the click, which makes it the first
    // screen's button.
    ASSERT_TRUE(doubleClick(TestDriver::find<Button>(nav->topViewController()->view())));
    TestDriver::settle();
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(nav->count(), 2);
    EXPECT_EQ(underneath, 0) << "the second click landed on the pushed screen";
}

} // namespace

namespace {

class Plain : public ViewController {
    void viewDidLoad() override { view()->setBackgroundColor(Qt::white); }
};

//! Three fields whose Return moves on to the next, as a form's do.
struct Form {
    QList<TextField*> fields;
    explicit Form(View* root)
    {
        for (int i = 0; i < 3; ++i) {
            auto* f = new TextField(Rect(10, 60 + 40 * i, 300, 30), root);
            f->returnKeyType = ReturnKeyType::Next;
            fields << f;
        }
        // Only the first two fields get a handler; the last has no next field. `next` is captured
        // by value, so each handler keeps its own target.
        for (int i = 0; i < 2; ++i) {
            TextField* next = fields[i + 1];
            fields[i]->shouldReturn = [next] {
                next->becomeFirstResponder();
                return false;
            };
        }
    }
    // Gives the index of the field being edited, or -1 when none is.
    int editing() const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i]->isFirstResponder())
                return i;
        return -1;
    }
};

} // namespace

TEST_F(SecondClickTest, ASecondClickMissesTheScreenABackViewPoppedWithoutAnimation)
{
    // A back view that stands over every screen of the stack: the control
    // under the pointer stays the same view with the same title, only the
    // screen behind it changed.
    auto* nav = new NavigationController(new Plain);
    TestDriver::showInWindow(nav);
    nav->pushViewController(new Plain, false);
    nav->pushViewController(new Plain, false);
    // A child of the navigation controller's view, not of a screen, so it stays when a screen is
    // popped. raise() below puts it above the screens.
    auto* back = new Button(Rect(0, 20, 60, 44), nav->view());
    back->setTitle(QStringLiteral("返回"));
    back->addAction(ControlEvent::TouchUpInside, [nav] { nav->popViewController(false); });
    back->raise();
    TestDriver::settle();
    // Three screens are needed to tell the cases apart: one pop leaves 2, two pops would leave 1.
    ASSERT_EQ(nav->count(), 3);
    ASSERT_TRUE(doubleClick(back));
    TestDriver::settle();
    EXPECT_EQ(nav->count(), 2) << "the second click popped the screen below too";
}

TEST_F(SecondClickTest, TheDrawnReturnKeyMovesOnOneFieldForADoubleClick)
{
    Form form(root);
    ASSERT_TRUE(TestDriver::tap(form.fields[0]));
    TestDriver::settle();
    // The key stays in place while the field it acts on changes. If both clicks counted, editing
    // would end at field 2.
    doubleClickAt(Keyboard::returnKeyFrame().center());
    TestDriver::settle();
    EXPECT_EQ(form.editing(), 1);
    // A letter key stays where it was: both clicks type.
    const Rect q = TestDriver::keyboardFrame().isNull() ? Rect() : keyboardKeyFrame(QStringLiteral("q"));
    ASSERT_FALSE(q.isNull());
    // A second passes, so that the clicks on the letter are not taken together with those on
    // Return.
    platform::Clock::advance(1);
    doubleClickAt(q.center());
    TestDriver::settle();
    EXPECT_EQ(form.fields[1]->text(), QStringLiteral("qq"));
}

TEST_F(SecondClickTest, ReturnTwiceOnTheComputersKeyboardMovesOnOneField)
{
    Form form(root);
    ASSERT_TRUE(TestDriver::tap(form.fields[0]));
    TestDriver::settle();
    TestDriver::pressReturn(form.fields[0]);
    platform::Clock::advance(0.1);
    // Sent to whichever widget has the focus now, as a real keyboard would do, and not to the
    // field that got the first Return.
    TestDriver::key(PhoneWindow::shared().focusWidget(), Qt::Key_Return);
    TestDriver::settle();
    EXPECT_EQ(form.editing(), 1) << "the second Return landed on the field the first moved to";
    // Enough time for the next Return to count as a new one, which must move from field 1 to field
    // 2.
    platform::Clock::advance(0.6);
    TestDriver::pressReturn(form.fields[1]);
    EXPECT_EQ(form.editing(), 2) << "a later Return moves on";
}
