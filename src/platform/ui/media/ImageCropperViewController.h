#pragma once

#include "platform/ui/images/Image.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Weak.h"

namespace ui {

class ImageCropperViewController;
class ImageView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

//! What the cropper tells the screen that opened it (closing it is that
//! screen's business). Held weakly.
class ImageCropperDelegate : public WeakTarget {
public:
    //! "确定": the part of the picture under the crop frame, at the picture's own resolution.
    virtual void imageCropper(ImageCropperViewController& cropper, const Image& edited) = 0;
    //! "取消".
    virtual void imageCropperDidCancel(ImageCropperViewController& cropper) = 0;
};

//! A picture under a crop frame: one finger (or the mouse) moves the picture,
//! two fingers (Ctrl+wheel) zoom it between the scale at which it just covers
//! the frame (zoom 1) and `limitScaleRatio` times that; the picture always
//! covers the frame. "确定" hands over the covered part, "取消" cancels.
class ImageCropperViewController : public ViewController {
    Q_OBJECT
public:
    ImageCropperViewController(const Image& image, const Rect& cropFrame, double limitScaleRatio,
                               QObject* parent = nullptr);

    void setDelegate(ImageCropperDelegate* delegate) { delegate_ = delegate; }
    Image originalImage() const { return image_; }
    Rect cropFrame() const { return cropFrame_; }
    double limitScaleRatio() const { return limit_; }

    //! 1: the picture just covers the crop frame; at most limitScaleRatio.
    double zoomScale() const { return zoom_; }
    void setZoomScale(double zoom);
    //! Where the crop frame's top-left corner lies in the zoomed picture (points).
    Point offset() const { return offset_; }
    void setOffset(const Point& offset);
    //! The picture's frame on the screen now.
    Rect pictureFrame() const;
    //! The part of the picture under the frame, in its pixels.
    QRect cropRectInPixels() const;
    Image croppedImage() const;

    //! The two buttons.
    void finish();
    void cancel();

protected:
    void viewDidLoad() override;

private:
    double pointsPerPixel() const;
    Point clampOffset(const Point& offset) const;
    void place();
    void panned(PanGestureRecognizer& pan);
    void pinched(PinchGestureRecognizer& pinch);

    Image image_;
    Rect cropFrame_;
    double limit_ = 3;
    double zoom_ = 1;
    Point offset_;
    Weak<ImageCropperDelegate> delegate_;
    ImageView* picture_ = nullptr;
    // Gesture state.
    Point offsetAtPan_;
    double zoomAtPinch_ = 1;
    Point anchorPixels_;
};

} // namespace ui
