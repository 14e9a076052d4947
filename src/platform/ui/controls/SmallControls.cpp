// Switch, segmented control, page dots and progress bar.
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/ProgressView.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/Switch.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

// Switch ---------------------------------------------------------------------

Switch::Switch(QWidget* parent) : Switch(Rect(0, 0, 51, 31), parent) {}

// A frame with an empty size keeps its origin and gets the standard 51 x 31.
Switch::Switch(const Rect& frame, QWidget* parent)
    : Control(Rect(frame.topLeft(), frame.size().isEmpty() ? Size(51, 31) : frame.size()), parent)
{
}

// A switch that is on reads as selected: to assistive tools (checked) and
// to the second click of a double click, which its first one flipped.
void Switch::setOn(bool on, bool)
{
    on_ = on;
    setSelected(on);
    update();
}

// Like the other appearance setters here, it stores the value and asks for a repaint; nothing is
// sent to the handlers.
void Switch::setOnTintColor(const QColor& color)
{
    onTint_ = color;
    update();
}

void Switch::setThumbTintColor(const QColor& color)
{
    thumbTint_ = color;
    update();
}

void Switch::setOnText(const QString& text)
{
    onText_ = text;
    update();
}

void Switch::setOffText(const QString& text)
{
    offText_ = text;
    update();
}

QString Switch::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    // An accessible name set from outside wins; otherwise the text of the present state is read,
    // with a built-in word when that text is empty.
    return on_ ? (onText_.isEmpty() ? QStringLiteral("开") : onText_) : (offText_.isEmpty() ? QStringLiteral("关") : offText_);
}

void Switch::touchUpInside()
{
    // The flip comes before the action, so handlers already read the new state from isOn().
    // setOn() sends nothing, so a handler may call it without setting off another ValueChanged.
    setOn(!on_);
    sendActions(ControlEvent::ValueChanged);
}

void Switch::paintContent(QPainter& p)
{
    // At 51 x 31 this gives a 50 x 30 track with radius 15, so both ends are half circles.
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    const double radius = r.height() / 2;
    p.setPen(on_ ? Qt::NoPen : QPen(QColor(229, 229, 229), 1.5));
    p.setBrush(on_ ? onTint_ : QColor(Qt::white));
    p.drawRoundedRect(r, radius, radius);
    const QString text = on_ ? onText_ : offText_;
    if (!text.isEmpty()) {
        p.setPen(on_ ? Qt::white : QColor(142, 142, 147));
        p.setFont(Font::systemFont(11));
        // The words go on the side the thumb leaves free: at 51 x 31 they are centred in x 4 to 24
        // when on and in x 27 to 47 when off.
        const QRectF tr = on_ ? QRectF(4, 0, width() - height(), height()) : QRectF(height() - 4, 0, width() - height(), height());
        p.drawText(tr, Qt::AlignCenter, text);
    }
    // The thumb keeps a gap of 1 to the track's edge. At 51 x 31 its diameter is 28, and its left
    // edge is at 21.5 when on and at 1.5 when off.
    const double d = r.height() - 2;
    const QRectF thumb(on_ ? r.right() - d - 1 : r.left() + 1, r.top() + 1, d, d);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(thumbTint_);
    p.drawEllipse(thumb);
    // Drawn last, so the translucent white fades track, words and thumb alike.
    if (!isEnabled())
        p.fillRect(rect(), QColor(255, 255, 255, 120));
}

// SegmentedControl -----------------------------------------------------------

SegmentedControl::SegmentedControl(const QStringList& items, QWidget* parent)
    : Control(Rect(0, 0, qMax(1, int(items.size())) * 60.0, 29), parent), titles_(items)
{
    font_ = Font::systemFont(13);
    // titles_, images_ and enabled_ run in parallel, one entry per segment. Whatever adds or
    // removes a segment must change all three, or the indices no longer match.
    for (int i = 0; i < items.size(); ++i) {
        images_ << Image();
        enabled_ << true;
    }
}

void SegmentedControl::insertSegment(const QString& title, int index)
{
    // An index outside the list is pulled to the nearest end, so a large one appends.
    index = qBound(0, index, int(titles_.size()));
    titles_.insert(index, title);
    images_.insert(index, Image());
    enabled_.insert(index, true);
    // Keeps the same segment selected when the new one lands at or before it: with 1 selected,
    // inserting at 0 makes it 2. With none selected, -1 is below any clamped index and stays.
    if (selected_ >= index)
        ++selected_;
    update();
}

void SegmentedControl::removeAllSegments()
{
    titles_.clear();
    images_.clear();
    enabled_.clear();
    selected_ = -1;
    update();
}

QString SegmentedControl::titleForSegment(int index) const { return titles_.value(index); }

void SegmentedControl::setTitle(const QString& title, int segment)
{
    if (segment >= 0 && segment < titles_.size())
        titles_[segment] = title;
    update();
}

void SegmentedControl::setImage(const Image& image, int segment)
{
    if (segment >= 0 && segment < images_.size())
        images_[segment] = image;
    update();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An index out of range, -1 included, clears the selection. Unlike tapSegment(), this sends no
    // action and does not look at whether the segment is enabled.
    selected_ = (index >= 0 && index < titles_.size()) ? index : -1;
    update();
}

void SegmentedControl::setEnabledForSegment(bool enabled, int segment)
{
    if (segment >= 0 && segment < enabled_.size())
        enabled_[segment] = enabled;
    update();
}

void SegmentedControl::setTitleFont(const QFont& font)
{
    font_ = font;
    update();
}

Rect SegmentedControl::segmentRect(int index) const
{
    // Counting at least one segment avoids a division by zero when the list is empty. With three
    // segments in a width of 180, segment 1 covers x 60 to 120.
    const int n = qMax(1, int(titles_.size()));
    const double w = width() / n;
    return Rect(index * w, 0, w, height());
}

void SegmentedControl::tapSegment(int index)
{
    if (!isEnabled() || index < 0 || index >= titles_.size() || !enabled_.value(index, true))
        return;
    // Tapping the segment already selected sends nothing, except in momentary mode, where each
    // accepted tap counts as a button press.
    const bool changed = index != selected_ || momentary;
    selected_ = momentary ? -1 : index;
    update();
    if (changed) {
        if (momentary)
            selected_ = index; // readable by the handlers
        sendActions(ControlEvent::ValueChanged);
        // The index stands only while the handlers run. Whatever they selected themselves in
        // momentary mode is cleared here too.
        if (momentary)
            selected_ = -1;
    }
}

QString SegmentedControl::accessibleText() const
{
    return accessibleName().isEmpty() ? titles_.join(QLatin1Char(' ')) : accessibleName();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the base class handles the release, so nothing that handling sets off can
    // change the answer.
    const bool inside = QRectF(rect()).contains(event->position());
    Control::mouseReleaseEvent(event);
    if (!inside)
        return;
    // Hit testing uses the same segmentRect() as painting; tapSegment() then turns down disabled
    // segments.
    for (int i = 0; i < titles_.size(); ++i)
        if (segmentRect(i).contains(event->position()))
            tapSegment(i);
}

void SegmentedControl::paintContent(QPainter& p)
{
    const QColor tint = tintColor();
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    p.setPen(QPen(tint, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
    p.setFont(font_);
    for (int i = 0; i < titles_.size(); ++i) {
        const Rect s = segmentRect(i);
        // Fills the whole rounded outline but clips it to this segment, so an end segment gets the
        // rounded corners and a middle one straight sides. The save and restore keep the clip from
        // cutting off the segments drawn after it.
        if (i == selected_) {
            p.save();
            p.setClipRect(s);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(r, 4, 4);
            p.restore();
        }
        // The divider sits on the left edge of each segment but the first, whose left edge is the
        // outline itself.
        if (i > 0)
            p.fillRect(QRectF(s.left(), 0, 1, height()), tint);
        if (!images_.value(i).isNull())
            drawImage(p, images_[i], s, ContentMode::Center);
        p.setPen(i == selected_ ? QColor(Qt::white) : tint);
        p.drawText(s, Qt::AlignCenter, titles_[i]);
    }
}

// PageControl ------------------------------------------------------------------

PageControl::PageControl(const Rect& frame, QWidget* parent) : Control(frame, parent) {}

void PageControl::setNumberOfPages(int pages)
{
    pages_ = qMax(0, pages);
    // Keeps the current page valid when pages go away: on page 4 of 5, a change to 3 pages moves
    // it to 2. The inner qMax holds the upper bound at 0 when there are no pages.
    current_ = qBound(0, current_, qMax(0, pages_ - 1));
    update();
}

void PageControl::setCurrentPage(int page)
{
    current_ = qBound(0, page, qMax(0, pages_ - 1));
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor& color)
{
    normal_ = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& color)
{
    currentColor_ = color;
    update();
}

void PageControl::setDotImages(const Image& normal, const Image& current)
{
    normalImage_ = normal;
    currentImage_ = current;
    update();
}

Size PageControl::sizeForNumberOfPages(int pages) const
{
    // The normal image, when there is one, sets the cell size for all dots, the current one
    // included.
    const double d = normalImage_.isNull() ? dotDiameter : normalImage_.size().width();
    const double h = normalImage_.isNull() ? dotDiameter : normalImage_.size().height();
    // Gaps lie between dots, not after the last: a dot of 7 and a margin of 9 make three pages 3 *
    // 7 + 2 * 9 = 39 wide. The height is at least 36, however small the dots.
    return Size(pages <= 0 ? 0 : pages * d + (pages - 1) * dotMargin, qMax(h, 36.0));
}

QString PageControl::accessibleText() const
{
    return accessibleName().isEmpty() ? QStringLiteral("第 %1 页，共 %2 页").arg(current_ + 1).arg(pages_) : accessibleName();
}

void PageControl::mouseReleaseEvent(QMouseEvent* event)
{
    const bool inside = QRectF(rect()).contains(event->position());
    Control::mouseReleaseEvent(event);
    if (!inside || pages_ <= 1)
        return;
    // A tap steps one page towards the tapped half; it does not jump to the dot under it. On page
    // 0 the left half gives -1, which is dropped without an action.
    const int next = event->position().x() < width() / 2 ? current_ - 1 : current_ + 1;
    if (next >= 0 && next < pages_) {
        current_ = next;
        update();
        sendActions(ControlEvent::ValueChanged);
    }
}

void PageControl::paintContent(QPainter& p)
{
    if (pages_ <= 0 || (hidesForSinglePage && pages_ == 1))
        return;
    const Size total = sizeForNumberOfPages(pages_);
    const double d = normalImage_.isNull() ? dotDiameter : normalImage_.size().width();
    const double h = normalImage_.isNull() ? dotDiameter : normalImage_.size().height();
    double x = (width() - total.width()) / 2;
    // Centred by the dot's own height, since total.height() may have been raised to 36.
    const double y = (height() - h) / 2;
    for (int i = 0; i < pages_; ++i) {
        const QRectF dot(x, y, d, h);
        // Each state falls back to a coloured dot by itself, so setting just one of the two images
        // mixes images and dots.
        const Image& img = i == current_ ? currentImage_ : normalImage_;
        if (!img.isNull()) {
            img.draw(p, dot);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(i == current_ ? currentColor_ : normal_);
            p.drawEllipse(dot);
        }
        x += d + dotMargin;
    }
}

// ProgressView -------------------------------------------------------------------

ProgressView::ProgressView(const Rect& frame, QWidget* parent)
    : View(Rect(frame.topLeft(), Size(frame.width(), frame.height() > 0 ? frame.height() : 2)), parent)
{
    // By now a frame height of 0 or less has been replaced by 2; the width is used as given.
    setUserInteractionEnabled(false);
}

void ProgressView::setProgress(double progress, bool)
{
    // Values outside 0 to 1 are clamped, so the fill never runs past the track: 1.3 is stored as
    // 1.
    progress_ = qBound(0.0, progress, 1.0);
    update();
}

void ProgressView::setProgressTintColor(const QColor& color)
{
    tint_ = color;
    update();
}

void ProgressView::setTrackTintColor(const QColor& color)
{
    track_ = color;
    update();
}

// Rounded to a whole percent, so 0.996 already reads as 100%.
QString ProgressView::accessibleText() const { return QStringLiteral("%1%").arg(qRound(progress_ * 100)); }

void ProgressView::paintContent(QPainter& p)
{
    p.fillRect(rect(), track_);
    // Painted over the track from the left: at 0.25 a bar 200 wide is filled for 50.
    p.fillRect(QRectF(0, 0, width() * progress_, height()), tint_.isValid() ? tint_ : tintColor());
}

} // namespace ui
