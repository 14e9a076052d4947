/*
 * Builds and paints one table row with its labels, image, accessory, edit marks and delete button,
 * and turns mouse input into calls on the enclosing TableView. Labels and image are created on
 * first request inside content_, and layoutSubviews places them anew from the current state, so
 * setters that affect geometry store their value first and then call it. The selected and
 * highlighted flags are shared by the mouse handlers, setSelected and paintContent. A tap or swipe
 * is handed to the table, which is looked up anew each time; without a table it has no effect.
 */
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/lists/TableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {
// Strip kept free at the right for a drawn accessory. paintContent draws its marks within these
// last 33 points, so the two have to change together.
constexpr double kAccessoryWidth = 33;
constexpr double kEditingIndent = 38;
constexpr double kDeleteButtonWidth = 82;
constexpr double kSwipeDistance = 30;
} // namespace

TableViewCell::TableViewCell(CellStyle style, const QString& reuseIdentifier, QWidget* parent)
    : View(Rect(0, 0, 320, 44), parent), style_(style), reuse_(reuseIdentifier)
{
    setBackgroundColor(Qt::white);
    content_ = new View(bounds(), this);
    setAttribute(Qt::WA_Hover, false);
}

// Climbs the parent chain on each call, so the answer stays right when the cell is moved to
// another parent. Returns null for a cell outside a table, which callers have to check.
TableView* TableViewCell::table() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* t = qobject_cast<TableView*>(p))
            return t;
    return nullptr;
}

Label* TableViewCell::textLabel()
{
    if (!text_) {
        text_ = new Label(Rect(), content_);
        text_->setFont(style_ == CellStyle::Subtitle ? Font::systemFont(16) : Font::systemFont(17));
        layoutSubviews();
    }
    return text_;
}

Label* TableViewCell::detailTextLabel()
{
    if (!detail_) {
        detail_ = new Label(Rect(), content_);
        if (style_ == CellStyle::Subtitle) {
            detail_->setFont(Font::systemFont(12));
        } else {
            detail_->setFont(Font::systemFont(17));
            detail_->setTextColor(QColor(142, 142, 147));
            detail_->setTextAlignment(style_ == CellStyle::Value1 ? TextAlignment::Right : TextAlignment::Left);
        }
        layoutSubviews();
    }
    return detail_;
}

ImageView* TableViewCell::imageView()
{
    if (!image_) {
        image_ = new ImageView(Rect(), content_);
        image_->setContentMode(ContentMode::Center);
        layoutSubviews();
    }
    return image_;
}

void TableViewCell::setAccessoryType(CellAccessory accessory)
{
    accessory_ = accessory;
    layoutSubviews();
    update();
}

void TableViewCell::setAccessoryView(View* view)
{
    // The cell takes the view over: a replaced one is deleted, while setting the same one again
    // keeps it. Null just removes the accessory view.
    if (accessoryView_ && accessoryView_ != view)
        accessoryView_->deleteLater();
    accessoryView_ = view;
    if (view)
        View::addSubview(view);
    layoutSubviews();
}

void TableViewCell::setBackgroundView(View* view)
{
    if (backgroundView_ && backgroundView_ != view)
        backgroundView_->deleteLater();
    backgroundView_ = view;
    if (view) {
        View::addSubview(view);
        // At the very bottom of the stack, so it lies below content_ and the selected background
        // whichever of the two backgrounds is set first.
        view->lower();
    }
    layoutSubviews();
}

void TableViewCell::setSelectedBackgroundView(View* view)
{
    if (selectedBackgroundView_ && selectedBackgroundView_ != view)
        selectedBackgroundView_->deleteLater();
    selectedBackgroundView_ = view;
    if (view) {
        View::addSubview(view);
        view->stackUnder(content_);
        view->setHidden(!(selected_ || highlighted_));
    }
    layoutSubviews();
}

// Also the refresh step for highlighting: both flags feed the same look, so the background and
// label colours are worked out from the two together. With multiSelect_ set the labels stay unlit,
// and paintContent leaves out the grey fill as well.
void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_) || selectionStyle_ == CellSelectionStyle::None);
    const bool lit = (selected_ || highlighted_) && selectionStyle_ != CellSelectionStyle::None && !multiSelect_;
    for (Label* l : {text_, detail_})
        if (l)
            l->setHighlighted(lit);
    update();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    highlighted_ = highlighted;
    setSelected(selected_, animated);
}

void TableViewCell::setEditing(bool editing, bool)
{
    editing_ = editing;
    // Leaving editing mode also takes away an open delete button, which would otherwise keep the
    // content pushed to the left.
    if (!editing)
        hideDeleteConfirmation();
    layoutSubviews();
    update();
}

// Clears the transient state and nothing else. Texts, image and accessory stay from the previous
// row, so the data source has to set them again.
void TableViewCell::prepareForReuse()
{
    hideDeleteConfirmation();
    setSelected(false);
    setHighlighted(false);
}

namespace {

//! The texts of `cell`'s labels and button titles in reading order: as drawn,
//! or as a reader hears them (a label's accessibility label in place of its
//! text: a bare count names what it counts).
QStringList cellTexts(const TableViewCell* cell, bool spoken)
{
    QList<View*> views;
    std::function<void(const View*)> walk = [&](const View* v) {
        for (View* c : v->subviews()) {
            if (c->isHiddenView())
                continue;
            views << c;
            walk(c);
        }
    };
    walk(cell);
    std::stable_sort(views.begin(), views.end(), [cell](View* a, View* b) {
        const Point pa = a->convertPoint({}, cell), pb = b->convertPoint({}, cell);
        if (qAbs(pa.y() - pb.y()) > 4)
            return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    QStringList out;
    for (View* v : views) {
        if (qobject_cast<Label*>(v) && v->parentWidget() && qobject_cast<Button*>(v->parentWidget()))
            continue; // a button's title is read through the button
        if (auto* l = qobject_cast<Label*>(v)) {
            const QString text = spoken ? l->accessibleText() : l->text();
            if (!text.isEmpty())
                out << text;
        } else if (auto* b = qobject_cast<Button*>(v)) {
            if (!b->currentTitle().isEmpty())
                out << b->currentTitle();
        }
    }
    return out;
}

} // namespace

QStringList TableViewCell::texts() const { return cellTexts(this, false); }

QString TableViewCell::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    return cellTexts(this, true).join(QStringLiteral(", "));
}

void TableViewCell::accessibilityActivate()
{
    if (TableView* t = table())
        t->cellTapped(this);
}

// Works from the outside in: accessory and delete button fix the left and right edges, content_
// fills the span between, and image and labels are then placed in content_'s own coordinates. A
// 320-point row with a disclosure mark gives content_ 320 - 33 = 287 points and, without an image,
// labels of 287 - 15 - 15 = 257.
void TableViewCell::layoutSubviews()
{
    const double w = width(), h = height();
    double left = editing_ ? kEditingIndent : 0;
    double right = w;
    if (accessoryView_) {
        const Size s = accessoryView_->frame().size();
        accessoryView_->setFrame(Rect(w - 15 - s.width(), (h - s.height()) / 2, s.width(), s.height()));
        right = w - 15 - s.width() - 5;
    } else if (accessory_ != CellAccessory::None && !editing_) {
        right = w - kAccessoryWidth;
    }
    // Moving both edges slides the content instead of squeezing it: in a 320-point row right
    // becomes 238 and left -82, so content_ is still 320 wide. In editing mode with no accessory
    // view left is 38 - 82 = -44 and the width 282, the same as without the button.
    if (deleteButton_) {
        deleteButton_->setFrame(Rect(w - kDeleteButtonWidth, 0, kDeleteButtonWidth, h));
        right = qMin(right, w - kDeleteButtonWidth);
        left -= kDeleteButtonWidth;
    }
    content_->setFrame(Rect(left, 0, qMax(0.0, right - left), h));
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    if (selectedBackgroundView_)
        selectedBackgroundView_->setFrame(bounds());
    const double cw = content_->width();
    double x = 15;
    if (image_ && !image_->image().isNull()) {
        const Size s = image_->image().size();
        image_->setFrame(Rect(15, (h - s.height()) / 2, s.width(), s.height()));
        x = 15 + s.width() + 15;
    } else if (image_) {
        image_->setFrame(Rect());
    }
    const double avail = qMax(0.0, cw - x - 15);
    const bool hasDetail = detail_ && !detail_->text().isEmpty();
    switch (style_) {
    case CellStyle::Default:
        if (text_)
            text_->setFrame(Rect(x, 0, avail, h));
        if (detail_)
            detail_->setFrame(Rect());
        break;
    case CellStyle::Subtitle: {
        const double th = text_ ? Font::lineHeight(text_->font()) : 0;
        const double dh = hasDetail ? Font::lineHeight(detail_->font()) : 0;
        const double top = (h - th - dh) / 2;
        if (text_)
            text_->setFrame(Rect(x, top, avail, th));
        if (detail_)
            detail_->setFrame(Rect(x, top + th, avail, dh));
        break;
    }
    case CellStyle::Value1: {
        // The title keeps its width; a long value is cut ("…") in what is left.
        const bool hasText = text_ && !text_->text().isEmpty();
        // For example, with avail at 290 a title measured at 80 gets 82, which leaves 290 - 82 - 8
        // = 200; a value of 250 is cut to 200 and starts at x + 90, right after the gap.
        const double tw = hasText ? qMin(avail, Text::widthWithFont(text_->text(), text_->font()) + 2) : 0;
        const double room = qMax(0.0, avail - tw - (tw > 0 ? 8 : 0));
        const double dw = hasDetail ? qMin(room, Text::widthWithFont(detail_->text(), detail_->font()) + 2) : 0;
        if (text_)
            text_->setFrame(Rect(x, 0, hasDetail ? tw : avail, h));
        if (detail_)
            detail_->setFrame(Rect(x + avail - dw, 0, dw, h));
        break;
    }
    case CellStyle::Value2: {
        // The title column is 67 points wide and the detail starts 6 points after it, so with x at
        // 15 and avail at 290 the detail runs from 88 for 217 points.
        const double lw = qMin(avail, 67.0);
        if (text_) {
            text_->setFrame(Rect(x, 0, lw, h));
            text_->setTextAlignment(TextAlignment::Right);
        }
        if (detail_)
            detail_->setFrame(Rect(x + lw + 6, 0, qMax(0.0, avail - lw - 6), h));
        break;
    }
    }
    // Done last and for all styles; a label hidden here is also skipped by cellTexts.
    for (Label* l : {text_, detail_})
        if (l)
            l->setHidden(l->text().isEmpty());
}

void TableViewCell::paintContent(QPainter& p)
{
    if ((selected_ || highlighted_) && selectionStyle_ != CellSelectionStyle::None && !selectedBackgroundView_
        && !multiSelect_)
        p.fillRect(rect(), QColor(217, 217, 217));
    const double w = width(), h = height();
    if (editing_ && multiSelect_) {
        const QRectF c(10, h / 2 - 11, 22, 22);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(tintColor());
            p.drawEllipse(c);
            p.setPen(QPen(Qt::white, 2));
            QPainterPath tick;
            tick.moveTo(c.left() + 6, c.center().y());
            tick.lineTo(c.left() + 10, c.bottom() - 7);
            tick.lineTo(c.right() - 5, c.top() + 7);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            p.setPen(QPen(QColor(199, 199, 204), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c);
        }
    } else if (editing_) {
        const QRectF c(10, h / 2 - 11, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 59, 48));
        p.drawEllipse(c);
        p.fillRect(QRectF(c.left() + 5, c.center().y() - 1, 12, 2), Qt::white);
    }
    if (!accessoryView_ && !editing_) {
        const double cy = h / 2;
        if (accessory_ == CellAccessory::DisclosureIndicator) {
            p.setPen(QPen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath chevron;
            chevron.moveTo(w - 20, cy - 6.5);
            chevron.lineTo(w - 14, cy);
            chevron.lineTo(w - 20, cy + 6.5);
            p.drawPath(chevron);
        } else if (accessory_ == CellAccessory::Checkmark) {
            p.setPen(QPen(tintColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(w - 28, cy);
            tick.lineTo(w - 23, cy + 5);
            tick.lineTo(w - 14, cy - 6);
            p.drawPath(tick);
        } else if (accessory_ == CellAccessory::DetailDisclosureButton) {
            p.setPen(QPen(tintColor(), 1.2));
            p.setBrush(Qt::NoBrush);
            // Drawn only, not a control of its own: a tap here reaches cellTapped like one
            // elsewhere in the row.
            p.drawEllipse(QRectF(w - 33, cy - 11, 22, 22));
            p.setFont(Font::boldSystemFont(13));
            p.drawText(QRectF(w - 33, cy - 11, 22, 22), Qt::AlignCenter, QStringLiteral("i"));
        }
    }
    if (separatorVisible_) {
        const QColor c = separatorColor_.isValid() ? separatorColor_ : Colors::separator();
        // Follows the content to the right in editing mode, so an inset of 15 becomes 53.
        const double left = separatorInset.left + (editing_ ? kEditingIndent : 0);
        p.fillRect(QRectF(left, h - 0.5, qMax(0.0, w - left - separatorInset.right), 0.5), c);
    }
}

void TableViewCell::mousePressEvent(QMouseEvent* event)
{
    View::mousePressEvent(event);
    event->accept();
    pressed_ = true;
    pressAt_ = event->position();
    TableView* t = table();
    if (t && !deleteButton_ && (t->allowsSelection || editing_))
        setHighlighted(true);
}

void TableViewCell::mouseMoveEvent(QMouseEvent* event)
{
    View::mouseMoveEvent(event);
    if (!pressed_)
        return;
    const Point d = event->position() - pressAt_;
    if (qAbs(d.x()) > 10 || qAbs(d.y()) > 10)
        setHighlighted(false);
    if (d.x() < -kSwipeDistance && qAbs(d.y()) < kSwipeDistance) {
        // Ending the press here reports one swipe per press and keeps the release from counting as
        // a tap. A move by (-35, 5) qualifies; (-35, 32) does not.
        pressed_ = false;
        if (TableView* t = table())
            t->cellSwiped(this);
    }
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler may run code that deletes this cell, so nothing of it is touched until the
    // pointer has been checked.
    QPointer<TableViewCell> self(this);
    View::mouseReleaseEvent(event);
    if (!self)
        return;
    // The press state is reset before the checks below, so a release that isn't a tap leaves no
    // highlight behind.
    const bool wasPressed = pressed_;
    pressed_ = false;
    setHighlighted(false);
    if (!wasPressed || !QRectF(rect()).contains(event->position()))
        return;
    // Stricter than the check in mouseMoveEvent, since both axes are added: a move of 6 and 6
    // keeps the highlight but sums to 12 and isn't a tap.
    if ((event->position() - pressAt_).manhattanLength() > 10)
        return;
    TableView* t = table();
    if (!t)
        return;
    if (editing_ && !multiSelect_ && event->position().x() < kEditingIndent) {
        t->cellSwiped(this); // the red minus mark
        return;
    }
    t->cellTapped(this);
}

void TableViewCell::showDeleteConfirmation(const QString& title)
{
    if (!deleteButton_) {
        deleteButton_ = new Button(Rect(), this);
        deleteButton_->setBackgroundColor(QColor(255, 59, 48));
        deleteButton_->setTitleColor(Qt::white);
        deleteButton_->titleLabel()->setFont(Font::systemFont(17));
        QPointer<TableViewCell> self(this);
        deleteButton_->addAction(ControlEvent::TouchUpInside, [self] {
            // The tap counts only while this cell is still the one the table holds as swiped.
            if (self)
                if (TableView* t = self->table())
                    if (t->swiped_ == self)
                        t->confirmDelete();
        });
    }
    deleteButton_->setTitle(title);
    deleteButton_->raise();
    layoutSubviews();
}

void TableViewCell::hideDeleteConfirmation()
{
    if (!deleteButton_)
        return;
    deleteButton_->setHidden(true);
    // Deferred, so the button outlives a call made from its own tap action. Clearing the pointer
    // before the layout lets the content slide back.
    deleteButton_->deleteLater();
    deleteButton_ = nullptr;
    layoutSubviews();
}

} // namespace ui
