/*
 * Keeps an editor's text, a composition in progress and the last accepted text in step. Typed
 * changes are in the editor already when editorChanged() checks them, and refused ones are put
 * back; replaceRange() asks first and edits afterwards. A composition is shown as preedit and
 * enters the text only when committed, through replaceRange(). Code that changes the editor's text
 * must also renew before_, or the next comparison takes that change for typing.
 */
#include "platform/ui/text/TextCore_p.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QPointer>

namespace ui {

void TextCore::showInEditor(const QString& preedit)
{
    // While this is set, editorChanged() and inputMethodEvent() ignore what the preedit sets off,
    // so it is not handled as new input.
    forwardingPreedit_ = true;
    showPreedit(input_.editor(), preedit);
    forwardingPreedit_ = false;
}

void TextCore::setText(const QString& text)
{
    // A running composition is dropped, not committed; neither allowsEdit() nor textDidChange() is
    // called for a text set this way.
    if (marked_.active()) {
        marked_.clear();
        showInEditor(QString());
    }
    apply([&] { input_.setEditorText(text); });
    before_ = input_.editorText();
}

void TextCore::editorChanged()
{
    if (applying_ || forwardingPreedit_)
        return;
    const QString now = input_.editorText();
    if (now == before_)
        return;
    marked_.clear(); // a key of its own ends any composition
    // The editor holds the change already; the question sees the text as it
    // was, as it does for an edit made through replaceRange().
    const TextEdit e = diffText(before_, now);
    bool refused = !input_.fits(before_, now);
    if (!refused) {
        asking_ = true;
        // The answer may destroy the editor; then return at once, without touching a member.
        const QPointer<QWidget> editor(input_.editor());
        refused = !input_.allowsEdit(e.position, e.length, e.replacement);
        if (!editor)
            return;
        asking_ = false;
    }
    if (refused) {
        apply([&] {
            input_.setEditorText(before_);
            // The cursor goes behind the range the edit would have replaced: position 1 and length
            // 2 put it at 3.
            input_.setEditorCursor(qMin(int(before_.size()), e.position + e.length));
        });
        return;
    }
    // Stored before the notice, so that an edit made in answer to it is compared with the accepted
    // text.
    before_ = now;
    input_.textDidChange();
}

bool TextCore::replaceRange(int position, int length, const QString& text)
{
    const QString current = input_.editorText();
    // Out-of-range values are cut to the text: in five characters, position 4 with length 9
    // becomes 4 and 1.
    position = qBound(0, position, int(current.size()));
    length = qBound(0, length, int(current.size()) - position);
    if (!input_.takesEdits() || !input_.allowsEdit(position, length, text))
        return false;
    if (!input_.fits(current, QString(current).replace(position, length, text)))
        return false;
    apply([&] { input_.replaceInEditor(position, length, text); });
    before_ = input_.editorText();
    input_.textDidChange();
    return true;
}

bool TextCore::insertText(const QString& text)
{
    if (marked_.active())
        unmarkText();
    const auto [position, length] = input_.editorSelection();
    return replaceRange(position, length, text);
}

bool TextCore::deleteBackward()
{
    if (marked_.active()) {
        // The delete key takes back one letter of the composition.
        setMarkedText(marked_.text.chopped(1));
        return true;
    }
    const auto [position, length] = input_.editorSelection();
    if (length > 0)
        return replaceRange(position, length, QString());
    if (position <= 0)
        return false;
    const QString t = input_.editorText();
    // A character stored as a surrogate pair goes as a whole; removing one unit would leave half
    // of it behind.
    const int n = (position >= 2 && t[position - 1].isLowSurrogate() && t[position - 2].isHighSurrogate()) ? 2 : 1;
    return replaceRange(position - n, n, QString());
}

std::pair<int, int> TextCore::markedTextRange() const
{
    return marked_.active() ? std::pair<int, int>(marked_.position, int(marked_.text.size()))
                            : std::pair<int, int>(-1, 0);
}

void TextCore::setMarkedText(const QString& text)
{
    if (!input_.takesComposition())
        return;
    if (!marked_.active()) {
        if (text.isEmpty())
            return;
        // The selection gives way to the composition.
        bool removed = false;
        apply([&] { removed = input_.removeEditorSelection(); });
        if (removed)
            before_ = input_.editorText();
        // Read after the selection is gone, since the removal can move the cursor;
        // commitMarkedText() inserts here.
        marked_.position = input_.editorSelection().first;
    }
    marked_.text = text;
    if (text.isEmpty())
        marked_.clear();
    showInEditor(text);
    input_.textDidChange();
}

bool TextCore::commitMarkedText(const QString& chosen)
{
    const QString text = chosen; // may be the marked text itself, cleared below
    if (!marked_.active())
        return !text.isEmpty() && insertText(text);
    const int position = marked_.position;
    marked_.clear();
    showInEditor(QString());
    apply([&] { input_.setEditorCursor(position); });
    const QPointer<QWidget> editor(input_.editor());
    // replaceRange() calls textDidChange() itself when it succeeds, so only the other outcomes
    // need the notice below.
    if (!text.isEmpty() && replaceRange(position, 0, text))
        return true;
    // Nothing committed (or refused): the marked text is gone all the same.
    if (editor)
        input_.textDidChange();
    return text.isEmpty();
}

bool TextCore::inputMethodEvent(QObject* watched, QEvent* event)
{
    if (watched != input_.editor() || event->type() != QEvent::InputMethod || forwardingPreedit_)
        return false;
    applyInputMethodEvent(*this, *static_cast<QInputMethodEvent*>(event));
    return true;
}

} // namespace ui
