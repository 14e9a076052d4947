/*
 * Dresses the navigation bar and fills the navigation item of whichever screen is on top at the
 * moment of the call. Titles and buttons go to topViewController(), so they belong to that screen
 * and not to the controller as a whole. The two button builders remember the last button they
 * made, and setupTitle reads those widths to size its label, so the buttons have to be made before
 * the title.
 */
#include "home/RZBaseNaviController.h"

#include "home/HomeSupport.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"

namespace home {

RZBaseNaviController::RZBaseNaviController(ui::ViewController* root) : ui::NavigationController(root), viewController(root)
{
    loadResources();
}

// Runs at each appearance, so translucency switched on by setBarTransparent is switched off again
// here, while its background image and hidden shadow are left alone.
void RZBaseNaviController::viewWillAppear(bool animated)
{
    ui::NavigationController::viewWillAppear(animated);
    navigationBar()->setTranslucent(false);
    // The kit has no app-wide bar appearance: the cyan tint is this controller's own.
    navigationBar()->setBarTintColor(hex(QStringLiteral("#00BCD4")));
}

void RZBaseNaviController::setupTitle(const QString& title)
{
    const double left = leftNavButton ? leftNavButton->width() : 0;
    const double right = rightNavButton ? rightNavButton->width() : 0;
    // The wider button sets the margin on both sides, which keeps the title centred on the screen.
    // With one 50-wide button the margin is 65, so on a 320-wide screen the label is 190 wide.
    const double margin = (left > right ? left : right) + 15;
    const double W = ui::PhoneWindow::shared().screenSize().width();
    auto* label = new ui::Label(ui::Rect(margin, 0, W - 2 * margin, 44));
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFont(20));
    label->setTextColor(Qt::white);
    label->setText(title);
    setupTitleView(label);
}

// Takes over the view in either case: without a top screen it is deleted here, so the caller must
// not touch it afterwards.
void RZBaseNaviController::setupTitleView(ui::View* view)
{
    ui::ViewController* top = topViewController();
    if (!view || !top) {
        delete view;
        return;
    }
    top->navigationItem()->setTitleView(view);
}

namespace {
ui::Button* makeButton(const ui::Rect& frame, const QString& title, const QString& image, const QString& hlImage)
{
    auto* b = new ui::Button(frame);
    if (!image.isEmpty())
        b->setImageNamed(image, ui::StateNormal);
    if (!hlImage.isEmpty())
        b->setImageNamed(hlImage, ui::StateHighlighted);
    if (!title.isEmpty())
        b->setTitle(title, ui::StateNormal);
    b->setFont(ui::Font::systemFont(14));
    return b;
}
} // namespace

ui::Button* RZBaseNaviController::leftButtonWithTitle(const QString& title, const QString& image, const QString& hlImage,
                                                      std::function<void()> action)
{
    ui::ViewController* top = topViewController();
    if (!top)
        return nullptr;
    ui::Button* b = makeButton(ui::Rect(-7.5, 0, 50, 42), title, image, hlImage);
    if (action)
        b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    else
        b->addAction(ui::ControlEvent::TouchUpInside, [this] { leftButtonPress(); });
    leftNavButton = b;
    // The holder keeps the button's own offset: at x -7.5 inside it, the button is drawn 7.5 left
    // of the place the bar gives the item.
    auto* holder = new ui::View(ui::Rect(0, 0, 50, 42));
    holder->addSubview(b);
    top->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(holder));
    return b;
}

ui::Button* RZBaseNaviController::rightButtonWithTitle(const QString& title, const QString& image, const QString& hlImage,
                                                       std::function<void()> action)
{
    ui::ViewController* top = topViewController();
    if (!top)
        return nullptr;
    ui::Button* b = makeButton(ui::Rect(0, 0, 50, 44), title, image, hlImage);
    // Negative insets widen the content area past the button's frame instead of shrinking it.
    b->setContentEdgeInsets(ui::EdgeInsets{-20, -30, -20, -20});
    if (action)
        b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    else
        b->addAction(ui::ControlEvent::TouchUpInside, [this] { rightButtonPress(); });
    rightNavButton = b;
    top->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(b));
    return b;
}

void RZBaseNaviController::setBarTransparent()
{
    navigationBar()->setTranslucent(true);
    navigationBar()->setShadowHidden(true);
    navigationBar()->setBackgroundImageNamed(QStringLiteral("new_topbar_bg.png"));
}

} // namespace home
