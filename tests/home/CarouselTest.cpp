/*
 * Drives the poster strip with the virtual clock and with simulated drags, and checks which pages
 * it holds. The fixture's maker turns a page index into a label with that number as its text, so
 * shown() reads the held pages back in order: left neighbour, current page, right neighbour. A
 * test calls make() first, because strip is null until then.
 */
#include "HomeTest.h"

#include "home/PosterCarousel.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/core/ScrollView.h"

using home::LandscapeScrollView;

namespace {

class CarouselTest : public hometest::HomeTest {
protected:
    LandscapeScrollView* make(int pages)
    {
        strip = new LandscapeScrollView(ui::Rect(0, 64, 320, 150), pages, maker(), root_->view());
        strip->show();
        return strip;
    }
    LandscapeScrollView::ViewAtIndex maker()
    {
        return [this](int index) {
            ++made;
            auto* page = new ui::Label(QString::number(index), ui::Rect());
            return page;
        };
    }
    QStringList shown() const
    {
        QStringList out;
        // The unchecked cast below relies on maker() building Label pages; another page type needs
        // another way to read the index.
        for (ui::View* v : strip->pageViews())
            out << static_cast<ui::Label*>(v)->text();
        return out;
    }
    LandscapeScrollView* strip = nullptr;
    int made = 0;
};

TEST_F(CarouselTest, ThreePagesAroundTheCurrentOneTurningEveryEightSecondsAndWrapping)
{
    make(3);
    EXPECT_EQ(shown(), (QStringList{"2", "0", "1"}));
    // A page is 320 wide, so this offset shows the middle one of the three views, the current
    // page.
    EXPECT_EQ(strip->scrollView()->contentOffset().x(), 320);
    EXPECT_EQ(strip->pageControl()->numberOfPages(), 3);
    // 7.9 s is just short of the first turn, and 8.9 s is past it with time left for the slide to
    // end.
    advance(7.9);
    EXPECT_EQ(strip->currentPage(), 0);
    advance(1.0);
    EXPECT_EQ(strip->currentPage(), 1);
    EXPECT_EQ(shown(), (QStringList{"0", "1", "2"}));
    // The clock reaches 16.9 s and then 24.9 s, which gives the second and third turns: page 1 to
    // 2, then 2 to 0.
    advance(8.0);
    advance(8.0);
    EXPECT_EQ(strip->currentPage(), 0); // from the last page to the first
    EXPECT_EQ(strip->pageViews().size(), 3);
}

TEST_F(CarouselTest, OneAndTwoPages)
{
    make(1);
    // The neighbours wrap round the count, so a single page is its own neighbour on both sides.
    EXPECT_EQ(shown(), (QStringList{"0", "0", "0"}));
    advance(9);
    EXPECT_EQ(strip->currentPage(), 0);
    strip->resetView(2, maker());
    // With two pages, page 1 is both the one before and the one after page 0, and is held in two
    // views.
    EXPECT_EQ(shown(), (QStringList{"1", "0", "1"}));
    EXPECT_EQ(strip->pageControl()->numberOfPages(), 2);
}

TEST_F(CarouselTest, SwipesMoveOnePageEitherWayAndSpringBacksStay)
{
    make(4);
    ui::ScrollView* sv = strip->scrollView();
    sv->drag(ui::Point(-300, 0), ui::Point(800, 0)); // a flick to the next page
    advance(1); // the glide runs on the virtual clock
    EXPECT_EQ(strip->currentPage(), 1);
    // 40 of 320 points with no speed at release is too little to change the page.
    sv->drag(ui::Point(40, 0), ui::Point(0, 0)); // a short drag springs back
    advance(1);
    EXPECT_EQ(strip->currentPage(), 1);
    // Two flicks the other way from page 1 go to 0 and then to 3, the last of four.
    sv->drag(ui::Point(300, 0), ui::Point(-800, 0));
    advance(1); // the glide runs on the virtual clock
    sv->drag(ui::Point(300, 0), ui::Point(-800, 0));
    advance(1); // the glide runs on the virtual clock
    EXPECT_EQ(strip->currentPage(), 3); // wrapped backwards past the first
}

TEST_F(CarouselTest, ADragThatStopsWithoutGlidingKeepsTheStripTurning)
{
    make(3);
    // A whole page, stopped right on the next page: nothing left to glide.
    strip->scrollView()->drag(ui::Point(-320, 0), ui::Point(0, 0));
    EXPECT_FALSE(strip->scrollView()->isDecelerating());
    EXPECT_EQ(strip->currentPage(), 1);
    // With no glide there is no end of a glide to wait for, so the strip must already be turning
    // again once the drag ends.
    EXPECT_TRUE(strip->isTurning());
    advance(8.5);
    EXPECT_EQ(strip->currentPage(), 2);
}

TEST_F(CarouselTest, ResettingGoesBackToTheFirstPageWithTheNewCount)
{
    make(3);
    advance(8.5);
    ASSERT_EQ(strip->currentPage(), 1);
    strip->resetView(5, maker());
    EXPECT_EQ(strip->currentPage(), 0);
    EXPECT_EQ(strip->pageControl()->numberOfPages(), 5);
    // Page 4 on the left shows that the wrap uses the new count of five, not the old three.
    EXPECT_EQ(shown(), (QStringList{"4", "0", "1"}));
}

TEST_F(CarouselTest, APosterTapHandsOverItsRecord)
{
    QVariantMap tapped;
    auto* poster = new home::TopPosterImgView(ui::Rect(0, 80, 320, 150),
                                              QVariantMap{{QStringLiteral("id"), QStringLiteral("9")}},
                                              [&](const QVariantMap& r) { tapped = r; });
    root_->view()->addSubview(poster);
    poster->show();
    settle();
    ASSERT_TRUE(ui::TestDriver::tap(poster));
    EXPECT_EQ(tapped.value(QStringLiteral("id")).toString(), QStringLiteral("9"));
}

} // namespace
