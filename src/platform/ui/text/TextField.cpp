/*
 * Wraps a one-line Qt editor in a view and joins it to the shared text core, the editing hooks and
 * the control events. A change in the editor sets the drawing font first, then goes to the core,
 * which works on the editor through the small overrides here. textDidChange() refreshes the clear
 * button and side views before it tells the handlers. Focus and presses on the editor pass through
 * the event filter, so editing starts only if the field can become first responder. Hooks and
 * handlers may delete the field, so several methods hold a QPointer to it and stop once it is
 * gone.
 */
#include "platform/ui/text/TextField.h"

#include "platform/core/ActionHold.h"
#include "platform/ui/core/Responder_p.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/core/Touches_p.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>

#include <cmath>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {

//! The clear button: a grey circle with a cross.
class ClearButton : public View {
public:
    using View::View;
    void paintContent(QPainter& p) override
    {
        // In the 22 by 22 button the circle spans 4 to 18 on both axes, and the cross, inset by 4
        // more, runs from 8 to 14.
        const QRectF c(width() / 2 - 7, height() / 2 - 7, 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(180, 180, 185));
        p.drawEllipse(c);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(c.topLeft() + QPointF(4, 4), c.bottomRight() - QPointF(4, 4));
        p.drawLine(QPointF(c.right() - 4, c.top() + 4), QPointF(c.left() + 4, c.bottom() - 4));
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return QStringLiteral("清除文本"); }
};

//! The font a secure field draws its dots ("•") in: the field's own, its
//! Latin face first. The Chinese face draws a dot a full em wide, so 25 of
//! them ran past the field and scrolled the first one half out at the inset;
//! the Latin face's dot is narrower than a letter.
QFont dotFont(const QFont& font)
{
    // Starting from a copy keeps the size and weight. The family is removed before it is prepended
    // so that it stands in the list once, at the front, with the others left as fallbacks.
    QFont dots = font;
    QStringList families = font.families();
    families.removeAll(QStringLiteral("DejaVu Sans"));
    families.prepend(QStringLiteral("DejaVu Sans"));
    dots.setFamilies(families);
    return dots;
}

bool showsFor(TextFieldViewMode mode, bool editing)
{
    switch (mode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return editing;
    case TextFieldViewMode::UnlessEditing:
        return !editing;
    case TextFieldViewMode::Always:
        return true;
    }
    return false;
}

} // namespace

TextField::TextField(QWidget* parent) : TextInput(parent) { init(); }
TextField::TextField(const Rect& frame, QWidget* parent) : TextInput(frame, parent) { init(); }

void TextField::init()
{
    edit_ = new QLineEdit(this);
    giveOwnTap(this);
    // The editor is the field on the accessibility bus; this view only groups it.
    setProperty(kEditorInside, true);
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Needs edit_ to exist already, since setFont() applies the font to the editor at once.
    setFont(Font::systemFont(17));
    edit_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; lineedit-password-character: 8226; }"));
    edit_->installEventFilter(this);
    // Shown with the field, also when the field is made on a view already on screen;
    // it takes the focus only from a touch or becomeFirstResponder(), never by itself
    // when its window becomes active (a first responder is always asked for).
    edit_->setFocusPolicy(Qt::ClickFocus);
    edit_->show();
    auto* clear = new ClearButton(Rect(0, 0, 22, 22), this);
    clear->setHidden(true);
    QPointer<TextField> self(this);
    clear->onTap([self] {
        if (self)
            self->pressClear();
    });
    clearButton_ = clear;
    // Every road text arrives by (a key, paste, drop, undo, the accessibility
    // bus) ends here.
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires for text set by code, and the font must follow there too: a
        // secure field changes between the placeholder's font and the dots' font as its text
        // becomes empty or not.
        applyFont();
        core_.editorChanged();
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { pressReturn(); });
    layoutSubviews();
}

void TextField::setText(const QString& text)
{
    core_.setText(text);
    updateChrome();
}

QWidget* TextField::editor() const { return edit_; }
QString TextField::editorText() const { return edit_->text(); }
void TextField::setEditorText(const QString& text) { edit_->setText(text); }
void TextField::setEditorCursor(int position) { edit_->setCursorPosition(position); }

std::pair<int, int> TextField::editorSelection() const
{
    // With no selection Qt gives a selection start of -1, so the cursor is reported instead.
    if (edit_->hasSelectedText())
        return {edit_->selectionStart(), int(edit_->selectedText().size())};
    return {edit_->cursorPosition(), 0};
}

bool TextField::removeEditorSelection()
{
    // Without a selection del() would delete the character after the cursor, so that case has to
    // stop here.
    if (!edit_->hasSelectedText())
        return false;
    edit_->del();
    return true;
}

void TextField::replaceInEditor(int position, int length, const QString& text)
{
    // setText() leaves the cursor at the end, so it is placed afterwards. Replacing 2 characters
    // at 1 in "abcd" by "xyz" gives "axyzd" with the cursor at 4.
    edit_->setText(edit_->text().replace(position, length, text));
    edit_->setCursorPosition(position + int(text.size()));
}

bool TextField::allowsEdit(int position, int length, const QString& replacement)
{
    return !shouldChangeCharacters || shouldChangeCharacters(position, length, replacement);
}

bool TextField::fits(const QString& before, const QString& after) const
{
    // Text that code set beyond the limit can still be edited as long as it does not grow: with a
    // limit of 5, going from 8 characters to 7 passes and from 8 to 9 does not. Zero or a negative
    // limit means none.
    return maxLength <= 0 || after.size() <= maxLength || after.size() <= before.size();
}

void TextField::textDidChange()
{
    // The chrome comes first because a handler may delete the field; nothing here touches it after
    // send().
    updateChrome();
    send(ControlEvent::EditingChanged);
}

void TextField::setPlaceholder(const QString& text)
{
    placeholder_ = text;
    edit_->setPlaceholderText(text);
    edit_->setAccessibleName(text);
}

void TextField::setPlaceholderColor(const QColor& color)
{
    // Changes one role in a copy of the current palette, so the text colour set by setTextColor()
    // is kept.
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::PlaceholderText, color);
    edit_->setPalette(pal);
}

QFont TextField::font() const { return font_; }
void TextField::setFont(const QFont& font)
{
    font_ = font;
    applyFont();
}

void TextField::applyFont()
{
    // The placeholder keeps the field's font; only the dots take their own.
    const QFont drawn = secure_ && !edit_->text().isEmpty() ? dotFont(font_) : font_;
    // This runs on each text change, so the editor's font is set only when it really differs.
    if (edit_->font() != drawn)
        edit_->setFont(drawn);
    // Must follow the font change, as the dot is measured in the editor's current font.
    alignDots();
}

void TextField::alignDots()
{
    // Dots that run past the field scroll with the caret at the end; the
    // editor's room is made a whole number of dots wide, so the first dot
    // seen at the inset is whole, not cut in half.
    int margin = 0;
    if (secure_ && !edit_->text().isEmpty()) {
        // With an editor 200 wide the room is 196. Dots 9 wide overflow it from the 22nd on, and
        // the margin becomes 196 mod 9 = 7, leaving 189, which is 21 whole dots.
        const double dot = QFontMetricsF(edit_->font()).horizontalAdvance(QChar(0x2022));
        const int room = edit_->width() - 4; // inside the editor's 2 px margins each side
        if (dot > 0 && room > dot && edit_->text().size() * dot > room)
            margin = int(std::fmod(double(room), dot));
    }
    // The margin goes back to 0 once the dots fit again or the field is no longer secure.
    if (edit_->textMargins().left() != margin)
        edit_->setTextMargins(margin, 0, 0, 0);
}

void TextField::setTextColor(const QColor& color)
{
    color_ = color;
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, color);
    edit_->setPalette(pal);
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    Qt::Alignment a = Qt::AlignVCenter;
    a |= alignment == TextAlignment::Center ? Qt::AlignHCenter
         : alignment == TextAlignment::Right ? Qt::AlignRight
                                              : Qt::AlignLeft;
    edit_->setAlignment(a);
}

void TextField::setSecureTextEntry(bool secure)
{
    secure_ = secure;
    edit_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    applyFont();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    border_ = style;
    if (style == TextBorderStyle::RoundedRect) {
        setBackgroundColor(Qt::white);
        setCornerRadius(5);
        setBorder(0.5, QColor(204, 204, 204));
    } else if (style == TextBorderStyle::Line || style == TextBorderStyle::Bezel) {
        setBorder(1, QColor(170, 170, 170));
    } else {
        setBorder(0, Qt::black);
    }
    // The style also decides the inset, which is 0 for None and 7 for the others, so the editor
    // has to be placed again.
    layoutSubviews();
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    clearButtonMode = mode;
    updateChrome();
}

void TextField::setEnabled(bool enabled)
{
    // Set before the resign below, so that whatever the resign sets off already finds a field that
    // refuses to begin editing.
    enabled_ = enabled;
    edit_->setEnabled(enabled);
    QWidget::setEnabled(enabled);
    if (!enabled)
        resignFirstResponder();
}

void TextField::setLeftView(View* view, TextFieldViewMode mode)
{
    // The field disposes of the view it replaces. Passing the same view again keeps it and changes
    // only its mode; null takes the view away.
    if (left_ && left_ != view)
        left_->deleteLater();
    left_ = view;
    leftMode_ = mode;
    if (view)
        addSubview(view);
    layoutSubviews();
}

void TextField::setRightView(View* view, TextFieldViewMode mode)
{
    if (right_ && right_ != view)
        right_->deleteLater();
    right_ = view;
    rightMode_ = mode;
    if (view)
        addSubview(view);
    layoutSubviews();
}

void TextField::addAction(ControlEvent event, std::function<void()> handler)
{
    // An empty function is dropped here because calling it in send() would throw.
    if (handler)
        handlers_[event].push_back(std::move(handler));
}

void TextField::send(ControlEvent event)
{
    auto it = handlers_.find(event);
    if (it == handlers_.end())
        return;
    // Iterates over a copy, since a handler may add another for the same event and so move the
    // stored list. The added one runs from the next send.
    const auto list = it->second;
    QPointer<TextField> self(this);
    for (const auto& h : list) {
        h();
        if (!self)
            return;
    }
}

void TextField::pressReturn()
{
    const ReturnKeyPress returning;
    QPointer<TextField> self(this);
    // Return acts as a tap does: what it sets going (a search) holds the
    // field, and a second Return while that runs does nothing.
    platform::ActionHold::tap(this, [&] {
        if (shouldReturn)
            shouldReturn();
        if (!self)
            return;
        // Return ends editing only when someone listens for EditingDidEndOnExit; otherwise the
        // field stays first responder.
        if (!handlers_[ControlEvent::EditingDidEndOnExit].empty()) {
            send(ControlEvent::EditingDidEndOnExit);
            if (self)
                resignFirstResponder();
        }
    });
}

void TextField::pressClear()
{
    if (shouldClear && !shouldClear())
        return;
    // This is the path for text set by code, so shouldClear is the only question asked and
    // shouldChangeCharacters is not. The change event is therefore sent here.
    setText(QString());
    send(ControlEvent::EditingChanged);
}

int TextField::cursorPosition() const { return edit_->cursorPosition(); }
void TextField::setCursorPosition(int position) { edit_->setCursorPosition(position); }

QString TextField::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    // A secure field gives one dot for each character, so "abc" reads as three dots and not as
    // typed.
    if (!edit_->text().isEmpty())
        return secure_ ? QString(edit_->text().size(), QChar(0x2022)) : edit_->text();
    return placeholder_;
}

// A disabled field refuses without calling the hook.
bool TextField::shouldBeginEditing() { return enabled_ && (!shouldBeginEditingHook || shouldBeginEditingHook()); }
bool TextField::shouldEndEditing() { return !shouldEndEditingHook || shouldEndEditingHook(); }

void TextField::didBeginEditing()
{
    updateChrome();
    QPointer<TextField> self(this);
    if (didBeginEditingHook)
        didBeginEditingHook();
    if (self)
        send(ControlEvent::EditingDidBegin);
}

void TextField::didEndEditing()
{
    // Comes first so that the marked text is settled before the hook and the EditingDidEnd
    // handlers read the text.
    core_.endComposition();
    updateChrome();
    QPointer<TextField> self(this);
    if (didEndEditingHook)
        didEndEditingHook();
    if (self)
        send(ControlEvent::EditingDidEnd);
}

QWidget* TextField::focusTarget() { return edit_; }

void TextField::updateChrome()
{
    const bool editing = isFirstResponder();
    const bool showClear = showsFor(clearButtonMode, editing) && !edit_->text().isEmpty();
    clearButton_->setHidden(!showClear);
    if (left_)
        left_->setHidden(!showsFor(leftMode_, editing));
    // The clear button and the right view share the same edge, so the right view gives way while
    // the button shows.
    if (right_)
        right_->setHidden(!showsFor(rightMode_, editing) || showClear);
    // Has to come last: the layout reads the hidden states set above to find the editor's room.
    layoutSubviews();
}

void TextField::layoutSubviews()
{
    if (!edit_)
        return;
    // For a rounded field 200 wide with a left view of 30 and the clear button showing, left is
    // max(7, 30) = 30 and right is 200 - 29 = 171, so the editor is 141 wide. With neither it runs
    // from 7 to 193.
    const double pad = (border_ == TextBorderStyle::None) ? 0 : 7;
    double left = pad, right = width() - pad;
    if (left_ && !left_->isHiddenView()) {
        const Size s = left_->frame().size();
        left_->setFrame(Rect(0, (height() - s.height()) / 2, s.width(), s.height()));
        left = qMax(left, s.width());
    }
    if (!clearButton_->isHiddenView()) {
        clearButton_->setFrame(Rect(width() - 27, (height() - 22) / 2, 22, 22));
        right = width() - 29;
    } else if (right_ && !right_->isHiddenView()) {
        const Size s = right_->frame().size();
        right_->setFrame(Rect(width() - s.width(), (height() - s.height()) / 2, s.width(), s.height()));
        right = width() - s.width();
    }
    // In a field too narrow for its side views right falls below left, and the width is held at 0.
    // The dots are aligned afterwards because their margin depends on this width.
    edit_->setGeometry(QRect(qRound(left), 0, qMax(0, qRound(right - left)), qRound(height())));
    alignDots();
}

void TextField::paintContent(QPainter&) {}

bool TextField::eventFilter(QObject* watched, QEvent* event)
{
    // The core looks first, so input-method events it takes never reach the line edit.
    if (core_.inputMethodEvent(watched, event))
        return true;
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn && !isFirstResponder()) {
            // When editing is refused the focus is given back and the event swallowed, so the
            // editor does not act as if it were being edited.
            if (!becomeFirstResponder()) {
                edit_->clearFocus();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress && !isFirstResponder()) {
            // A refused press stops here; an accepted one goes on to the line edit, which places
            // the cursor where it was pressed.
            if (!becomeFirstResponder())
                return true;
        }
    }
    return ResponderView::eventFilter(watched, event);
}

} // namespace ui
