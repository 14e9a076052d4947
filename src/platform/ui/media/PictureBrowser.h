#pragma once
// The full-screen picture browser: one page per picture under a black bar with
// a back button and a "2/5" counter. Pages page sideways, pinch between 0.3 and
// 2 times their size (settling as the fingers lift), a tap toggles the bar and
// a two-finger drag moves a page up to 200 points before it springs back.
//
// From the outside in: PictureBrowserViewController (the screen), PhotoBrowserView
// (bar and pager), PhotoBrowserScrollView (the pager) and PhotoScrollView (a page).
// The pieces are separate so a screen can host the browser view itself, jump to
// a page (`scrollToPage`), follow the page shown (`pageChanged`) or present the
// screen its own way. Only the page shown and its neighbours hold their
// picture, however many pictures the browser pages through. A picture given
// by address is decoded at the page's pixels, and again at the pixels of the
// largest zoom once a pinch leaves the page zoomed in: a camera photo costs
// the screen's pixels, never its own.

#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/screens/ViewController.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace ui {

class Button;
class ImageView;
class Label;
class PanGestureRecognizer;

//! One picture of the browser: a picture at hand, or the web address of one.
//! An item with neither shows a black page.
struct BrowserPicture {
    Image image;
    QUrl url;

    BrowserPicture() = default;
    BrowserPicture(const Image& picture) : image(picture) {}
    BrowserPicture(const QImage& picture) : image(picture) {}
    //! The text is taken as it stands; a text that is no web address shows nothing.
    BrowserPicture(const QString& address) : url(QUrl(address)) {}
};

//! A page: a zoomable scroll view around one child (the picture's image view)
//! that stays centred while it is smaller than the page, with a two-finger
//! drag that moves the page within 200 points of its place.
class PhotoScrollView : public ScrollView, public GestureRecognizerDelegate {
    Q_OBJECT
public:
    explicit PhotoScrollView(const Rect& frame, QWidget* parent = nullptr);

    View* childView() const { return childView_; }
    //! Replaces the child (a different view only), attaches the two-finger drag
    //! and puts the offset at (0, 0), which the centring then corrects.
    void setChildView(View* view);
    PanGestureRecognizer* dragRecognizer() const { return drag_; }

    //! Runs when a two-finger drag begins (the pager stops scrolling).
    std::function<void()> stopScrollView;
    //! Runs when a two-finger drag ends, is cancelled or fails.
    std::function<void()> startScrollView;
    Point startPoint;
    //! Set once a drag moved more than 25 points.
    bool flipped = false;

    //! Farthest a two-finger drag moves the page from where it began.
    static constexpr double kDragLimit = 200;
    //! Seconds of the spring back after a drag.
    static constexpr double kSpringBack = 0.2;

    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer,
                                                        GestureRecognizer& other) override;

protected:
    void didScroll() override;

private:
    void panned(PanGestureRecognizer& pan);
    View* childView_ = nullptr;
    PanGestureRecognizer* drag_ = nullptr;
    bool centring_ = false;
};

//! The pager: one page per item, side by side, paging by whole widths without
//! bouncing. It is the zoom delegate of its pages: below zoom 1 the black
//! behind a page fades to a third of the scale; a pinch released below 0.45
//! settles at 0.45, one between 0.45 and 1 springs back to 1 over 0.3 s.
class PhotoBrowserScrollView : public ScrollView, public ScrollViewDelegate, public GestureRecognizerDelegate {
    Q_OBJECT
public:
    explicit PhotoBrowserScrollView(const Rect& frame, QWidget* parent = nullptr);

    //! The page shown once the pages are built; set it before the items.
    int currenIndex = 0;
    QList<BrowserPicture> arrayUrl() const { return items_; }
    //! Rebuilds every page from the items.
    void setArrayUrl(const QList<BrowserPicture>& items);

    //! Runs on a single tap on a picture.
    std::function<void()> imageClickBlock;
    //! Runs at every zoom step of a page with the page's scale.
    std::function<void(double scale)> zoomChange;

    int numberOfPages() const { return int(pages_.size()); }
    PhotoScrollView* page(int index) const;
    //! The page the offset rests on.
    int currentPage() const;
    void scrollToPage(int index, bool animated);
    //! Every page back to zoom 1.
    void resetZoom(bool animated);

    static constexpr double kMinimumZoom = 0.3;
    static constexpr double kMaximumZoom = 2.0;
    //! Lowest scale a released pinch rests at.
    static constexpr double kSettleFloor = 0.45;

    // Delegate of the pages.
    View* viewForZooming(ScrollView& page) override;
    void scrollViewDidZoom(ScrollView& page) override;
    void scrollViewDidEndZooming(ScrollView& page, View* view, double scale) override;
    //! A page's minimum zoom: the smaller of 1 and the scale at which its picture just fits.
    void setMinimumZoomForCurrentFrameWithScrollView(PhotoScrollView* page);

    void imageClick(GestureRecognizer& tap);

    //! Pages either side of the one shown that hold their picture too, so a
    //! swipe finds the next one drawn; the pictures of pages farther off are
    //! let go (a page given by address loads again when it comes near).
    static constexpr int kPicturesAround = 1;

    //! Pixels a page's picture given by address is decoded to fit at `zoom`
    //! (the screen's size in pixels times the zoom): at 1 while the page is
    //! not zoomed in, at kMaximumZoom once it is.
    static QSize picturePixels(double zoom = 1);
    //! Loads the picture at `url` as a page shows it at first (through the
    //! image cache, where the browser then finds it): an opener that makes
    //! sure a picture can be shown before it opens the browser.
    static quint64 loadPicture(const QUrl& url, std::function<void(const Image&, const QString& error)> completion);

protected:
    void didScroll() override;

private:
    void setBackdropForScale(double scale);
    //! Gives the pages near `page` their picture and takes it from the rest.
    void keepPicturesAround(int page);
    //! A page zoomed in on a picture given by address gets it decoded again
    //! at the largest zoom's pixels (kept until the page lets it go).
    void sharpen(PhotoScrollView& page);
    QList<BrowserPicture> items_;
    std::vector<PhotoScrollView*> pages_;
    int picturesAround_ = -1;
};

//! The browser view: the black top bar (back button, counter) over the pager.
class PhotoBrowserView : public View, public ScrollViewDelegate {
    Q_OBJECT
public:
    //! A position outside the items opens the first page. With no items the
    //! view stays empty: no bar, no pager, no background.
    PhotoBrowserView(const Rect& frame, const QList<BrowserPicture>& items, int currentIndex,
                     QWidget* parent = nullptr);

    //! Runs when the back button is tapped.
    std::function<void()> photoBrowserCallBack;
    //! Runs when the counter moves to another page (after a swipe came to rest).
    std::function<void(int page)> pageChanged;

    View* backNavigationView() const { return bar_; }
    Button* backButton() const { return back_; }
    Label* numberLabel() const { return number_; }
    PhotoBrowserScrollView* pager() const { return pager_; }
    int currentIndex() const { return currentIndex_; }
    QList<BrowserPicture> urlArray() const { return items_; }
    bool isBarShown() const;
    void setBarShown(bool shown);

    void backButtonClick();

    // Delegate of the pager.
    void scrollViewWillBeginDragging(ScrollView& pager) override;
    void scrollViewDidEndDecelerating(ScrollView& pager) override;

    static constexpr int kPagerTag = 100;
    static constexpr double kBarHeight = 64;

private:
    void createNavigationView();
    void createScrollView();
    void showCounter(int page);
    QList<BrowserPicture> items_;
    int currentIndex_ = 0;
    View* bar_ = nullptr;
    Button* back_ = nullptr;
    Label* number_ = nullptr;
    PhotoBrowserScrollView* pager_ = nullptr;
};

//! The pushed screen around the browser view; the back button pops it.
class PictureBrowserViewController : public ViewController {
    Q_OBJECT
public:
    explicit PictureBrowserViewController(QObject* parent = nullptr);
    //! Once the screen and its pages are gone, the heap hands back to the
    //! system what the pictures' decodes left free (on the decoding workers).
    ~PictureBrowserViewController() override;

    //! Position of the first picture shown.
    int index = 0;
    QList<BrowserPicture> pictures;

    PhotoBrowserView* browserView() const { return browser_; }
    //! Pops the screen, animated.
    void backAction();

protected:
    void viewDidLoad() override;

private:
    PhotoBrowserView* browser_ = nullptr;
};

} // namespace ui
