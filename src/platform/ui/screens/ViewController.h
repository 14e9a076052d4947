#pragma once

#include "platform/ui/core/View.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace ui {

class BarButtonItem;
class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;

enum class ModalPresentationStyle { FullScreen, OverFullScreen };
//! How a presented screen comes and goes: sliding up from the bottom, or fading in over the screen below.
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

//! A screen: owns its view (made on first use by loadView(), then viewDidLoad())
//! and gets the appearance calls in the phone's order:
//!  - push B over A: A.viewWillDisappear, B.viewWillAppear, (transition),
//!    A.viewDidDisappear, B.viewDidAppear; pop: the mirror, so A gets
//!    will/did-appear again;
//!  - present B modally from A: the same pairs, and again on dismiss.
//! Transitions run on the platform clock (0.35 s push/pop, 0.4 s modal when
//! animated): tests advance() through them.
//!
//! Ownership: a controller pushed, presented or made a child is owned by its
//! container and deleted (deleteLater) once popped or dismissed.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    View* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    //! Puts a view of your own in place of the default one (call from loadView()).
    void setView(View* view);

    QString title() const { return title_; }
    //! Also the navigation item's and the tab bar item's title.
    void setTitle(const QString& title);

    NavigationItem* navigationItem();
    TabBarItem* tabBarItem();
    //! The nearest navigation / tab bar controller above this screen, or null.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    ViewController* parentViewController() const { return parent_; }
    QList<ViewController*> childViewControllers() const;
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();

    //! Modal presentation over the full screen, sliding up when animated.
    void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    //! Dismisses the screen this one presented, or (when it presented none) this one.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::CoverVertical;

    //! The items its navigation controller's toolbar shows while this screen is
    //! on top (the screen takes the items that have no parent).
    QList<BarButtonItem*> toolbarItems() const;
    void setToolbarItems(const QList<BarButtonItem*>& items, bool animated = false);

    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }

    //! Between viewWillAppear and viewWillDisappear (inclusive of the transition).
    bool isVisible() const { return state_ == State::Appearing || state_ == State::Appeared; }
    //! The phone window's Esc and the panel's close button come here first; the
    //! default dismisses nothing.
    virtual bool handleEscape() { return false; }

    // Appearance plumbing (containers call these) ---------------------------
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

signals:
    void viewLoaded();

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    //! Each time view() hands out the loaded view: a container finishes here
    //! what its first load left for later.
    virtual void viewRequested() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    //! Around every layout pass of this screen's view (see View::setNeedsLayout).
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    //! The children that appear and disappear with this controller.
    virtual QList<ViewController*> appearanceChildren() const;
    //! The controller whose view a modal presentation covers (itself by default).
    ViewController* presentationRoot();

    // Container hooks (navigation and tab bar controllers answer them) ------
    //! The frame a child's view takes when it loads; none keeps the screen's.
    virtual std::optional<Rect> childContentFrame() const { return std::nullopt; }
    //! A screen below this container changed its toolbar items.
    virtual void childToolbarItemsChanged(ViewController* child) {}
    //! A container names itself here, so the screens below it find it.
    virtual NavigationController* asNavigationController() { return nullptr; }
    virtual TabBarController* asTabBarController() { return nullptr; }

private:
    friend struct ScreenLayoutHooks;
    friend class NavigationController;
    friend class TabBarController;
    enum class State { Disappeared, Appearing, Appeared, Disappearing };
    State state_ = State::Disappeared;
    bool transitionAppearing_ = false;
    bool transitionAnimated_ = false;
    QPointer<View> view_;
    QString title_;
    NavigationItem* navigationItem_ = nullptr;
    TabBarItem* tabBarItem_ = nullptr;
    QPointer<ViewController> parent_;
    QList<QPointer<ViewController>> children_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    bool hidesBottomBar_ = false;
    QList<QPointer<BarButtonItem>> toolbarItems_;
    bool transitionBusy_ = false;
};

} // namespace ui
