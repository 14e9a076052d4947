/*
 * Puts a strip above and another below a scroll view's content, for refreshing and for loading
 * more. Each follows the list through a scroll observer: a drag past the strip's height sets
 * pulling_, and letting go then calls beginRefreshing(). That widens the content inset to make
 * room and runs onRefresh; the owner must answer with endRefreshing(), since further pulls are
 * ignored until then. insetAdded_ remembers the strip's own share of the inset, so it can be told
 * from the list's and taken back. The footer also accepts wheel and key pushes at the end of the
 * list.
 */
#include "platform/ui/lists/RefreshControl.h"

#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/ScrollView.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <cstring>

namespace ui {

namespace {
const QString kDatePrefix = QStringLiteral("RefreshHeaderLastUpdated_");
}

RefreshHeader::RefreshHeader(ScrollView* scrollView, const QString& dateKey) : View(scrollView), scroll_(scrollView), dateKey_(dateKey)
{
    state_ = new Label(Rect(), this);
    state_->setFont(Font::boldSystemFont(13));
    state_->setTextColor(QColor(90, 90, 90));
    state_->setTextAlignment(TextAlignment::Center);
    date_ = new Label(Rect(), this);
    date_->setFont(Font::systemFont(12));
    date_->setTextColor(QColor(120, 120, 120));
    date_->setTextAlignment(TextAlignment::Center);
    spinner_ = new ActivityIndicator(ActivityIndicatorStyle::Gray, this);
    setUserInteractionEnabled(false);
    if (scrollView) {
        QPointer<RefreshHeader> self(this);
        scrollView->addScrollObserver(this, [self](ScrollView&, const char* event) {
            if (self)
                self->scrolled(event);
        });
        setFrame(Rect(0, -kHeight, scrollView->width(), kHeight));
    }
    refreshTexts();
}

QString RefreshHeader::stateText() const
{
    if (refreshing_)
        return QStringLiteral("刷新中,请稍候...");
    return pulling_ ? QStringLiteral("松开刷新") : QStringLiteral("下拉刷新");
}

// Empty without a key or before the first finished refresh. Today's time shows the hour alone,
// another day of this year adds month and day, and an older one adds the year.
QString RefreshHeader::lastUpdatedText() const
{
    if (dateKey_.isEmpty())
        return {};
    const QVariant v = platform::UserDefaults::standard().objectForKey(kDatePrefix + dateKey_);
    if (!v.isValid())
        return {};
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(v.toDouble()));
    const QDateTime now = platform::Clock::currentDateTime();
    QString text;
    if (when.date() == now.date())
        text = when.toString(QStringLiteral("'今天' HH:mm"));
    else if (when.date().year() == now.date().year())
        text = when.toString(QStringLiteral("MM-dd HH:mm"));
    else
        text = when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return QStringLiteral("最后更新：%1").arg(text);
}

void RefreshHeader::refreshTexts()
{
    state_->setText(stateText());
    date_->setText(lastUpdatedText());
    layoutSubviews();
}

// Without a date line the state text takes the whole height. That is why refreshTexts() lays out
// again after changing the texts.
void RefreshHeader::layoutSubviews()
{
    const double w = width();
    const bool hasDate = !date_->text().isEmpty();
    state_->setFrame(Rect(0, hasDate ? 14 : 0, w, hasDate ? 18 : kHeight));
    date_->setFrame(Rect(0, 34, w, 16));
    spinner_->setFrame(Rect(w / 2 - 90, kHeight / 2 - 10, 20, 20));
}

// The list's own inset stays above the strip. With inset 20 at rest the offset is -20, so the
// strip's top is at 20 - kHeight - 20 = -kHeight, just out of sight. While refreshing, the added
// inset shifts the resting offset by kHeight and the strip stands at 0.
void RefreshHeader::scrolled(const char* event)
{
    if (!scroll_)
        return;
    ScrollView& s = *scroll_;
    // Stands just above the content's top edge.
    setFrame(Rect(0, -s.contentOffset().y() - kHeight - (s.contentInset().top - insetAdded_), s.width(), kHeight));
    raise();
    if (refreshing_)
        return;
    // Distance beyond the resting position: inset 20 and offset -90 give 70.
    const double pulled = -(s.contentOffset().y() + s.contentInset().top);
    // Only a drag arms the refresh, not a list gliding by itself. Dragging back under the height
    // disarms it before the release.
    if (std::strcmp(event, "didScroll") == 0 && s.isDragging()) {
        const bool past = pulled > kHeight;
        if (past != pulling_) {
            pulling_ = past;
            refreshTexts();
        }
    } else if (std::strcmp(event, "didEndDragging") == 0) {
        if (pulling_)
            beginRefreshing();
    }
}

void RefreshHeader::beginRefreshing()
{
    if (refreshing_)
        return;
    // Set before the inset changes, so a scroll event caused by that only moves the strip.
    refreshing_ = true;
    pulling_ = false;
    spinner_->startAnimating();
    refreshTexts();
    if (scroll_) {
        EdgeInsets in = scroll_->contentInset();
        in.top += kHeight;
        // Recorded before setContentInset(), because scrolled() subtracts it when placing the
        // strip.
        insetAdded_ = kHeight;
        scroll_->setContentInset(in);
        scroll_->setContentOffset(Point(scroll_->contentOffset().x(), -in.top), true);
    }
    if (onRefresh) {
        // The callback may replace onRefresh while it runs; the copy keeps the running function
        // alive. It is called last, so it may also call endRefreshing() at once.
        auto cb = onRefresh;
        cb();
    }
}

void RefreshHeader::endRefreshing()
{
    if (!refreshing_)
        return;
    refreshing_ = false;
    spinner_->stopAnimating();
    // The time is that of the end of the refresh, saved whatever its outcome, since none is passed
    // in.
    if (!dateKey_.isEmpty())
        platform::UserDefaults::standard().setDouble(double(platform::Clock::currentDateTime().toSecsSinceEpoch()),
                                                     kDatePrefix + dateKey_);
    // Subtracts from the current inset, so changes made to it meanwhile survive. Only a list
    // headed above its resting top is moved; someone who has scrolled down stays in place.
    if (scroll_) {
        EdgeInsets in = scroll_->contentInset();
        in.top -= insetAdded_;
        insetAdded_ = 0;
        scroll_->setContentInset(in);
        // A reply that comes while the header is still gliding into view
        // sends it back too: the glide would otherwise end with it showing.
        if (scroll_->destinationContentOffset().y() < -in.top)
            scroll_->setContentOffset(Point(scroll_->contentOffset().x(), -in.top), true);
    }
    refreshTexts();
}

RefreshFooter::RefreshFooter(ScrollView* scrollView) : View(scrollView), scroll_(scrollView)
{
    state_ = new Label(Rect(), this);
    state_->setFont(Font::boldSystemFont(13));
    state_->setTextColor(QColor(90, 90, 90));
    state_->setTextAlignment(TextAlignment::Center);
    spinner_ = new ActivityIndicator(ActivityIndicatorStyle::Gray, this);
    setUserInteractionEnabled(false);
    if (scrollView) {
        QPointer<RefreshFooter> self(this);
        scrollView->addScrollObserver(this, [self](ScrollView&, const char* event) {
            if (self)
                self->scrolled(event);
        });
        // The wheel and the keys reach the list before it scrolls.
        scrollView->installEventFilter(this);
    }
    state_->setText(stateText());
    place();
}

bool RefreshFooter::atEnd() const
{
    // Half a point of tolerance accepts fractional offsets: with a maximum of 500, 499.5 is the
    // end.
    return scroll_ && scroll_->contentOffset().y() >= scroll_->maximumOffset().y() - 0.5;
}

// Only watches: it returns false throughout, so the scroll view still handles the event.
bool RefreshFooter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != scroll_ || isHiddenView() || !scroll_->isScrollEnabled())
        return false;
    if (event->type() != QEvent::Wheel && event->type() != QEvent::KeyPress)
        return false;
    bool onwards = false;
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Ctrl+wheel pinches; a turn towards the end has a negative vertical delta.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
        onwards = !(wheel->modifiers() & Qt::ControlModifier) && delta.y() < 0;
    } else {
        const int key = static_cast<QKeyEvent*>(event)->key();
        onwards = key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Space;
    }
    // Pushing on at the end is the desk's pull-up: the list cannot move, so it
    // loads. A wheel has no letting go: the notches (or a held key's repeats)
    // that keep pushing at the end are one pull, as one drag is, until the
    // list moves or the pushing rests.
    if (!onwards || !atEnd()) {
        pushingSince_.reset();
        return false;
    }
    // Each push renews the time, so a run of any length stays one turn as long as no gap reaches
    // kTurnRestSeconds. Pushes during a refresh renew it too, so going on as the load ends does
    // not start another.
    const qint64 now = platform::Clock::nowMs();
    const bool sameTurn = pushingSince_ && now - *pushingSince_ < qint64(kTurnRestSeconds * 1000);
    pushingSince_ = now;
    if (!sameTurn && !refreshing_)
        beginRefreshing();
    return false;
}

QString RefreshFooter::stateText() const
{
    if (refreshing_)
        return QStringLiteral("正在加载中,请稍候...");
    return pulling_ ? QStringLiteral("松开加载更多") : QStringLiteral("上拉加载更多");
}

void RefreshFooter::place()
{
    if (!scroll_)
        return;
    ScrollView& s = *scroll_;
    // For a short list the strip goes below the viewport, not right under the content: height 600,
    // top inset 20 and content 200 give 580. The strip's own share of the bottom inset is left
    // out, or it would move up while refreshing.
    const double contentBottom = qMax(s.contentSize().height(), s.height() - s.contentInset().top - (s.contentInset().bottom - insetAdded_));
    setFrame(Rect(0, contentBottom - s.contentOffset().y(), s.width(), kHeight));
    state_->setFrame(Rect(0, 0, width(), kHeight));
    spinner_->setFrame(Rect(width() / 2 - 90, kHeight / 2 - 10, 20, 20));
    raise();
}

void RefreshFooter::scrolled(const char* event)
{
    if (!scroll_)
        return;
    place();
    if (refreshing_)
        return;
    ScrollView& s = *scroll_;
    // With height 600, content 1000, no insets and offset 450, the visible bottom is 1050 and the
    // pull 50. insetAdded_ is 0 here, as a running refresh has already returned.
    const double visibleBottom = s.contentOffset().y() + s.height() - s.contentInset().bottom;
    const double contentBottom = qMax(s.contentSize().height(), s.height() - s.contentInset().top - s.contentInset().bottom);
    const double pulled = visibleBottom - contentBottom;
    if (std::strcmp(event, "didScroll") == 0 && s.isDragging()) {
        const bool past = pulled > kHeight;
        if (past != pulling_) {
            pulling_ = past;
            state_->setText(stateText());
        }
    } else if (std::strcmp(event, "didEndDragging") == 0 && pulling_) {
        beginRefreshing();
    }
}

// Unlike the header, it only makes room below and does not scroll the list.
void RefreshFooter::beginRefreshing()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    pulling_ = false;
    spinner_->startAnimating();
    state_->setText(stateText());
    if (scroll_) {
        EdgeInsets in = scroll_->contentInset();
        in.bottom += kHeight;
        insetAdded_ = kHeight;
        scroll_->setContentInset(in);
    }
    if (onRefresh) {
        auto cb = onRefresh;
        cb();
    }
}

void RefreshFooter::endRefreshing()
{
    if (!refreshing_)
        return;
    refreshing_ = false;
    spinner_->stopAnimating();
    if (scroll_) {
        EdgeInsets in = scroll_->contentInset();
        in.bottom -= insetAdded_;
        insetAdded_ = 0;
        scroll_->setContentInset(in);
    }
    state_->setText(stateText());
    // Placed again explicitly, as the end of a refresh need not bring a scroll event.
    place();
}

void RefreshFooter::free()
{
    // Gives the list its bottom inset back, which would otherwise remain after the strip is gone.
    endRefreshing();
    removeFromSuperviewAndDelete();
}

} // namespace ui
