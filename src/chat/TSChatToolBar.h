#pragma once

#include "platform/ui/text/GrowingTextView.h"
#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

#include <QPointer>

namespace ui {
class Button;
class TableView;
class ViewController;
}

namespace chat {

//! What the second chat input bar asks of its owner and tells it. The three
//! queries are answered at creation; every event is optional.
class TSChatToolBarDelegate : public ui::WeakTarget {
public:
    virtual ui::View* chatBarMoreView() = 0;
    virtual ui::TableView* chatBarTableView() = 0;
    virtual ui::View* chatBarRecordView() = 0;
    virtual void chatBarMoreButtonPressed() {}
    virtual void chatBarSwitchButtonPressed() {}
    virtual void chatBarTextReturn(const QString& text) {}
    virtual void recordButtonTouchDown(ui::View* recordView) {}
    virtual void recordButtonTouchUpInside(ui::View* recordView) {}
    virtual void recordButtonTouchUpOutside(ui::View* recordView) {}
    virtual void recordButtonDragInside(ui::View* recordView) {}
    virtual void recordButtonDragOutside(ui::View* recordView) {}
};

//! A second chat input bar, kept beside NQMessageToolBar for a chat screen
//! that hands it its table, its more panel and its recording overlay: a
//! voice/keyboard switch, a growing text field with a send button, the more
//! button and press-to-talk. It sits at the foot of its owner's view, rises
//! with the keyboard (scrolling the owner's table along), and shows the more
//! panel in the keyboard's place. No screen of the app uses it.
class TSChatToolBar : public ui::View, public ui::GrowingTextViewDelegate {
    Q_OBJECT
public:
    static constexpr double kHeight = 44;

    //! `owner` must implement TSChatToolBarDelegate; the bar adds itself to
    //! the owner's view (and the recording overlay, hidden).
    explicit TSChatToolBar(ui::ViewController* owner);
    ~TSChatToolBar() override;

    ui::ViewController* dependController() const { return owner_; }
    ui::GrowingTextView* textView() const { return textView_; }
    ui::Button* switchButton() const { return switchButton_; }
    ui::Button* moreButton() const { return moreButton_; }
    ui::Button* recordButton() const { return recordButton_; }
    ui::Button* sendButton() const { return sendButton_; }
    ui::Button* showTextViewButton() const { return showTextViewButton_; }
    ui::View* moreView() const { return moreView_; }
    ui::View* recordView() const { return recordView_; }
    ui::TableView* showTableView() const { return showTableView_; }

    //! To the text field when in voice mode / to press-to-talk when in text mode.
    void switchToText();
    void switchToRecord();
    //! Moves the table with a change of `h` of what lies under it.
    void setTableViewByTextViewChangeHeight(double h);

    // Actions (the controls call these).
    void moreButtonPressed();
    void switchButtonPressed();
    void sendButtonPressed();
    void showKeyBoard();
    //! `view` in the keyboard's place, or back to the keys when it stands there already (or is null).
    void decideInputView(ui::View* view);

    // Text field.
    void growingTextViewDidBeginEditing(ui::GrowingTextView&) override;
    void growingTextViewDidEndEditing(ui::GrowingTextView&) override;
    bool growingTextViewShouldReturn(ui::GrowingTextView&) override;
    void growingTextViewWillChangeHeight(ui::GrowingTextView&, double height) override;

private:
    TSChatToolBarDelegate* delegate() const { return delegate_.get(); }
    void configure();
    void setupSubviewsForRecord(bool on);
    void registerNotifications();
    void unregisterNotifications();
    void keyboardWillShow(const ui::Rect& end, double duration);
    void keyboardWillHide(const ui::Rect& end, double duration);
    void showTableOffSetChangeByInputViewChange(double x);
    //! Scrolls the table so that what the keyboard covers (`covered` points
    //! above the bar's resting place) stays reachable.
    void liftTable(double covered);

    QPointer<ui::ViewController> owner_;
    ui::Weak<TSChatToolBarDelegate> delegate_;
    ui::GrowingTextView* textView_ = nullptr;
    ui::Button* switchButton_ = nullptr;
    ui::Button* moreButton_ = nullptr;
    ui::Button* recordButton_ = nullptr;
    ui::Button* sendButton_ = nullptr;
    ui::Button* showTextViewButton_ = nullptr;
    QPointer<ui::View> moreView_;
    QPointer<ui::View> recordView_;
    QPointer<ui::TableView> showTableView_;
    //! How far the table is scrolled for the keyboard now.
    double tableLift_ = 0;
};

} // namespace chat
