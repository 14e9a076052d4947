#pragma once

#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

#include <memory>

namespace platform {
class Timer;
}

namespace ui {

class PinchGestureRecognizer;
class ScrollView;

//! What a scroll view tells as it moves (all optional).
class ScrollViewDelegate : public WeakTarget {
public:
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    //! The view that zooms (null: the scroll view does not zoom).
    virtual View* viewForZooming(ScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView&, View* view) {}
    virtual void scrollViewDidZoom(ScrollView&) {}
    //! A pinch (or an animated zoom) came to rest at `scale`.
    virtual void scrollViewDidEndZooming(ScrollView&, View* view, double scale) {}
};

//! A view that shows part of a larger content and moves it under a dragging
//! finger (or the mouse wheel). Subviews added to it live in content
//! coordinates. Drags that start on a control or cell inside are taken over
//! by the scroll view once the finger moved 10 points, as on the phone.
class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    explicit ScrollView(const Rect& frame, QWidget* parent = nullptr);
    ~ScrollView() override;

    void addSubview(QWidget* view) override;
    //! The view that holds the content (moves with the offset).
    View* contentView() const { return content_; }

    Size contentSize() const { return contentSize_; }
    void setContentSize(const Size& size);
    Point contentOffset() const { return offset_; }
    void setContentOffset(const Point& offset, bool animated = false);
    //! Where the offset comes to rest: the end of an animated offset change
    //! still under way, else the offset itself.
    Point destinationContentOffset() const;
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset);
    EdgeInsets scrollIndicatorInsets;
    //! Largest and smallest offsets of the resting content.
    Point minimumOffset() const;
    Point maximumOffset() const;
    void scrollRectToVisible(const Rect& rect, bool animated);

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool paging) { paging_ = paging; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    bool scrollsToTop = true;
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return tracking_; }

    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* delegate() const { return delegate_; }
    //! Extra listeners of scrolling (pull-to-refresh controls and the like).
    using Observer = std::function<void(ScrollView&, const char* event)>;
    void addScrollObserver(QObject* owner, Observer observer);

    // Zooming: the delegate's viewForZooming grows and shrinks between the
    // minimum and maximum scale (its frame is scaled, the content size
    // follows it); two fingers pinch it (Ctrl+wheel on the desktop).
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double scale);
    double zoomScale() const { return zoomScale_; }
    //! Zooms about the middle of the visible part; animated on the platform clock (0.3 s).
    void setZoomScale(double scale, bool animated = false);
    //! Zooms so that `rect` (in the zoom view's unscaled coordinates) fills the view.
    void zoomToRect(const Rect& rect, bool animated);
    bool bouncesZoom = true;
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return zoomBouncing_; }
    //! The built-in pinch (made once the scales allow zooming).
    PinchGestureRecognizer* pinchGestureRecognizer() const { return pinch_; }

    // A finger on the content (also used by the test driver) ----------------
    void beginDrag(const Point& at);
    void dragTo(const Point& at);
    //! Lifts the finger; `velocity` in points per second (decelerates when non-zero).
    void endDrag(const Point& velocity = {});
    //! One whole drag by `delta` (negative y pulls the content up).
    void drag(const Point& delta, const Point& velocity = {});

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    //! Called whenever the offset moves, before the delegate hears of it.
    virtual void didScroll() {}
    void notify(const char* event);
    Point clamp(const Point& p) const;
    bool canScrollVertically() const;
    bool canScrollHorizontally() const;

private:
    friend class ScrollTouchFilter;
    void init();
    void applyOffset();
    View* zoomView();
    void ensurePinch();
    void pinched(PinchGestureRecognizer& pinch);
    //! Scales the zoom view to `scale`, keeping the content point under
    //! `anchor` (view coordinates) where it is.
    void applyZoom(double scale, const Point& anchor);
    void animateZoom(double to, const Point& anchor, bool endsZooming);
    double zoomScale_ = 1;
    double minZoom_ = 1;
    double maxZoom_ = 1;
    double zoomAtPinch_ = 1;
    bool zooming_ = false;
    bool zoomBouncing_ = false;
    PinchGestureRecognizer* pinch_ = nullptr; // a child of this view
    std::shared_ptr<platform::Timer> zoomTimer_;
    void settle(bool animated);
    //! Glides to `target` as after a flick (the deceleration calls to the delegate).
    void decelerateTo(const Point& target);
    //! A paging view's wheel: the nearest page once the wheel rests.
    void settleWheelOnPage();
    std::shared_ptr<platform::Timer> wheelRest_;
    View* content_ = nullptr;
    //! The running glide (animated offset or deceleration); a new one replaces it.
    std::shared_ptr<platform::Timer> glide_;
    Point glideTarget_; //!< the end of an animated offset change (not of a deceleration)
    Size contentSize_;
    Point offset_;
    EdgeInsets inset_;
    bool paging_ = false;
    bool bounces_ = true;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool tracking_ = false;
    Point dragStart_;
    Point offsetAtDragStart_;
    Point lastDrag_;
    qint64 lastDragMs_ = 0;
    Point velocity_;
    Weak<ScrollViewDelegate> delegate_;
    struct Obs {
        QPointer<QObject> owner;
        Observer fn;
    };
    std::vector<Obs> observers_;
};

} // namespace ui
