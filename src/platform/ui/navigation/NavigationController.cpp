/*
 * Keeps a stack of screens, shows the top one between a navigation bar and a toolbar, and slides
 * between screens as the stack changes. Pushes, pops and replacements edit the stack first and
 * then hand over to transition(), which places the views, reports the appearance changes, rebuilds
 * the bars and cleans up when the slide ends. Only one slide runs at a time: a change asked for
 * meanwhile is queued and called again afterwards. The bar holds no screen state of its own but
 * rebuilds its buttons from the top two screens' navigation items. Screens on the stack are owned
 * by the controller, which also deletes the ones taken off.
 */
#include "platform/ui/navigation/NavigationController.h"

#include "platform/core/ResetRegistry.h"

#include "platform/core/Log.h"
#include "platform/ui/core/CoreHooks_p.h"
#include "platform/ui/navigation/BarItemView_p.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Responder_p.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/screens/Transitions_p.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {
constexpr double kPushDuration = 0.35;
constexpr double kStatus = PhoneWindow::kStatusBarHeight;
constexpr double kItemMargin = 8;

//! The back chevron drawn in the item tint.
class BackButton : public Button {
public:
    using Button::Button;
    void paintContent(QPainter& p) override
    {
        Button::paintContent(p);
        // An item image takes the place of the chevron. The chevron spans x from 5 to 14, which is
        // why refresh() insets the back button's title by 18 on the left.
        if (!currentImage().isNull())
            return;
        QColor c = titleColorForState(state());
        p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double cy = height() / 2;
        QPainterPath path;
        path.moveTo(14, cy - 10);
        path.lineTo(5, cy);
        path.lineTo(14, cy + 10);
        p.drawPath(path);
    }
};
} // namespace

namespace {
// The style sits inside a function so that it exists by the first use, whatever order the
// program's statics are built in. The reset registered below empties it again, and bars made after
// that start without a style.
std::function<void(NavigationBar&)>& barAppearance()
{
    static std::function<void(NavigationBar&)> style;
    return style;
}
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "NavigationBarAppearance",
                                                  [] { barAppearance() = nullptr; });
} // namespace

void NavigationBar::setAppearance(std::function<void(NavigationBar&)> style) { barAppearance() = std::move(style); }

NavigationBar::NavigationBar(NavigationController* owner, QWidget* parent) : View(parent), owner_(owner)
{
    titleFont_ = Font::boldSystemFont(17);
    title_ = new Label(Rect(), this);
    title_->setFont(titleFont_);
    title_->setTextAlignment(TextAlignment::Center);
    title_->setAccessibilityLabel(QString());
    // The style runs last because the setters it may call, such as setTitleTextAttributes(), write
    // to the title label made above.
    if (const auto& style = barAppearance())
        style(*this);
}

void NavigationBar::setBarTintColor(const QColor& color)
{
    barTint_ = color;
    update();
}

void NavigationBar::setItemTintColor(const QColor& color)
{
    itemTint_ = color;
    // The tint is handed to the buttons when they are made, so a new colour needs them rebuilt and
    // not just repainted.
    refresh();
}

// An invalid colour means that no tint was set, and the shared tint is used.
QColor NavigationBar::itemTintColor() const { return itemTint_.isValid() ? itemTint_ : Colors::tint(); }

namespace {
//! Whether every pixel of the picture is fully opaque.
bool isOpaque(const Image& image)
{
    const QImage& q = image.qimage();
    // No picture counts as not opaque, so setting an empty background makes the bar translucent
    // unless setTranslucent() was called.
    if (q.isNull())
        return false;
    if (!q.hasAlphaChannel())
        return true;
    // One known format lets the rows be read as QRgb whatever the source's layout was. The scan
    // stops at the first pixel that is not opaque; only a fully opaque picture is read to its end.
    const QImage argb = q.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) < 255)
                return false;
    }
    return true;
}
} // namespace

void NavigationBar::setBackgroundImage(const Image& image)
{
    background_ = image;
    // The picture decides the translucency only until setTranslucent() is called for the first
    // time; from then on the explicit choice stands, whatever picture follows.
    if (!translucentSet_)
        applyTranslucent(!isOpaque(image));
    update();
}

void NavigationBar::setTranslucent(bool translucent)
{
    translucentSet_ = true;
    applyTranslucent(translucent);
}

void NavigationBar::applyTranslucent(bool translucent)
{
    // Without a change there is nothing to lay out again, so setting the same value twice costs
    // nothing.
    if (translucent_ == translucent)
        return;
    translucent_ = translucent;
    // The top screen's view moves below the bar, or back under it.
    if (owner_ && owner_->isViewLoaded())
        owner_->layoutTop();
}

void NavigationBar::setBackgroundImage(const QImage& image) { setBackgroundImage(Image(image)); }

void NavigationBar::setBackgroundImageNamed(const QString& name) { setBackgroundImage(Image::named(name)); }

void NavigationBar::setTitleTextAttributes(const QFont& font, const QColor& color)
{
    titleFont_ = font;
    titleColor_ = color;
    title_->setFont(font);
    title_->setTextColor(color);
}

void NavigationBar::setShadowHidden(bool hidden)
{
    shadowHidden_ = hidden;
    update();
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!background_.isNull())
        background_.draw(p, QRectF(rect()));
    else
        p.fillRect(rect(), barTint_);
    // The hairline lies inside the bar's own bottom half point, over the background, so hiding it
    // changes no frame.
    if (!shadowHidden_)
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 76));
}

View* NavigationBar::makeItemView(BarButtonItem* item, bool left)
{
    // A custom view belongs to the screen, so the bar only borrows it: it is noted in borrowed_,
    // which keeps retireItemViews() from deleting it at the next refresh. It may have been on
    // another bar, hence the check of its parent. Every other item gets a fresh button that the
    // bar owns.
    if (View* custom = item->customView()) {
        if (custom->parentWidget() != this)
            addSubview(custom);
        custom->setHidden(false);
        borrowed_ << custom;
        return custom;
    }
    return makeBarItemButton(item, this, itemTintColor(), kHeight);
}

void NavigationBar::retireItemViews(const QList<QPointer<View>>& wasBorrowed)
{
    // The bar's own buttons go for good: one still on its way out (a tap that
    // lands before it is deleted) does nothing.
    auto retire = [](View* v) {
        if (auto* c = qobject_cast<Control*>(v))
            c->removeActions(ControlEvent::TouchUpInside);
        v->setHidden(true);
        // The deletion has to wait: a tap on the back button pops the screen, which refreshes the
        // bar and lands here while that same button is still running its action.
        v->deleteLater();
    };
    for (const QPointer<View>& v : items_)
        if (v && !wasBorrowed.contains(v))
            retire(v);
    if (back_)
        retire(back_);
    back_ = nullptr;
    items_.clear();
}

QList<View*> NavigationBar::itemViews() const
{
    QList<View*> out;
    for (const QPointer<View>& v : items_)
        if (v)
            out << v.data();
    return out;
}

void NavigationBar::follow(NavigationItem* top, NavigationItem* below)
{
    // The screen below is followed as well as the top one, since its title or back item supplies
    // the back button's text. With the same pair as before, the connections stand as they are.
    if (followedTop_ == top && followedBelow_ == below)
        return;
    for (NavigationItem* old : {followedTop_.data(), followedBelow_.data()})
        if (old)
            disconnect(old, &NavigationItem::changed, this, &NavigationBar::refresh);
    followedTop_ = top;
    followedBelow_ = below;
    for (NavigationItem* now : {top, below})
        if (now)
            connect(now, &NavigationItem::changed, this, &NavigationBar::refresh, Qt::UniqueConnection);
}

void NavigationBar::refresh()
{
    // The old list is kept aside for two uses: it tells retireItemViews() which views not to
    // delete, and at the end it shows which borrowed views were not taken up again. Removing those
    // only at the end lets a view that stays on the item keep its place in the bar.
    const QList<QPointer<View>> wasBorrowed = borrowed_;
    borrowed_.clear();
    retireItemViews(wasBorrowed);
    titleView_ = nullptr;
    const QList<ViewController*> stack = owner_ ? owner_->viewControllers() : QList<ViewController*>{};
    ViewController* top = stack.isEmpty() ? nullptr : stack.last();
    ViewController* below = stack.size() > 1 ? stack.at(stack.size() - 2) : nullptr;
    follow(top ? top->navigationItem() : nullptr, below ? below->navigationItem() : nullptr);
    if (top) {
        NavigationItem* item = top->navigationItem();
        title_->setText(item->title());
        title_->setHidden(item->titleView() != nullptr);
        if (View* tv = item->titleView()) {
            if (tv->parentWidget() != this)
                addSubview(tv);
            tv->setHidden(false);
            borrowed_ << tv;
            // layoutSubviews() relies on the order of items_: the title view first if there is
            // one, then the left items, then the right ones.
            items_ << tv;
            titleView_ = tv;
        }
        const QList<BarButtonItem*> lefts = item->leftBarButtonItems();
        // The back button appears only when a screen lies below, the top item has no left items
        // and it does not hide the button. Left items therefore replace it.
        if (lefts.isEmpty() && below && !item->hidesBackButton()) {
            BarButtonItem* backItem = below->navigationItem()->backBarButtonItem();
            QString text = backItem ? backItem->title() : below->navigationItem()->title();
            // Text that is empty or longer than six characters gives way to the standard word:
            // "Photos" stays, "Gallery" does not. The button is also held to 100 points wide,
            // leaving room for the title.
            if (text.isEmpty() || text.size() > 6)
                text = QStringLiteral("返回");
            back_ = new BackButton(Rect(), this, ButtonType::System);
            back_->setTintColor(itemTintColor());
            back_->setTitle(text);
            back_->titleLabel()->setFont(Font::systemFont(16));
            back_->setContentEdgeInsets({0, 18, 0, 0});
            back_->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
            back_->setAccessibilityLabel(text);
            // The tap reaches the controller through a guarded pointer, so a button that outlives
            // it does nothing.
            QPointer<NavigationController> nav(owner_);
            back_->addAction(ControlEvent::TouchUpInside, [nav] {
                if (nav)
                    nav->popViewController(true);
            });
            const double w = Text::widthWithFont(text, back_->titleLabel()->font()) + 24;
            back_->setFrame(Rect(0, kStatus, qMin(w, 100.0), kHeight));
        }
        for (BarButtonItem* b : lefts)
            items_ << makeItemView(b, true);
        for (BarButtonItem* b : item->rightBarButtonItems())
            items_ << makeItemView(b, false);
        // The number of left items is stored for layoutSubviews(), which has only the flat list to
        // tell the left items from the right ones.
        setProperty("leftCount", int(lefts.size()));
    } else {
        title_->setText(QString());
        title_->setHidden(false);
    }
    // Custom views the item no longer carries leave the bar (they are the screen's).
    for (const auto& v : wasBorrowed)
        if (v && v->parentWidget() == this && !borrowed_.contains(v))
            v->removeFromSuperview();
    layoutSubviews();
    update();
}

void NavigationBar::layoutSubviews()
{
    if (!owner_)
        return;
    const QList<ViewController*> stack = owner_->viewControllers();
    ViewController* top = stack.isEmpty() ? nullptr : stack.last();
    // The row of items is the bar's lowest kHeight points; what lies above it is the status bar's
    // share.
    const double barTop = height() - kHeight;
    // Two edges close in on the middle as items are placed. The first right item stands farthest
    // right: in a bar 375 wide, right starts at 367, an item 40 wide goes to x 327, and the next
    // one ends at 319.
    double left = kItemMargin, right = width() - kItemMargin;
    if (back_) {
        back_->setFrame(Rect(0, barTop, back_->width(), kHeight));
        left = back_->width();
    }
    if (top) {
        const int leftCount = property("leftCount").toInt();
        const int titleViews = titleView_ ? 1 : 0;
        for (int i = 0; i < items_.size(); ++i) {
            View* v = items_[i];
            // A custom view that was deleted leaves an empty entry that still counts in i, so the
            // items after it keep their side.
            if (i < titleViews || !v)
                continue;
            const bool isLeft = i - titleViews < leftCount;
            const double w = v->width(), h = qMin(v->height(), kHeight);
            const double y = barTop + (kHeight - h) / 2;
            if (isLeft) {
                v->setFrame(Rect(left, y, w, h));
                left += w + kItemMargin;
            } else {
                right -= w;
                v->setFrame(Rect(right, y, w, h));
                right -= kItemMargin;
            }
        }
        // Centred on the bar where it fits there, else moved over into the
        // room between the items; cut ("…") only where that room is too small.
        const double room = qMax(0.0, right - left);
        const double w = qMin(room, Text::widthWithFont(title_->text(), title_->font()) + 2);
        // With 375 points of width, left at 100, right at 367 and a title 200 wide, the centred x
        // of 87.5 is raised to 100. The inner qMax keeps the upper bound from falling below the
        // lower one when the items leave no room.
        const double x = qBound(left, (width() - w) / 2, qMax(left, right - w));
        title_->setFrame(Rect(x, barTop, w, kHeight));
        // A title view goes the same way at the width it asked for; a label
        // then cuts its text as its line break mode says.
        if (View* tv = titleView_) {
            // A width other than the one given here last time, or another view, means the screen
            // chose it, and it becomes the wanted width. Without this memory a title view narrowed
            // from 300 to 200 would stay at 200 after the room grew again.
            if (tv != fittedTitleView_ || tv->width() != fittedWidth_)
                titleViewWidth_ = tv->width(); // the screen set this width itself
            const double h = qMin(tv->height(), kHeight);
            const double tw = qMin(room, titleViewWidth_);
            const double tx = qBound(left, (width() - tw) / 2, qMax(left, right - tw));
            tv->setFrame(Rect(tx, barTop + (kHeight - h) / 2, tw, h));
            fittedTitleView_ = tv;
            fittedWidth_ = tw;
        }
    }
}

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent)
{
    if (root) {
        // The root leaves its former parent before this controller is entered as the new one.
        // Setting the QObject parent as well makes this controller its owner.
        root->removeFromParentViewController();
        root->parent_ = this;
        root->setParent(this);
        stack_ << root;
    }
}

void NavigationController::loadView()
{
    auto* v = new View(PhoneWindow::shared().screenBounds());
    v->setBackgroundColor(Qt::white);
    // The content view fills the whole screen and the bars lie over it as siblings. Whether a
    // screen starts below the bar or runs on under it is decided by contentFrame() alone.
    content_ = new View(v->bounds(), v);
    content_->setProperty(kBarContent, true);
    content_->setAutoresizesWidth(true);
    content_->setAutoresizesHeight(true);
    bar_ = new NavigationBar(this, v);
    bar_->setFrame(Rect(0, 0, v->width(), kStatus + NavigationBar::kHeight));
    bar_->setAutoresizesWidth(true);
    toolbar_ = new Toolbar(Rect(0, v->height() - Toolbar::kHeight, v->width(), Toolbar::kHeight), v);
    toolbar_->setAutoresizesWidth(true);
    toolbar_->setHidden(toolbarHidden_);
    setView(v);
    // When only the bars were asked for, the top screen's view is not touched but noted as
    // pending, and viewRequested() places it later.
    if (barsOnly_)
        topPending_ = topViewController() != nullptr;
    else if (ViewController* top = topViewController()) {
        content_->addSubview(top->view());
        layoutTop();
    }
    bar_->refresh();
    refreshToolbar();
}

// The bars come without the top screen's view: a controller styles its bar
// (translucent or not) before the screen under it lays itself out.
NavigationBar* NavigationController::navigationBar()
{
    if (!isViewLoaded()) {
        // The flag stays up for the whole load, so that neither loadView() nor viewRequested()
        // brings in the top screen's view.
        barsOnly_ = true;
        view();
        barsOnly_ = false;
    }
    return bar_;
}

Toolbar* NavigationController::toolbar()
{
    // Both bars are made in the same load, so asking for the navigation bar makes the toolbar
    // exist too.
    navigationBar();
    return toolbar_;
}

void NavigationController::viewRequested()
{
    if (topPending_ && !barsOnly_)
        layoutTop();
}

void NavigationController::setToolbarHidden(bool hidden, bool animated)
{
    if (toolbarHidden_ == hidden)
        return;
    toolbarHidden_ = hidden;
    // Before the view is loaded only the flag is kept; loadView() applies it to the toolbar it
    // makes.
    if (!isViewLoaded())
        return;
    layoutTop();
}

void NavigationController::refreshToolbar()
{
    if (!toolbar_)
        return;
    ViewController* top = topViewController();
    toolbar_->setItems(top ? top->toolbarItems() : QList<BarButtonItem*>{});
}

QList<ViewController*> NavigationController::viewControllers() const
{
    // The stack holds guarded pointers, so a screen deleted elsewhere leaves an empty entry, which
    // is skipped here.
    QList<ViewController*> out;
    for (const auto& c : stack_)
        if (c)
            out << c.data();
    return out;
}

ViewController* NavigationController::topViewController() const
{
    for (int i = stack_.size() - 1; i >= 0; --i)
        if (stack_[i])
            return stack_[i];
    return nullptr;
}

ViewController* NavigationController::visibleViewController() const
{
    ViewController* top = topViewController();
    if (!top)
        return nullptr;
    // A screen presented by the top one comes before one presented by this controller. The chain
    // is then followed to its last screen, and if that is a navigation controller the search goes
    // on inside it. With nothing presented the answer is the top screen.
    ViewController* p = top->presentedViewController();
    if (!p)
        p = presentedViewController();
    while (p && p->presentedViewController())
        p = p->presentedViewController();
    if (auto* nav = qobject_cast<NavigationController*>(p))
        return nav->visibleViewController();
    return p ? p : top;
}

QList<ViewController*> NavigationController::appearanceChildren() const
{
    ViewController* top = topViewController();
    return top ? QList<ViewController*>{top} : QList<ViewController*>{};
}

Rect NavigationController::contentFrame() const
{
    if (!content_)
        return PhoneWindow::shared().screenBounds();
    const Rect b = content_->bounds();
    // Only a bar that is shown and opaque takes room from the screen. In a content view 800 high,
    // an opaque bar of 64 and an opaque toolbar of 44 leave a frame at y 64 with a height of 692;
    // with both translucent it is the full 800.
    const double top = barHidden_ || !bar_ || bar_->isTranslucent() ? 0 : bar_->height();
    const double bottom = toolbarHidden_ || !toolbar_ || toolbar_->isTranslucent() ? 0 : toolbar_->height();
    return Rect(0, top, b.width(), qMax(0.0, b.height() - top - bottom));
}

double NavigationController::barOverlap(const ScrollView* scroll) const
{
    if (!scroll || !content_ || !bar_ || barHidden_ || !bar_->isTranslucent())
        return 0;
    // Where the scroll view's top stands in this controller's view, by the
    // frames the views are given (a running slide moves them sideways only).
    const QWidget* root = content_->parentWidget();
    double top = 0;
    const View* v = scroll;
    for (; v && v != root; v = v->superview())
        top += v->frame().y();
    // The walk ended without meeting this controller's view, so the scroll view is not inside it
    // and no bar covers it.
    if (v != root)
        return 0;
    // Under a bar 64 high, a scroll view starting at 0 is covered by 64 and one starting at 20 by
    // 44. One starting at 100 would give -36, which becomes 0.
    return qBound(0.0, bar_->frame().bottom() - top, bar_->frame().height());
}

namespace {

//! A screen whose view runs on under a translucent navigation bar: the scroll
//! view that is its view or the view's first subview gets the part of it the
//! bar covers as extra top inset; the share given before is taken back first,
//! so the screen's own insets stay as it set them.
void adjustScrollInsetsForBars(ViewController* screen)
{
    if (!screen || !screen->isViewLoaded())
        return;
    NavigationController* nav = screen->navigationController();
    if (!nav || !nav->isViewLoaded())
        return;
    View* view = screen->view();
    auto* scroll = qobject_cast<ScrollView*>(view);
    if (!scroll) {
        // Only the first subview is considered; a scroll view placed deeper or later among the
        // subviews gets no extra inset.
        const QList<View*> subviews = view->subviews();
        scroll = subviews.isEmpty() ? nullptr : qobject_cast<ScrollView*>(subviews.first());
    }
    if (!scroll)
        return;
    const char* key = "ui.barInset";
    const double want = nav->barOverlap(scroll);
    const double had = scroll->property(key).toDouble();
    if (qAbs(want - had) < 0.5)
        return;
    EdgeInsets inset = scroll->contentInset();
    // Resting at its top, or on its way back there (a refresh that ended):
    // the content comes to rest at the new top.
    const bool atTop = scroll->contentOffset().y() <= -inset.top + 0.5;
    // Only the difference is added. A screen's own inset of 10 becomes 74 under a bar covering 64,
    // with 64 noted in the property; when the bar is hidden, want is 0 and the inset returns to
    // 10.
    inset.top += want - had;
    // The new share is noted before the inset changes, so a call arriving from within that change
    // finds no difference and returns.
    scroll->setProperty(key, want);
    scroll->setContentInset(inset);
    if (atTop)
        scroll->setContentOffset(Point(scroll->contentOffset().x(), -inset.top));
}

// Lent to the core as the program loads; a screen is under a bar only once
// this file is linked.
[[maybe_unused]] const bool kLent = (coreHooks().adjustScrollInsetsForBars = &adjustScrollInsetsForBars, true);

} // namespace

void NavigationController::layoutTop()
{
    if (!content_)
        return;
    // Cleared before any view is asked for below, so that a viewRequested() arriving meanwhile
    // does not start this layout again.
    topPending_ = false;
    if (ViewController* top = topViewController()) {
        View* v = top->view();
        if (v->parentWidget() != content_)
            content_->addSubview(v);
        // A screen that was covered by a push was hidden when the slide ended, so it has to be
        // shown again here.
        v->setHidden(false);
        v->setFrame(contentFrame());
        v->setAutoresizesWidth(true);
        v->setAutoresizesHeight(true);
        adjustScrollInsetsForBars(top);
    }
    if (bar_) {
        bar_->setHidden(barHidden_);
        bar_->raise();
    }
    if (toolbar_) {
        toolbar_->setFrame(Rect(0, view()->height() - Toolbar::kHeight, view()->width(), Toolbar::kHeight));
        toolbar_->setHidden(toolbarHidden_);
        toolbar_->raise();
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    if (barHidden_ == hidden)
        return;
    barHidden_ = hidden;
    if (!isViewLoaded())
        return;
    layoutTop();
}

void NavigationController::stackChanged()
{
    if (bar_)
        bar_->refresh();
    refreshToolbar();
    // Only the nearest tab bar controller above is told, as the new top screen may change whether
    // its tab bar shows.
    for (ViewController* p = parentViewController(); p; p = p->parentViewController())
        if (auto* tab = qobject_cast<TabBarController*>(p)) {
            tab->updateBarVisibility();
            break;
        }
    // In a transition this runs before the slide starts, so it reports the new top screen and not
    // the end of the movement.
    if (onDidShow)
        onDidShow(topViewController());
}

void NavigationController::transition(ViewController* from, ViewController* to, bool animated, bool forward,
                                      QList<ViewController*> removed)
{
    // Read once and used for both halves, so that each appearance begun here is also ended, even
    // if the controller goes off screen during the slide.
    const bool visible = isVisible();
    // With no view loaded, or no screen to show, there is nothing to slide: the screens taken off
    // are deleted and no appearance is reported.
    if (!isViewLoaded() || !to) {
        for (ViewController* r : removed)
            r->deleteLater();
        return;
    }
    View* toView = to->view();
    if (toView->parentWidget() != content_)
        content_->addSubview(toView);
    toView->setHidden(false);
    toView->setAutoresizesWidth(true);
    toView->setAutoresizesHeight(true);
    // A pushed screen comes in over the old one, while a popped one uncovers the screen beneath
    // it, which therefore goes under the leaving view.
    if (forward)
        toView->raise();
    else if (from && from->isViewLoaded())
        toView->stackUnder(from->view());
    if (bar_)
        bar_->raise();
    if (toolbar_)
        toolbar_->raise();
    if (visible) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    stackChanged();
    // After viewWillAppear: a screen may show, hide or change the bar there.
    const Rect frame = contentFrame();

    // Screens, and this controller itself, may be deleted while the slide runs, so the ending
    // holds them through guarded pointers.
    QPointer<ViewController> f(from), t(to);
    QList<QPointer<ViewController>> gone;
    for (ViewController* r : removed)
        gone << r;
    QPointer<NavigationController> self(this);
    // A slide needs two loaded views, a visible controller and animations switched on. The same
    // value decides whether the hold is begun and ended, which keeps the two paired.
    const bool held = animated && visible && View::areAnimationsEnabled() && from && from->isViewLoaded();
    // The order matters: the busy flag falls first, so the queued changes started at the end can
    // run. The old screen is hidden unless it is the top one again, the appearance calls are
    // completed, and only then are the removed screens deleted.
    auto finish = [f, t, gone, visible, self, held](bool) {
        if (held)
            TransitionHold::end();
        if (self)
            self->transitionBusy_ = false;
        if (f && f->isViewLoaded() && (!self || f != self->topViewController()))
            f->view()->setHidden(true);
        if (visible) {
            if (f)
                f->endAppearanceTransition();
            if (t)
                t->endAppearanceTransition();
        }
        for (const auto& g : gone)
            if (g) {
                if (g->isViewLoaded())
                    g->view()->removeFromSuperview();
                g->deleteLater();
            }
        if (self)
            self->runNextPending();
    };
    if (held) {
        transitionBusy_ = true;
        TransitionHold::begin(kPushDuration);
        View* fromView = from->view();
        const double w = frame.width();
        if (forward) {
            toView->setFrame(frame.translated(w, 0));
            View::animate(kPushDuration, 0, AnimationOptions{AnimationCurve::EaseOut},
                          [toView, fromView, frame, w] {
                              toView->setFrame(frame);
                              // The covered screen moves a third of the way: with a width of 375
                              // the new one travels 375 points while the old one shifts by 125.
                              fromView->setFrame(frame.translated(-w / 3, 0));
                          },
                          [finish, fromView = QPointer<View>(fromView), frame](bool done) {
                              // The slide left the covered view a third of a width to the left; it
                              // gets its place back before finish() hides it.
                              if (fromView)
                                  fromView->setFrame(frame);
                              finish(done);
                          });
        } else {
            toView->setFrame(frame.translated(-w / 3, 0));
            View::animate(kPushDuration, 0, AnimationOptions{AnimationCurve::EaseOut},
                          [toView, fromView, frame, w] {
                              toView->setFrame(frame);
                              fromView->setFrame(frame.translated(w, 0));
                          },
                          finish);
        }
    } else {
        toView->setFrame(frame);
        // Without a slide the ending runs at once, inside this call, so the change is complete
        // when the method returns.
        finish(true);
    }
    adjustScrollInsetsForBars(to);
}

bool NavigationController::deferDuringTransition(std::function<void()> later)
{
    // A true result means the change was queued and the caller must return without touching the
    // stack. The queued function calls the same method again, and by then its checks see the stack
    // as it stands.
    if (!transitionBusy_)
        return false;
    pending_.push_back(std::move(later));
    return true;
}

void NavigationController::runNextPending()
{
    // Each asked-for change waits for the slide before it, in order.
    while (!transitionBusy_ && !pending_.empty()) {
        std::function<void()> next = std::move(pending_.front());
        // Taken off the queue before it runs, because a change without a slide finishes inside
        // next() and enters this loop again, where it must not meet the same entry.
        pending_.pop_front();
        next();
    }
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    // A screen can be on the stack once only. The test is made again for a queued push, so pushing
    // the same screen twice during a slide adds it once.
    if (!controller || stack_.contains(controller))
        return;
    if (transitionBusy_) {
        // Kept until the slide ends; nobody else owns a controller handed over.
        if (!controller->parentViewController() && !controller->parent())
            controller->setParent(this);
        QPointer<ViewController> later(controller);
        deferDuringTransition([this, later, animated] {
            if (later)
                pushViewController(later, animated);
        });
        return;
    }
    // The old top has to be read before the new screen joins the stack.
    ViewController* from = topViewController();
    controller->removeFromParentViewController();
    controller->parent_ = this;
    controller->setParent(this);
    stack_ << controller;
    transition(from, controller, animated, true, {});
}

namespace {
//! A screen being popped hears viewWillDisappear while it still has its
//! navigation controller, as on the phone (it may give the bar back as it was).
void willLeaveWithin(NavigationController* nav, ViewController* screen, bool animated)
{
    if (nav->isViewLoaded() && nav->isVisible() && screen)
        screen->beginAppearanceTransition(false, animated);
}
} // namespace

// The screen returned is deleted once the transition has finished, so a caller must not keep the
// pointer. A null result means either that only the root is left or that the pop was queued behind
// a running slide.
ViewController* NavigationController::popViewController(bool animated)
{
    if (deferDuringTransition([this, animated] { popViewController(animated); }))
        return nullptr;
    // Entries of deleted screens go first, so that the count below is of living screens and the
    // root is never popped.
    stack_.removeAll(nullptr);
    if (stack_.size() <= 1)
        return nullptr;
    ViewController* from = stack_.takeLast();
    willLeaveWithin(this, from, animated);
    from->parent_ = nullptr;
    transition(from, topViewController(), animated, false, {from});
    return from;
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated)
{
    QPointer<ViewController> target(controller);
    if (deferDuringTransition([this, target, animated] {
            if (target)
                popToViewController(target, animated);
        }))
        return {};
    stack_.removeAll(nullptr);
    const int index = stack_.indexOf(controller);
    if (index < 0 || index == stack_.size() - 1)
        return {};
    QList<ViewController*> removed;
    // Taken from the top but put in front, the list runs from the lowest screen to the highest:
    // popping A, B, C, D to B removes C and D, and D, the last, is the one that slides away.
    while (stack_.size() > index + 1)
        removed.prepend(stack_.takeLast());
    ViewController* from = removed.last();
    willLeaveWithin(this, from, animated);
    for (ViewController* r : removed)
        r->parent_ = nullptr;
    // The screens between never showed; only the top one leaves on screen.
    for (ViewController* r : removed)
        if (r != from && r->isViewLoaded())
            r->view()->setHidden(true);
    transition(from, controller, animated, false, removed);
    return removed;
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated)
{
    stack_.removeAll(nullptr);
    if (stack_.isEmpty())
        return {};
    // The root is picked at this moment, even if the pop itself has to wait for a slide.
    return popToViewController(stack_.first(), animated);
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers, bool animated)
{
    if (transitionBusy_) {
        QList<QPointer<ViewController>> later;
        for (ViewController* c : controllers) {
            // A screen without an owner is taken over while it waits, so it is not left ownerless
            // in the queue. The list must hold no null entries, as each one is used unchecked.
            if (!c->parentViewController() && !c->parent())
                c->setParent(this);
            later << c;
        }
        deferDuringTransition([this, later, animated] {
            QList<ViewController*> now;
            for (const auto& c : later)
                if (c)
                    now << c.data();
            setViewControllers(now, animated);
        });
        return;
    }
    ViewController* from = topViewController();
    QList<ViewController*> removed;
    // Screens missing from the new list are gathered before the stack is cleared. Those that stay
    // keep their parent and are not deleted.
    for (const auto& c : stack_)
        if (c && !controllers.contains(c.data()))
            removed << c.data();
    stack_.clear();
    for (ViewController* c : controllers) {
        if (c->parentViewController() != this) {
            c->removeFromParentViewController();
            c->parent_ = this;
            c->setParent(this);
        }
        stack_ << c;
    }
    for (ViewController* r : removed)
        r->parent_ = nullptr;
    ViewController* to = topViewController();
    // With the same screen on top nothing slides, but the screens below may differ, so the bars
    // are still refreshed for the back button.
    if (to == from) {
        for (ViewController* r : removed)
            r->deleteLater();
        stackChanged();
        return;
    }
    // A new top comes in like a push even if it was lower in the old stack: going from A, B, C to
    // A, B slides B in from the right.
    transition(from, to, animated, true, removed);
}

std::optional<Rect> NavigationController::childContentFrame() const
{
    // There is no frame to give until the view is loaded, because the content view and the bars it
    // depends on are made then.
    return isViewLoaded() ? std::optional<Rect>(contentFrame()) : std::nullopt;
}

void NavigationController::childToolbarItemsChanged(ViewController* child)
{
    // Only the top screen's items are on the toolbar; those of a screen below are read when it
    // comes to the top and stackChanged() refreshes the toolbar.
    if (topViewController() == child)
        refreshToolbar();
}

} // namespace ui
