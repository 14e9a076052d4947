#pragma once

#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

#include <QObject>
#include <QPointer>

namespace ui {

class AlertView;
class TextField;

namespace detail {
//! The buttons of an alert or action sheet, in the order they were added.
struct PanelButtons {
    struct Spec {
        QString title;
        std::function<void()> action;
    };
    std::vector<Spec> list;
    int add(const QString& title, std::function<void()> action);
    //! The action, run only while `receiver` lives.
    static std::function<void()> guarded(QObject* receiver, std::function<void()> action);
    bool valid(int index) const { return index >= 0 && index < int(list.size()); }
    QString title(int index) const { return valid(index) ? list[size_t(index)].title : QString(); }
    //! The first index not among `skip`, or -1.
    int firstOther(std::initializer_list<int> skip) const;
    //! Runs a person's press: `tell` (the delegate), then the button's action.
    //! False when either took the panel away (`gone` says so), so it must not finish.
    bool press(int index, const std::function<void()>& tell, const std::function<bool()>& gone) const;
};
} // namespace detail

//! Told which button of an alert a person pressed (all optional).
class AlertViewDelegate : public WeakTarget {
public:
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewWillDismiss(AlertView&, int buttonIndex) {}
    virtual void alertViewDidDismiss(AlertView&, int buttonIndex) {}
    //! Asked when Esc (or another cancel) would close the alert; the default runs the cancel button.
    virtual void alertViewCancel(AlertView&) {}
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

//! The phone's own alert: a centred panel over a dimmed screen with a title, a
//! message and buttons. With a cancel title the cancel button is index 0 and
//! the others follow in order. A tap on a button tells the delegate the index,
//! runs that button's callback, and dismisses the alert. Esc on the phone window
//! only ever presses the cancel button (nothing when there is none).
//! Alerts shown while one is up wait their turn. An alert deletes itself after
//! it is dismissed (keep a QPointer if you hold one). The delegate is held
//! weakly: one destroyed while the alert is up is not called.
class AlertView : public QObject {
    Q_OBJECT
public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate = nullptr,
              const QString& cancelButtonTitle = {}, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString message() const { return message_; }
    void setMessage(const QString& message) { message_ = message; }
    int tag = 0;
    AlertViewDelegate* delegate() const { return delegate_; }
    void setDelegate(AlertViewDelegate* delegate) { delegate_ = delegate; }
    AlertViewStyle alertViewStyle = AlertViewStyle::Default;
    //! The text fields of the input styles (0: text or login, 1: password).
    TextField* textFieldAtIndex(int index);

    //! Appends a button; returns its index.
    int addButton(const QString& title, std::function<void()> action = {});
    //! A button whose callback runs only while `receiver` (the screen it
    //! captures) lives: the press of an alert that outlived its screen is safe.
    int addButton(const QString& title, QObject* receiver, std::function<void()> action);
    int numberOfButtons() const { return int(buttons_.list.size()); }
    QString buttonTitleAtIndex(int index) const { return buttons_.title(index); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    int firstOtherButtonIndex() const { return buttons_.firstOther({cancelIndex_}); }
    //! Callback of an existing button.
    void setButtonAction(int index, std::function<void()> action);

    void show();
    bool isVisible() const { return visible_; }
    //! As a person's press of the button: delegate told, callback run, alert gone.
    void pressButton(int index);
    //! Dismisses in code: the delegate hears will/did dismiss with the index, but
    //! no click and no callback (the phone's programmatic dismiss).
    void dismissWithClickedButtonIndex(int index, bool animated);
    //! Esc: presses the cancel button when there is one; true when it did.
    bool cancel();

    //! The panel while shown (for tests and screenshots).
    View* panel() const { return panel_; }
    //! Alerts on screen or waiting, oldest first; the first is the one shown.
    static QList<AlertView*> visibleAlerts();
    //! Removes every alert without pressing anything (tests; the window closing).
    static void dismissAll();

private:
    void display();
    void finish(int index, bool clicked);
    QString title_;
    QString message_;
    Weak<AlertViewDelegate> delegate_;
    detail::PanelButtons buttons_;
    int cancelIndex_ = -1;
    bool visible_ = false;
    bool queued_ = false;
    bool done_ = false;
    QPointer<View> panel_;
    QPointer<View> window_;
    QList<QPointer<TextField>> fields_;
};

class ActionSheet;

class ActionSheetDelegate : public WeakTarget {
public:
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetWillDismiss(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetDidDismiss(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetCancel(ActionSheet&) {}
};

//! The phone's action sheet: buttons sliding up from the bottom. Buttons keep the
//! order given: destructive first, then the others, then cancel (as on the phone).
//! Esc and a tap on the dimmed area press the cancel button only.
class ActionSheet : public QObject {
    Q_OBJECT
public:
    ActionSheet(const QString& title, ActionSheetDelegate* delegate = nullptr, const QString& cancelButtonTitle = {},
                const QString& destructiveButtonTitle = {}, const QStringList& otherButtonTitles = {});
    ~ActionSheet() override;

    QString title() const { return title_; }
    int tag = 0;
    void setDelegate(ActionSheetDelegate* delegate) { delegate_ = delegate; }
    int addButton(const QString& title, std::function<void()> action = {});
    //! As AlertView's: the callback runs only while `receiver` lives.
    int addButton(const QString& title, QObject* receiver, std::function<void()> action);
    int numberOfButtons() const { return int(buttons_.list.size()); }
    QString buttonTitleAtIndex(int index) const { return buttons_.title(index); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index) { destructiveIndex_ = index; }
    int firstOtherButtonIndex() const { return buttons_.firstOther({cancelIndex_, destructiveIndex_}); }

    void showInView(View* view);
    bool isVisible() const { return visible_; }
    void pressButton(int index);
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool cancel();
    View* panel() const { return panel_; }
    static QList<ActionSheet*> visibleSheets();

private:
    friend class AlertView;
    void finish(int index, bool clicked);
    QString title_;
    Weak<ActionSheetDelegate> delegate_;
    detail::PanelButtons buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    bool visible_ = false;
    bool done_ = false;
    QPointer<View> panel_;
    QPointer<View> window_;
};

} // namespace ui
