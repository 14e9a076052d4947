#pragma once

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>

namespace ui {

//! The edit that turned `before` into `after`: the replaced range of `before`
//! (position, length) and the text put there (one contiguous change).
struct TextEdit {
    int position = 0;
    int length = 0;
    QString replacement;
};

inline TextEdit diffText(const QString& before, const QString& after)
{
    int prefix = 0;
    const int maxPrefix = qMin(before.size(), after.size());
    while (prefix < maxPrefix && before[prefix] == after[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // Keep surrogate pairs whole.
    if (prefix > 0 && prefix < before.size() && before[prefix].isLowSurrogate())
        --prefix;
    TextEdit e;
    e.position = prefix;
    e.length = int(before.size()) - prefix - suffix;
    e.replacement = after.mid(prefix, after.size() - prefix - suffix);
    return e;
}

//! The input method's uncommitted text in a text input: where it stands in
//! the committed text, and the text itself. The editor shows it underlined at
//! the cursor; the input's text() reads it in place, as on the phone.
struct MarkedText {
    int position = -1;
    QString text;
    bool active() const { return position >= 0; }
    void clear()
    {
        position = -1;
        text.clear();
    }
    QString appliedTo(const QString& committed) const
    {
        if (!active())
            return committed;
        QString out = committed;
        return out.insert(qBound(0, position, int(committed.size())), text);
    }
};

//! Shows `preedit` in `editor` as uncommitted input (empty: none), as a
//! platform input method would.
inline void showPreedit(QWidget* editor, const QString& preedit)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty()) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline);
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant());
    }
    QInputMethodEvent event(preedit, attributes);
    QCoreApplication::sendEvent(editor, &event);
}

//! A person's input-method event on `input`: the preedit becomes its marked
//! text, the commit string an edit.
template <typename Input>
void applyInputMethodEvent(Input& input, const QInputMethodEvent& im)
{
    if (!im.commitString().isEmpty() || (input.hasMarkedText() && im.preeditString().isEmpty()))
        input.commitMarkedText(im.commitString());
    if (!im.preeditString().isEmpty())
        input.setMarkedText(im.preeditString());
}

} // namespace ui
