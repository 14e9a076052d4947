/*
 * Keeps a zoom and an offset for a picture behind a fixed crop frame and turns them into a screen
 * frame while editing and a pixel rectangle when done. pointsPerPixel ties the two together and
 * depends on zoom_, so zoom_ has to be set before an offset is clamped. Gestures and the public
 * setters end in place(), which moves the image view. The two buttons report to the delegate and
 * don't close the screen themselves.
 */
#include "platform/ui/media/ImageCropperViewController.h"

#include "platform/core/Log.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/PinchPanGesture.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

//! Dims everything but the crop frame and draws the frame's edge; takes no touches.
class CropOverlay : public View {
    Q_OBJECT
public:
    // The hole is in the overlay's own coordinates; the crop frame fits as it is because the
    // overlay covers the root view from its origin.
    CropOverlay(const Rect& frame, const Rect& hole, QWidget* parent) : View(frame, parent), hole_(hole)
    {
        setUserInteractionEnabled(false);
    }

protected:
    void paintContent(QPainter& p) override
    {
        QPainterPath dim;
        dim.addRect(bounds());
        QPainterPath window;
        window.addRect(hole_);
        p.fillPath(dim.subtracted(window), QColor(0, 0, 0, 128));
        p.setPen(QPen(QColor(255, 255, 255, 220), 1));
        p.setBrush(Qt::NoBrush);
        // The half-point inset keeps the 1-point line, which is centred on its path, inside the
        // hole.
        p.drawRect(hole_.adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    Rect hole_;
};

} // namespace

ImageCropperViewController::ImageCropperViewController(const Image& image, const Rect& cropFrame,
                                                       double limitScaleRatio, QObject* parent)
    : ViewController(parent), image_(image), cropFrame_(cropFrame), limit_(qMax(1.0, limitScaleRatio))
{
    // A side under 1 is raised to 1, so the scale can't become 0 and the divisions by it stay
    // defined.
    if (cropFrame_.width() < 1 || cropFrame_.height() < 1)
        cropFrame_ = Rect(cropFrame_.topLeft(), Size(qMax(1.0, cropFrame_.width()), qMax(1.0, cropFrame_.height())));
    // Start centred at zoom 1.
    if (!image_.isNull()) {
        const double s = pointsPerPixel();
        const QSize px = image_.qimage().size();
        offset_ = Point((px.width() * s - cropFrame_.width()) / 2, (px.height() * s - cropFrame_.height()) / 2);
    }
}

double ImageCropperViewController::pointsPerPixel() const
{
    const QSize px = image_.qimage().size();
    if (px.isEmpty())
        return 1;
    // The larger ratio covers the frame in both directions: a 1200 x 800 picture in a 300 x 300
    // frame gives max(0.25, 0.375) = 0.375, so it shows at 450 x 300 and starts at offset (75, 0).
    const double cover = qMax(cropFrame_.width() / px.width(), cropFrame_.height() / px.height());
    return cover * zoom_;
}

Point ImageCropperViewController::clampOffset(const Point& offset) const
{
    const QSize px = image_.qimage().size();
    const double s = pointsPerPixel();
    const double maxX = qMax(0.0, px.width() * s - cropFrame_.width());
    const double maxY = qMax(0.0, px.height() * s - cropFrame_.height());
    return Point(qBound(0.0, offset.x(), maxX), qBound(0.0, offset.y(), maxY));
}

void ImageCropperViewController::setZoomScale(double zoom)
{
    // Zoom about the middle of the crop frame.
    const double before = pointsPerPixel();
    const Point middle = offset_ + Point(cropFrame_.width() / 2, cropFrame_.height() / 2);
    zoom_ = qBound(1.0, zoom, limit_);
    const double after = pointsPerPixel();
    // For a 1200 x 800 picture in a 300 x 300 frame, going from zoom 1 to 2 takes the middle from
    // (225, 150) to (450, 300) and the offset to (300, 150).
    offset_ = clampOffset(middle * (after / before) - Point(cropFrame_.width() / 2, cropFrame_.height() / 2));
    place();
}

void ImageCropperViewController::setOffset(const Point& offset)
{
    offset_ = clampOffset(offset);
    place();
}

Rect ImageCropperViewController::pictureFrame() const
{
    const QSize px = image_.qimage().size();
    const double s = pointsPerPixel();
    return Rect(cropFrame_.topLeft() - offset_, Size(px.width() * s, px.height() * s));
}

QRect ImageCropperViewController::cropRectInPixels() const
{
    if (image_.isNull())
        return {};
    const double s = pointsPerPixel();
    const QRectF r(offset_.x() / s, offset_.y() / s, cropFrame_.width() / s, cropFrame_.height() / s);
    // Rounding outwards can reach a pixel past the edge, which the intersection cuts off. A scale
    // of 0.375, offset (75, 0) and a 300 x 300 frame give 800 x 800 pixels from (200, 0).
    return r.toAlignedRect().intersected(QRect(QPoint(0, 0), image_.qimage().size()));
}

Image ImageCropperViewController::croppedImage() const
{
    if (image_.isNull())
        return {};
    return Image(image_.qimage().copy(cropRectInPixels()));
}

void ImageCropperViewController::place()
{
    // No image view exists before viewDidLoad, so earlier calls just store the values.
    if (picture_)
        picture_->setFrame(pictureFrame());
}

void ImageCropperViewController::viewDidLoad()
{
    View* root = view();
    root->setBackgroundColor(Qt::black);
    root->setClipsToBounds(true);
    picture_ = new ImageView(image_, root);
    picture_->setContentMode(ContentMode::ScaleToFill);
    place();
    // Added after the picture and before the buttons, so it dims the one and not the others.
    new CropOverlay(root->bounds(), cropFrame_, root);

    const double w = root->width(), h = root->height();
    QPointer<ImageCropperViewController> self(this);
    auto button = [&](const QString& title, double x, auto action) {
        auto* b = new Button(Rect(x, h - 50, 100, 50), root);
        b->setTitle(title);
        b->setTitleColor(Qt::white);
        b->titleLabel()->setFont(Font::systemFont(18));
        b->addAction(ControlEvent::TouchUpInside, [self, action] {
            if (self)
                (self->*action)();
        });
        return b;
    };
    button(QStringLiteral("取消"), 0, &ImageCropperViewController::cancel);
    button(QStringLiteral("确定"), w - 100, &ImageCropperViewController::finish);

    auto* pan = new PanGestureRecognizer([self](GestureRecognizer& r) {
        if (self)
            self->panned(static_cast<PanGestureRecognizer&>(r));
    });
    // Leaves two-finger moves to the pinch.
    pan->maximumNumberOfTouches = 1;
    root->addGestureRecognizer(pan);
    auto* pinch = new PinchGestureRecognizer([self](GestureRecognizer& r) {
        if (self)
            self->pinched(static_cast<PinchGestureRecognizer&>(r));
    });
    root->addGestureRecognizer(pinch);
}

void ImageCropperViewController::panned(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureState::Began:
        offsetAtPan_ = offset_;
        [[fallthrough]];
    case GestureState::Changed:
        // Counted from the offset at the start of the drag: 40 points to the right turn 75 into
        // 35, and 100 points stop at 0.
        setOffset(offsetAtPan_ - pan.translationInView(view()));
        break;
    default:
        break;
    }
}

void ImageCropperViewController::pinched(PinchGestureRecognizer& pinch)
{
    const Point fingers = pinch.locationInView(view());
    switch (pinch.state()) {
    case GestureState::Began: {
        zoomAtPinch_ = zoom_;
        const double s = pointsPerPixel();
        // The anchor is kept in picture pixels, which don't change with the zoom. setZoomScale
        // isn't used here because it holds the frame's middle in place instead.
        anchorPixels_ = (fingers - pictureFrame().topLeft()) / s;
        [[fallthrough]];
    }
    case GestureState::Changed: {
        zoom_ = qBound(1.0, zoomAtPinch_ * pinch.scale(), limit_);
        // The picture point under the fingers stays under them.
        const Point atFingers = anchorPixels_ * pointsPerPixel();
        setOffset(atFingers - (fingers - cropFrame_.topLeft()));
        break;
    }
    default:
        break;
    }
}

void ImageCropperViewController::finish()
{
    if (image_.isNull()) {
        // The delegate hears nothing in this case, and cancel still works.
        platform::log(QStringLiteral("image cropper: no picture to crop"));
        return;
    }
    if (ImageCropperDelegate* d = delegate_)
        d->imageCropper(*this, croppedImage());
}

void ImageCropperViewController::cancel()
{
    if (ImageCropperDelegate* d = delegate_)
        d->imageCropperDidCancel(*this);
}

} // namespace ui

#include "ImageCropperViewController.moc"
