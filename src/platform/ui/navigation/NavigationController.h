#pragma once

#include "platform/ui/screens/ViewController.h"

#include "platform/ui/images/Image.h"

#include <QImage>

#include <deque>
#include <functional>

namespace ui {

class BarButtonItem;
class Button;
class Label;
class NavigationController;
class NavigationItem;
class ScrollView;
class Toolbar;

//! The bar at the top of a navigation controller: 44 points high below the
//! status bar; its background (tint colour or image) also fills the 20 points
//! behind the status bar.
class NavigationBar : public View {
    Q_OBJECT
public:
    explicit NavigationBar(NavigationController* owner, QWidget* parent);
    static constexpr double kHeight = 44;

    //! The look every bar made from now on starts with (the phone's appearance
    //! settings): the app styles its bars once at launch, and a navigation
    //! controller that styles its own bar does so over it.
    static void setAppearance(std::function<void(NavigationBar&)> style);

    QColor barTintColor() const { return barTint_; }
    void setBarTintColor(const QColor& color);
    //! Colour of the bar's item titles and images (default the app tint).
    void setItemTintColor(const QColor& color);
    QColor itemTintColor() const;
    //! Drawn over the whole bar (status-bar area included) when set; a
    //! stretchable image keeps its caps. As on the phone, a bar whose
    //! translucency was never set becomes opaque with a picture that has no
    //! transparent pixel, and translucent again with one that has (or none).
    void setBackgroundImage(const Image& image);
    void setBackgroundImage(const QImage& image);
    void setBackgroundImageNamed(const QString& name);
    void setTitleTextAttributes(const QFont& font, const QColor& color);
    //! Translucent (the default): the top screen's view runs on under the bar,
    //! and a scroll view of it that starts under the bar gets the bar's height
    //! as top inset; opaque: the view starts below the bar.
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    //! Shadow line at the bottom edge.
    void setShadowHidden(bool hidden);

    //! Rebuilds the bar from the top screen's navigation item. The bar follows
    //! every change of that item (and of the back item of the screen below) by
    //! itself; a button it no longer carries does nothing.
    void refresh();
    //! The title label (hidden when a title view stands in its place).
    Label* titleLabel() const { return title_; }
    //! The title view shown in place of the title label (null when none).
    View* titleView() const { return titleView_; }
    //! The back button, when one is shown.
    Button* backButton() const { return back_; }
    QList<View*> itemViews() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews() override;

private:
    View* makeItemView(BarButtonItem* item, bool left);
    void retireItemViews(const QList<QPointer<View>>& wasBorrowed);
    void follow(NavigationItem* top, NavigationItem* below);
    void applyTranslucent(bool translucent);
    NavigationController* owner_;
    QColor barTint_ = QColor(248, 248, 248);
    QColor itemTint_;
    Image background_;
    QFont titleFont_;
    QColor titleColor_ = Qt::black;
    bool translucent_ = true;
    bool translucentSet_ = false;
    bool shadowHidden_ = false;
    Label* title_ = nullptr;
    Button* back_ = nullptr;
    QPointer<View> titleView_;
    // The width the title view asked for, and the one the bar last gave it.
    QPointer<View> fittedTitleView_;
    double titleViewWidth_ = 0;
    double fittedWidth_ = -1;
    QList<QPointer<View>> items_;
    QList<QPointer<View>> borrowed_;
    QPointer<NavigationItem> followedTop_;
    QPointer<NavigationItem> followedBelow_;
};

//! A stack of screens with a navigation bar.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);

    //! A push, pop or change of the stack that code asks for while an animated
    //! push or pop runs is done when the slide ends, in the order asked (a pop
    //! then returns null). A person's touches are held back while the slide
    //! runs, so a double tap on a row opens one screen.
    void pushViewController(ViewController* controller, bool animated);
    //! Pops the top screen; returns it (deleted later) or null at the root.
    ViewController* popViewController(bool animated);
    QList<ViewController*> popToRootViewController(bool animated);
    QList<ViewController*> popToViewController(ViewController* controller, bool animated);
    //! Replaces the stack (the new top appears, the old top disappears).
    void setViewControllers(const QList<ViewController*>& controllers, bool animated = false);

    QList<ViewController*> viewControllers() const;
    int count() const { return int(stack_.size()); }
    ViewController* topViewController() const;
    //! The top screen, or what it presents modally.
    ViewController* visibleViewController() const;

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    //! The bar at the bottom; hidden by default. While shown it carries the top
    //! screen's toolbarItems().
    Toolbar* toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);
    //! Puts the top screen's toolbar items on the toolbar again (setToolbarItems calls it).
    void refreshToolbar();

    //! Where the top screen's view stands: the whole screen when the bar is hidden
    //! or translucent, else below the bar.
    Rect contentFrame() const;
    //! How far a shown translucent bar reaches over `scroll` (0 when it does
    //! not): the top inset the kit gives a screen's scroll view.
    double barOverlap(const ScrollView* scroll) const;

    //! Told after every push and pop (the tab bar hides for hidesBottomBarWhenPushed).
    std::function<void(ViewController* shown)> onDidShow;

protected:
    void loadView() override;
    void viewRequested() override;
    QList<ViewController*> appearanceChildren() const override;
    //! A screen loads below the bar, at the content area's size.
    std::optional<Rect> childContentFrame() const override;
    void childToolbarItemsChanged(ViewController* child) override;
    NavigationController* asNavigationController() override { return this; }

private:
    friend class NavigationBar;
    void layoutTop();
    void transition(ViewController* from, ViewController* to, bool animated, bool forward,
                    QList<ViewController*> removed);
    void stackChanged();
    //! While a slide runs, `later` waits for its end (false: none runs, do it now).
    bool deferDuringTransition(std::function<void()> later);
    void runNextPending();
    std::deque<std::function<void()>> pending_;
    QList<QPointer<ViewController>> stack_;
    NavigationBar* bar_ = nullptr;
    View* content_ = nullptr;
    bool barHidden_ = false;
    Toolbar* toolbar_ = nullptr;
    bool toolbarHidden_ = true;
    //! The bars were asked for before the view: the top screen's view loads
    //! once the view is handed out (or the bar changes), so it sees the bar's look.
    bool barsOnly_ = false;
    bool topPending_ = false;
};

} // namespace ui
