#pragma once

#include "foundation/alerts/BackdropAlertView.h"
#include "platform/core/NotificationCenter.h"

#include <QSet>

namespace ui {
class TextField;
}

//! A panel alert that asks for one line of text. It refuses typing from the
//! emoji keyboard with "不支持输入表情符号", can cap the length and restrict
//! the characters, and lifts itself above the keyboard.
class BlockTextPromptAlertView : public BackdropAlertView {
    Q_OBJECT
public:
    //! Answers the return key: given the prompt, yes or no.
    using ReturnCallback = std::function<bool(BlockTextPromptAlertView&)>;

    BlockTextPromptAlertView(const QString& title, const QString& message, const QString& defaultText,
                             ReturnCallback block);
    ~BlockTextPromptAlertView() override;

    static BlockTextPromptAlertView* promptWithTitle(const QString& title, const QString& message,
                                                     const QString& defaultText);
    static BlockTextPromptAlertView* promptWithTitle(const QString& title, const QString& message,
                                                     const QString& defaultText, ReturnCallback block);
    static BlockTextPromptAlertView* promptWithTitle(const QString& title, const QString& message,
                                                     ui::TextField** textField);
    static BlockTextPromptAlertView* promptWithTitle(const QString& title, const QString& message,
                                                     ui::TextField** textField, ReturnCallback block);
    static BlockTextPromptAlertView* promptWithTitle(const QString& title, const QString& message,
                                                     ui::TextField** textField, const QString& defaultText,
                                                     ReturnCallback block);

    ui::TextField* textField() const { return textField_; }
    qint64 maxLength() const { return maxLength_; }
    void setMaxLength(qint64 length);
    //! Only these characters may be typed.
    void setAllowableCharacters(const QString& characters);

    void show() override;
    void dismissWithClickedButtonIndex(int index, bool animated) override;

    //! The field's change filter: (position, length) of the replaced range and the replacement.
    bool shouldChangeCharacters(int position, int length, const QString& replacement);
    bool textFieldShouldReturn();
    void keyboardWillShow(const platform::Notification& notification);

private:
    void becomeFieldDelegate();

    ui::TextField* textField_ = nullptr;
    ReturnCallback callBack_;
    qint64 maxLength_ = 0;
    std::optional<QSet<QChar>> allowed_;
    bool observing_ = false;
};
