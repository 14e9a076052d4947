#pragma once

#include "platform/ui/core/Responder.h"
#include "platform/ui/text/TextCore_p.h"

#include <functional>

namespace ui {

//! What `TextField` and `TextView` share: the text core over their Qt editor,
//! the edits a person makes, the input method's composition and the editing
//! hooks. Edits made by a person go through the input's should-change hook
//! first; setText() in code does not.
class TextInput : public ResponderView, protected TextCore::Input {
    Q_OBJECT
public:
    using ResponderView::ResponderView;

    //! The text as shown, the marked text included; while the should-change
    //! hook runs, the text before the edit.
    QString text() const { return core_.text(); }

    // Delegate hooks (all optional) -----------------------------------------
    std::function<bool()> shouldBeginEditingHook;
    std::function<bool()> shouldEndEditingHook;
    std::function<void()> didBeginEditingHook;
    std::function<void()> didEndEditingHook;

    // A person typing (the test driver and the simulated keyboard use these) -------
    //! Types `text` at the cursor, as one edit (refused edits change nothing).
    bool insertText(const QString& text) { return core_.insertText(text); }
    //! The delete key.
    bool deleteBackward() { return core_.deleteBackward(); }
    //! Replaces the range by `text` as a person's edit.
    bool replaceRange(int position, int length, const QString& text)
    {
        return core_.replaceRange(position, length, text);
    }

    // Input-method composition (pinyin being composed) -----------------------
    //! The input method's uncommitted text, shown underlined at the cursor and,
    //! as on the phone, part of text() while it lasts; null when there is none.
    QString markedText() const { return core_.markedText(); }
    bool hasMarkedText() const { return core_.hasMarkedText(); }
    //! Where the marked text stands in text(): (position, length); (-1, 0) when none.
    std::pair<int, int> markedTextRange() const { return core_.markedTextRange(); }
    //! What the input method does while composing: replaces the marked text (or
    //! the selection, at the start); an empty text ends the composition with
    //! nothing committed. Each change is an editing change.
    void setMarkedText(const QString& text) { core_.setMarkedText(text); }
    //! Ends the composition with `text` (the chosen candidate) put in place of
    //! the marked text, as one edit through the should-change hook.
    bool commitMarkedText(const QString& text) { return core_.commitMarkedText(text); }
    //! Ends the composition keeping the marked text as typed.
    bool unmarkText() { return core_.unmarkText(); }

protected:
    TextCore core_{*this};
};

} // namespace ui
