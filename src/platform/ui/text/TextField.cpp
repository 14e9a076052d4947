#include "platform/ui/text/TextField.h"
#include "platform/ui/core/Responder_p.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/text/TextEditing_p.h"
#include "platform/ui/core/Touches_p.h"

#include <QEvent>
#include <QLineEdit>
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

TextField::TextField(QWidget* parent) : ResponderView(parent) { init(); }
TextField::TextField(const Rect& frame, QWidget* parent) : ResponderView(frame, parent) { init(); }

void TextField::init()
{
    edit_ = new QLineEdit(this);
    giveOwnTap(this);
    // The editor is the field on the accessibility bus; this view only groups it.
    setProperty(kEditorInside, true);
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setFont(Font::systemFont(17));
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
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
    // bus) ends here; the editor holds the change already, so the question sees
    // the text as it was, as it does for an edit made through replaceRange().
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& now) {
        if (applying_ || forwardingPreedit_ || now == before_)
            return;
        marked_.clear(); // a key of its own ends any composition
        const TextEdit e = diffText(before_, now);
        const bool tooLong = maxLength > 0 && now.size() > maxLength && now.size() > before_.size();
        bool refused = tooLong;
        if (!refused && shouldChangeCharacters) {
            asking_ = true;
            QPointer<TextField> self(this);
            refused = !shouldChangeCharacters(e.position, e.length, e.replacement);
            if (!self)
                return;
            asking_ = false;
        }
        if (refused) {
            applying_ = true;
            edit_->setText(before_);
            edit_->setCursorPosition(qMin(int(before_.size()), e.position + e.length));
            applying_ = false;
            return;
        }
        before_ = now;
        updateChrome();
        send(ControlEvent::EditingChanged);
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { pressReturn(); });
    layoutSubviews();
}

QString TextField::text() const { return marked_.appliedTo(asking_ ? before_ : edit_->text()); }

void TextField::setText(const QString& text)
{
    if (marked_.active()) {
        marked_.clear();
        forwardingPreedit_ = true;
        showPreedit(edit_, QString());
        forwardingPreedit_ = false;
    }
    applying_ = true;
    edit_->setText(text);
    applying_ = false;
    before_ = edit_->text();
    updateChrome();
}

void TextField::setPlaceholder(const QString& text)
{
    placeholder_ = text;
    edit_->setPlaceholderText(text);
    edit_->setAccessibleName(text);
}

void TextField::setPlaceholderColor(const QColor& color)
{
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::PlaceholderText, color);
    edit_->setPalette(pal);
}

QFont TextField::font() const { return edit_->font(); }
void TextField::setFont(const QFont& font) { edit_->setFont(font); }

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
    layoutSubviews();
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    clearButtonMode = mode;
    updateChrome();
}

void TextField::setEnabled(bool enabled)
{
    enabled_ = enabled;
    edit_->setEnabled(enabled);
    QWidget::setEnabled(enabled);
    if (!enabled)
        resignFirstResponder();
}

void TextField::setLeftView(View* view, TextFieldViewMode mode)
{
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
    if (handler)
        handlers_[event].push_back(std::move(handler));
}

void TextField::send(ControlEvent event)
{
    auto it = handlers_.find(event);
    if (it == handlers_.end())
        return;
    const auto list = it->second;
    QPointer<TextField> self(this);
    for (const auto& h : list) {
        h();
        if (!self)
            return;
    }
}

bool TextField::replaceRange(int position, int length, const QString& text)
{
    const QString current = edit_->text();
    position = qBound(0, position, int(current.size()));
    length = qBound(0, length, int(current.size()) - position);
    if (!enabled_)
        return false;
    if (shouldChangeCharacters && !shouldChangeCharacters(position, length, text))
        return false;
    QString next = current;
    next.replace(position, length, text);
    if (maxLength > 0 && next.size() > maxLength && next.size() > current.size())
        return false;
    applying_ = true;
    edit_->setText(next);
    edit_->setCursorPosition(position + int(text.size()));
    applying_ = false;
    before_ = next;
    updateChrome();
    send(ControlEvent::EditingChanged);
    return true;
}

bool TextField::insertText(const QString& text)
{
    if (marked_.active())
        unmarkText();
    int pos = edit_->cursorPosition();
    int len = 0;
    if (edit_->hasSelectedText()) {
        pos = edit_->selectionStart();
        len = int(edit_->selectedText().size());
    }
    return replaceRange(pos, len, text);
}

QString TextField::markedText() const { return marked_.active() ? marked_.text : QString(); }

std::pair<int, int> TextField::markedTextRange() const
{
    return marked_.active() ? std::pair<int, int>(marked_.position, int(marked_.text.size())) : std::pair<int, int>(-1, 0);
}

void TextField::setMarkedText(const QString& text)
{
    if (!enabled_ || secure_)
        return;
    if (!marked_.active()) {
        if (text.isEmpty())
            return;
        if (edit_->hasSelectedText()) {
            // The selection gives way to the composition.
            applying_ = true;
            edit_->del();
            applying_ = false;
            before_ = edit_->text();
        }
        marked_.position = edit_->cursorPosition();
    }
    marked_.text = text;
    if (text.isEmpty())
        marked_.clear();
    forwardingPreedit_ = true;
    showPreedit(edit_, text);
    forwardingPreedit_ = false;
    updateChrome();
    send(ControlEvent::EditingChanged);
}

bool TextField::commitMarkedText(const QString& chosen)
{
    const QString text = chosen; // may be the marked text itself, cleared below
    if (!marked_.active())
        return !text.isEmpty() && insertText(text);
    const int position = marked_.position;
    marked_.clear();
    forwardingPreedit_ = true;
    showPreedit(edit_, QString());
    forwardingPreedit_ = false;
    edit_->setCursorPosition(position);
    QPointer<TextField> self(this);
    if (!text.isEmpty() && replaceRange(position, 0, text))
        return true;
    // Nothing committed (or refused): the marked text is gone all the same.
    if (self) {
        updateChrome();
        send(ControlEvent::EditingChanged);
    }
    return text.isEmpty();
}

bool TextField::deleteBackward()
{
    if (marked_.active()) {
        // The delete key takes back one letter of the composition.
        setMarkedText(marked_.text.chopped(1));
        return true;
    }
    if (edit_->hasSelectedText())
        return replaceRange(edit_->selectionStart(), int(edit_->selectedText().size()), QString());
    const int pos = edit_->cursorPosition();
    if (pos <= 0)
        return false;
    const QString t = edit_->text();
    const int len = (pos >= 2 && t[pos - 1].isLowSurrogate() && t[pos - 2].isHighSurrogate()) ? 2 : 1;
    return replaceRange(pos - len, len, QString());
}

void TextField::pressReturn()
{
    const ReturnKeyPress returning;
    QPointer<TextField> self(this);
    if (shouldReturn)
        shouldReturn();
    if (!self)
        return;
    if (!handlers_[ControlEvent::EditingDidEndOnExit].empty()) {
        send(ControlEvent::EditingDidEndOnExit);
        if (self)
            resignFirstResponder();
    }
}

void TextField::pressClear()
{
    if (shouldClear && !shouldClear())
        return;
    setText(QString());
    send(ControlEvent::EditingChanged);
}

int TextField::cursorPosition() const { return edit_->cursorPosition(); }
void TextField::setCursorPosition(int position) { edit_->setCursorPosition(position); }

QString TextField::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    if (!edit_->text().isEmpty())
        return secure_ ? QString(edit_->text().size(), QChar(0x2022)) : edit_->text();
    return placeholder_;
}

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
    if (marked_.active())
        unmarkText();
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
    if (right_)
        right_->setHidden(!showsFor(rightMode_, editing) || showClear);
    layoutSubviews();
}

void TextField::layoutSubviews()
{
    if (!edit_)
        return;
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
    edit_->setGeometry(QRect(qRound(left), 0, qMax(0, qRound(right - left)), qRound(height())));
}

void TextField::paintContent(QPainter&) {}

bool TextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::InputMethod && !forwardingPreedit_) {
        applyInputMethodEvent(*this, *static_cast<QInputMethodEvent*>(event));
        return true;
    }
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn && !isFirstResponder()) {
            if (!becomeFirstResponder()) {
                edit_->clearFocus();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress && !isFirstResponder()) {
            if (!becomeFirstResponder())
                return true;
        }
    }
    return ResponderView::eventFilter(watched, event);
}

} // namespace ui
