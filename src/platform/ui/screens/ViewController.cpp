/*
 * Makes a screen's view on first use, passes will/did appearance calls to the screen and its child
 * screens, and slides or fades modal screens in and out. Containers are linked through parent_ and
 * children_, modal screens through presenting_ and presented_. Appearance runs in begin/end pairs
 * through state_, so a repeated begin or a stray end moves no state. Presenting and dismissing
 * begin a pair on both screens, animate one view, then close the pairs in a finish step, which
 * runs at once when nothing is animated.
 */
#include "platform/ui/screens/ViewController.h"

#include "platform/ui/core/SecondClick_p.h"

#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/screens/Transitions_p.h"
#include "platform/ui/core/UiThread.h"
#include "platform/ui/core/Window.h"

namespace ui {

namespace {
// In seconds, for both the animation and the touch hold. If no end is reported, the hold lapses
// after 400 + 250 = 650 ms.
constexpr double kModalDuration = 0.4;

//! A screen lays its views out in viewDidLoad at the size its view has then;
//! its container may give it another height once it appears (a bar hidden or
//! shown in viewWillAppear, a toolbar). A view that reached the bottom edge
//! keeps it, as the phone's autoresizing views do: one that starts in the
//! upper half fills down to the edge, a bar along the bottom moves with it.
//! Views that chose their own resizing keep it.
void followBottomEdge(View* root)
{
    const double height = root->height();
    for (View* v : root->subviews()) {
        const Rect f = v->frame();
        // Empty views and views ending more than half a point from the bottom edge are left alone.
        if (v->autoresizingMask() || f.height() <= 0 || qAbs(f.bottom() - height) > 0.5)
            continue;
        // With a root 480 high, a list from 44 to 480 starts above 240 and grows with the root; a
        // bar from 436 to 480 keeps its height and moves.
        v->setAutoresizingMask(f.top() < height / 2 ? AutoresizingMask(Autoresizing::FlexibleHeight)
                                                    : AutoresizingMask(Autoresizing::FlexibleTopMargin));
    }
}
} // namespace

ViewController::ViewController(QObject* parent) : QObject(parent)
{
    UI_THREAD_CHECK("ViewController::ViewController");
}

ViewController::~ViewController()
{
    // The presented screen goes first, then the view, which is not a QObject child of this
    // controller. Both are QPointers, so one already deleted elsewhere reads as null and is not
    // deleted twice.
    if (presented_)
        delete presented_.data();
    if (view_)
        delete view_.data();
}

View* ViewController::view()
{
    UI_THREAD_ENTRY_OR("ViewController::view", nullptr);
    if (!view_) {
        // An override must not call view() before setView(): view_ is still null then and loading
        // would start again. Once view_ is set, a nested call from viewDidLoad() skips this block.
        loadView();
        if (!view_)
            setView(new View(PhoneWindow::shared().screenBounds()));
        // A screen on a navigation stack lays itself out at the size it will
        // have there (below an opaque bar, the screen less the bar).
        if (const std::optional<Rect> frame = parent_ ? parent_->childContentFrame() : std::nullopt)
            view_->setFrame(*frame);
        viewDidLoad();
        // Runs after viewDidLoad(), since the subviews added there are the ones to be given a
        // resizing rule.
        followBottomEdge(view_);
        emit viewLoaded();
    }
    viewRequested();
    return view_;
}

void ViewController::setView(View* view)
{
    UI_THREAD_ENTRY("ViewController::setView");
    // The replaced view is unlinked, not deleted, and the destructor will not delete it either, as
    // it deletes just the view held at that time.
    if (view_ && view_ != view && view_->controller_ == this)
        view_->controller_ = nullptr;
    view_ = view;
    if (view)
        view->controller_ = this;
}

void ViewController::loadView()
{
    auto* v = new View(PhoneWindow::shared().screenBounds());
    v->setBackgroundColor(Qt::white);
    setView(v);
}

void ViewController::setTitle(const QString& title)
{
    UI_THREAD_ENTRY("ViewController::setTitle");
    title_ = title;
    // This makes the navigation item if there is none yet. A tab bar item is not made for it; one
    // made later copies title_.
    navigationItem()->setTitle(title);
    if (tabBarItem_)
        tabBarItem_->setTitle(title);
}

NavigationItem* ViewController::navigationItem()
{
    if (!navigationItem_) {
        navigationItem_ = new NavigationItem(this);
        navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

QList<BarButtonItem*> ViewController::toolbarItems() const
{
    QList<BarButtonItem*> out;
    // Items deleted elsewhere leave null entries, which are skipped.
    for (const auto& i : toolbarItems_)
        if (i)
            out << i.data();
    return out;
}

void ViewController::setToolbarItems(const QList<BarButtonItem*>& items, bool)
{
    toolbarItems_.clear();
    for (BarButtonItem* i : items) {
        if (!i)
            continue;
        // An item that already has a parent keeps it, so that owner still decides how long the
        // item lives.
        if (!i->parent())
            i->setParent(this);
        toolbarItems_ << i;
    }
    // The search starts above this screen and stops at the nearest navigation controller, so outer
    // ones are not told.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (p->asNavigationController()) {
            p->childToolbarItemsChanged(this);
            break;
        }
}

TabBarItem* ViewController::tabBarItem()
{
    if (!tabBarItem_) {
        tabBarItem_ = new TabBarItem(this);
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

NavigationController* ViewController::navigationController() const
{
    // Presenting clears parent_, and presenting_ is not followed, so a modal screen finds no
    // navigation controller of the screen beneath it.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (NavigationController* nav = p->asNavigationController())
            return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = parent_; p; p = p->parent_)
        if (TabBarController* tab = p->asTabBarController())
            return tab;
    // A screen presented over the tabs is not in them.
    return nullptr;
}

QList<ViewController*> ViewController::childViewControllers() const
{
    QList<ViewController*> out;
    for (const auto& c : children_)
        if (c)
            out << c.data();
    return out;
}

void ViewController::addChildViewController(ViewController* child)
{
    UI_THREAD_ENTRY("ViewController::addChildViewController");
    if (!child || child->parent_ == this)
        return;
    // Leaving the old container first keeps the child out of two children_ lists. No appearance
    // calls are sent here; they are up to the caller.
    child->removeFromParentViewController();
    child->parent_ = this;
    child->setParent(this);
    children_ << child;
}

void ViewController::removeFromParentViewController()
{
    if (!parent_)
        return;
    // Only the container link is cut. The QObject parent stays, so the old container still owns
    // this screen until someone sets another parent.
    parent_->children_.removeAll(this);
    parent_->children_.removeAll(nullptr);
    parent_ = nullptr;
}

QList<ViewController*> ViewController::appearanceChildren() const
{
    // Plain child screens whose views are in this screen's view appear with it.
    QList<ViewController*> out;
    for (const auto& c : children_)
        if (c && c->isViewLoaded() && view_ && c->view_->isDescendantOf(view_))
            out << c.data();
    return out;
}

ViewController* ViewController::presentationRoot()
{
    // Climbs to the outermost container, so that a modal screen covers the bars around a nested
    // screen too.
    ViewController* root = this;
    while (root->parent_)
        root = root->parent_;
    return root;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    UI_THREAD_ENTRY("ViewController::beginAppearanceTransition");
    SecondClickHold::sceneChanged(); // a screen comes or goes, by whatever road
    if (appearing) {
        if (state_ == State::Appearing || state_ == State::Appeared)
            return;
        // Loads the view before the state changes, because viewWillAppear() and the search for
        // child views below rely on it.
        view();
        state_ = State::Appearing;
        viewWillAppear(animated);
        // Coming on screen lays the view out, with the layout hooks, in the next pass.
        view_->setNeedsLayout();
    } else {
        // A screen still appearing may turn round here: it goes from Appearing to Disappearing and
        // gets no viewDidAppear() for the broken-off entry.
        if (state_ == State::Disappeared || state_ == State::Disappearing)
            return;
        state_ = State::Disappearing;
        viewWillDisappear(animated);
    }
    transitionAnimated_ = animated;
    // Children are looked up after this screen's own hook, so one added in viewWillAppear() is
    // included.
    for (ViewController* c : appearanceChildren())
        c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    // Taken before the hooks run, so a child whose view is taken out during viewDidDisappear()
    // still gets its own end call.
    const QList<ViewController*> kids = appearanceChildren();
    if (state_ == State::Appearing) {
        state_ = State::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (state_ == State::Disappearing) {
        state_ = State::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        // When two transitions overlap, both finish steps may end the same screen; the later one
        // finds it settled and stops here, children included.
        return;
    }
    for (ViewController* c : kids)
        c->endAppearanceTransition();
}

void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    UI_THREAD_ENTRY("ViewController::presentViewController");
    if (!controller || controller == this)
        return;
    ViewController* root = presentationRoot();
    // Presenting over a screen that already presents one stacks on the top one.
    while (root->presented_)
        root = root->presented_->presentationRoot();
    // A presented screen stands outside any container; the presenting root becomes its QObject
    // parent and so its owner.
    controller->removeFromParentViewController();
    controller->setParent(root);
    controller->presenting_ = root;
    root->presented_ = controller;

    View* covered = root->view();
    // The new view becomes a sibling of the covered one, raised above it. The key window serves
    // when the covered view has no parent widget.
    QWidget* container = covered->parentWidget();
    if (!container)
        container = Window::keyWindow();
    View* v = controller->view();
    const Rect full = container ? Rect(QPointF(0, 0), QSizeF(container->size())) : PhoneWindow::shared().screenBounds();
    v->setAutoresizesWidth(true);
    v->setAutoresizesHeight(true);
    if (auto* c = qobject_cast<View*>(container))
        c->addSubview(v);
    else if (container) {
        v->setParent(container);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        v->show();
    }
    v->raise();
    root->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    // Either screen may be deleted before the animation ends, so the finish step checks both
    // pointers.
    QPointer<ViewController> self(root), shown(controller);
    // Both styles send the covered screen the same disappearance calls; the style only decides
    // whether its view is hidden afterwards.
    const bool over = controller->modalPresentationStyle == ModalPresentationStyle::OverFullScreen;
    // Captured by the finish step, so that begin() and end() stay matched even if animations are
    // switched on or off meanwhile.
    const bool held = animated && View::areAnimationsEnabled();
    if (held)
        TransitionHold::begin(kModalDuration);
    auto finish = [self, shown, over, completion, held](bool) {
        if (held)
            TransitionHold::end();
        if (self) {
            // Dismissed while it slid in: the screen below stays shown.
            if (!over && self->view_ && shown && self->presented_ == shown)
                self->view_->setHidden(true);
            self->endAppearanceTransition();
        }
        if (shown)
            shown->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (animated && View::areAnimationsEnabled()
        && controller->modalTransitionStyle == ModalTransitionStyle::CrossDissolve) {
        v->setFrame(full);
        v->setAlpha(0);
        View::animate(kModalDuration, 0, AnimationOptions{AnimationCurve::EaseInOut}, [v] { v->setAlpha(1); }, finish);
    } else if (animated && View::areAnimationsEnabled()) {
        // In a container 480 high the view starts at y = 480, just below the edge, and rises to 0.
        v->setFrame(full.translated(0, full.height()));
        View::animate(kModalDuration, 0, AnimationOptions{AnimationCurve::EaseOut}, [v, full] { v->setFrame(full); },
                      finish);
    } else {
        v->setFrame(full);
        // Without animation the did-calls and the completion run before this method returns.
        finish(true);
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    UI_THREAD_ENTRY("ViewController::dismissViewController");
    // If B presents C, dismissing from either B or C removes C.
    ViewController* target = presented_ ? presented_.data() : presentationRoot();
    ViewController* presenter = target->presenting_;
    // With nothing to dismiss, the completion still runs, so callers can rely on it to continue.
    if (!presenter) {
        if (completion)
            completion();
        return;
    }
    // Screens presented above the target go with it, without a transition.
    QList<ViewController*> above;
    for (ViewController* p = target->presented_; p; p = p->presented_)
        above << p;
    // Topmost first: with C and D above the target, D disappears before C. They are owned down the
    // chain, so deleting the target deletes them.
    for (int i = above.size() - 1; i >= 0; --i) {
        above[i]->beginAppearanceTransition(false, false);
        above[i]->endAppearanceTransition();
        if (above[i]->view_)
            above[i]->view_->setHidden(true);
    }
    // Shown before the animation starts, so the screen below is visible while the target moves
    // away.
    if (presenter->view_)
        presenter->view_->setHidden(false);
    target->beginAppearanceTransition(false, animated);
    presenter->beginAppearanceTransition(true, animated);

    QPointer<ViewController> gone(target), back(presenter);
    View* v = target->view_;
    // Without a view there is nothing to animate, so no hold begins and the finish step runs
    // directly.
    const bool held = animated && View::areAnimationsEnabled() && v;
    if (held)
        TransitionHold::begin(kModalDuration);
    auto finish = [gone, back, completion, held](bool) {
        if (held)
            TransitionHold::end();
        if (gone) {
            if (gone->view_)
                gone->view_->removeFromSuperview();
            gone->endAppearanceTransition();
        }
        if (back) {
            back->presented_ = nullptr;
            back->endAppearanceTransition();
        }
        if (gone) {
            gone->presenting_ = nullptr;
            // Deletion is deferred because the target may be the very screen whose method is
            // running. It therefore still exists when the completion is called.
            gone->deleteLater();
        }
        if (completion)
            completion();
    };
    if (animated && View::areAnimationsEnabled() && v
        && target->modalTransitionStyle == ModalTransitionStyle::CrossDissolve) {
        View::animate(kModalDuration, 0, AnimationOptions{AnimationCurve::EaseInOut}, [v] { v->setAlpha(0); }, finish);
    } else if (animated && View::areAnimationsEnabled() && v) {
        // Moves down by the view's own height, for example from y = 0 to y = 480.
        const Rect f = v->frame();
        View::animate(kModalDuration, 0, AnimationOptions{AnimationCurve::EaseIn},
                      [v, f] { v->setFrame(f.translated(0, f.height())); }, finish);
    } else {
        finish(true);
    }
}

} // namespace ui
