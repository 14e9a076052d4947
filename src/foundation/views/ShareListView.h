#pragma once

#include "platform/ui/core/View.h"

#include <QStringList>

#include <functional>

namespace ui {
class Button;
}

//! The sheet of share targets: laid over the whole application window at
//! once, the upper part dimmed, one button per target (picture over its
//! caption, a quarter of the screen wide) in a white 120-point panel at the
//! foot. A tap on a button reports its tag (1 for the first title) and leaves
//! the sheet up; a tap on the dimmed part removes it and reports nothing.
class ShareListView : public ui::View {
    Q_OBJECT
public:
    //! One button per title; `imageNames` gives each button's picture, in the
    //! same order (a missing name leaves that button without one).
    ShareListView(const QStringList& titles, const QStringList& imageNames);

    using Callback = std::function<void(int tag)>;
    const Callback& callback() const { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    //! On top of the application window, without animation.
    void show();
    //! Off the screen at once; the callback is not called.
    void tappedCancel();
    void shareAction(ui::Button* button);

    static constexpr double kPanelHeight = 120;

    ui::View* dimmingView() const { return dimming_; }
    ui::View* panel() const { return panel_; }
    //! The buttons in order (tag i + 1 at index i).
    QList<ui::Button*> buttons() const;

private:
    Callback callback_;
    ui::View* dimming_ = nullptr;
    ui::View* panel_ = nullptr;
};
