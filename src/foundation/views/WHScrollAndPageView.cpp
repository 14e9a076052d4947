/*
 * Shows a list of views as a circular pager by keeping the current page in the middle of a scroll
 * area three pages wide, with its neighbours on either side. A finished swipe or a timer tick
 * changes currentPage, and reloadData then rebuilds the three slots and moves the offset back to
 * the middle. The list holds guarded pointers, so page views destroyed elsewhere drop out of the
 * count. A separate helper at the end renders a view into an image.
 */
#include "foundation/views/WHScrollAndPageView.h"

#include "platform/core/Bundle.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Gesture.h"

#include <QPainter>

WHScrollAndPageView::WHScrollAndPageView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    // Measured once: the content size, the page frames and the swipe test in
    // scrollViewDidEndDecelerating all use this width, so they must stay in step.
    viewWidth = float(frame.width());
    viewHeight = float(frame.height());
    scrollView_ = new ui::ScrollView(bounds(), this);
    scrollView_->setContentSize(ui::Size(viewWidth * 3, viewHeight));
    scrollView_->setPagingEnabled(true);
    scrollView_->setBackgroundColor(Qt::black);
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->setDelegate(this);
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer& r) {
        if (r.state() == ui::GestureState::Ended)
            handleTap();
    });
    tap->setCancelsTouchesInView(false);
    scrollView_->addGestureRecognizer(tap);

    pageControl_ = new ui::PageControl(ui::Rect(0, viewHeight - 30, viewWidth, 30), this);
    pageControl_->setUserInteractionEnabled(false);
    pageControl_->setCurrentPageIndicatorTintColor(Qt::red);
    pageControl_->setPageIndicatorTintColor(Qt::white);
}

WHScrollAndPageView::~WHScrollAndPageView() { stopTimer(); }

void WHScrollAndPageView::setImageViewAry(const QList<ui::View*>& views)
{
    // Views that are also in the new list must survive, so just the others are deleted. The
    // deletion is deferred, which lets reloadData below still detach them from the scroll area.
    for (const auto& old : imageViewAry_)
        if (old && !views.contains(old.data()))
            old->deleteLater();
    imageViewAry_.clear();
    for (ui::View* v : views)
        imageViewAry_ << v;
    currentPage = 0;
    pageControl_->setNumberOfPages(int(views.size()));
    reloadData();
}

QList<ui::View*> WHScrollAndPageView::imageViewAry() const
{
    QList<ui::View*> list;
    for (const auto& v : imageViewAry_)
        if (v)
            list << v.data();
    return list;
}

void WHScrollAndPageView::reloadData()
{
    // With two pages the first and last slots hold the same view; the superview test keeps it from
    // being removed twice.
    for (ui::View* v : {firstView_.data(), middleView_.data(), lastView_.data()})
        if (v && v->superview())
            v->removeFromSuperview();
    firstView_ = middleView_ = lastView_ = nullptr;
    const QList<ui::View*> pages = imageViewAry();
    const qint64 count = pages.size();
    if (count == 0)
        return;
    // currentPage is public and page views may have been destroyed since the last call, so an
    // index out of range falls back to the first page.
    if (currentPage < 0 || currentPage >= count)
        currentPage = 0;
    const double w = viewWidth, h = viewHeight;
    // A single page has no neighbours: it stands at offset 0 with scrolling off, and middleView_
    // and lastView_ stay null.
    if (count == 1) {
        firstView_ = pages.first();
        firstView_->setFrame(ui::Rect(0, 0, w, h));
        scrollView_->addSubview(firstView_);
        scrollView_->setScrollEnabled(false);
        pageControl_->setCurrentPage(0);
        scrollView_->setContentOffset(ui::Point(0, 0));
        return;
    }
    scrollView_->setScrollEnabled(true);
    // The neighbours wrap round: with three pages and currentPage 0, the slots hold pages 2, 0 and
    // 1.
    firstView_ = pages.at(currentPage == 0 ? count - 1 : currentPage - 1);
    middleView_ = pages.at(currentPage);
    lastView_ = pages.at(currentPage == count - 1 ? 0 : currentPage + 1);
    // With two pages one view serves as first and last; it ends up on the right.
    firstView_->setFrame(ui::Rect(0, 0, w, h));
    middleView_->setFrame(ui::Rect(w, 0, w, h));
    lastView_->setFrame(ui::Rect(2 * w, 0, w, h));
    scrollView_->addSubview(firstView_);
    scrollView_->addSubview(middleView_);
    scrollView_->addSubview(lastView_);
    pageControl_->setCurrentPage(int(currentPage));
    // Resting on the middle slot leaves one page to swipe to on each side.
    scrollView_->setContentOffset(ui::Point(w, 0));
}

void WHScrollAndPageView::shouldAutoShow(bool autoShow)
{
    if (autoShow) {
        // A second request keeps the running timer, so its 8 second interval is not started
        // afresh.
        if (!autoScrollTimer_)
            startTimer();
    } else {
        stopTimer();
    }
}

void WHScrollAndPageView::startTimer()
{
    // The guarded pointer turns a tick after the view's destruction into a no-op.
    QPointer<WHScrollAndPageView> self(this);
    autoScrollTimer_ = platform::Timer::scheduled(8.0, true, [self](platform::Timer&) {
        if (self)
            self->autoShowNextImage();
    });
}

void WHScrollAndPageView::stopTimer()
{
    if (autoScrollTimer_) {
        autoScrollTimer_->invalidate();
        autoScrollTimer_.reset();
    }
}

void WHScrollAndPageView::autoShowNextImage()
{
    const qint64 count = imageViewAry().size();
    if (count == 0)
        return;
    // The last page is followed by the first: with three pages, 2 goes to 0.
    currentPage = currentPage + 1 >= count ? 0 : currentPage + 1;
    reloadData();
}

void WHScrollAndPageView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView)
{
    stopTimer();
    startTimer();
    const qint64 count = imageViewAry().size();
    if (count == 0)
        return;
    // The offset tells which slot the swipe ended on. With a width of 320, 0 means the previous
    // page, 640 the next, and 320 that it came back to the middle, which leaves currentPage as it
    // was.
    const double x = scrollView.contentOffset().x();
    if (x <= 0)
        currentPage = currentPage == 0 ? count - 1 : currentPage - 1;
    else if (x >= 2 * viewWidth)
        currentPage = currentPage == count - 1 ? 0 : currentPage + 1;
    reloadData();
}

void WHScrollAndPageView::handleTap()
{
    // The delegate is a raw pointer that is not owned here, so whoever sets it must reset it
    // before the delegate is destroyed.
    if (delegate)
        delegate->didClickPage(*this, currentPage + 1);
}

ui::Image UIViewSnapshot::screenshot(const ui::View* view)
{
    if (!view)
        return {};
    const double scale = platform::Device::screenScale() > 0 ? platform::Device::screenScale() : 1.0;
    // Sized in device pixels: bounds of 100 by 50 at scale 2 give an image of 200 by 100.
    QImage image((view->bounds().size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Must be set before the painter is opened, so that the view draws in its own units and fills
    // the larger image.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    // The cast is needed because render is not const. Leaving out DrawWindowBackground keeps the
    // transparent fill wherever the view itself paints nothing.
    const_cast<ui::View*>(view)->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return ui::Image(image, scale);
}

void UIViewSnapshot::screenshotAsyncWithCompletion(const ui::View* view, std::function<void(const ui::Image&)> completion)
{
    // Widgets draw on the UI thread only; the image is handed over on the main queue all the same.
    const ui::Image image = screenshot(view);
    platform::MainQueue::async([image, completion = std::move(completion)] {
        if (completion)
            completion(image);
    });
}
