/*
 * Shows a list of pictures as pages side by side that can be swiped, zoomed and dragged with two
 * fingers. The screen creates a browser view, which owns the top bar and the pager; the pager
 * builds one zooming page per picture and is the delegate of those pages, while the browser view
 * is the delegate of the pager. Scrolling decides which pages hold a decoded picture, and the
 * others are emptied. Taps and zoom changes travel up through callbacks to show or hide the bar.
 * Pictures and start index are read while the views are built, so they must be set before that.
 */
#include "platform/ui/media/PictureBrowser.h"

#include "platform/core/FreeMemory.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/images/ImageCache.h"
#include "platform/ui/core/PinchPanGesture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Page width, bar width and decode size all derive from this, not from the size of the view that
// asks.
Size mainScreenSize()
{
    return PhoneWindow::shared().screenSize();
}

//! Whether `picture` was made smaller to fit `box` (it touches two of its sides).
bool reducedToFit(const QImage& picture, const QSize& box)
{
    // With a box of 640 x 1136, a 4000 x 3000 photo decodes to 640 x 480 and touches the width, so
    // it counts as reduced. A 500 x 400 picture touches neither side and is already at full size.
    // One that happens to match a side counts as reduced too.
    return !picture.isNull() && picture.width() <= box.width() && picture.height() <= box.height()
           && (picture.width() == box.width() || picture.height() == box.height());
}

} // namespace

// --- a page -------------------------------------------------------------------------

PhotoScrollView::PhotoScrollView(const Rect& frame, QWidget* parent) : ScrollView(frame, parent)
{
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
}

// The page owns its child: a replaced one is deleted, and null just empties the page. The drag
// recogniser is made with the first child and kept for later ones.
void PhotoScrollView::setChildView(View* view)
{
    if (view == childView_)
        return;
    if (childView_)
        childView_->removeFromSuperviewAndDelete();
    childView_ = view;
    if (!view)
        return;
    addSubview(view);
    if (!drag_) {
        QPointer<PhotoScrollView> self(this);
        drag_ = new PanGestureRecognizer([self](GestureRecognizer& r) {
            if (self)
                self->panned(static_cast<PanGestureRecognizer&>(r));
        });
        // Exactly two fingers, which leaves one-finger moves to scrolling.
        drag_->minimumNumberOfTouches = 2;
        drag_->maximumNumberOfTouches = 2;
        drag_->setDelegate(this);
        addGestureRecognizer(drag_);
    }
    setContentOffset(Point(0, 0));
    // Called by hand so that the child is centred even if the offset was already zero.
    didScroll();
}

void PhotoScrollView::didScroll()
{
    // A child smaller than the page stays in its middle.
    if (!childView_ || centring_)
        return;
    const Rect child = childView_->frame();
    Point offset = contentOffset();
    // A negative offset pushes the child inwards. A child 160 wide on a page 320 wide gives -80,
    // so it starts 80 from the left edge.
    if (child.width() < width())
        offset.setX(-(width() - child.width()) / 2);
    if (child.height() < height())
        offset.setY(-(height() - child.height()) / 2);
    if (offset == contentOffset())
        return;
    // Setting the offset can report a scroll and lead back here; the flag ends that round.
    centring_ = true;
    setContentOffset(offset);
    centring_ = false;
}

void PhotoScrollView::panned(PanGestureRecognizer& pan)
{
    platform::log(QStringLiteral("拖动我"));
    switch (pan.state()) {
    case GestureState::Began:
        // The resting place is kept for the whole drag, because each move is measured from it and
        // the page returns to it.
        startPoint = center();
        flipped = false;
        if (stopScrollView)
            stopScrollView();
        return;
    case GestureState::Changed: {
        const Point t = pan.translationInView(this);
        const float d = std::sqrt(float(t.x() * t.x() + t.y() * t.y()));
        // Past the limit the page keeps the direction of the fingers but not their distance: at
        // twice the limit the translation is halved, so the page stays on a circle around its
        // start.
        if (d < kDragLimit)
            setCenter(startPoint + t);
        else
            setCenter(startPoint + t * (kDragLimit / d));
        // Stays true for the rest of the drag, even if the fingers come back; only the next Began
        // clears it.
        if (d > 25)
            flipped = true;
        return;
    }
    case GestureState::Ended:
    case GestureState::Cancelled:
    case GestureState::Failed: {
        // However the drag stops, the pager scrolls again and the page springs back.
        if (startScrollView)
            startScrollView();
        // The animation can outlive the page, and a new drag can overwrite startPoint, so it works
        // on a guarded pointer and its own copy.
        QPointer<PhotoScrollView> self(this);
        const Point home = startPoint;
        View::animate(kSpringBack, 0, AnimationOptions(), [self, home] {
            if (self)
                self->setCenter(home);
        });
        return;
    }
    default:
        return;
    }
}

bool PhotoScrollView::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer,
                                                                     GestureRecognizer&)
{
    // The drag may run beside other gestures only while the page is not enlarged.
    return recognizer.view() == this && zoomScale() <= 1;
}

// --- the pager ------------------------------------------------------------------------

PhotoBrowserScrollView::PhotoBrowserScrollView(const Rect& frame, QWidget* parent) : ScrollView(frame, parent)
{
    setBackgroundColor(Qt::black);
    // The tag lets scrollViewDidEndDecelerating tell the pager from other scroll views.
    setTag(PhotoBrowserView::kPagerTag);
    setPagingEnabled(true);
    setBounces(false);
    bouncesZoom = false;
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
}

PhotoScrollView* PhotoBrowserScrollView::page(int index) const
{
    return index >= 0 && index < int(pages_.size()) ? pages_[size_t(index)] : nullptr;
}

int PhotoBrowserScrollView::currentPage() const
{
    // Cuts off rather than rounds: at a width of 320, an offset of 300 is still page 0, while
    // didScroll already treats page 1 as the one shown.
    return width() > 0 ? int(contentOffset().x() / width()) : 0;
}

void PhotoBrowserScrollView::scrollToPage(int index, bool animated)
{
    if (pages_.empty())
        return;
    // The range needs at least one page, hence the check above. An index outside it goes to the
    // first or last page.
    index = qBound(0, index, int(pages_.size()) - 1);
    setContentOffset(Point(index * width(), 0), animated);
}

void PhotoBrowserScrollView::resetZoom(bool animated)
{
    for (PhotoScrollView* p : pages_)
        p->setZoomScale(1, animated);
}

// Throws away all pages and builds new ones. Pages are spaced by the screen's width while
// currentPage and scrollToPage use the pager's own, so the two must agree. currenIndex has to be
// set beforehand, since the start offset comes from it.
void PhotoBrowserScrollView::setArrayUrl(const QList<BrowserPicture>& items)
{
    items_ = items;
    for (PhotoScrollView* p : pages_)
        p->removeFromSuperviewAndDelete();
    pages_.clear();
    const Size screen = mainScreenSize();
    const double w = screen.width(), h = screen.height();
    QPointer<PhotoBrowserScrollView> self(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* page = new PhotoScrollView(Rect(w * i, 0, w, height()));
        page->setDelegate(this);
        page->setMaximumZoomScale(kMaximumZoom);
        page->setMinimumZoomScale(kMinimumZoom);
        page->bouncesZoom = false;
        // While a page is dragged with two fingers the pager must stand still; the page calls this
        // pair at the start and the end of the drag.
        page->startScrollView = [self] {
            if (self)
                self->setScrollEnabled(true);
        };
        page->stopScrollView = [self] {
            if (self)
                self->setScrollEnabled(false);
        };
        addSubview(page);
        page->setBackgroundColor(Qt::transparent);
        pages_.push_back(page);

        // Empty until the page comes near the one shown (keepPicturesAround).
        auto* picture = new ImageView(Rect(0, 0, w, h));
        picture->setContentMode(ContentMode::ScaleAspectFit);
        page->setContentSize(Size(w, h));
        page->setChildView(picture);
        page->setZoomScale(1, false);

        // The tap recogniser sits on the picture itself, so the picture has to receive touches.
        picture->setUserInteractionEnabled(true);
        picture->setAccessibilityLabel(QStringLiteral("图片%1").arg(i + 1)); // a button showing only its picture
        auto* tap = new TapGestureRecognizer([self](GestureRecognizer& r) {
            if (self)
                self->imageClick(r);
        });
        tap->setNumberOfTapsRequired(1);
        picture->addGestureRecognizer(tap);
    }
    setContentSize(Size(w * items.size(), height()));
    // No page is near -1, so the next keepPicturesAround treats each page as empty and fills those
    // around the start.
    picturesAround_ = -1;
    setContentOffset(Point(currenIndex * w, 0));
    // Setting the offset may already have done this through didScroll, and then it returns at
    // once. If the offset did not change, this call loads the first pictures. With no pages the
    // index becomes 0 and nothing is loaded.
    keepPicturesAround(qBound(0, currenIndex, qMax(0, int(pages_.size()) - 1)));
}

void PhotoBrowserScrollView::didScroll()
{
    if (pages_.empty() || width() <= 0)
        return;
    // The page nearest the offset, also halfway through a swipe.
    keepPicturesAround(qBound(0, qRound(contentOffset().x() / width()), int(pages_.size()) - 1));
}

void PhotoBrowserScrollView::keepPicturesAround(int shown)
{
    // The counts differ while setArrayUrl is still adding pages; a scroll reported then must not
    // pair half-built pages with the new items.
    if (shown == picturesAround_ || pages_.size() != size_t(items_.size()))
        return;
    const int before = picturesAround_;
    picturesAround_ = shown;
    const auto near = [](int page, int centre) { return centre >= 0 && std::abs(page - centre) <= kPicturesAround; };
    for (int i = 0; i < int(pages_.size()); ++i) {
        auto* picture = qobject_cast<ImageView*>(pages_[size_t(i)]->childView());
        // Only pages that enter or leave the neighbourhood are touched. With a reach of 1, going
        // from page 2 to 3 empties page 1 and fills page 4, while 2 and 3 keep what they show
        // without a reload.
        if (!picture || near(i, before) == near(i, shown))
            continue;
        const BrowserPicture& item = items_[i];
        if (!near(i, shown))
            picture->setImage({}); // also drops a load still under way
        else if (!item.image.isNull())
            picture->setImage(item.image);
        else if (item.url.isValid() && !item.url.isEmpty())
            picture->setImageWithURL(item.url, picturePixels());
    }
}

// The box in device pixels a picture is decoded into: a 320 x 568 screen at a ratio of 2 gives 640
// x 1136, and a zoom of 2 doubles both. Ratio and zoom are bounded, and each side stays within 1
// to 16384.
QSize PhotoBrowserScrollView::picturePixels(double zoom)
{
    const Size screen = mainScreenSize();
    const double dpr = qBound(1.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0, 4.0);
    const double k = dpr * qBound(1.0, zoom, kMaximumZoom);
    return QSize(qBound(1, qCeil(screen.width() * k), 16384), qBound(1, qCeil(screen.height() * k), 16384));
}

quint64 PhotoBrowserScrollView::loadPicture(const QUrl& url,
                                            std::function<void(const Image&, const QString& error)> completion)
{
    // Asks for the same box as an unzoomed page does.
    return ImageCache::shared().load(url, picturePixels(), std::move(completion));
}

void PhotoBrowserScrollView::sharpen(PhotoScrollView& page)
{
    // The page's position is also the index of its item, as setArrayUrl adds both in step.
    const auto at = std::find(pages_.begin(), pages_.end(), &page);
    auto* picture = qobject_cast<ImageView*>(page.childView());
    if (at == pages_.end() || !picture || picture->image().isNull())
        return;
    const BrowserPicture& item = items_[int(at - pages_.begin())];
    // Only a decode made smaller for the page has more pixels to give; the
    // one shown stays until the sharper one is there.
    if (item.image.isNull() && item.url.isValid() && reducedToFit(picture->image().qimage(), picturePixels()))
        picture->setImageWithURL(item.url, picturePixels(kMaximumZoom), picture->image());
}

void PhotoBrowserScrollView::imageClick(GestureRecognizer&)
{
    if (imageClickBlock)
        imageClickBlock();
}

View* PhotoBrowserScrollView::viewForZooming(ScrollView& page)
{
    auto* p = qobject_cast<PhotoScrollView*>(&page);
    return p ? p->childView() : nullptr;
}

// Below 1 the black thins out with the scale: 0.6 gives an opacity of 0.2. From 1 upwards it is
// solid.
void PhotoBrowserScrollView::setBackdropForScale(double scale)
{
    QColor black(Qt::black);
    black.setAlphaF(float(qBound(0.0, scale / 3, 1.0)));
    setBackgroundColor(scale < 1 ? black : QColor(Qt::black));
}

// Each scale is passed on, also those from 1 upwards, because the browser view hides the bar below
// 1 and needs the later report to bring it back.
void PhotoBrowserScrollView::scrollViewDidZoom(ScrollView& page)
{
    const double s = page.zoomScale();
    if (s < 1) {
        setBackdropForScale(s);
        if (zoomChange)
            zoomChange(s);
    } else {
        if (zoomChange)
            zoomChange(s);
        setBackdropForScale(1);
    }
}

void PhotoBrowserScrollView::scrollViewDidEndZooming(ScrollView& page, View*, double scale)
{
    if (scale > 1) {
        // Done when the zoom ends rather than on each step, so a single pinch asks for one larger
        // decode.
        if (auto* p = qobject_cast<PhotoScrollView*>(&page))
            sharpen(*p);
    }
    // A page shrunk below the floor jumps up to it without animation and is not sent on to full
    // size here. Between the floor and 1 it glides back to 1 while the backdrop turns solid again.
    if (scale < kSettleFloor) {
        page.setZoomScale(kSettleFloor, false);
    } else if (scale < 1) {
        QPointer<PhotoBrowserScrollView> self(this);
        page.setZoomScale(1, true);
        View::animate(0.3, [self] {
            if (self)
                self->setBackdropForScale(1);
        });
    } else {
        setBackdropForScale(1);
    }
}

void PhotoBrowserScrollView::setMinimumZoomForCurrentFrameWithScrollView(PhotoScrollView* page)
{
    auto* picture = page ? qobject_cast<ImageView*>(page->childView()) : nullptr;
    if (!picture || picture->image().isNull())
        return;
    const Size s = picture->image().size();
    if (s.width() <= 0 || s.height() <= 0)
        return;
    // The smaller ratio makes the whole picture fit. On a 320 x 568 page a 1280 x 960 picture
    // gives 0.25, which becomes the minimum; a 100 x 100 one gives 3.2 and is held at 1, so the
    // minimum never forces an enlargement.
    const double fit = qMin(page->width() / s.width(), page->height() / s.height());
    page->setMinimumZoomScale(qMin(1.0, fit));
}

// --- the browser view --------------------------------------------------------------

PhotoBrowserView::PhotoBrowserView(const Rect& frame, const QList<BrowserPicture>& items, int currentIndex,
                                   QWidget* parent)
    : View(frame, parent)
{
    // An empty list leaves the view without bar or pager, which is why the methods below check for
    // null.
    if (items.isEmpty())
        return;
    items_ = items;
    // A start index outside the list falls back to the first picture.
    currentIndex_ = currentIndex >= 0 && currentIndex < items.size() ? currentIndex : 0;
    setUserInteractionEnabled(true);
    createNavigationView();
    createScrollView();
    // The pager is created after the bar and covers the screen, so the bar has to be lifted above
    // it.
    bar_->raise();
    setBackgroundColor(Qt::transparent);
}

void PhotoBrowserView::createNavigationView()
{
    const Size screen = mainScreenSize();
    bar_ = new View(Rect(0, 0, screen.width(), kBarHeight), this);
    bar_->setBackgroundColor(Qt::black);
    back_ = new Button(Rect(10, 18, 40, 40), bar_);
    back_->setImageNamed(QStringLiteral("back.png"));
    back_->setAccessibilityLabel(QStringLiteral("返回"));
    QPointer<PhotoBrowserView> self(this);
    back_->addAction(ControlEvent::TouchUpInside, [self] {
        if (self)
            self->backButtonClick();
    });
    number_ = new Label(Rect(0, 0, 30, 30), bar_);
    number_->setTextColor(Qt::white);
    number_->setTextAlignment(TextAlignment::Center);
    number_->setCenter(bar_->bounds().center() + Point(0, 5));
    showCounter(currentIndex_);
}

void PhotoBrowserView::createScrollView()
{
    const Size screen = mainScreenSize();
    pager_ = new PhotoBrowserScrollView(Rect(0, 0, screen.width(), screen.height()), this);
    // Must come before setArrayUrl, which scrolls to this page and loads the pictures around it.
    pager_->currenIndex = currentIndex_;
    pager_->setArrayUrl(items_);
    // Set after the pages are built, so the jump to the start page is not reported to this view.
    pager_->setDelegate(this);
    QPointer<PhotoBrowserView> self(this);
    pager_->imageClickBlock = [self] {
        if (self)
            self->setBarShown(!self->isBarShown());
    };
    // Zooming decides the bar outright, whatever a tap had chosen: hidden below 1, shown from 1
    // upwards.
    pager_->zoomChange = [self](double scale) {
        if (self)
            self->setBarShown(scale >= 1);
    };
}

bool PhotoBrowserView::isBarShown() const
{
    return bar_ && !bar_->isHiddenView();
}

void PhotoBrowserView::setBarShown(bool shown)
{
    if (bar_)
        bar_->setHidden(!shown);
}

void PhotoBrowserView::showCounter(int page)
{
    // Pages count from 0 and the label from 1, so page 0 of 5 reads 1/5.
    if (number_)
        number_->setText(QStringLiteral("%1/%2").arg(page + 1).arg(items_.size()));
}

void PhotoBrowserView::backButtonClick()
{
    if (photoBrowserCallBack)
        photoBrowserCallBack();
}

// Starting a swipe puts all pages back to their normal size, so none is left enlarged when it
// scrolls out of sight.
void PhotoBrowserView::scrollViewWillBeginDragging(ScrollView&)
{
    if (pager_)
        pager_->resetZoom(true);
}

void PhotoBrowserView::scrollViewDidEndDecelerating(ScrollView& pager)
{
    if (pager.tag() != kPagerTag || pager.width() <= 0)
        return;
    const int page = int(pager.contentOffset().x() / pager.width());
    // The counter is refreshed each time the pager comes to rest, but pageChanged hears only of a
    // different page. currentIndex_ is updated first, so the callback already sees the new value.
    const bool moved = page != currentIndex_;
    currentIndex_ = page;
    showCounter(page);
    if (moved && pageChanged)
        pageChanged(page);
}

// --- the screen ---------------------------------------------------------------------

PictureBrowserViewController::PictureBrowserViewController(QObject* parent) : ViewController(parent) {}

// The call is queued instead of made here, so it runs after this screen has finished its
// destruction.
PictureBrowserViewController::~PictureBrowserViewController()
{
    // A decode's scratch rows are freed into the worker's heap, which keeps
    // them; a few photos opened in turn would leave megabytes behind.
    platform::MainQueue::async([] { platform::returnFreeMemory(); });
}

void PictureBrowserViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Pictures and index are handed over once, as the view loads; changing them later does not
    // reach the browser.
    browser_ = new PhotoBrowserView(view()->bounds(), pictures, index, view());
    QPointer<PictureBrowserViewController> self(this);
    browser_->photoBrowserCallBack = [self] {
        if (self)
            self->backAction();
    };
}

void PictureBrowserViewController::backAction()
{
    // Without a navigation controller the button has no effect. A stack of one that nobody
    // presented still takes the pop branch.
    NavigationController* nav = navigationController();
    // The root of a navigation stack presented on its own (a full-screen
    // browser) goes with its stack; a pushed browser pops.
    if (nav && nav->count() == 1 && nav->presentingViewController())
        nav->dismissViewController(true);
    else if (nav)
        nav->popViewController(true);
}

} // namespace ui
