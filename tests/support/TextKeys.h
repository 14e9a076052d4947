#pragma once
// The keys a person presses in a text view that the driver has no word for:
// a paste (Ctrl+V) and select-all-and-delete, sent to the window's focus
// widget as the window system sends them. The view must have the keyboard
// (tapped first); a paste is one change, asked of the view's rules as a whole.

#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

namespace testsupport {

//! Puts `text` on the clipboard and presses Ctrl+V in `view`.
inline void pasteInto(ui::TextView* view, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    ui::TestDriver::key(view->textEdit(), Qt::Key_V, Qt::ControlModifier);
}

//! Selects all of `view`'s text (Ctrl+A) and deletes it.
inline void emptyByKeys(ui::TextView* view)
{
    ui::TestDriver::key(view->textEdit(), Qt::Key_A, Qt::ControlModifier);
    ui::TestDriver::key(view->textEdit(), Qt::Key_Backspace);
}

} // namespace testsupport
