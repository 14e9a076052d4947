/*
 * Provides the one dimmed window on which alerts and sheets are stacked. The first panel makes it
 * visible and takes key status from the current window; the last one to leave hides it and gives
 * that status back. Only the topmost panel accepts touches. A leaving panel calls
 * reduceAlphaIfEmpty during its animation and removeView once that is over.
 */
#include "foundation/alerts/BlockBackground.h"

#include "platform/core/Log.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/PhoneWindow.h"

#include <QPainter>
#include <QRadialGradient>

#include <mutex>

BlockBackground& BlockBackground::sharedInstance()
{
    static std::mutex lock;
    static QPointer<BlockBackground> instance;
    std::lock_guard<std::mutex> guard(lock);
    // The phone window owns its windows; a new phone window (tests) needs a new backdrop.
    if (!instance)
        instance = new BlockBackground();
    return *instance;
}

BlockBackground::BlockBackground() : ui::Window(ui::Window::LevelStatusBar)
{
    setFrame(ui::PhoneWindow::shared().screenBounds());
    setHidden(true);
    setUserInteractionEnabled(false);
    setBackgroundColor(ui::Colors::white(0.4, 0.5));
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer& r) { handleSingleTap(r); });
    // Touches still reach the panel's buttons while the recognizer watches for taps that end
    // editing.
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

void BlockBackground::addToMainWindow(ui::View* view)
{
    if (isHiddenView()) {
        // Read before makeKeyAndVisible, or the backdrop would record itself. Alpha starts at 0
        // and the panel's own animation raises it.
        previousKeyWindow_ = ui::Window::keyWindow();
        setAlpha(0);
        makeKeyAndVisible();
        setUserInteractionEnabled(true);
    }
    const QList<ui::View*> subs = subviews();
    if (!subs.isEmpty())
        subs.last()->setUserInteractionEnabled(false);
    if (!backgroundImage.isNull()) {
        // Added before the panel, so it lies directly beneath it; the image is then cleared so
        // that the next panel does not inherit it.
        auto* image = new ui::ImageView(bounds(), this);
        image->setImage(backgroundImage);
        image->setContentMode(ui::ContentMode::ScaleToFill);
        backgroundImage = ui::Image();
    }
    addSubview(view);
}

void BlockBackground::reduceAlphaIfEmpty()
{
    const QList<ui::View*> subs = subviews();
    // The leaving panel is still a subview here, so "empty" means it alone or with its image
    // below. With another panel underneath, the dimming stays.
    if (subs.size() == 1 || (subs.size() == 2 && qobject_cast<ui::ImageView*>(subs.first()))) {
        setAlpha(0);
        setUserInteractionEnabled(false);
    }
}

void BlockBackground::removeView(ui::View* view)
{
    if (view && view->superview() == this)
        view->removeFromSuperview();
    QList<ui::View*> subs = subviews();
    // An image view on top has just lost its panel, so it goes as well. The removed panel itself
    // is only detached; deleting it is up to the caller.
    if (!subs.isEmpty() && qobject_cast<ui::ImageView*>(subs.last())) {
        subs.last()->removeFromSuperviewAndDelete();
        subs = subviews();
    }
    if (!subs.isEmpty()) {
        subs.last()->setUserInteractionEnabled(true);
        return;
    }
    setHidden(true);
    setUserInteractionEnabled(false);
    if (previousKeyWindow_)
        previousKeyWindow_->makeKeyWindow();
    previousKeyWindow_ = nullptr;
}

void BlockBackground::handleSingleTap(ui::GestureRecognizer&)
{
    platform::log(QStringLiteral("handleSingleTap!pointx"));
    endEditing(true);
}

void BlockBackground::paintContent(QPainter& painter)
{
    if (!backgroundImage.isNull() || !vignetteBackground)
        return;
    const QPointF centre(width() / 2, height() / 2);
    // Clear in the centre and darkest at a radius of the shorter side. At 320 x 568 the middle of
    // a side edge, 160 away, is half as dark as the corners, which lie about 326 away.
    QRadialGradient gradient(centre, std::min(width(), height()));
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 191));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(0, 0, width(), height()), gradient);
}
