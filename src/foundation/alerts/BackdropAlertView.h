#pragma once

#include "foundation/alerts/BackdropPanel.h"
#include "platform/ui/images/Image.h"

//! A panel alert on the backdrop: an optional title and message and buttons in
//! the order they were added, each with its own callback, which runs before
//! the panel leaves. It drops in from above with a small overshoot and leaves
//! through the top.
//!
//! Make it with new; once shown it keeps itself alive and deletes itself when
//! its dismissal has finished (an alert never shown is the caller's to delete).
class BackdropAlertView : public BackdropPanel {
    Q_OBJECT
public:
    BackdropAlertView(const QString& title, const QString& message);
    ~BackdropAlertView() override;
    static BackdropAlertView* alertWithTitle(const QString& title, const QString& message);

    void addButtonWithTitle(const QString& title, Callback block);
    void setCancelButtonWithTitle(const QString& title, Callback block);
    void setDestructiveButtonWithTitle(const QString& title, Callback block);
    void addButtonWithTitle(const QString& title, const QString& color, Callback block);

    virtual void show();
    virtual void dismissWithClickedButtonIndex(int index, bool animated);
    void buttonClicked(ui::Button* button);

    double height = 0;
    bool vignetteBackground = false;
    ui::Image backgroundImage;

    // The class-wide look.
    static ui::Image panelImage();
    static QFont titleFont();
    static QFont messageFont();
    static QFont buttonFont();

private:
    void addLabel(const QString& text, const QFont& font);
    void buttonTapped(ui::Button* button) override { buttonClicked(button); }
};
