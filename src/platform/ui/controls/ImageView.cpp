/*
 * Shows a picture, a highlighted picture or a run of frames, scaled by the content mode through
 * drawImage(). URL loads show the placeholder first and go through the shared image cache;
 * request_ and url_ together keep a late answer from replacing newer content. Animation is driven
 * by a repeating timer whose presence alone means the view is animating, and frame_ indexes the
 * list that paintContent() reads.
 */
#include "platform/ui/controls/ImageView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/images/ImageCache.h"
#include "platform/ui/core/Responder_p.h"

#include <QPainter>

namespace ui {

void drawImage(QPainter& p, const Image& image, const Rect& rect, ContentMode mode)
{
    if (image.isNull() || rect.isEmpty())
        return;
    const Size s = image.size();
    Rect target = rect;
    switch (mode) {
    case ContentMode::ScaleToFill:
        break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // Fit takes the smaller ratio and fill the larger: a 100 by 50 picture in a 60 by 60
        // rectangle has ratios 0.6 and 1.2, so fit draws 60 by 30 and fill 120 by 60.
        const double k = mode == ContentMode::ScaleAspectFit
                             ? qMin(rect.width() / s.width(), rect.height() / s.height())
                             : qMax(rect.width() / s.width(), rect.height() / s.height());
        const Size d(s.width() * k, s.height() * k);
        target = Rect(rect.center().x() - d.width() / 2, rect.center().y() - d.height() / 2, d.width(), d.height());
        break;
    }
    case ContentMode::Center:
        target = Rect(rect.center().x() - s.width() / 2, rect.center().y() - s.height() / 2, s.width(), s.height());
        break;
    case ContentMode::Top:
        target = Rect(rect.center().x() - s.width() / 2, rect.top(), s.width(), s.height());
        break;
    case ContentMode::Left:
        target = Rect(rect.left(), rect.center().y() - s.height() / 2, s.width(), s.height());
        break;
    }
    p.save();
    // Fill can overflow the rectangle on one axis; without the clip the surplus would paint beside
    // it.
    if (mode == ContentMode::ScaleAspectFill)
        p.setClipRect(rect);
    image.draw(p, target);
    p.restore();
}

ImageView::ImageView(QWidget* parent) : ImageView(Rect(), parent) {}

ImageView::ImageView(const Rect& frame, QWidget* parent) : View(frame, parent) { setUserInteractionEnabled(false); }

ImageView::ImageView(const Image& image, QWidget* parent) : View(Rect(QPointF(0, 0), image.size()), parent)
{
    setUserInteractionEnabled(false);
    image_ = image;
}

void ImageView::setImage(const Image& image)
{
    // A load still under way is cancelled first, or its answer could overwrite the picture set
    // here.
    if (request_) {
        ImageCache::shared().cancel(request_);
        request_ = 0;
    }
    image_ = image;
    update();
}

void ImageView::setHighlightedImage(const Image& image)
{
    highlightedImage_ = image;
    update();
}

void ImageView::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    update();
}

void ImageView::setImageWithURL(const QUrl& url, const Image& placeholder,
                                std::function<void(const Image&, const QString&)> completed)
{
    setImageWithURL(url, QSize(), placeholder, std::move(completed));
}

void ImageView::setImageWithURL(const QUrl& url, const QSize& pixels, const Image& placeholder,
                                std::function<void(const Image&, const QString&)> completed)
{
    // Goes first because setImage() also cancels the previous load; url_ then names the address
    // whose answer is still wanted.
    setImage(placeholder);
    url_ = url;
    if (!url.isValid() || url.isEmpty()) {
        if (completed)
            completed({}, QStringLiteral("invalid URL"));
        return;
    }
    QPointer<ImageView> self(this);
    // The answer is dropped, completed included, when the view is gone or another address was
    // requested meanwhile. A failed load leaves the placeholder up and still reports the error. As
    // the answer can come inside load(), the id is kept afterwards only while the placeholder is
    // still the picture; self is tested again because completed may have deleted the view.
    const quint64 id = ImageCache::shared().load(url, pixels, [self, url, completed](const Image& image, const QString& error) {
        if (!self || self->url_ != url)
            return;
        self->request_ = 0;
        if (!image.isNull()) {
            self->image_ = image;
            self->update();
        }
        if (completed)
            completed(image, error);
    });
    // load() may have answered at once from memory
    if (self && url_ == url && image_ == placeholder)
        request_ = id;
}

Size ImageView::sizeThatFits(const Size&) const { return image_.size(); }

QAccessible::Role ImageView::accessibleRole() const
{
    if (isUserInteractionEnabled() && !gestureRecognizers().isEmpty())
        return QAccessible::Button;
    // An unlabelled picture behind other views only groups them.
    return accessibleName().isEmpty() && !subviews().isEmpty() ? QAccessible::Grouping : QAccessible::Graphic;
}

QString ImageView::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    // A tappable picture is a button that shows only its picture; a plain one
    // says nothing unless the screen labels it.
    if (accessibleRole() == QAccessible::Button && !image_.name().isEmpty())
        return spokenPictureName(image_.name());
    return View::accessibleText();
}

ImageView::~ImageView()
{
    if (animationTimer_)
        animationTimer_->invalidate();
}

void ImageView::setAnimationImages(const QList<Image>& images)
{
    // Restarting recomputes the time per frame for the new count and begins at frame 0; an empty
    // list leaves the view stopped.
    const bool running = isAnimating();
    stopAnimating();
    animationImages_ = images;
    if (running)
        startAnimating();
}

void ImageView::startAnimating()
{
    if (isAnimating() || animationImages_.isEmpty())
        return;
    frame_ = 0;
    // Eight frames over 2 seconds give 0.25 s each. The duration is read at the start, so a change
    // made while running waits for the next one.
    const double step = animationDuration_ > 0 ? animationDuration_ / double(animationImages_.size()) : 1.0 / 30;
    QPointer<ImageView> self(this);
    animationTimer_ = platform::Timer::scheduled(step, true, [self](platform::Timer& t) {
        if (!self) {
            t.invalidate();
            return;
        }
        // The lower bound of 1 avoids a remainder by zero on an empty list.
        self->frame_ = (self->frame_ + 1) % int(std::max<qsizetype>(1, self->animationImages_.size()));
        self->update();
    });
    update();
}

void ImageView::stopAnimating()
{
    if (!animationTimer_)
        return;
    animationTimer_->invalidate();
    // Clearing the pointer is what makes isAnimating() false and brings the still picture back.
    animationTimer_.reset();
    frame_ = 0;
    update();
}

void ImageView::paintContent(QPainter& p)
{
    if (isAnimating() && frame_ < animationImages_.size()) {
        drawImage(p, animationImages_[frame_], QRectF(rect()), contentMode());
        return;
    }
    const Image& img = highlighted_ && !highlightedImage_.isNull() ? highlightedImage_ : image_;
    drawImage(p, img, QRectF(rect()), contentMode());
}

} // namespace ui
