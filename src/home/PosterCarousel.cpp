/*
 * Turns a strip of pages endlessly with three views in a scroll view three widths wide, which
 * rests on the middle one. A turn by timer and a drag by finger end the same way: the page control
 * gets the new page, refreshLoopScrollView() rebuilds the views around it, and the offset jumps
 * back to the middle. The current page is read from the page control, so that must be set before
 * the rebuild. The timer is off during a drag and starts again when the drag comes to rest.
 */
#include "home/PosterCarousel.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PageControl.h"

namespace home {

LandscapeScrollView::LandscapeScrollView(const ui::Rect& frame, int pageNum, ViewAtIndex view, QWidget* parent)
    : ui::View(frame, parent), viewAtIndex(std::move(view))
{
    setBackgroundColor(Qt::transparent);
    const double w = frame.width();
    const double h = frame.height();
    mHalfDistance = float(w / 2);
    mScrollView = new ui::ScrollView(bounds(), this);
    mScrollView->setBackgroundColor(Qt::transparent);
    mScrollView->setPagingEnabled(true);
    mScrollView->setBounces(false);
    mScrollView->setDelegate(this);
    mScrollView->setContentSize(ui::Size(3 * w, h));
    mPageControl = new ui::PageControl(ui::Rect(), this);
    mPageControl->dotMargin = 3;
    mPageControl->setDotImages(ui::Image::named(QStringLiteral("img_circle_normal")),
                               ui::Image::named(QStringLiteral("img_circle_active")));
    initView(pageNum);
}

LandscapeScrollView::~LandscapeScrollView() { stopTimer(); }

void LandscapeScrollView::resetView(int pageNum, ViewAtIndex view)
{
    // Stored before initView(), which already asks the maker for views. A timer still running is
    // kept, so its 8 s do not start afresh.
    viewAtIndex = std::move(view);
    initView(pageNum);
}

void LandscapeScrollView::initView(int n)
{
    mPageNum = n;
    mPageControl->setNumberOfPages(n);
    mPageControl->setCurrentPage(0);
    const ui::Size dots = mPageControl->sizeForNumberOfPages(n);
    mPageControl->setFrame(ui::Rect(0, 0, dots.width(), dots.height()));
    const ui::Rect sv = mScrollView->frame();
    // For a strip 200 high and dots 20 high the centre is at 200 - 10 - 10 = 180, which puts the
    // lower edge of the dots at 190.
    mPageControl->setCenter(ui::Point(sv.center().x(), sv.height() - dots.height() / 2 - 10));
    if (n > 0) {
        refreshLoopScrollView();
        startTimer();
    }
}

int LandscapeScrollView::currentPage() const { return mPageControl->currentPage(); }

QList<ui::View*> LandscapeScrollView::pageViews() const
{
    QList<ui::View*> out;
    for (const auto& v : mViewArray)
        out << v.data();
    return out;
}

void LandscapeScrollView::refreshLoopScrollView()
{
    if (mPageNum <= 0 || !viewAtIndex)
        return;
    const int c = currentPage();
    // With 5 pages, page 0 gets the neighbours 4 and 1. With a single page all three are page 0,
    // so the maker must return a separate view on each call; a shared one would be moved from
    // column to column.
    const int p = c - 1 < 0 ? int(mPageNum - 1) : c - 1;
    const int q = c + 1 >= mPageNum ? 0 : c + 1;
    // The strip deletes the views the maker gave it, so the maker must not reuse them; the guarded
    // pointers skip one that is already gone.
    for (const auto& v : mViewArray)
        if (v)
            v->removeFromSuperviewAndDelete();
    mViewArray.clear();
    const double w = mScrollView->width();
    const double h = mScrollView->height();
    int column = 0;
    for (int page : {p, c, q}) {
        ui::View* v = viewAtIndex(page);
        if (v) {
            v->setFrame(ui::Rect(column * w, 0, w, h));
            mScrollView->addSubview(v);
            v->show();
        }
        // A missing view is stored as null too, which keeps the order previous, current, next.
        mViewArray << QPointer<ui::View>(v);
        ++column;
    }
    // Not animated: after a turn the middle column holds the page just scrolled to, so the jump
    // back does not show.
    mScrollView->setContentOffset(ui::Point(w, 0), false);
}

void LandscapeScrollView::startTimer()
{
    if (!mTimer) {
        QPointer<LandscapeScrollView> self(this);
        mTimer = platform::Timer::scheduled(kTurnSeconds, true, [self](platform::Timer& t) {
            if (!self) {
                t.invalidate();
                return;
            }
            self->timerToScrollLeft();
        });
    }
    dragging_ = false;
}

void LandscapeScrollView::stopTimer()
{
    if (mTimer) {
        mTimer->invalidate();
        mTimer.reset();
    }
}

void LandscapeScrollView::timerToScrollLeft()
{
    if (dragging_)
        return;
    mScrollView->setContentOffset(ui::Point(2 * mScrollView->width(), 0), true);
    // With animations off, the turn is finished by hand here instead of by the end-of-animation
    // event.
    if (!ui::View::areAnimationsEnabled())
        scrollViewDidEndScrollingAnimation(*mScrollView);
}

void LandscapeScrollView::scrollViewDidEndScrollingAnimation(ui::ScrollView&)
{
    const int next = currentPage() + 1;
    // Of 5 pages, page 4 is followed by 5, which is out of range and becomes 0.
    mPageControl->setCurrentPage(next < mPageNum ? next : 0);
    refreshLoopScrollView();
}

void LandscapeScrollView::scrollViewWillBeginDragging(ui::ScrollView& scroll)
{
    stopTimer();
    dragging_ = true;
    mLastX = float(scroll.contentOffset().x());
    mLastIndex = currentPage();
}

void LandscapeScrollView::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate)
{
    // A drag that stops without gliding gets no end-of-glide event: the strip
    // settles and turns again now, as after a glide.
    if (!willDecelerate)
        dragCameToRest();
}

void LandscapeScrollView::scrollViewDidEndDecelerating(ui::ScrollView&) { dragCameToRest(); }

void LandscapeScrollView::dragCameToRest()
{
    // startTimer() clears dragging_, so a second end event for the same drag changes nothing.
    if (!dragging_)
        return;
    // At width 320 the strip rests at 320 and the threshold is 160: ending at 640 gives +320, the
    // next page; ending at 0 gives -320, the previous one; ending back at 320 keeps the page.
    const float d = float(mScrollView->contentOffset().x()) - mLastX;
    if (d > mHalfDistance)
        ++mLastIndex;
    else if (d < -mHalfDistance)
        --mLastIndex;
    if (mLastIndex < 0)
        mLastIndex = mPageNum - 1;
    else if (mLastIndex >= mPageNum)
        mLastIndex = 0;
    mPageControl->setCurrentPage(int(mLastIndex));
    refreshLoopScrollView();
    startTimer();
}

// One poster ---------------------------------------------------------------------------

TopPosterImgView::TopPosterImgView(const ui::Rect& frame, const QVariantMap& dic,
                                   std::function<void(const QVariantMap&)> action)
    : ui::ImageView(frame), mVOD(dic), clickOnVOD(std::move(action))
{
    const QString pictureAddress = dic.value(QStringLiteral("picpath")).toString();
    setImageWithURL(QUrl(pictureAddress));
    auto* button = new ui::Button(bounds(), this);
    button->setBackgroundColor(Qt::transparent);
    button->setAutoresizesWidth(true);
    button->setAutoresizesHeight(true);
    button->setAccessibilityLabel(dic.value(QStringLiteral("title")).toString());
    button->addAction(ui::ControlEvent::TouchUpInside, [this] { clickOnVodButton(); });
    setUserInteractionEnabled(true);
}

void TopPosterImgView::clickOnVodButton()
{
    // Looks for the strip two parents up; with any other nesting the cast gives null and the tap
    // goes through.
    if (auto* strip = qobject_cast<ui::ScrollView*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        if (strip->isDragging())
            return;
    if (clickOnVOD)
        clickOnVOD(mVOD);
}

} // namespace home
