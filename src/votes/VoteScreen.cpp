/*
 * Supplies the common frame of the vote screens and small helpers for buttons and overlay
 * messages. The title is stored at construction and the bar is built when the view loads, so a
 * subclass must call the base viewDidLoad() before it uses the bar or adds a button to it. On each
 * appearance the bar is coloured and brought to the front.
 */
#include "votes/VoteScreen.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "votes/VotesResources.h"

#include <QPointer>

using namespace ui;

namespace votes {

VoteScreen::VoteScreen(const QString& title, QObject* parent) : ViewController(parent), barTitle_(title)
{
    // Registers the pictures before viewDidLoad() asks for "back.png".
    loadResources();
}

void VoteScreen::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QColor(228, 231, 234));
    bar_ = new View(Rect(0, 0, view()->width(), kBarHeight), view());
    bar_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    title_ = new Label(Rect(50, 20, view()->width() - 100, 44), bar_);
    title_->setText(barTitle_);
    title_->setTextColor(Qt::white);
    title_->setFont(Font::boldSystemFont(17));
    title_->setTextAlignment(TextAlignment::Center);
    back_ = new Button(Rect(5, 20, 44, 44), bar_);
    back_->setImageNamed(QStringLiteral("back.png"));
    back_->setAccessibilityLabel(QStringLiteral("返回"));
    // The action may outlive the screen, so it checks the guarded pointer first.
    QPointer<VoteScreen> self(this);
    back_->addAction(ControlEvent::TouchUpInside, [self] {
        if (self)
            self->backAction();
    });
}

void VoteScreen::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Done on each appearance, since another screen on the same stack may have shown the system
    // bar again.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    bar_->setBackgroundColor(QColor(74, 174, 204));
    // Views a subclass adds after the base viewDidLoad() lie above the bar until this lifts it
    // over them.
    bar_->raise();
}

// Needs bar_, so call it after the base viewDidLoad(). At a view width of 320 the button spans 260
// to 316.
Button* VoteScreen::addBarButton(const QString& title, std::function<void()> action)
{
    auto* b = new Button(Rect(view()->width() - 60, 20, 56, 44), bar_);
    b->setTitle(title);
    b->setTitleColor(Qt::white);
    b->setFont(Font::systemFont(15));
    b->addAction(ControlEvent::TouchUpInside, std::move(action));
    return b;
}

// Does nothing when the screen isn't inside a navigation controller.
void VoteScreen::backAction()
{
    if (NavigationController* nav = navigationController())
        nav->popViewController(true);
}

Button* actionButton(const QString& title, const Rect& frame, QWidget* parent, const QColor& colour)
{
    auto* b = new Button(frame, parent);
    b->setTitle(title);
    b->setTitleColor(Qt::white);
    b->setBackgroundColor(colour);
    b->setCornerRadius(5);
    return b;
}

void showContent(const QString& text) { LoadingClass::shared().showContent(text); }
void showLoading(const QString& text) { LoadingClass::shared().showLoading(text); }
void hideLoading() { LoadingClass::shared().hideLoading(); }

} // namespace votes
