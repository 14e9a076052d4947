/*
 * Three separate screen bases share one pattern: each wraps a small platform service so that
 * concrete screens need not. Two of them build a back button in viewDidLoad and hang it on the
 * navigation item; a tap then runs leftButtonPress and popVC in the one, backPage in the other.
 * The third puts a progress overlay on its own view and posts work to the main queue.
 */
#include "foundation/screens/BaseViewControllers.h"

#include "foundation/UIViewUtils.h"
#include "foundation/internal/FoundationImages.h"
#include "foundation/internal/ScreenHelpers.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "foundation/hud/TimedText.h"
#include "platform/ui/overlays/ProgressOverlay.h"

namespace {

ui::Button* imageButton(const QString& imageName, const ui::Rect& frame)
{
    auto* button = new ui::Button(frame);
    const ui::Image image = foundation::imageNamed(imageName);
    button->setBackgroundImage(image, ui::StateNormal);
    button->setAccessibilityLabel(QStringLiteral("返回"));
    return button;
}

} // namespace

void BaseViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    UIResponderRouter::attachViewController(this);
    const ui::Image image = foundation::imageNamed(QStringLiteral("back"));
    // The frame takes the image's own size, so a new picture also changes the area that takes the
    // tap.
    ui::Button* back = imageButton(QStringLiteral("back"), ui::Rect(0, 0, image.size().width(), image.size().height()));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    // The button itself is captured to be handed on as the sender.
    back->addAction(ui::ControlEvent::TouchUpInside, [this, back] { leftButtonPress(back); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

void BaseViewController::leftButtonPress(QObject*) { popVC(); }

void BaseViewController::popVC()
{
    ui::NavigationController* nav = navigationController();
    // The first screen of a stack has nothing below it: with count() 1 the call does nothing, with
    // 2 the upper screen is popped.
    if (nav && nav->count() > 1)
        nav->popViewController(true);
}

void BaseViewController::rightButtonPress(QObject*) { platform::log(QStringLiteral("right be clicked")); }

void MyBaseViewController::viewDidLoad()
{
    // This class does not derive from BaseViewController, so it attaches itself to the router and
    // builds its button on its own.
    ui::ViewController::viewDidLoad();
    UIResponderRouter::attachViewController(this);
    ui::Button* back = imageButton(QStringLiteral("back.png"), ui::Rect(0, 0, 23, 23));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { backPage(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

void MyBaseViewController::backPage()
{
    // Dismisses the presentation, also when the screen was pushed inside it.
    foundation::dismissPresentation(this);
}

void MyBaseViewController::showMsg(const QString& message, ui::View* view)
{
    foundation::TimedTextStyle style;
    // The style must be complete before showTimedText, which gets it as an argument together with
    // the 3 seconds.
    style.passesTouches = false; // this hint has always held the touches while it shows
    style.margin = 10;
    style.yOffset = 150;
    foundation::showTimedText(view, message, 3.0, style);
}

void QKBaseViewController::showProgressView()
{
    auto* overlay = ui::ProgressOverlay::showAddedTo(view(), true);
    overlay->setMode(ui::ProgressOverlayMode::Indeterminate);
    overlay->setLabelText(QStringLiteral("正在努力获取中，请稍候"));
}

void QKBaseViewController::hideProgressView() { ui::ProgressOverlay::hideFor(view(), false); }

void QKBaseViewController::dispatchMainQueue(std::function<void()> block)
{
    // An empty std::function throws when it is called, so it is dropped here instead of failing
    // later on the queue.
    if (block)
        platform::MainQueue::async(std::move(block));
}
