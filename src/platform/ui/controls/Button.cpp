/*
 * Draws a button from values kept per control state and lays out its picture and title as one
 * group. The per-state setters store into a map and call stateChanged(), which copies the current
 * title, colour and shadow into the child label, then lays out and repaints. Lookups go through
 * pick(), which settles which stored value stands for a combined state. imageRect() places the
 * picture and titleRect() builds on it; paintContent() draws the background, picture and built-in
 * glyph, while the label draws the title itself.
 */
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Responder_p.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"

#include <QPainter>

namespace ui {

Button::Button(ButtonType type, QWidget* parent) : Button(Rect(), parent, type) {}

Button::Button(const Rect& frame, QWidget* parent, ButtonType type) : Control(frame, parent), type_(type)
{
    // A child widget, so Qt deletes it with the button. It has to exist before stateChanged()
    // below writes to it.
    titleLabel_ = new Label(Rect(), this);
    titleLabel_->setFont(Font::systemFont(type == ButtonType::System ? 15 : 15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    titleLabel_->setAccessibleName(QString());
    // The title is read through the button, not as a text of its own.
    titleLabel_->setProperty(kReadByParent, true);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The invalid colour stored for the other types is a marker that titleColorForState() swaps
    // for the tint at each lookup.
    if (type == ButtonType::Custom)
        titleColors_[StateNormal] = Qt::white;
    else
        titleColors_[StateNormal] = QColor(); // the tint colour
    // Only an empty frame gets the default size; one given by the caller is kept.
    if (type == ButtonType::ContactAdd && frame.isEmpty())
        applyFrame(Rect(0, 0, 22, 22));
    stateChanged();
}

// An exact match wins, then disabled, selected and highlighted are tried in that order, then
// normal. For selected plus highlighted with values for normal and highlighted only, the selected
// lookup misses and the highlighted value is returned. The fallback is used only when normal has
// no entry either; an entry holding an empty value still counts as found.
template <typename T>
T Button::pick(const std::map<unsigned, T>& values, unsigned state, const T& fallback)
{
    auto it = values.find(state);
    if (it != values.end())
        return it->second;
    // A combined state falls back to its parts: selected before highlighted.
    for (unsigned part : {unsigned(StateDisabled), unsigned(StateSelected), unsigned(StateHighlighted)})
        if (state & part) {
            it = values.find(part);
            if (it != values.end())
                return it->second;
        }
    it = values.find(StateNormal);
    return it != values.end() ? it->second : fallback;
}

void Button::setTitle(const QString& title, unsigned state)
{
    titles_[state] = title;
    stateChanged();
}

QString Button::titleForState(unsigned state) const { return pick(titles_, state, QString()); }

void Button::setTitleColor(const QColor& color, unsigned state)
{
    titleColors_[state] = color;
    stateChanged();
}

QColor Button::titleColorForState(unsigned state) const
{
    QColor c = pick(titleColors_, state, QColor());
    // No valid colour was stored, so the tint stands in, at 30 percent opacity while highlighted.
    // Disabled is tested last, so its grey overrides the highlight.
    if (!c.isValid()) {
        c = tintColor();
        if (state & StateHighlighted)
            c.setAlphaF(0.3);
        if (state & StateDisabled)
            c = QColor(146, 146, 146);
    }
    return c;
}

void Button::setTitleShadowColor(const QColor& color, unsigned state)
{
    shadowColors_[state] = color;
    stateChanged();
}

void Button::setImage(const Image& image, unsigned state)
{
    images_[state] = image;
    stateChanged();
}

Image Button::imageForState(unsigned state) const { return pick(images_, state, Image()); }

void Button::setBackgroundImage(const Image& image, unsigned state)
{
    backgrounds_[state] = image;
    stateChanged();
}

Image Button::backgroundImageForState(unsigned state) const { return pick(backgrounds_, state, Image()); }

void Button::setFont(const QFont& font)
{
    titleLabel_->setFont(font);
    // The title's width feeds both imageRect() and titleRect(), so a new font can move the picture
    // as well.
    relayout();
}

void Button::stateChanged()
{
    const unsigned s = state();
    titleLabel_->setText(titleForState(s));
    titleLabel_->setTextColor(titleColorForState(s));
    const QColor shadow = pick(shadowColors_, s, QColor());
    if (shadow.isValid())
        titleLabel_->setShadow(shadow, titleLabel_->property("shadowOffset").toPointF());
    relayout();
}

void Button::relayout()
{
    layoutSubviews();
    update();
}

Rect Button::imageRect() const
{
    const Image img = currentImage();
    if (img.isNull())
        return Rect();
    const Rect content = contentEdgeInsets.inset(QRectF(rect()));
    const QString title = currentTitle();
    if (title.isEmpty()) {
        // A picture alone is laid out in the content less its insets, shrunk
        // (keeping its shape) where it does not fit.
        const Rect area = imageEdgeInsets.inset(content);
        if (contentHorizontalAlignment == ContentHorizontalAlignment::Fill)
            return area;
        // A 40 by 20 picture in a 30 by 30 area becomes 30 by 15 and sits 7.5 below the top. The
        // clamps to zero cover insets larger than the button.
        Size size = img.size();
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(Size(qMax(0.0, area.width()), qMax(0.0, area.height())), Qt::KeepAspectRatio);
        double x = area.left() + (area.width() - size.width()) / 2;
        if (contentHorizontalAlignment == ContentHorizontalAlignment::Left)
            x = area.left();
        else if (contentHorizontalAlignment == ContentHorizontalAlignment::Right)
            x = area.right() - size.width();
        return Rect(x, area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    }
    const Size is = img.size();
    const double titleW = title.isEmpty() ? 0 : Text::widthWithFont(title, titleLabel_->font());
    // Picture and title are aligned as one group. In a content 100 wide, a picture of 20 and a
    // title of 60 make 80, so centring starts the picture 10 in and the title at 30. A centred
    // group wider than the content starts at its left edge.
    double total = is.width() + titleW;
    double x;
    switch (contentHorizontalAlignment) {
    case ContentHorizontalAlignment::Left:
        x = content.left();
        break;
    case ContentHorizontalAlignment::Right:
        x = content.right() - total;
        break;
    default:
        x = content.left() + (content.width() - qMin(total, content.width())) / 2;
    }
    Rect r(x, content.top() + (content.height() - is.height()) / 2, is.width(), is.height());
    if (contentHorizontalAlignment == ContentHorizontalAlignment::Fill)
        r = content;
    return imageEdgeInsets.inset(r);
}

Rect Button::titleRect() const
{
    const Rect content = contentEdgeInsets.inset(QRectF(rect()));
    const Rect img = imageRect();
    const QString title = currentTitle();
    if (title.isEmpty())
        return Rect();
    // The extra point keeps the label wider than the measured text, since a label elides text that
    // exceeds its width. Beside a picture the title gets only what is left over, which can be
    // negative and is clamped to zero below.
    const double w = qMin(Text::widthWithFont(title, titleLabel_->font()) + 1,
                          content.width() - (img.isNull() ? 0 : img.width()));
    const double h = Font::lineHeight(titleLabel_->font());
    double x;
    // Adding the right inset back undoes what imageRect() took off, so image insets shift the
    // picture without moving the start of the title.
    if (!img.isNull())
        x = img.right() + imageEdgeInsets.right;
    else if (contentHorizontalAlignment == ContentHorizontalAlignment::Left)
        x = content.left();
    else if (contentHorizontalAlignment == ContentHorizontalAlignment::Right)
        x = content.right() - w;
    else
        x = content.left() + (content.width() - w) / 2;
    Rect r(x, content.top() + (content.height() - h) / 2, qMax(0.0, w), h);
    return titleEdgeInsets.inset(r);
}

void Button::layoutSubviews()
{
    if (titleLabel_)
        titleLabel_->setFrame(titleRect());
}

Size Button::sizeThatFits(const Size&) const
{
    // The offered size is ignored, and the title and image insets do not count. The normal
    // background sets a lower bound. Fractions round up: a title 41.3 wide with 10 of content
    // inset on each side gives 42.3 + 20 = 62.3, so 63.
    const Image img = currentImage();
    const QString title = currentTitle();
    double w = img.size().width() + (title.isEmpty() ? 0 : Text::widthWithFont(title, titleLabel_->font()) + 1);
    double h = qMax(img.size().height(), title.isEmpty() ? 0.0 : Font::lineHeight(titleLabel_->font()));
    const Image bg = backgroundImageForState(StateNormal);
    w = qMax(w + contentEdgeInsets.left + contentEdgeInsets.right, bg.size().width());
    h = qMax(h + contentEdgeInsets.top + contentEdgeInsets.bottom, bg.size().height());
    if (type_ == ButtonType::System)
        h = qMax(h, 30.0);
    return Size(qCeil(w), qCeil(h));
}

QString Button::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    const QString t = currentTitle();
    if (!t.isEmpty())
        return t;
    // A picture only: the reader says the picture's name, never its file name.
    const Image img = currentImage();
    if (!img.name().isEmpty())
        return spokenPictureName(img.name());
    if (!backgroundImageForState(StateNormal).name().isEmpty())
        return spokenPictureName(backgroundImageForState(StateNormal).name());
    // No words of its own: a label laid over it may lend its text; a number
    // such as the tag means nothing to a person.
    return {};
}

void Button::paintContent(QPainter& p)
{
    const unsigned s = state();
    const Image bg = backgroundImageForState(s);
    if (!bg.isNull())
        bg.draw(p, QRectF(rect()));
    const Image img = imageForState(s);
    if (!img.isNull()) {
        p.save();
        // The picture is dimmed only when none was stored for that very state. setOpacity()
        // replaces rather than multiplies, so highlighted and disabled together paint at 0.5.
        if ((s & StateHighlighted) && adjustsImageWhenHighlighted && !images_.count(StateHighlighted))
            p.setOpacity(0.6);
        if (s & StateDisabled && !images_.count(StateDisabled))
            p.setOpacity(0.5);
        img.draw(p, imageRect());
        p.restore();
    }
    if (type_ == ButtonType::ContactAdd || type_ == ButtonType::InfoLight || type_ == ButtonType::DetailDisclosure) {
        // The plus keeps 5 off each side of this circle, so its strokes are 10 long.
        const QRectF c(width() / 2 - 10, height() / 2 - 10, 20, 20);
        p.setPen(QPen(tintColor(), 1.5));
        p.drawEllipse(c);
        if (type_ == ButtonType::ContactAdd) {
            p.drawLine(QPointF(c.center().x(), c.top() + 5), QPointF(c.center().x(), c.bottom() - 5));
            p.drawLine(QPointF(c.left() + 5, c.center().y()), QPointF(c.right() - 5, c.center().y()));
        } else {
            p.setFont(Font::boldSystemFont(13));
            p.drawText(c, Qt::AlignCenter, QStringLiteral("i"));
        }
    }
    // With neither background picture nor image, a press shows as a faint black veil over the fill
    // colour.
    if ((s & StateHighlighted) && bg.isNull() && img.isNull() && backgroundColor().alpha() > 0)
        p.fillRect(rect(), QColor(0, 0, 0, 40));
}

} // namespace ui
