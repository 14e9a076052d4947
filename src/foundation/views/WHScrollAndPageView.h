#pragma once

#include "platform/ui/controls/PageControl.h"
#include "platform/ui/core/ScrollView.h"

#include <QPointer>

#include <memory>

namespace platform {
class Timer;
}
namespace ui {
class TapGestureRecognizer;
}

class WHScrollAndPageView;

class WHScrollAndPageViewDelegate {
public:
    virtual ~WHScrollAndPageViewDelegate() = default;
    //! The tapped page, counted from 1.
    virtual void didClickPage(WHScrollAndPageView& view, qint64 index) = 0;
};

//! An endless, auto-advancing banner of views with a page indicator; only
//! three views stand in its scroll area at a time.
class WHScrollAndPageView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit WHScrollAndPageView(const ui::Rect& frame, QWidget* parent = nullptr);
    ~WHScrollAndPageView() override;

    //! The page views, in order (the banner takes them over).
    void setImageViewAry(const QList<ui::View*>& views);
    QList<ui::View*> imageViewAry() const;
    void reloadData();
    void shouldAutoShow(bool autoShow);
    void autoShowNextImage();

    qint64 currentPage = 0;
    ui::ScrollView* scrollView() const { return scrollView_; }
    ui::PageControl* pageControl() const { return pageControl_; }
    ui::View* firstView() const { return firstView_; }
    ui::View* middleView() const { return middleView_; }
    ui::View* lastView() const { return lastView_; }
    bool isAutoShowing() const { return autoScrollTimer_ != nullptr; }
    WHScrollAndPageViewDelegate* delegate = nullptr;

    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    //! A tap on the scroll area.
    void handleTap();

private:
    void startTimer();
    void stopTimer();

    QList<QPointer<ui::View>> imageViewAry_;
    ui::ScrollView* scrollView_ = nullptr;
    ui::PageControl* pageControl_ = nullptr;
    QPointer<ui::View> firstView_;
    QPointer<ui::View> middleView_;
    QPointer<ui::View> lastView_;
    float viewWidth = 0;
    float viewHeight = 0;
    std::shared_ptr<platform::Timer> autoScrollTimer_;
};

//! Renders a view into an image.
class UIViewSnapshot {
public:
    //! The view's bounds, not opaque, at the screen's scale.
    static ui::Image screenshot(const ui::View* view);
    //! The same image; the completion receives it on the main queue.
    static void screenshotAsyncWithCompletion(const ui::View* view, std::function<void(const ui::Image&)> completion);
};
