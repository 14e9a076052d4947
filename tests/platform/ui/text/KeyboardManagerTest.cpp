#include "support/ScreenTest.h"

#include "platform/core/Bundle.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/KeyboardManager.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/Gesture.h"

using namespace ui;

namespace {

class KeyboardManagerTest : public testsupport::BlankScreenTest {
protected:
    void SetUp() override
    {
        BlankScreenTest::SetUp();
        KeyboardManager::shared().setEnabled(true);
    }
    double keyboardTop() const { return PhoneWindow::shared().screenSize().height() - Keyboard::kHeight; }
    //! Where the field ends on screen once the movements have run.
    double bottomOnScreen(View* v)
    {
        TestDriver::settle();
        return TestDriver::screenFrame(v).bottom();
    }
};

TEST_F(KeyboardManagerTest, LiftsTheScreenJustEnoughAndPutsItBack)
{
    // 568 high: the keyboard's top is at 352.
    auto* high = new TextField(Rect(20, 100, 280, 40), root);
    auto* low = new TextField(Rect(20, 460, 280, 40), root);
    const double distance = KeyboardManager::shared().keyboardDistanceFromTextField;

    ASSERT_TRUE(low->becomeFirstResponder());
    EXPECT_DOUBLE_EQ(bottomOnScreen(low), keyboardTop() - distance);
    EXPECT_EQ(KeyboardManager::shared().liftedView(), root);
    EXPECT_DOUBLE_EQ(root->frame().y(), -(500 + distance - keyboardTop()));

    // Moving to a field that the keyboard does not hide lets the screen down again.
    ASSERT_TRUE(high->becomeFirstResponder());
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);

    ASSERT_TRUE(low->becomeFirstResponder());
    TestDriver::settle();
    EXPECT_LT(root->frame().y(), 0);
    low->resignFirstResponder();
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);
    EXPECT_EQ(KeyboardManager::shared().liftedView(), nullptr);

    // Off: the screen stays where it is.
    KeyboardManager::shared().setEnabled(false);
    ASSERT_TRUE(low->becomeFirstResponder());
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);
}

TEST_F(KeyboardManagerTest, AScreenThatGoesWithItsFocusedFieldIsLetGo)
{
    // The field, deleted with its screen, tells of the keyboard leaving while
    // the screen and the scroll view around it are half destroyed.
    auto* screen = new View(root->frame(), root->parentWidget());
    auto* scroll = new ScrollView(Rect(0, 64, 320, 504), screen);
    scroll->setContentSize(Size(320, 900));
    auto* field = new TextField(Rect(20, 420, 280, 40), scroll->contentView());
    ASSERT_TRUE(field->becomeFirstResponder());
    TestDriver::settle();
    ASSERT_EQ(KeyboardManager::shared().liftedView(), screen);
    delete screen;
    EXPECT_EQ(KeyboardManager::shared().liftedView(), nullptr);
    EXPECT_EQ(Keyboard::firstResponder(), nullptr);
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);
}

TEST_F(KeyboardManagerTest, ScrollsTheFieldsScrollViewBeforeLiftingAnything)
{
    auto* scroll = new ScrollView(Rect(0, 64, 320, 504), root);
    scroll->setContentSize(Size(320, 900));
    scroll->setContentInset({0, 0, 10, 0});
    auto* field = new TextField(Rect(20, 420, 280, 40), scroll->contentView()); // 484..524 on screen
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_DOUBLE_EQ(bottomOnScreen(field), keyboardTop() - KeyboardManager::shared().keyboardDistanceFromTextField);
    EXPECT_DOUBLE_EQ(root->frame().y(), 0) << "the scroll view had room";
    EXPECT_GT(scroll->contentOffset().y(), 0);
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 10 + (568 - keyboardTop()));

    field->resignFirstResponder();
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y(), 0);
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 10);

    // A scroll view that may not scroll: the screen lifts instead.
    scroll->setScrollEnabled(false);
    auto* last = new TextField(Rect(20, 450, 280, 40), scroll->contentView());
    ASSERT_TRUE(last->becomeFirstResponder());
    EXPECT_NEAR(bottomOnScreen(last), keyboardTop() - KeyboardManager::shared().keyboardDistanceFromTextField, 0.5);
    EXPECT_LT(root->frame().y(), 0);
}

TEST_F(KeyboardManagerTest, ATallInputKeepsItsTopBelowTheStatusBar)
{
    auto* notes = new TextView(Rect(10, 150, 300, 380), root);
    ASSERT_TRUE(notes->becomeFirstResponder());
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(notes).top(), PhoneWindow::kStatusBarHeight);
}

TEST_F(KeyboardManagerTest, AScreenBelowANavigationBarSlidesUnderTheBarThatStays)
{
    // The registration form: its last field lies under the keyboard. The
    // screen lifts below the bar; the bar and its title stay where they are.
    auto* form = new ViewController;
    form->setTitle(QStringLiteral("注册"));
    auto* nav = new NavigationController(form);
    nav->navigationBar()->setTranslucent(false); // as the app's bars are
    TestDriver::showInWindow(nav);
    auto* name = new TextField(Rect(10, 30, 300, 40), form->view());
    auto* password = new TextField(Rect(10, 330, 300, 40), form->view());
    TestDriver::settle();
    const Rect bar = TestDriver::screenFrame(nav->navigationBar());
    ASSERT_TRUE(TestDriver::tap(password));
    TestDriver::settle();
    EXPECT_EQ(KeyboardManager::shared().liftedView(), form->view());
    EXPECT_LE(TestDriver::screenFrame(password).bottom(), keyboardTop());
    EXPECT_EQ(TestDriver::screenFrame(nav->navigationBar()), bar) << "the bar stays";
    EXPECT_EQ(TestDriver::navigationTitle(nav), QStringLiteral("注册"));

    // A field that would have to rise past the bar stops at the bar's bottom.
    auto* tall = new TextView(Rect(10, 80, 300, 400), form->view());
    ASSERT_TRUE(tall->becomeFirstResponder());
    TestDriver::settle();
    EXPECT_GE(TestDriver::screenFrame(tall).top(), bar.bottom());
    tall->resignFirstResponder();
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(name).top(), bar.bottom() + 30) << "the screen is back";
    TestDriver::resetKit();
}

TEST_F(KeyboardManagerTest, SmallScreenLoginFormStaysAboveTheKeyboard)
{
    // The same rule on the 480-point phone, for a login-like form.
    TestDriver::resetKit();
    struct Phone480 {
        Phone480() { platform::Device::setScreenSize(QSize(320, 480)); }
        ~Phone480() { platform::Device::setScreenSize(QSize(320, 568)); }
    } phone;
    KeyboardManager::shared().setEnabled(true);
    auto* vc = new ViewController;
    TestDriver::showInWindow(vc);
    auto* pwd = new TextField(Rect(30, 282, 260, 40), vc->view());
    EXPECT_TRUE(TestDriver::type(pwd, QStringLiteral("abc")));
    TestDriver::settle();
    EXPECT_LE(TestDriver::screenFrame(pwd).bottom(), 480 - Keyboard::kHeight);
    EXPECT_TRUE(TestDriver::tap(pwd)) << "nothing covers the lifted field";
    TestDriver::resetKit();
}

TEST_F(KeyboardManagerTest, AScreenThatRisesByItselfIsMeasuredWhereItGoes)
{
    // A page inside the screen moves itself up as editing begins; the manager
    // measures where it goes, so the two movements do not add up.
    auto* page = new View(root->bounds(), root);
    auto* field = new TextField(Rect(20, 400, 280, 40), page);
    field->shouldBeginEditingHook = [page] {
        View::animate(0.3, [page] { page->setOrigin(Point(0, -130)); });
        return true;
    };
    ASSERT_TRUE(field->becomeFirstResponder());
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(KeyboardManager::shared().lift(), 0);
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(field).bottom(), 310);
}

TEST_F(KeyboardManagerTest, AViewThatFollowsTheKeyboardAsEditingBeginsIsNotLiftedAgain)
{
    // A comment bar at the bottom moves itself above the keyboard once its
    // field edits (as it hears the keyboard's notice); nothing else moves.
    auto* bar = new View(Rect(0, 524, 320, 44), root);
    auto* field = new TextField(Rect(10, 7, 300, 30), bar);
    field->didBeginEditingHook = [bar] {
        View::animate(0.25, [bar] { bar->setOrigin(Point(0, 524 - Keyboard::kHeight)); });
    };
    ASSERT_TRUE(TestDriver::tap(field));
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(KeyboardManager::shared().lift(), 0);
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(bar).bottom(), Keyboard::frame().top());
}

TEST_F(KeyboardManagerTest, ControlsUnderTheKeyboardAreReachedByScrollingTheScreen)
{
    // The field is above the keyboard, the form's button below its top.
    auto* field = new TextField(Rect(20, 250, 280, 40), root);
    auto* button = new Button(Rect(20, 400, 280, 44), root);
    button->setTitle("加入班级", StateNormal);
    int taps = 0;
    button->addAction(ControlEvent::TouchUpInside, [&] { ++taps; });
    ASSERT_TRUE(TestDriver::tap(field));
    TestDriver::settle();
    {
        TestDriver::ExpectMiss miss;
        EXPECT_FALSE(TestDriver::tap(button));
    }
    // The wheel over the form scrolls it up as far as its last control
    // standing on the keyboard, no further; back down to where it stood.
    TestDriver::scrollWheel(TestDriver::screenFrame(field).center(), -1);
    EXPECT_DOUBLE_EQ(root->frame().y(), -40);
    TestDriver::scrollWheel(TestDriver::screenFrame(field).center(), -20);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(button).bottom(), Keyboard::frame().top());
    EXPECT_TRUE(TestDriver::tap(button));
    EXPECT_EQ(taps, 1);
    TestDriver::scrollWheel(TestDriver::screenFrame(field).center(), 30);
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(KeyboardManagerTest, TheWheelStopsAtTheLastControlAndTheBarsStay)
{
    // The password change: three fields and "确定" at the top of a screen
    // below the bar, all above the keyboard; its accessory bar over the keys.
    auto* form = new ViewController;
    form->setTitle(QStringLiteral("修改密码"));
    auto* nav = new NavigationController(form);
    nav->navigationBar()->setTranslucent(false);
    TestDriver::showInWindow(nav);
    auto* oldPassword = new TextField(Rect(10, 20, 300, 44), form->view());
    new TextField(Rect(10, 74, 300, 44), form->view());
    auto* confirm = new Button(Rect(10, 190, 300, 44), form->view());
    confirm->setTitle(QStringLiteral("确定"), StateNormal);
    oldPassword->setInputAccessoryView(new View(Rect(0, 0, 320, 44)));
    TestDriver::settle();
    const Rect bar = TestDriver::screenFrame(nav->navigationBar());
    const Rect button = TestDriver::screenFrame(confirm);
    ASSERT_TRUE(TestDriver::tap(oldPassword));
    TestDriver::settle();
    const Point over(160, 150);
    TestDriver::scrollWheel(over, -10);
    EXPECT_EQ(TestDriver::screenFrame(confirm), button) << "everything already stands above the keyboard";
    EXPECT_EQ(TestDriver::screenFrame(nav->navigationBar()), bar);

    // A lower button under the keys and their bar: the wheel brings it up
    // onto the bar, no further, and back.
    auto* low = new Button(Rect(10, 330, 300, 44), form->view());
    TestDriver::scrollWheel(over, -10);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(low).bottom(), Keyboard::frame().top());
    EXPECT_EQ(TestDriver::screenFrame(nav->navigationBar()), bar);
    TestDriver::scrollWheel(over, 10);
    EXPECT_EQ(TestDriver::screenFrame(confirm), button);
    TestDriver::resetKit();
}

TEST_F(KeyboardManagerTest, TheWheelLeavesAScreensOwnBarWhereItStands)
{
    // A screen that draws its own 64-point bar over a list of form rows (the
    // new vote): the list takes the wheel until its end, then nothing moves.
    auto* ownBar = new Label(QStringLiteral("新建投票"), Rect(0, 0, 320, 64), root);
    auto* list = new ScrollView(Rect(0, 64, 320, 504), root);
    list->setContentSize(Size(320, 600));
    auto* title = new TextField(Rect(10, 10, 300, 40));
    auto* last = new TextField(Rect(10, 550, 300, 40));
    list->addSubview(title);
    list->addSubview(last);
    ASSERT_TRUE(TestDriver::tap(title));
    TestDriver::settle();
    TestDriver::scrollWheel(Point(160, 200), -10);
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(ownBar).top(), 0) << "the bar stays";
    EXPECT_LE(TestDriver::screenFrame(last).bottom(), Keyboard::frame().top() + 0.5);
    EXPECT_GE(TestDriver::screenFrame(last).bottom(), Keyboard::frame().top() - 10) << "no band over the keyboard";
    TestDriver::scrollWheel(Point(160, 200), 10);
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(ownBar).top(), 0);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(title).top(), 74);
}

TEST_F(KeyboardManagerTest, AScreenLiftedWholeSlidesUnderItsOwnBar)
{
    // The class circle's publish page: its own bar, the text above the
    // keyboard, the rows of its list under it; no scroll view takes the
    // wheel, so the screen itself moves, and its bar stays.
    auto* ownBar = new View(Rect(0, 0, 320, 64), root);
    ownBar->setBackgroundColor(Qt::darkGray);
    auto* back = new Button(Rect(0, 20, 44, 44), ownBar);
    back->setTitle(QStringLiteral("返回"), StateNormal);
    auto* text = new TextView(Rect(10, 69, 300, 95), root);
    new Button(Rect(0, 200, 320, 44), root); // a row that the wheel brings up behind the bar
    auto* lastRow = new Button(Rect(0, 500, 320, 44), root);
    lastRow->setTitle(QStringLiteral("通知提醒"), StateNormal);
    ASSERT_TRUE(TestDriver::tap(text));
    TestDriver::settle();
    TestDriver::scrollWheel(Point(160, 250), -10);
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(ownBar).top(), 0) << "the bar went with the screen";
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(lastRow).bottom(), Keyboard::frame().top());
    QWidget* atBack = PhoneWindow::shared().childAt(TestDriver::screenFrame(back).center().toPoint());
    EXPECT_TRUE(atBack == back || back->isAncestorOf(atBack)) << "the lifted screen lies over the bar's back button";
    TestDriver::scrollWheel(Point(160, 250), 10);
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(ownBar).top(), 0);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(text).top(), 69);
    text->resignFirstResponder();
    TestDriver::settle();
    EXPECT_DOUBLE_EQ(root->frame().y(), 0);
    EXPECT_DOUBLE_EQ(TestDriver::screenFrame(ownBar).top(), 0);
}

TEST_F(KeyboardManagerTest, ATapOutsideAnyFieldPutsTheKeyboardAwayButAControlsTapDoesNot)
{
    auto* field = new TextView(Rect(20, 100, 280, 80), root);
    auto* label = new Label("简介", Rect(20, 200, 280, 30), root);
    auto* button = new Button(Rect(20, 250, 280, 44), root);
    button->setTitle("确定", StateNormal);
    int taps = 0;
    button->addAction(ControlEvent::TouchUpInside, [&] { ++taps; });
    auto* tappable = new View(Rect(20, 300, 280, 30), root);
    int ownTaps = 0;
    tappable->addGestureRecognizer(new TapGestureRecognizer([&](GestureRecognizer&) { ++ownTaps; }));

    ASSERT_TRUE(TestDriver::tap(field));
    // The button and a view with a tap of its own keep the keyboard up.
    EXPECT_TRUE(TestDriver::tap(button));
    EXPECT_TRUE(TestDriver::tap(tappable));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(ownTaps, 1);
    EXPECT_TRUE(field->isFirstResponder());
    // Beside the fields, on a label: the keyboard goes.
    EXPECT_TRUE(TestDriver::tap(label));
    TestDriver::settle();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::isVisible());
}

} // namespace
