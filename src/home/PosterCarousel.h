#pragma once

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/ScrollView.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}
namespace ui {
class PageControl;
}

namespace home {

//! The poster strip of the home tab: one page at a time across its width, on
//! to the next every 8 s, one page per swipe either way, wrapping at both
//! ends, with page dots 10 points above its bottom edge. It holds only three
//! page views (previous, current, next), asked anew from `viewAtIndex` after
//! every move.
class LandscapeScrollView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    using ViewAtIndex = std::function<ui::View*(int index)>;
    LandscapeScrollView(const ui::Rect& frame, int pageNum, ViewAtIndex view, QWidget* parent = nullptr);
    ~LandscapeScrollView() override;

    //! A new count and page maker; back to page 0.
    void resetView(int pageNum, ViewAtIndex view);
    void initView(int pageNum);
    void startTimer();
    void stopTimer();
    void timerToScrollLeft();
    void refreshLoopScrollView();

    int currentPage() const;
    int pageNum() const { return mPageNum; }
    bool isTurning() const { return mTimer != nullptr; }
    ui::ScrollView* scrollView() const { return mScrollView; }
    ui::PageControl* pageControl() const { return mPageControl; }
    QList<ui::View*> pageViews() const;

    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override;

    static constexpr double kTurnSeconds = 8.0;

private:
    void dragCameToRest();
    QList<QPointer<ui::View>> mViewArray;
    float mLastX = 0;
    float mHalfDistance = 0;
    qint64 mLastIndex = 0;
    std::shared_ptr<platform::Timer> mTimer;
    ui::ScrollView* mScrollView = nullptr;
    ui::PageControl* mPageControl = nullptr;
    ViewAtIndex viewAtIndex;
    qint64 mPageNum = 0;
    bool dragging_ = false;
};

//! One poster: its picture, and a tap that hands its record to `clickOnVOD`
//! (not while the strip is being dragged).
class TopPosterImgView : public ui::ImageView {
    Q_OBJECT
public:
    TopPosterImgView(const ui::Rect& frame, const QVariantMap& dic, std::function<void(const QVariantMap&)> action);
    void clickOnVodButton();
    QVariantMap mVOD;
    std::function<void(const QVariantMap&)> clickOnVOD;
};

} // namespace home
