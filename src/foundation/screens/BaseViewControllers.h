#pragma once

#include "platform/ui/screens/ViewController.h"

#include <functional>

namespace ui {
class View;
}

//! A screen with a back button (image "back") that pops the navigation stack,
//! and a right-button hook. Subclasses call viewDidLoad() of the base first.
class BaseViewController : public ui::ViewController {
    Q_OBJECT
public:
    using ui::ViewController::ViewController;
    void leftButtonPress(QObject* sender);
    //! Pops with animation when the screen sits in a navigation stack of more than one screen.
    void popVC();
    virtual void rightButtonPress(QObject* sender);

protected:
    void viewDidLoad() override;
};

//! A modally presented screen whose 23 x 23 back button ("back.png") dismisses it.
class MyBaseViewController : public ui::ViewController {
    Q_OBJECT
public:
    using ui::ViewController::ViewController;
    void backPage();
    //! A text message on `view` for 3 s.
    static void showMsg(const QString& message, ui::View* view);

protected:
    void viewDidLoad() override;
};

//! A screen with a progress overlay on its view and a hand-over to the main queue.
class QKBaseViewController : public ui::ViewController {
    Q_OBJECT
public:
    using ui::ViewController::ViewController;
    void showProgressView();
    //! Hides the overlay lying on the view, without animation; nothing when there is none.
    void hideProgressView();
    //! Runs `block` on the main queue later, never inside this call.
    static void dispatchMainQueue(std::function<void()> block);
    virtual void didReceiveMemoryWarning() {}
};
