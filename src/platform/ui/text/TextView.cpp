/*
 * Puts a plain-text editor inside a view and keeps the two in step. Text set by the owner goes
 * through core_, and the editor's change signals come back through it; the changes core_ makes
 * itself are not reported as caret moves. An event filter on the editor and its viewport sees
 * their input first: it starts editing on focus or press, opens detected links in read-only text
 * and hands on wheel movement the text cannot use. Whether the text is editable decides focus,
 * selection and links together, so those settings are applied again whenever it changes.
 */
#include "platform/ui/text/TextView.h"
#include "platform/ui/core/Responder_p.h"

#include "platform/ui/core/Application.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/text/GrowingTextView.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/core/Touches_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

namespace ui {

TextView::TextView(QWidget* parent) : TextInput(parent) { init(); }
TextView::TextView(const Rect& frame, QWidget* parent) : TextInput(frame, parent) { init(); }

void TextView::init()
{
    setBackgroundColor(Qt::white);
    edit_ = new QPlainTextEdit(this);
    giveOwnTap(this);
    // The editor is the field on the accessibility bus; this view only groups it.
    setProperty(kEditorInside, true);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setFont(Font::systemFont(12));
    // The transparent editor lets this view's own background colour show through.
    edit_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->installEventFilter(this);
    // Keys and focus changes arrive at the editor, mouse presses and wheel turns at its viewport,
    // so the filter has to sit on both.
    edit_->viewport()->installEventFilter(this);
    // Shown with the view, also when the view is made on a view already on screen;
    // it takes the focus only from a touch or becomeFirstResponder(), never by itself.
    edit_->setFocusPolicy(Qt::ClickFocus);
    edit_->show();
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { core_.editorChanged(); });
    // Moves of the caret that happen while core_ applies a change are not the person's, so the
    // owner doesn't hear of them.
    connect(edit_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!core_.applying() && didChangeSelection)
            didChangeSelection();
    });
    layoutSubviews();
}

void TextView::setText(const QString& text)
{
    core_.setText(text);
    // While it edits, the caret stands after the new text, as in a field
    // (the editor would put it at the start): the person's next keys follow
    // what the screen set.
    if (isFirstResponder())
        setEditorCursor(int(editorText().size()));
    // The stored link positions belong to the previous text and must be found again for the new
    // one.
    applyDetectors();
}

QWidget* TextView::editor() const { return edit_; }
QString TextView::editorText() const { return edit_->toPlainText(); }
void TextView::setEditorText(const QString& text) { edit_->setPlainText(text); }

// textCursor() returns a copy, so the moved cursor has to be set back to take effect. Moving
// without an anchor also drops any selection.
void TextView::setEditorCursor(int position)
{
    QTextCursor c = edit_->textCursor();
    c.setPosition(position);
    edit_->setTextCursor(c);
}

bool TextView::removeEditorSelection()
{
    QTextCursor c = edit_->textCursor();
    if (!c.hasSelection())
        return false;
    c.removeSelectedText();
    edit_->setTextCursor(c);
    return true;
}

// Selects the range and inserts over it: length 0 only inserts, an empty text only deletes. The
// range must lie inside the text. The caret ends after the inserted text: replacing 2 characters
// at 3 with "abcd" leaves it at 7.
void TextView::replaceInEditor(int position, int length, const QString& text)
{
    QTextCursor c(edit_->document());
    c.setPosition(position);
    c.setPosition(position + length, QTextCursor::KeepAnchor);
    c.insertText(text);
    edit_->setTextCursor(c);
}

// Without a hook every edit is allowed.
bool TextView::allowsEdit(int position, int length, const QString& replacement)
{
    return !shouldChangeText || shouldChangeText(position, length, replacement);
}

void TextView::textDidChange()
{
    // The owner's callback may delete this view, so the signal is emitted only if the view is
    // still there.
    QPointer<TextView> self(this);
    if (didChange)
        didChange();
    if (self)
        emit textChanged();
}

QFont TextView::font() const { return edit_->font(); }
void TextView::setFont(const QFont& font) { edit_->setFont(font); }

void TextView::setTextColor(const QColor& color)
{
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, color);
    edit_->setPalette(pal);
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    QTextOption opt = edit_->document()->defaultTextOption();
    opt.setAlignment(alignment == TextAlignment::Center  ? Qt::AlignHCenter
                     : alignment == TextAlignment::Right ? Qt::AlignRight
                                                         : Qt::AlignLeft);
    edit_->document()->setDefaultTextOption(opt);
}

// editable_ is set first because setSelectable() and applyDetectors() both read it.
void TextView::setEditable(bool editable)
{
    editable_ = editable;
    edit_->setReadOnly(!editable);
    // A read-only text takes no focus: no caret, no keyboard, whatever is tapped.
    edit_->setFocusPolicy(editable ? Qt::ClickFocus : Qt::NoFocus);
    if (!editable) {
        resignForced(this);
        edit_->clearFocus();
    }
    // setReadOnly() chooses interaction flags of its own; this puts back the ones that follow from
    // the remembered selectable_.
    setSelectable(selectable_);
    applyDetectors();
}

// While the text is editable the choice is only remembered, since editing needs the full
// interaction. It takes effect when setEditable(false) calls this again.
void TextView::setSelectable(bool selectable)
{
    selectable_ = selectable;
    Qt::TextInteractionFlags f = Qt::NoTextInteraction;
    if (editable_)
        f = Qt::TextEditorInteraction;
    else if (selectable)
        f = Qt::TextSelectableByMouse; // by the finger only: the keyboard's caret stays away
    edit_->setTextInteractionFlags(f);
}

void TextView::setScrollEnabled(bool enabled)
{
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is never shown; its enabled state serves as the switch that passWheelOn() reads to
    // decide whether the text may scroll.
    edit_->verticalScrollBar()->setEnabled(enabled);
}

void TextView::setTextContainerInset(const EdgeInsets& insets)
{
    inset_ = insets;
    layoutSubviews();
}

// Counts lines as the editor has wrapped them at its present width, with at least one for each
// paragraph, so empty ones or those not laid out yet still count. Four lines at a spacing of 15,
// insets of 8 above and below and a document margin of 4 give 60 + 16 + 8 = 84.
double TextView::contentHeight() const
{
    const QFontMetricsF fm(edit_->font());
    int lines = 0;
    for (QTextBlock b = edit_->document()->begin(); b.isValid(); b = b.next())
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    return lines * fm.lineSpacing() + inset_.top + inset_.bottom + 2 * edit_->document()->documentMargin();
}

// Measures in a document of its own, so no view is needed and no editor is disturbed. The result
// includes that document's default margin.
double TextView::heightForText(const QString& text, const QFont& font, double width, const EdgeInsets& insets)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setPlainText(text);
    // At least 1, because a negative text width would turn wrapping off when the insets are wider
    // than the view.
    doc.setTextWidth(qMax(1.0, width - insets.left - insets.right));
    return doc.size().height() + insets.top + insets.bottom;
}

double TextView::heightThatFits(double width) const { return heightForText(text(), font(), width, inset_); }

// Links are collected before phone numbers, because the phone pass checks its matches against the
// links already found.
QList<TextView::DetectedLink> TextView::detect(const QString& text, int types)
{
    QList<DetectedLink> found;
    if (types & DetectLink) {
        static const QRegularExpression link(QStringLiteral(R"((?:https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            QString address = m.captured(0);
            // The scheme is added for the URL only; position and length still describe the
            // characters as they stand in the text.
            if (!address.contains(QLatin1String("://")))
                address.prepend(QLatin1String("http://"));
            const QUrl url(address, QUrl::StrictMode);
            if (url.isValid())
                found.append({int(m.capturedStart()), int(m.capturedLength()), url});
        }
    }
    if (types & DetectPhoneNumber) {
        static const QRegularExpression phone(QStringLiteral(R"((?<![\d+])\+?\d[\d\- ]{5,}\d(?!\d))"));
        for (auto it = phone.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const int start = int(m.capturedStart());
            // Digits in a web address are not a phone number: a match that starts inside a found
            // link is dropped.
            const bool insideLink = std::any_of(found.begin(), found.end(), [&](const DetectedLink& l) {
                return start >= l.position && start < l.position + l.length;
            });
            QString digits;
            for (QChar c : m.captured(0))
                if (c.isDigit() || c == QLatin1Char('+'))
                    digits.append(c);
            // The pattern counts spaces and hyphens towards its length, so the digits are counted
            // again here. "12 - 34 5" matches with nine characters but has five digits and is
            // dropped; "555-0123" has seven and becomes tel:5550123.
            if (insideLink || digits.count(QRegularExpression(QStringLiteral("\\d"))) < 7)
                continue;
            found.append({start, int(m.capturedLength()), QUrl(QStringLiteral("tel:") + digits)});
        }
    }
    // Phone numbers were appended after all the links, so text order has to be restored.
    std::sort(found.begin(), found.end(), [](const DetectedLink& a, const DetectedLink& b) { return a.position < b.position; });
    return found;
}

void TextView::setDataDetectorTypes(int types)
{
    detectors_ = types;
    applyDetectors();
}

void TextView::applyDetectors()
{
    // Cleared before the early return, so an editable text or one without detectors has no links
    // left to open.
    links_.clear();
    if (detectors_ == DetectNone || editable_)
        return;
    links_ = detect(edit_->toPlainText(), detectors_);
    QTextCharFormat linkFormat;
    linkFormat.setForeground(QColor(0, 122, 255));
    linkFormat.setFontUnderline(true);
    // Qt's editor reports formatting as a text change too, so the colouring runs inside
    // core_.apply().
    core_.apply([&] {
        for (const DetectedLink& l : links_) {
            QTextCursor c(edit_->document());
            c.setPosition(l.position);
            c.setPosition(l.position + l.length, QTextCursor::KeepAnchor);
            c.mergeCharFormat(linkFormat);
        }
    });
}

bool TextView::openLinkAt(int position)
{
    // The end is exclusive: a link at 5 with length 3 answers for 5, 6 and 7.
    for (const DetectedLink& l : links_)
        if (position >= l.position && position < l.position + l.length)
            return Application::openURL(l.url);
    return false;
}

// Returns position and length, with the position at the lower end whichever way the selection was
// dragged; a bare caret has length 0.
std::pair<int, int> TextView::selectedRange() const
{
    const QTextCursor c = edit_->textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

void TextView::setSelectedRange(int position, int length)
{
    QTextCursor c(edit_->document());
    const int n = int(edit_->toPlainText().size());
    // Both ends are clamped separately: in a text of 10, position 8 with length 5 selects 8 to 10.
    c.setPosition(qBound(0, position, n));
    c.setPosition(qBound(0, position + length, n), QTextCursor::KeepAnchor);
    edit_->setTextCursor(c);
}

QString TextView::accessibleText() const
{
    return accessibleName().isEmpty() ? edit_->toPlainText() : accessibleName();
}

bool TextView::shouldBeginEditing() { return !shouldBeginEditingHook || shouldBeginEditingHook(); }
bool TextView::shouldEndEditing() { return !shouldEndEditingHook || shouldEndEditingHook(); }
void TextView::didBeginEditing()
{
    if (didBeginEditingHook)
        didBeginEditingHook();
}
void TextView::didEndEditing()
{
    // An input method's unfinished composition is ended before the owner hears that editing is
    // over.
    core_.endComposition();
    if (didEndEditingHook)
        didEndEditingHook();
}

QWidget* TextView::focusTarget() { return edit_; }

ReturnKeyType TextView::returnKeyKind() const
{
    // A growing text view's inner view shows the key its owner asks for.
    auto* growing = qobject_cast<const GrowingTextView*>(parentWidget());
    // The check on internalTextView() keeps any other text view placed in the growing view on its
    // own key.
    return growing && growing->internalTextView() == this ? growing->returnKeyType : returnKeyType;
}

void TextView::layoutSubviews()
{
    if (!edit_)
        return;
    // Insets wider or taller than the view give the editor size 0 rather than a negative one.
    edit_->setGeometry(QRect(qRound(inset_.left), qRound(inset_.top), qMax(0, qRound(width() - inset_.left - inset_.right)),
                             qMax(0, qRound(height() - inset_.top - inset_.bottom))));
}

// Returning true keeps the event from the editor. The order matters: wheel turns are settled first
// for every text, link taps only for read-only text, and the remaining steps only for editable
// text.
bool TextView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == edit_ || watched == edit_->viewport()) && event->type() == QEvent::Wheel)
        return passWheelOn(static_cast<QWheelEvent*>(event));
    if (watched == edit_->viewport() && !editable_ && !links_.isEmpty() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release that ends a drag selection must not open the link beneath it.
        if (!edit_->textCursor().hasSelection()) {
            const QTextCursor at = edit_->cursorForPosition(mouse->position().toPoint());
            if (openLinkAt(at.position()))
                return true;
        }
    }
    if (editable_ && core_.inputMethodEvent(watched, event))
        return true;
    if (watched == edit_ && editable_ && event->type() == QEvent::KeyPress && isFirstResponder()) {
        // A key the text refuses may end editing in the middle of the
        // editor's handling (Return in a composer that sends on it); the
        // editor turns its caret on after every key, so a caret would stay
        // drawn in a view that no longer edits. The editor takes the key here
        // and, when editing ended meanwhile, hears that its focus went. A key
        // the editor leaves unaccepted still goes on to the views around it.
        QPointer<TextView> self(this);
        // The cast reaches event(), which is protected in the editor class. The direct call also
        // bypasses event filters; sending the event would bring it straight back here.
        static_cast<QObject*>(edit_)->event(event);
        if (self && !isFirstResponder()) {
            QFocusEvent gone(QEvent::FocusOut, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(edit_, &gone);
        }
        // The editor has already handled the key; returning false would deliver it a second time.
        return true;
    }
    if ((watched == edit_ || watched == edit_->viewport()) && editable_) {
        if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) && !isFirstResponder()) {
            // Editing has to begin before the editor sees the focus or press. If it is refused,
            // the focus is given up and the event swallowed, so no caret appears.
            if (!becomeFirstResponder()) {
                edit_->clearFocus();
                return true;
            }
        }
    }
    return ResponderView::eventFilter(watched, event);
}

bool TextView::passWheelOn(QWheelEvent* wheel)
{
    // The text scrolls itself while it can in the wheel's direction; a text
    // that fits, does not scroll or is at its end lets the scroll view around
    // it move, as a drag on it would (a row of read-only text in a list).
    const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
    const QScrollBar* bar = edit_->verticalScrollBar();
    const bool vertical = std::abs(delta.y()) >= std::abs(delta.x());
    // A positive delta moves towards the start. With a bar from 0 to 40 standing at 40, a delta of
    // -120 finds nothing left below and is passed outward.
    const bool canScroll = vertical && bar->isEnabled() && delta.y() != 0
                           && (delta.y() > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum());
    if (canScroll)
        return false;
    // Walks outward from the nearest scroll view until one accepts the event, so an inner one that
    // refuses leaves it to the next.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* scroll = qobject_cast<ScrollView*>(w);
        if (!scroll)
            continue;
        // The copy needs its local position in the receiving scroll view's coordinates; the global
        // position stays the same.
        const QPointF at = scroll->mapFromGlobal(wheel->globalPosition());
        QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                           wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(scroll, &passed);
        if (passed.isAccepted())
            break;
    }
    // Accepted even if no scroll view took it, so that Qt doesn't offer the same turn to the
    // parents again.
    wheel->accept();
    return true;
}

} // namespace ui
