#pragma once

#include "foundation/alerts/BackdropPanel.h"

//! The action-sheet companion of the backdrop alert: an optional title and a
//! column of full-width buttons, each with its own callback, rising from the
//! bottom edge. Make it with new; once shown it deletes itself after dismissal.
class BackdropActionSheet : public BackdropPanel {
    Q_OBJECT
public:
    explicit BackdropActionSheet(const QString& title);
    ~BackdropActionSheet() override;
    static BackdropActionSheet* sheetWithTitle(const QString& title);

    void addButtonWithTitle(const QString& title, Callback block);
    void setCancelButtonWithTitle(const QString& title, Callback block);
    void setDestructiveButtonWithTitle(const QString& title, Callback block);
    void addButtonWithTitle(const QString& title, int index, Callback block);
    void setCancelButtonWithTitle(const QString& title, int index, Callback block);
    void setDestructiveButtonWithTitle(const QString& title, int index, Callback block);
    //! A negative index appends.
    void addButtonWithTitle(const QString& title, const QString& color, Callback block, int index);

    //! Shows on the backdrop (the view is not used).
    void showInView(ui::View* view);
    void dismissWithClickedButtonIndex(int index, bool animated);
    void buttonClicked(ui::Button* button);

    bool vignetteBackground = false;
    double height = 0;

private:
    void buttonTapped(ui::Button* button) override { buttonClicked(button); }
};
