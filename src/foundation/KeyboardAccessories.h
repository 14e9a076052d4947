#pragma once

#include "platform/ui/core/Geometry.h"
#include "platform/ui/images/Image.h"

#include <QString>
#include <QTextDocument>
#include <QTextFormat>

class QTextCursor;

#include <functional>

namespace ui {
class ResponderView;
class ViewController;
class View;
class GestureRecognizer;
}

//! The keyboard bar of text fields and text views, and tap-to-dismiss.
class KeyboardAccessoryView {
public:
    //! A 44-point bar above the keyboard with a close button (image
    //! "shouqiImg") at its right end that runs `action`; without an action the
    //! bar is empty. A second call replaces the bar.
    static void addKeyboardAccessoryViewWithTarget(ui::ResponderView* field, std::function<void()> action);
};

//! Lets any screen put the keyboard away by a tap anywhere on its view.
class UIViewControllerDismissKeyboard {
public:
    //! While the keyboard is up, a tap on the screen's view ends editing there.
    static void setupForDismissKeyboard(ui::ViewController* controller);
    static void tapAnywhereToDismissKeyboard(ui::ViewController* controller);
};

//! An emoji image inside rich text, standing for its code in plain text. In a
//! QTextDocument it is an image character carrying the tag and the size.
class EmojiTextAttachment {
public:
    QString emojiTag;
    double emojiSize = 0;
    ui::Image image;

    //! (0, 0, width, height) of the image scaled to `emojiSize`.
    ui::Rect attachmentBounds() const { return scaleImageSizeToWidth(emojiSize); }
    //! (0, 0, width, image height * width / image width).
    ui::Rect scaleImageSizeToWidth(double width) const;

    //! Inserts the attachment at the cursor.
    void insertInto(QTextCursor& cursor) const;

    static constexpr int kTagProperty = QTextFormat::UserProperty + 101;
};

class NSAttributedStringEmojiExtension {
public:
    //! The plain text with each emoji attachment replaced by its tag; other
    //! attachments stay as the character that holds them.
    static QString getPlainString(const QTextDocument& document);
};
