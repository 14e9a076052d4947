/*
 * Lays out, draws and hit-tests one text whose names are coloured character ranges.
 * getTextHeight() builds the layout that painting and tapping share, and both do nothing until it
 * has run. A tap is turned into a character index: inside a name it shows highlight boxes and
 * reports the name, elsewhere it reports the comment. After a change to the text or the width,
 * getTextHeight() must run again.
 */
#include "classcircle/KFTextView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"

#include <QPainter>

namespace classcircle {

namespace {

constexpr double kLineHeight = 18;
constexpr double kBaseline = 13;
constexpr int kFoldedLines = 3;

// A maximum of 0 lines means no limit.
ui::TextLayout::Options options(bool fold)
{
    return {.lineHeight = kLineHeight, .baselineOffset = kBaseline, .maximumLines = fold ? kFoldedLines : 0};
}

} // namespace

KFTextView::KFTextView(const ui::Rect& frame, QWidget* parent)
    : ui::View(frame, parent)
{
    setUserInteractionEnabled(true);
    setBackgroundColor(Qt::transparent);
    addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer& tap) {
        tapAt(tap.locationInView(this));
    }));
    // A long press does nothing; it only keeps the press from turning into a tap.
    addGestureRecognizer(new ui::LongPressGestureRecognizer([](ui::GestureRecognizer&) {}));
}

QFont KFTextView::textFont() { return ui::Font::fontWithName(QStringLiteral("Helvetica"), 13); }
QColor KFTextView::nameColor() { return QColor(63, 79, 143); }

// Passes the fold limit to the layout itself, whereas getTextHeight() lays out every line and caps
// the count afterwards.
double KFTextView::measure(const QString& text, double width, bool fold)
{
    return ui::TextLayout::measureHeight(text, textFont(), width, options(fold));
}

double KFTextView::getTextHeight()
{
    // Laid out in full: a folded view counts three lines but draws every line,
    // cut off by its bounds.
    layout_ = ui::TextLayout(textString, textFont(), width(), options(false));
    laidOut_ = true;
    const int lines = layout_.lineCount();
    // Five lines give 90, or 54 when folded; two lines give 36 either way.
    return kLineHeight * (isFold ? std::min(lines, kFoldedLines) : lines);
}

void KFTextView::paintContent(QPainter& painter)
{
    if (!laidOut_)
        return;
    // Rebuilt at each paint, so a change to attributedData shows at the next repaint without a new
    // layout.
    QList<ui::TextColorRange> names;
    for (const NameRange& range : attributedData)
        names.append({range.location, range.length, nameColor()});
    layout_.draw(painter, {0, 0}, Qt::black, names);
}

void KFTextView::tapAt(const ui::Point& point)
{
    if (!laidOut_)
        return;
    bool nameTapped = false;
    // A negative index means that the point hit no character; such a tap counts as one beside the
    // names.
    const int index = layout_.indexAtPoint(point);
    if (index >= 0)
        nameTapped = judgeIndexInSelectedRange(index);
    if (nameTapped) {
        // The view may be deleted during the 0.3 seconds, so the timer holds a guarded pointer and
        // not this.
        QPointer<KFTextView> self(this);
        platform::MainQueue::after(0.3, [self] {
            if (!self)
                return;
            for (const QPointer<ui::View>& view : std::as_const(self->selections_)) {
                if (view)
                    view->removeFromSuperviewAndDelete();
            }
            self->selections_.clear();
        });
        return;
    }
    if (commentInfoClickCallBack)
        commentInfoClickCallBack(rowIndex, commentIndex);
}

bool KFTextView::judgeIndexInSelectedRange(int index)
{
    // The first matching range wins. With names at 0 to 3 and 3 to 5, index 3 belongs to the
    // first.
    for (int i = 0; i < attributedData.size(); ++i) {
        const NameRange& range = attributedData[i];
        // The position just after a name counts: a tap on the left half of
        // the colon that follows it is a tap on the name.
        if (range.location <= index && index <= range.location + range.length) {
            drawViewFromRects(getSelectedCGRectWithClickRange(range.location, range.length));
            // In a likers line the position in attributedData replaces commentIndex before the
            // callback reads it, so attributedData must keep the order of the likers.
            if (isFavView)
                commentIndex = i;
            if (memberNameClickCallBack)
                memberNameClickCallBack(rowIndex, commentIndex);
            return true;
        }
    }
    return false;
}

QList<ui::Rect> KFTextView::getSelectedCGRectWithClickRange(int location, int length) const
{
    return layout_.rectsForRange(location, length, 2);
}

void KFTextView::drawViewFromRects(const QList<ui::Rect>& rects)
{
    for (const ui::Rect& rect : rects) {
        auto* box = new ui::View(rect, this);
        box->setBackgroundColor(QColor(0, 0, 0, 64));
        box->setCornerRadius(4);
        // The box lies over the name, so it must let further taps through to the text.
        box->setUserInteractionEnabled(false);
        box->show();
        // Held as guarded pointers, so a box deleted elsewhere reads as null and is skipped.
        selections_.append(box);
    }
}

QList<ui::View*> KFTextView::selectionsViews() const
{
    QList<ui::View*> views;
    for (const QPointer<ui::View>& view : selections_) {
        if (view)
            views.append(view);
    }
    return views;
}

} // namespace classcircle
