#pragma once

#include "platform/ui/text/TextEditing_p.h"

#include <utility>

class QEvent;
class QObject;

namespace ui {

//! The editing both text inputs share, over the Qt editor inside each: the
//! text before the current change, the should-change question (text() reads
//! the old text while it runs), the input method's marked text, and the edits
//! a person makes (typing, delete, replacing a range, composing, committing).
//! The input gives the editor's few operations and its own rules.
class TextCore {
public:
    class Input {
    public:
        //! The Qt editor; it is a child of the input, gone when the input is.
        virtual QWidget* editor() const = 0;
        virtual QString editorText() const = 0;
        //! Puts the whole text in the editor (no question asked).
        virtual void setEditorText(const QString& text) = 0;
        virtual void setEditorCursor(int position) = 0;
        //! The selection (position, length); the cursor with length 0 when none.
        virtual std::pair<int, int> editorSelection() const = 0;
        //! Removes the selected text; false when nothing is selected.
        virtual bool removeEditorSelection() = 0;
        //! Replaces the range, the cursor after the new text.
        virtual void replaceInEditor(int position, int length, const QString& text) = 0;
        //! Whether a person may edit now, and compose.
        virtual bool takesEdits() const = 0;
        virtual bool takesComposition() const = 0;
        //! The input's should-change hook (true when it has none).
        virtual bool allowsEdit(int position, int length, const QString& replacement) = 0;
        //! The input's own limit on the text a person makes (its length).
        virtual bool fits(const QString& before, const QString& after) const = 0;
        //! After each change a person made, the marked text's included.
        virtual void textDidChange() = 0;

    protected:
        ~Input() = default;
    };

    explicit TextCore(Input& input) : input_(input) {}

    //! The text as the input shows it: the marked text in place; the text
    //! before the change while the question runs.
    QString text() const { return marked_.appliedTo(asking_ ? before_ : input_.editorText()); }
    //! The text put in by code: no question, any composition dropped.
    void setText(const QString& text);
    //! Whether the core is putting text in the editor itself (the editor's
    //! change signals are its own, not a person's).
    bool applying() const { return applying_; }
    //! Runs `change` on the editor as the core's own change.
    template <typename Change>
    void apply(Change&& change)
    {
        applying_ = true;
        change();
        applying_ = false;
    }

    //! The editor's text changed by a road of its own (a key, paste, drop,
    //! undo, the accessibility bus): asks the question after the fact and puts
    //! the old text back when it is refused.
    void editorChanged();

    bool insertText(const QString& text);
    bool deleteBackward();
    bool replaceRange(int position, int length, const QString& text);

    QString markedText() const { return marked_.active() ? marked_.text : QString(); }
    bool hasMarkedText() const { return marked_.active(); }
    std::pair<int, int> markedTextRange() const;
    void setMarkedText(const QString& text);
    bool commitMarkedText(const QString& text);
    bool unmarkText() { return commitMarkedText(marked_.text); }
    //! Editing ended: the marked text stays as typed.
    void endComposition()
    {
        if (marked_.active())
            unmarkText();
    }
    //! A person's input-method event on the editor: taken (true) unless it is
    //! the core's own preedit on its way to the editor.
    bool inputMethodEvent(QObject* watched, QEvent* event);

private:
    void showInEditor(const QString& preedit);
    Input& input_;
    bool applying_ = false;
    bool asking_ = false; //!< the question runs: text() is the text before the change
    bool forwardingPreedit_ = false;
    QString before_;
    MarkedText marked_;
};

} // namespace ui
