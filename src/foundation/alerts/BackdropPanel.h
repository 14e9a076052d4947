#pragma once

#include "platform/ui/core/View.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace ui {
class Button;
}

//! What the backdrop's alert and action sheet share: the button records in
//! the order they were added, the panel, the one-time dismissal that runs the
//! chosen button's callback first, and the removal from the backdrop.
class BackdropPanel : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    ~BackdropPanel() override;
    ui::View* view() const { return view_; }
    int buttonCount() const { return int(blocks_.size()); }
    //! The panel's buttons once shown, in order.
    QList<ui::Button*> buttons() const;

protected:
    struct Record {
        Callback block;
        QString title;
        QString color;
    };
    //! A negative or too large index appends.
    void insertButton(const QString& title, const QString& color, Callback block, int index);
    //! False when a dismissal is already under way; otherwise runs the button's callback (a valid index only).
    bool beginDismissal(int index);
    //! A panel button with the shared look; `imageFormat` names its image by colour ("alert-%1-button.png").
    ui::Button* makeButton(const Record& record, int tag, const ui::Rect& frame, const QFont& font,
                           double minimumFontSize, const QString& imageFormat, bool halfCap);
    //! Takes the panel off the backdrop and lets go of itself.
    void finish();

    QPointer<ui::View> view_;
    std::vector<Record> blocks_;
    bool shown_ = false;

private:
    virtual void buttonTapped(ui::Button* button) = 0;
    bool dismissing_ = false;
};
