#pragma once

#include "platform/ui/controls/Label.h"

#include <optional>

namespace ui {

class ScrollView;
class ActivityIndicator;

//! The pull-down header of a list: pulling the content down past 65 points and
//! letting go begins refreshing (the header stays open and `onRefresh` runs);
//! endRefreshing() closes it and keeps the time under the date key in user
//! defaults ("最后更新：..."). beginRefreshing() starts it in code.
class RefreshHeader : public View {
    Q_OBJECT
public:
    //! Added above the content of `scrollView`; `dateKey` names where the last
    //! refresh time is kept (empty: not kept).
    RefreshHeader(ScrollView* scrollView, const QString& dateKey = {});
    static constexpr double kHeight = 65;
    std::function<void()> onRefresh;
    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return refreshing_; }
    //! "下拉刷新", "松开刷新" or "刷新中,请稍候..."
    QString stateText() const;
    //! "最后更新：今天 HH:mm" and the like (empty before the first refresh).
    QString lastUpdatedText() const;
    QAccessible::Role accessibleRole() const override { return QAccessible::StatusBar; }
    QString accessibleText() const override { return stateText(); }

protected:
    void layoutSubviews() override;

private:
    void scrolled(const char* event);
    void refreshTexts();
    QPointer<ScrollView> scroll_;
    QString dateKey_;
    Label* state_ = nullptr;
    Label* date_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    bool pulling_ = false;
    bool refreshing_ = false;
    double insetAdded_ = 0;
};

//! The pull-up footer: dragging past the end of the content by 50 points and
//! letting go begins loading (`onRefresh`); endRefreshing() closes it. At a
//! desk the same comes from the wheel (or Down, Page Down, End, Space) turned
//! on towards the end while the list already rests at its end; the notches of
//! one turn that go on pushing there are one pull.
class RefreshFooter : public View {
    Q_OBJECT
public:
    explicit RefreshFooter(ScrollView* scrollView);
    static constexpr double kHeight = 50;
    //! How long the wheel rests at the end before its next notch pulls again.
    static constexpr double kTurnRestSeconds = 0.4;
    std::function<void()> onRefresh;
    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return refreshing_; }
    //! "上拉加载更多", "松开加载更多" or "正在加载中,请稍候..."
    QString stateText() const;
    //! Takes the footer off its list (the list has no more pages).
    void free();
    QAccessible::Role accessibleRole() const override { return QAccessible::StatusBar; }
    QString accessibleText() const override { return stateText(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrolled(const char* event);
    void place();
    //! The list shows its last point (nothing more to scroll to).
    bool atEnd() const;
    QPointer<ScrollView> scroll_;
    Label* state_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    bool pulling_ = false;
    bool refreshing_ = false;
    //! When the wheel or the keys last pushed on at the end (the turn's pull).
    std::optional<qint64> pushingSince_;
    double insetAdded_ = 0;
};

} // namespace ui
