/*
 * Gives text input its keyboard helpers: a bar with a close button, a tap that ends editing, and
 * emoji held as tagged images in a QTextDocument. The tap recognizer lives only between the
 * keyboard's show and hide notifications. For emoji, insertInto writes the tag into the character
 * format and getPlainString reads it back, so both depend on kTagProperty.
 */
#include "foundation/KeyboardAccessories.h"

#include "foundation/internal/FoundationImages.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Responder.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>

void KeyboardAccessoryView::addKeyboardAccessoryViewWithTarget(ui::ResponderView* field, std::function<void()> action)
{
    if (!field)
        return;
    const double width = ui::PhoneWindow::shared().screenSize().width();
    auto* bar = new ui::View(ui::Rect(0, 0, width, 44));
    bar->setBackgroundColor(QColor(247, 247, 247));
    if (action) {
        // The button is centred in the 44-point bar (7 + 30 + 7) and ends 10 points from the
        // right: on a width of 390 it covers 350 to 380.
        auto* close = new ui::Button(ui::Rect(width - 30 - 10, 7, 30, 30), bar);
        close->setBackgroundImage(foundation::imageNamed(QStringLiteral("shouqiImg")), ui::StateNormal);
        close->setAccessibilityLabel(QStringLiteral("收起键盘"));
        close->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    }
    // deleteLater waits for the event loop, so the field does not point at a destroyed bar before
    // the next line replaces it.
    if (ui::View* old = field->inputAccessoryView())
        old->deleteLater();
    field->setInputAccessoryView(bar);
}

void UIViewControllerDismissKeyboard::setupForDismissKeyboard(ui::ViewController* controller)
{
    if (!controller)
        return;
    QPointer<ui::ViewController> weak(controller);
    // One slot shared by both observers: the show handler fills it and the hide handler empties
    // it. As a QPointer it also turns null if the recognizer is destroyed elsewhere.
    auto recognizer = std::make_shared<QPointer<ui::GestureRecognizer>>();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(controller, ui::Keyboard::WillShowNotification, [weak, recognizer](const platform::Notification&) {
        // A repeated show notification must not add a second recognizer.
        if (!weak || *recognizer)
            return;
        auto* tap = new ui::TapGestureRecognizer([weak](ui::GestureRecognizer&) {
            if (weak)
                tapAnywhereToDismissKeyboard(weak);
        });
        weak->view()->addGestureRecognizer(tap);
        *recognizer = tap;
    });
    // The slot is cleared at once because the deferred deletion leaves the pointer set for a
    // while, and a quick new show would then add no recognizer.
    center.addObserver(controller, ui::Keyboard::WillHideNotification, [weak, recognizer](const platform::Notification&) {
        if (!weak || !*recognizer)
            return;
        (*recognizer)->deleteLater();
        *recognizer = nullptr;
    });
    QObject::connect(controller, &QObject::destroyed, [controller] {
        platform::NotificationCenter::defaultCenter().removeObserver(controller);
    });
}

void UIViewControllerDismissKeyboard::tapAnywhereToDismissKeyboard(ui::ViewController* controller)
{
    if (controller)
        controller->view()->endEditing(true);
}

ui::Rect EmojiTextAttachment::scaleImageSizeToWidth(double width) const
{
    // A 40 x 20 image at width 30 gets height 20 * 30 / 40 = 15. An image without width gets
    // height 0 instead of a division by zero.
    const ui::Size size = image.size();
    if (size.width() <= 0)
        return ui::Rect(0, 0, width, 0);
    return ui::Rect(0, 0, width, size.height() * width / size.width());
}

void EmojiTextAttachment::insertInto(QTextCursor& cursor) const
{
    const QString name = QStringLiteral("emoji:") + emojiTag;
    // The format refers to the image by name only, so the document must hold it under that name.
    // Inserting the same tag again replaces the stored image.
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image.qimage());
    QTextImageFormat format;
    format.setName(name);
    const ui::Rect box = attachmentBounds();
    format.setWidth(box.width());
    format.setHeight(box.height());
    format.setProperty(kTagProperty, emojiTag);
    cursor.insertImage(format);
}

QString NSAttributedStringEmojiExtension::getPlainString(const QTextDocument& document)
{
    QString plain;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Line breaks go between blocks, so the text does not end with an extra one.
        if (block != document.begin())
            plain += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && format.hasProperty(EmojiTextAttachment::kTagProperty)) {
                const QString tag = format.property(EmojiTextAttachment::kTagProperty).toString();
                // Neighbouring images with equal formats merge into one fragment, one character
                // per image. Two emojis tagged "[a]" side by side give length 2 and so "[a][a]".
                for (int i = 0; i < fragment.length(); ++i)
                    plain += tag;
            } else {
                plain += fragment.text();
            }
        }
    }
    return plain;
}
