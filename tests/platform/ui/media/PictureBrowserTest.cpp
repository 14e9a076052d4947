/*
 * Drives the picture browser through touches, wheel turns and pinches, and checks page, counter,
 * zoom and held pictures after each. Most tests go through open(), which pushes the browser over a
 * root screen and hands back its view; the pager inside that view holds one page per picture.
 * Gestures start animations or loads that finish later, so a check comes after advance() has moved
 * time on or waitUntil() has seen the result. The fixture's nav and browser point at the latest
 * open() call, so a test that opens several browsers pops each one before the next.
 */
#include "support/ScreenTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/ui/core/PinchPanGesture.h"
#include "support/LargePhoto.h"

#include <QPainter>
#include <QTemporaryDir>

using namespace ui;

namespace {

// The fill is needed because a new QImage starts with undefined pixels. RGB32 has no alpha, so the
// picture is opaque whatever colour is given.
Image picture(const QColor& colour, int w = 300, int h = 200)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return Image(img);
}

// Colours repeat after five: picture 5 is red again, like picture 0. A test that must tell more
// than five pictures apart needs its own colours.
QList<BrowserPicture> pictures(int count)
{
    QList<BrowserPicture> items;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < count; ++i)
        items.append(picture(colours[i % 5]));
    return items;
}

class PictureBrowserTest : public testsupport::ScreenTest {
protected:
    //! A root screen with the browser pushed over it.
    PhotoBrowserView* open(const QList<BrowserPicture>& items, int index)
    {
        // Each call builds a fresh controller and overwrites the fixture's pointers, so the view
        // of an earlier call must not be reached through nav or browser afterwards.
        nav = new NavigationController(new ViewController());
        nav->setNavigationBarHidden(true);
        show(nav);
        browser = new PictureBrowserViewController();
        // Pictures and index are set before the push, so they are in place by the time the browser
        // is shown.
        browser->pictures = items;
        browser->index = index;
        nav->pushViewController(browser, true);
        // The push is animated; time is moved on so that callers measure a browser at rest, not
        // one still sliding in.
        advance(1);
        return browser->browserView();
    }
    NavigationController* nav = nullptr;
    PictureBrowserViewController* browser = nullptr;
};

TEST_F(PictureBrowserTest, OpensOnTheGivenPictureOrTheFirstAndCounts)
{
    struct Case {
        int count;
        int index;
        QString counter;
        int page;
    };
    // With five pictures the valid indexes are 0 to 4. Index 5 is one past the end, 9 is far past
    // it and -1 lies before it; all three fall back to page 0 and "1/5". The counter is the page
    // plus one, so index 2 reads "3/5".
    for (const Case& c : {Case{1, 0, "1/1", 0}, Case{5, 2, "3/5", 2}, Case{5, 5, "1/5", 0}, Case{5, 9, "1/5", 0},
                          Case{5, -1, "1/5", 0}}) {
        // Three cases share the counter "1/5", so the index is added to tell them apart in a
        // failure: "1/55", "1/59" and "1/5-1".
        SCOPED_TRACE((c.counter + QString::number(c.index)).toStdString());
        PhotoBrowserView* view = open(pictures(c.count), c.index);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->numberLabel()->text(), c.counter);
        EXPECT_EQ(view->pager()->numberOfPages(), c.count);
        EXPECT_EQ(view->pager()->currentPage(), c.page);
        // One page width per picture: five pictures on pages 320 points wide make 1600 points of
        // content.
        EXPECT_DOUBLE_EQ(view->pager()->contentSize().width(), c.count * view->pager()->width());
        nav->popViewController(false);
    }
}

//! A person's swipe over the picture shown: pressed, moved by `dx`, released.
void swipe(PhotoBrowserView* view, double dx, int steps = 8)
{
    // The drag is given in screen coordinates and starts at the middle of the pager. A negative dx
    // moves the finger left and brings the next picture, a positive one the previous.
    const Point from = TestDriver::screenFrame(view->pager()).center();
    TestDriver::drag(from, from + Point(dx, 0), steps);
}

TEST_F(PictureBrowserTest, SwipesPageByPageWithoutBouncingPastTheEnds)
{
    PhotoBrowserView* view = open(pictures(5), 2);
    PhotoBrowserScrollView* pager = view->pager();
    const double w = pager->width();
    // From page 2 two swipes reach the last page, 4, so the third already pulls against the end
    // and must leave the offset where it is.
    for (int i = 0; i < 3; ++i) {
        swipe(view, -w / 2);
        advance(1);
    }
    EXPECT_EQ(view->numberLabel()->text(), "5/5");
    EXPECT_DOUBLE_EQ(pager->contentOffset().x(), 4 * w);
    swipe(view, -w / 2);
    advance(1);
    EXPECT_DOUBLE_EQ(pager->contentOffset().x(), 4 * w);

    // A short slow move springs back to the page it left.
    swipe(view, w / 5, 40);
    advance(1);
    EXPECT_DOUBLE_EQ(pager->contentOffset().x(), 4 * w);
    // Four swipes lead from page 4 back to page 0; the other two pull against the start.
    for (int i = 0; i < 6; ++i) {
        swipe(view, w / 2);
        advance(1);
    }
    EXPECT_DOUBLE_EQ(pager->contentOffset().x(), 0);
    EXPECT_EQ(view->numberLabel()->text(), "1/5");
}

// A sideways wheel (one notch moves 60 points) scrolls the pages under it and,
// once it rests, they settle on the nearer page; the counter follows.
TEST_F(PictureBrowserTest, ASidewaysWheelSettlesOnTheNearerPage)
{
    PhotoBrowserView* view = open(pictures(4), 0);
    PhotoBrowserScrollView* pager = view->pager();
    const double w = pager->width();
    // The table below is worked out for this width. On a page 400 wide, three notches (180 points)
    // would fall short of half and settle differently.
    ASSERT_EQ(w, 320);
    const Point over = TestDriver::screenFrame(pager).center();
    // Each turn starts where the one before came to rest. -1 gives 60 of 320, back to page 0; -3
    // gives 180, over half, page 1; -5 gives 320 + 300 = 620, page 2; -20 runs past the end and
    // stops at page 3, offset 960. Then 4 gives 960 - 240 = 720, page 2; -1 gives 700, still page
    // 2; 3 gives 640 - 180 = 460, page 1.
    const struct {
        int notches; // negative: towards the next picture
        int page;
    } turns[] = {{-1, 0}, {-3, 1}, {-5, 2}, {-20, 3}, {4, 2}, {-1, 2}, {3, 1}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.notches);
        TestDriver::scrollWheel(over, t.notches, Qt::Horizontal);
        advance(1);
        EXPECT_DOUBLE_EQ(pager->contentOffset().x(), t.page * w);
        EXPECT_EQ(view->numberLabel()->text(), QStringLiteral("%1/4").arg(t.page + 1));
    }
}

TEST_F(PictureBrowserTest, ReleasedPinchesSettleAndTheBarFollowsTheScale)
{
    PhotoBrowserView* view = open(pictures(3), 0);
    PhotoScrollView* page = view->pager()->page(0);

    // A pinch down to 0.35 is raised to 0.45 on release and stays there; the later check after a
    // second shows that it does not spring back to 1.
    TestDriver::pinch(page, 0.35);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 0.45);
    EXPECT_FALSE(view->isBarShown());
    // While the picture is shrunk the pager's background turns mostly see-through; back at zoom 1
    // its alpha must be exactly 1 again.
    EXPECT_NEAR(view->pager()->backgroundColor().alphaF(), 0.15, 0.01);
    advance(1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 0.45);

    // Shrunk pictures stay in the middle of the page.
    const Rect child = page->childView()->frame();
    // The frame is in content coordinates, so the content offset is taken off to get the place
    // seen within the page.
    const Point onScreen = child.center() - page->contentOffset();
    EXPECT_NEAR(onScreen.x(), page->width() / 2, 1);
    EXPECT_NEAR(onScreen.y(), page->height() / 2, 1);

    // The factor multiplies the present zoom: 0.45 * (0.8 / 0.45) = 0.8. Unlike 0.45, this scale
    // is not kept: the page animates back to 1, still under way after 0.15 and done by 0.35 in
    // all.
    TestDriver::pinch(page, 0.8 / 0.45);
    EXPECT_LT(page->zoomScale(), 1);
    advance(0.15);
    EXPECT_LT(page->zoomScale(), 1);
    advance(0.2);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
    EXPECT_TRUE(view->isBarShown());
    EXPECT_EQ(view->pager()->backgroundColor().alphaF(), 1);

    // From zoom 1 a factor of 3 asks for 3 and is held at the maximum, 2. The bar stays, since it
    // hides for a shrunk picture and not for an enlarged one.
    TestDriver::pinch(page, 3);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
    EXPECT_TRUE(view->isBarShown());

    // Dragging the pager puts every page back to zoom 1, animated.
    view->pager()->drag(Point(-view->pager()->width() / 2, 0));
    advance(1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
}

TEST_F(PictureBrowserTest, TwoFingerDragIsHeldWithin200PointsAndSpringsBack)
{
    PhotoBrowserView* view = open(pictures(2), 0);
    PhotoScrollView* page = view->pager()->page(0);
    const Point home = page->center();

    // Ending and cancelling the touch must behave alike: both give scrolling back to the pager and
    // send the page home.
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "ended");
        TwoFingerTouch::begin(page, page->bounds().center(), 100);
        // The offset counts from the start of the touch and grows by 50 a step. Step 4 reaches the
        // limit of 200; steps 5 and 6 ask for 250 and 300 and move the page no further.
        for (int i = 1; i <= 6; ++i) {
            advance(0.016);
            TwoFingerTouch::move(Point(300 * i / 6.0, 0), 100);
        }
        EXPECT_NEAR(page->center().x() - home.x(), 200, 0.01);
        // The pager must not scroll while two fingers hold a page, or the same movement would also
        // turn the page. Scrolling is back as soon as the touch is over, before the page has come
        // to rest.
        EXPECT_FALSE(view->pager()->isScrollEnabled());
        EXPECT_TRUE(page->flipped);
        if (cancel)
            TwoFingerTouch::cancel();
        else
            TwoFingerTouch::end();
        EXPECT_TRUE(view->pager()->isScrollEnabled());
        // On its way back (the frame is already home; what is drawn is not yet).
        EXPECT_EQ(page->center(), home);
        advance(0.1);
        EXPECT_TRUE(page->isAnimating());
        // geometry() gives the place drawn at this moment, center() the place the page is bound
        // for. Halfway through the animation the first still lies to the right of home.
        EXPECT_GT(QRectF(page->geometry()).center().x(), home.x());
        advance(0.15);
        EXPECT_FALSE(page->isAnimating());
        EXPECT_NEAR(QRectF(page->geometry()).center().x(), home.x(), 0.5);
    }

    // A short drag moves the page as far as the fingers went.
    TwoFingerTouch::begin(page, page->bounds().center(), 100);
    // Four steps of 30 make 120, below the limit of 200, this time downwards, so the other axis is
    // covered as well.
    for (int i = 1; i <= 4; ++i) {
        advance(0.016);
        TwoFingerTouch::move(Point(0, 30 * i), 100);
    }
    EXPECT_NEAR(page->center().y() - home.y(), 120, 0.01);
    TwoFingerTouch::end();
    // Lets the page finish its way home before the test ends.
    advance(1);
}

TEST_F(PictureBrowserTest, TapTogglesTheBarAndBackPops)
{
    QList<BrowserPicture> items = pictures(1);
    items.append(BrowserPicture()); // nothing to show: a black page
    PhotoBrowserView* view = open(items, 0);
    // The picture's own view takes the tap, so the test goes through the page's child and first
    // makes sure it is an ImageView.
    auto* first = qobject_cast<ImageView*>(view->pager()->page(0)->childView());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(TestDriver::tap(first));
    EXPECT_FALSE(view->isBarShown());
    ASSERT_TRUE(TestDriver::tap(first));
    EXPECT_TRUE(view->isBarShown());
    EXPECT_TRUE(qobject_cast<ImageView*>(view->pager()->page(1)->childView())->image().isNull());
    screenshotForReview("picture_browser");
    // A page takes taps, so it is a button: a reader hears which picture it is.
    EXPECT_TRUE(TestDriver::spokenTexts(view).contains(QStringLiteral("图片1")))
        << TestDriver::spokenTexts(view).join(", ").toStdString();

    ASSERT_TRUE(TestDriver::tap(view->backButton()));
    advance(1);
    // Only the root screen is left on the stack.
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

// However many pictures it pages through, only the page shown and its
// neighbours hold theirs: a page given by address lets its picture go as it
// moves away and loads it again when it comes back.
TEST_F(PictureBrowserTest, OnlyThePageShownAndItsNeighboursHoldTheirPicture)
{
    // The directory deletes its files when it goes out of scope. It must outlive the swipes,
    // because a page reads its file again when it comes back.
    QTemporaryDir dir;
    QList<BrowserPicture> items;
    // Six different colours for six pages, so that a picture loaded into the wrong page shows up
    // in its centre pixel.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    for (int i = 0; i < 6; ++i) {
        const QString path = dir.filePath(QString("p%1.png").arg(i));
        ASSERT_TRUE(picture(colours[i], 600, 400).qimage().save(path));
        items.append(BrowserPicture(QUrl::fromLocalFile(path).toString()));
    }
    PhotoBrowserView* view = open(items, 0);
    PhotoBrowserScrollView* pager = view->pager();
    const QSize fit = PhotoBrowserScrollView::picturePixels();
    // Lists the pages whose picture is not null, and on the way checks that each holds its own
    // picture, decoded to fit the page with its proportions kept. It is polled by waitUntil(), so
    // these checks run on every round.
    auto holding = [&] {
        QList<int> pages;
        for (int i = 0; i < pager->numberOfPages(); ++i) {
            const Image shown = qobject_cast<ImageView*>(pager->page(i)->childView())->image();
            if (!shown.isNull()) {
                EXPECT_EQ(shown.qimage().size(), QSize(600, 400).scaled(fit, Qt::KeepAspectRatio)) << "page " << i;
                EXPECT_EQ(shown.qimage().pixelColor(shown.qimage().rect().center()), colours[i]) << "page " << i;
                pages << i;
            }
        }
        return pages;
    };
    // Loading ends some time after opening, hence the wait. Page 0 has no neighbour before it, so
    // two pages hold a picture instead of three.
    EXPECT_TRUE(waitUntil([&] { return holding() == QList<int>{0, 1}; })) << "opened";
    const double w = pager->width();
    // Each row goes on from the page the last one reached. One drag leads from 0 to 1, held 0 to
    // 2; three more lead to 4, held 3 to 5; of the five drags back, four reach page 0 and the
    // fifth pulls against the start, held 0 and 1.
    const struct {
        double drag;
        int times;
        QList<int> held;
    } swipes[] = {
        {-w / 2, 1, {0, 1, 2}},
        {-w / 2, 3, {3, 4, 5}},
        {w / 2, 5, {0, 1}},
    };
    for (const auto& s : swipes) {
        for (int i = 0; i < s.times; ++i) {
            pager->drag(Point(s.drag, 0));
            advance(1);
        }
        SCOPED_TRACE(view->numberLabel()->text().toStdString());
        // The lists must match exactly: it waits both for new neighbours to load and for pages
        // left behind to let go.
        EXPECT_TRUE(waitUntil([&] { return holding() == s.held; }));
    }
}

// A camera photo given by address costs the screen's pixels, never its own:
// decoded to fit the page, and to fit the largest zoom once a pinch leaves the
// page zoomed in. A picture smaller than the page keeps its size throughout.
TEST_F(PictureBrowserTest, APictureByAddressIsDecodedAtThePagesPixelsAndAgainZoomedIn)
{
    const QSize page = PhotoBrowserScrollView::picturePixels();
    const QSize zoomed = PhotoBrowserScrollView::picturePixels(PhotoBrowserScrollView::kMaximumZoom);
    // The expected sizes below rest on the largest zoom being 2.
    ASSERT_EQ(zoomed, page * 2);
    const struct {
        QSize stored;
        QSize atOne;
        QSize atTwo;
    } cases[] = {
        {{3000, 2000}, QSize(3000, 2000).scaled(page, Qt::KeepAspectRatio), QSize(3000, 2000).scaled(zoomed, Qt::KeepAspectRatio)},
        {{1200, 4000}, QSize(1200, 4000).scaled(page, Qt::KeepAspectRatio), QSize(1200, 4000).scaled(zoomed, Qt::KeepAspectRatio)},
        {{200, 100}, {200, 100}, {200, 100}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.stored.width()).arg(c.stored.height()).toStdString());
        // Named after the stored width, so each case has an address of its own and cannot meet the
        // picture of another.
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(c.stored.width()));
        ASSERT_TRUE(testsupport::writeLargePhoto(path, c.stored));
        PhotoBrowserView* view = open({BrowserPicture(QUrl::fromLocalFile(path).toString())}, 0);
        PhotoScrollView* p = view->pager()->page(0);
        auto* shown = qobject_cast<ImageView*>(p->childView());
        ASSERT_TRUE(waitUntil([&] { return !shown->image().isNull(); }));
        EXPECT_EQ(shown->image().qimage().size(), c.atOne) << "fitted to the page";
        const QColor middle = shown->image().qimage().pixelColor(shown->image().qimage().rect().center());
        // JPEG and scaling both shift colours a little, so the middle needs to be near the
        // expected green, not equal to it.
        EXPECT_LT(qAbs(middle.green() - testsupport::largePhotoMiddle().green()), 24) << "the photo itself";

        TestDriver::pinch(p, 3);
        ASSERT_DOUBLE_EQ(p->zoomScale(), 2);
        // The sharper picture arrives some time after the pinch. For the 200 x 100 photo the wait
        // is over at once, since its size is the same at both zooms.
        EXPECT_TRUE(waitUntil([&] { return shown->image().qimage().size() == c.atTwo; }))
            << shown->image().qimage().width() << "x" << shown->image().qimage().height();
        drain();
        // Looked at once more after drain(), so that a picture arriving late and larger than the
        // zoomed page would be noticed.
        EXPECT_LE(shown->image().qimage().width(), zoomed.width());
        EXPECT_LE(shown->image().qimage().height(), zoomed.height());
        nav->popViewController(false);
        advance(1);
    }
}

TEST_F(PictureBrowserTest, AnEmptyListBuildsAnEmptyView)
{
    // Built directly, without a controller. With no pictures there is neither a pager nor a back
    // bar, so code that uses either must allow for null.
    PhotoBrowserView view(Rect(0, 0, 320, 480), {}, 0);
    EXPECT_EQ(view.pager(), nullptr);
    EXPECT_EQ(view.backNavigationView(), nullptr);
}

} // namespace
