#pragma once
// Two vote views no screen shows today: a title-and-text collection cell and
// a full-screen prompt for one line of text.

#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/core/View.h"

#include <functional>

namespace ui {
class Button;
class Label;
class TextField;
}

class votecommCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    explicit votecommCell(QWidget* parent = nullptr);
    ui::Label* titleLab = nullptr;
    ui::Label* contentLab = nullptr;

protected:
    void layoutSubviews() override;
};

class ContentInputView : public ui::View {
    Q_OBJECT
public:
    //! Fills the screen; `info` is the field's first text.
    ContentInputView(const ui::Rect& frame, const QString& info, QWidget* parent = nullptr);
    ui::TextField* mInputView = nullptr;
    ui::Button* cancelButton = nullptr;
    ui::Button* sureButton = nullptr;
    std::function<void(const QString&)> callBack;

    //! On the application window, above every screen.
    void show();
    void cancelAction();
    //! Hands a non-empty text to the callback, then closes.
    void sureAction();
    void tappedCancel() { sureAction(); }
};
