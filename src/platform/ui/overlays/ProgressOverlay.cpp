/*
 * Draws a box with an indicator and two labels over a view, and runs its timed showing and hiding.
 * boxRect() works out the box from the mode, texts and margins; layoutSubviews() places the
 * children inside it and paintContent() draws it, so both must agree on the same order and gaps.
 * show() and hide() share a pending task, a start time and a generation counter, which together
 * decide whether a hide waits, is cancelled or may finish. A finished hide ends in done(), which
 * runs the completion and may delete the overlay.
 */
#include "platform/ui/overlays/ProgressOverlay.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/core/Font.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {
constexpr double kFade = 0.3;
constexpr double kPadding = 4; // between the indicator and the labels
} // namespace

// A null view gives an empty rectangle. The overlay begins at alpha 0 and not showing, and the
// caller still has to add it to the view and call show().
ProgressOverlay::ProgressOverlay(View* view) : View(view ? view->bounds() : Rect())
{
    label_ = new Label(Rect(), this);
    label_->setFont(Font::boldSystemFont(16));
    label_->setTextColor(Qt::white);
    label_->setTextAlignment(TextAlignment::Center);
    details_ = new Label(Rect(), this);
    details_->setFont(Font::boldSystemFont(12));
    details_->setTextColor(Qt::white);
    details_->setTextAlignment(TextAlignment::Center);
    details_->setNumberOfLines(0);
    details_->setLineBreakMode(LineBreakMode::WordWrap);
    auto* spinner = new ActivityIndicator(ActivityIndicatorStyle::WhiteLarge, this);
    spinner_ = spinner;
    setAutoresizesWidth(true);
    setAutoresizesHeight(true);
    setAlpha(0);
    setAccessibleName(QString());
}

ProgressOverlay* ProgressOverlay::showAddedTo(View* view, bool animated)
{
    auto* hud = new ProgressOverlay(view);
    if (view)
        view->addSubview(hud);
    hud->show(animated);
    return hud;
}

ProgressOverlay* ProgressOverlay::overlayFor(View* view)
{
    if (!view)
        return nullptr;
    // Walks the direct subviews from last to first, so the topmost overlay wins. One that is
    // hidden but still in the view counts too.
    const QList<View*> kids = view->subviews();
    for (int i = kids.size() - 1; i >= 0; --i)
        if (auto* hud = qobject_cast<ProgressOverlay*>(kids[i]))
            return hud;
    return nullptr;
}

bool ProgressOverlay::hideFor(View* view, bool animated)
{
    ProgressOverlay* hud = overlayFor(view);
    if (!hud)
        return false;
    // Switched on here whatever the owner chose, so an overlay hidden by this route also leaves
    // the view when the hide finishes.
    hud->removeFromSuperViewOnHide = true;
    hud->hide(animated);
    return true;
}

void ProgressOverlay::setMode(ProgressOverlayMode mode)
{
    mode_ = mode;
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setLabelText(const QString& text)
{
    label_->setText(text);
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setDetailsLabelText(const QString& text)
{
    details_->setText(text);
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setLabelFont(const QFont& font)
{
    label_->setFont(font);
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setDetailsLabelFont(const QFont& font)
{
    details_->setFont(font);
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setCustomView(View* view)
{
    // The overlay owns its custom view: a replaced one is deleted later, while setting the same
    // view again keeps it. Null removes the current one.
    if (custom_ && custom_ != view)
        custom_->deleteLater();
    custom_ = view;
    if (view)
        addSubview(view);
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setDimBackground(bool dim)
{
    dim_ = dim;
    update();
}

void ProgressOverlay::setMargin(double margin)
{
    margin_ = margin;
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setXOffset(double offset)
{
    xOffset_ = offset;
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setYOffset(double offset)
{
    yOffset_ = offset;
    setNeedsLayout();
    layoutIfNeeded();
}

void ProgressOverlay::setBoxColor(const QColor& color)
{
    boxColor_ = color;
    update();
}

void ProgressOverlay::setProgress(double progress)
{
    // Values outside the range are clamped, so 1.7 becomes 1 and -0.2 becomes 0. The size of the
    // ring doesn't depend on progress, so a repaint is enough.
    progress_ = qBound(0.0, progress, 1.0);
    update();
}

// Adds up the parts from top to bottom. With margin 20, the spinner, a label 60 wide and 19 high
// and no details, the width is 60 + 40 = 100 and the height 37 + 19 + 40 + 4 = 100. The gap is
// added only between parts that are present.
Rect ProgressOverlay::boxRect() const
{
    // Leaves two margins on each side, one inside the box and one outside: a 320 wide overlay with
    // margin 20 gives texts at most 240.
    const double maxW = width() - 4 * margin_;
    Size indicator(0, 0);
    if (mode_ == ProgressOverlayMode::Indeterminate)
        indicator = Size(37, 37);
    else if (mode_ == ProgressOverlayMode::Determinate)
        indicator = Size(37, 37);
    else if (mode_ == ProgressOverlayMode::CustomView && custom_)
        indicator = custom_->frame().size();
    const Size labelSize = label_->text().isEmpty()
                               ? Size(0, 0)
                               : Size(qMin(maxW, Text::widthWithFont(label_->text(), label_->font()) + 2),
                                      Font::lineHeight(label_->font()));
    const Size detailSize = details_->text().isEmpty()
                                ? Size(0, 0)
                                : Text::sizeWithFont(details_->text(), details_->font(), Size(qMax(0.0, maxW), 0));
    double w = qMax(indicator.width(), qMax(labelSize.width(), detailSize.width())) + 2 * margin_;
    double h = indicator.height() + labelSize.height() + detailSize.height() + 2 * margin_;
    if (indicator.height() > 0 && labelSize.height() > 0)
        h += kPadding;
    if ((indicator.height() > 0 || labelSize.height() > 0) && detailSize.height() > 0)
        h += kPadding;
    // The order matters: squaring comes first, then the minimum size may stretch one side again,
    // and last the width is capped to the overlay. The height has no cap.
    if (square) {
        const double m = qMax(w, h);
        w = h = m;
    }
    w = qMax(w, minSize.width());
    h = qMax(h, minSize.height());
    w = qMin(w, width());
    return Rect((width() - w) / 2 + xOffset_, (height() - h) / 2 + yOffset_, w, h);
}

void ProgressOverlay::layoutSubviews()
{
    // The label is null until the constructor has made it, so a layout arriving before that does
    // nothing.
    if (!label_)
        return;
    const Rect box = boxRect();
    const double innerW = box.width() - 2 * margin_;
    // `y` runs down the box in the order boxRect() added the parts. With the box top at 100 and
    // margin 20, the spinner sits at 120 and the label at 120 + 37 + 4 = 161.
    double y = box.top() + margin_;
    auto* spinner = static_cast<ActivityIndicator*>(spinner_);
    const bool spin = mode_ == ProgressOverlayMode::Indeterminate;
    if (spin) {
        spinner->setFrame(Rect(box.center().x() - 18.5, y, 37, 37));
        // The animation runs only while the overlay is showing. Otherwise the spinner is just made
        // visible again, since another mode may have hidden it, and show() starts it through its
        // own layout call.
        if (showing_)
            spinner->startAnimating();
        else
            spinner->setHidden(false);
        y += 37;
    } else {
        spinner->stopAnimating();
        spinner->setHidden(true);
        // The ring has no child view: paintContent() draws it, and only its 37 points of room are
        // kept here.
        if (mode_ == ProgressOverlayMode::Determinate)
            y += 37;
    }
    if (custom_) {
        custom_->setHidden(mode_ != ProgressOverlayMode::CustomView);
        if (mode_ == ProgressOverlayMode::CustomView) {
            const Size s = custom_->frame().size();
            custom_->setFrame(Rect(box.center().x() - s.width() / 2, y, s.width(), s.height()));
            y += s.height();
        }
    }
    // False in text mode, and in custom mode without a view, so the label then starts right at the
    // margin with no gap.
    const bool hasIndicator = y > box.top() + margin_;
    if (!label_->text().isEmpty()) {
        if (hasIndicator)
            y += kPadding;
        const double h = Font::lineHeight(label_->font());
        label_->setFrame(Rect(box.left() + margin_, y, innerW, h));
        y += h;
    } else {
        label_->setFrame(Rect());
    }
    if (!details_->text().isEmpty()) {
        if (y > box.top() + margin_)
            y += kPadding;
        const Size s = Text::sizeWithFont(details_->text(), details_->font(), Size(innerW, 0));
        details_->setFrame(Rect(box.left() + margin_, y, innerW, s.height()));
    } else {
        details_->setFrame(Rect());
    }
    // The box is painted and not a child view, so a moved or resized box needs a repaint.
    update();
}

void ProgressOverlay::show(bool animated)
{
    if (pendingHide_) {
        platform::MainQueue::cancel(pendingHide_);
        pendingHide_ = 0;
    }
    // Makes the end of an earlier fade-out stale. If show, hide and show give 1, 2 and 3, the
    // hide's callback holds 2, finds 3 and leaves the overlay alone.
    ++generation_;
    showing_ = true;
    // Each show restarts the clock for minShowTime, even when the overlay was already up.
    shownAtMs_ = platform::Clock::nowMs();
    setHidden(false);
    raise();
    layoutSubviews();
    if (animated && View::areAnimationsEnabled())
        View::animate(kFade, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void ProgressOverlay::hide(bool animated)
{
    if (pendingHide_) {
        platform::MainQueue::cancel(pendingHide_);
        pendingHide_ = 0;
    }
    if (!showing_)
        return;
    // Milliseconds turned into seconds. With minShowTime 1 and 400 ms on screen, 0.6 is left, so
    // the hide is queued for that long and comes back through this method.
    const double wait = minShowTime - (platform::Clock::nowMs() - shownAtMs_) / 1000.0;
    if (wait > 0) {
        hide(animated, wait);
        return;
    }
    // Cleared before the fade, so isShowing() is false at once and a second hide() returns early
    // instead of running the completion twice.
    showing_ = false;
    const int gen = ++generation_;
    QPointer<ProgressOverlay> self(this);
    auto finished = [self, gen](bool) {
        if (self && self->generation_ == gen)
            self->done();
    };
    if (animated && View::areAnimationsEnabled()) {
        View::animate(kFade, [this] { setAlpha(0); }, finished);
    } else {
        setAlpha(0);
        done();
    }
}

// Only one hide can be pending, and a newer request replaces the older. A negative delay counts as
// 0.
void ProgressOverlay::hide(bool animated, double delay)
{
    if (pendingHide_)
        platform::MainQueue::cancel(pendingHide_);
    QPointer<ProgressOverlay> self(this);
    pendingHide_ = platform::MainQueue::after(qMax(0.0, delay), [self, animated] {
        if (!self)
            return;
        // Zeroed before hiding, so hide() doesn't try to cancel the task that is running now.
        self->pendingHide_ = 0;
        self->hide(animated);
    });
}

void ProgressOverlay::done()
{
    static_cast<ActivityIndicator*>(spinner_)->stopAnimating();
    QPointer<ProgressOverlay> self(this);
    if (completion) {
        // Runs a copy, as the callback may replace `completion` or delete the overlay. In the
        // latter case the QPointer is null afterwards and no member may be touched.
        auto c = completion;
        c();
        if (!self)
            return;
    }
    if (removeFromSuperViewOnHide)
        removeFromSuperviewAndDelete();
}

QString ProgressOverlay::accessibleText() const
{
    QStringList parts;
    if (!label_->text().isEmpty())
        parts << label_->text();
    if (!details_->text().isEmpty())
        parts << details_->text();
    return parts.join(QLatin1Char('\n'));
}

void ProgressOverlay::paintContent(QPainter& p)
{
    if (dim_) {
        // Clear in the middle and darkest at a radius of half the longer side, 240 for a 320 x 480
        // overlay; beyond that the end colour continues into the corners.
        QRadialGradient g(QPointF(width() / 2, height() / 2), qMax(width(), height()) / 2);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 191));
        p.fillRect(rect(), g);
    }
    const Rect box = boxRect();
    p.setPen(Qt::NoPen);
    p.setBrush(boxColor_);
    p.drawRoundedRect(box, 10, 10);
    if (mode_ == ProgressOverlayMode::Determinate) {
        const QRectF ring(box.center().x() - 18.5, box.top() + margin_, 37, 37);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // Drawn one point inside the square, so the 2 wide pen stays within it.
        p.drawEllipse(ring.adjusted(1, 1, -1, -1));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock. 90 *
        // 16 starts at the top and the minus sign fills clockwise: progress 0.25 gives -1440, a
        // quarter turn.
        p.drawPie(ring.adjusted(4, 4, -4, -4), 90 * 16, -int(progress_ * 360 * 16));
    }
}

void ProgressOverlay::mousePressEvent(QMouseEvent* event)
{
    // Takes every touch on the area it covers (unless user interaction is off,
    // in which case the touches never come here).
    event->accept();
}

// Accepted like the press, since Qt hands an ignored mouse event on to the parent widget.
void ProgressOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

} // namespace ui
