#pragma once

#include "platform/ui/core/View.h"

#include <QPointer>

namespace ui {

class Label;
class Window;

//! A modal card with a title and a message over a blurred picture of the
//! screen below (the root window's contents). A tap anywhere, or Esc, closes
//! it. It deletes itself once closed (hold a QPointer).
class BlurredModalView : public QObject {
    Q_OBJECT
public:
    BlurredModalView(const QString& title, const QString& message);
    ~BlurredModalView() override;

    QString title() const { return title_; }
    QString message() const { return message_; }
    void show();
    void hide();
    bool isVisible() const { return visible_; }
    //! The card while shown (tests, screenshots).
    View* card() const { return card_; }

    //! The modal views shown now, oldest first.
    static QList<BlurredModalView*> visibleViews();

private:
    QString title_;
    QString message_;
    QPointer<Window> window_;
    QPointer<View> card_;
    bool visible_ = false;
};

} // namespace ui
