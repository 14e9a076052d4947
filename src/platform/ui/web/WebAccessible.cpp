// The page on the accessibility bus. The engine keeps its own accessible tree
// of the page (headings, text, links, fields), but reports every node at the
// place on the screen where the view was when the engine last laid the page
// out: the kit moves a screen by moving a view above the web view (a push
// slides the whole screen in), which the engine never hears of. So the tree
// is handed through node by node, each node's extents moved by the distance
// between the engine's document and the web view as it is drawn now, and a
// reader's press on a link or a button reaches the page as a tap on it.
#include "platform/ui/web/WebAccessible_p.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebView.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace ui {

namespace {

class PageNode;

//! How long a press on a node out of view waits for the page to scroll it in.
constexpr double kScrollInWait = 0.3;

//! The engine's document of one web view and the nodes handed out for it.
class PageNodes : public std::enable_shared_from_this<PageNodes> {
public:
    PageNodes(WebView* web, QAccessibleInterface* owner) : web_(web), owner_(owner) {}
    ~PageNodes()
    {
        for (QAccessible::Id id : std::as_const(nodes_))
            QAccessible::deleteAccessibleInterface(id);
    }
    PageNodes(const PageNodes&) = delete;
    PageNodes& operator=(const PageNodes&) = delete;

    WebView* web() const { return web_; }
    QAccessibleInterface* owner() const { return owner_; }

    //! The engine's document of the page shown now (null before a page).
    QAccessibleInterface* document() const
    {
        QWidget* engine = web_ ? web_->engineWidget() : nullptr;
        QAccessibleInterface* view = engine ? QAccessible::queryAccessibleInterface(engine) : nullptr;
        return view && view->isValid() && view->childCount() > 0 ? view->child(0) : nullptr;
    }

    //! From where the engine reports the page to where it is drawn.
    QPoint offset() const
    {
        QWidget* engine = web_ ? web_->engineWidget() : nullptr;
        QAccessibleInterface* doc = document();
        if (!engine || !doc)
            return {};
        return engine->mapToGlobal(QPoint(0, 0)) - doc->rect().topLeft();
    }

    //! The node that stands for the engine's `target` (null for none).
    QAccessibleInterface* wrap(QAccessibleInterface* target);

    //! Presses `target` as a finger would: a tap on its middle, once it is in view.
    void tap(QAccessible::Id target, bool mayScroll);

private:
    //! Drops the nodes whose engine node is gone (the page changed).
    void sweep()
    {
        for (auto it = nodes_.begin(); it != nodes_.end();) {
            if (!QAccessible::accessibleInterface(it.key())) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = nodes_.erase(it);
            } else {
                ++it;
            }
        }
        swept_ = nodes_.size();
    }

    QPointer<WebView> web_;
    QAccessibleInterface* owner_;
    //! The engine's node id to the id of the node handed out for it.
    QHash<QAccessible::Id, QAccessible::Id> nodes_;
    qsizetype swept_ = 0;
};

//! One node of the engine's tree, as the web view hands it out.
class PageNode : public QAccessibleInterface,
                 public QAccessibleActionInterface,
                 public QAccessibleTextInterface,
                 public QAccessibleEditableTextInterface,
                 public QAccessibleValueInterface {
public:
    PageNode(PageNodes* nodes, QAccessible::Id target) : nodes_(nodes), target_(target) {}

    QAccessibleInterface* target() const { return QAccessible::accessibleInterface(target_); }

    bool isValid() const override
    {
        QAccessibleInterface* t = target();
        return t && t->isValid() && nodes_->web();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        WebView* web = nodes_->web();
        return web && web->window() ? web->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        QAccessibleInterface* t = target();
        if (!t)
            return nullptr;
        if (t == nodes_->document())
            return nodes_->owner();
        return nodes_->wrap(t->parent());
    }
    //! Whether the node's one child is a text that only repeats the node's
    //! name (a heading's, a link's words): it is read with the node, not a
    //! second time after it, and is no child of its own.
    static bool readWithNode(QAccessibleInterface* t)
    {
        if (t->childCount() != 1)
            return false;
        QAccessibleInterface* c = t->child(0);
        const QString name = t->text(QAccessible::Name);
        return c && !name.isEmpty() && c->role() == QAccessible::StaticText && c->childCount() == 0
               && c->text(QAccessible::Name) == name;
    }
    QAccessibleInterface* child(int index) const override
    {
        QAccessibleInterface* t = target();
        return t && !readWithNode(t) ? nodes_->wrap(t->child(index)) : nullptr;
    }
    int childCount() const override
    {
        QAccessibleInterface* t = target();
        return t && !readWithNode(t) ? t->childCount() : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        auto* node = dynamic_cast<const PageNode*>(child);
        QAccessibleInterface* t = target();
        return node && t && !readWithNode(t) ? t->indexOfChild(node->target()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* t = target();
        if (!t || readWithNode(t))
            return nullptr;
        const QPoint p = QPoint(x, y) - nodes_->offset();
        return nodes_->wrap(t->childAt(p.x(), p.y()));
    }
    QAccessibleInterface* focusChild() const override
    {
        QAccessibleInterface* t = target();
        QAccessibleInterface* f = t ? t->focusChild() : nullptr;
        return f && f != t ? nodes_->wrap(f) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        QAccessibleInterface* n = target();
        return n ? n->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (QAccessibleInterface* n = target())
            n->setText(t, text);
    }
    QRect rect() const override
    {
        QAccessibleInterface* t = target();
        return t ? t->rect().translated(nodes_->offset()) : QRect();
    }
    QAccessible::Role role() const override
    {
        QAccessibleInterface* t = target();
        return t ? t->role() : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessibleInterface* t = target();
        if (!t) {
            QAccessible::State s;
            s.invisible = true;
            return s;
        }
        return t->state();
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        QAccessibleInterface* t = target();
        if (!t)
            return nullptr;
        switch (type) {
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        case QAccessible::TextInterface:
            return t->textInterface() ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
        case QAccessible::EditableTextInterface:
            return t->editableTextInterface() ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
        case QAccessible::ValueInterface:
            return t->valueInterface() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        default:
            return nullptr;
        }
    }

    // Actions: the engine's own, and a press on what a finger would tap.
    bool pressable() const
    {
        switch (role()) {
        case QAccessible::Link:
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::MenuItem:
        case QAccessible::PageTab:
            return true;
        default:
            return false;
        }
    }
    QStringList actionNames() const override
    {
        QAccessibleInterface* t = target();
        QStringList names = t && t->actionInterface() ? t->actionInterface()->actionNames() : QStringList();
        if (pressable() && !names.contains(pressAction()))
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        QAccessibleInterface* t = target();
        if (!t)
            return;
        if (name == pressAction() && pressable()) {
            nodes_->tap(target_, true);
            return;
        }
        if (QAccessibleActionInterface* a = t->actionInterface())
            a->doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        QAccessibleInterface* t = target();
        return t && t->actionInterface() ? t->actionInterface()->keyBindingsForAction(name) : QStringList();
    }

    // Text, in the engine's words; points and character boxes moved as the node is.
    QAccessibleTextInterface* textOf() const
    {
        QAccessibleInterface* t = target();
        return t ? t->textInterface() : nullptr;
    }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (auto* x = textOf())
            x->selection(index, start, end);
    }
    int selectionCount() const override { return textOf() ? textOf()->selectionCount() : 0; }
    void addSelection(int start, int end) override
    {
        if (auto* x = textOf())
            x->addSelection(start, end);
    }
    void removeSelection(int index) override
    {
        if (auto* x = textOf())
            x->removeSelection(index);
    }
    void setSelection(int index, int start, int end) override
    {
        if (auto* x = textOf())
            x->setSelection(index, start, end);
    }
    int cursorPosition() const override { return textOf() ? textOf()->cursorPosition() : 0; }
    void setCursorPosition(int position) override
    {
        if (auto* x = textOf())
            x->setCursorPosition(position);
    }
    QString text(int start, int end) const override { return textOf() ? textOf()->text(start, end) : QString(); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        *start = *end = -1;
        return textOf() ? textOf()->textBeforeOffset(offset, type, start, end) : QString();
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        *start = *end = -1;
        return textOf() ? textOf()->textAfterOffset(offset, type, start, end) : QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        *start = *end = -1;
        return textOf() ? textOf()->textAtOffset(offset, type, start, end) : QString();
    }
    int characterCount() const override { return textOf() ? textOf()->characterCount() : 0; }
    QRect characterRect(int offset) const override
    {
        return textOf() ? textOf()->characterRect(offset).translated(nodes_->offset()) : QRect();
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return textOf() ? textOf()->offsetAtPoint(point - nodes_->offset()) : -1;
    }
    void scrollToSubstring(int start, int end) override
    {
        if (auto* x = textOf())
            x->scrollToSubstring(start, end);
    }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return textOf() ? textOf()->attributes(offset, start, end) : QString();
    }

    // Fields.
    QAccessibleEditableTextInterface* editOf() const
    {
        QAccessibleInterface* t = target();
        return t ? t->editableTextInterface() : nullptr;
    }
    void deleteText(int start, int end) override
    {
        if (auto* x = editOf())
            x->deleteText(start, end);
    }
    void insertText(int offset, const QString& text) override
    {
        if (auto* x = editOf())
            x->insertText(offset, text);
    }
    void replaceText(int start, int end, const QString& text) override
    {
        if (auto* x = editOf())
            x->replaceText(start, end, text);
    }

    // Values (sliders, progress).
    QAccessibleValueInterface* valueOf() const
    {
        QAccessibleInterface* t = target();
        return t ? t->valueInterface() : nullptr;
    }
    QVariant currentValue() const override { return valueOf() ? valueOf()->currentValue() : QVariant(); }
    void setCurrentValue(const QVariant& value) override
    {
        if (auto* x = valueOf())
            x->setCurrentValue(value);
    }
    QVariant maximumValue() const override { return valueOf() ? valueOf()->maximumValue() : QVariant(); }
    QVariant minimumValue() const override { return valueOf() ? valueOf()->minimumValue() : QVariant(); }
    QVariant minimumStepSize() const override { return valueOf() ? valueOf()->minimumStepSize() : QVariant(); }

private:
    PageNodes* nodes_;
    QAccessible::Id target_;
};

QAccessibleInterface* PageNodes::wrap(QAccessibleInterface* target)
{
    if (!target || !target->isValid())
        return nullptr;
    const QAccessible::Id id = QAccessible::uniqueId(target);
    if (const auto found = nodes_.constFind(id); found != nodes_.constEnd())
        if (QAccessibleInterface* node = QAccessible::accessibleInterface(found.value()))
            return node;
    // A page that changes drops nodes and makes new ones: what was handed out
    // for the dropped ones goes once as many have been added again.
    if (nodes_.size() >= 2 * swept_ + 64)
        sweep();
    auto* node = new PageNode(this, id);
    nodes_.insert(id, QAccessible::registerAccessibleInterface(node));
    return node;
}

void PageNodes::tap(QAccessible::Id target, bool mayScroll)
{
    QAccessibleInterface* t = QAccessible::accessibleInterface(target);
    WebView* web = web_;
    QWidget* engine = web ? web->engineWidget() : nullptr;
    if (!t || !engine)
        return;
    QWidget* surface = engine->focusProxy() ? engine->focusProxy() : engine;
    const QPoint middle = t->rect().translated(offset()).center();
    const QPoint local = surface->mapFromGlobal(middle);
    if (!surface->rect().contains(local)) {
        // Out of view: the engine focuses it, which scrolls it in, and the tap
        // follows once the page has moved (once; a node that stays out is left).
        if (!mayScroll)
            return;
        if (QAccessibleActionInterface* a = t->actionInterface();
            a && a->actionNames().contains(QAccessibleActionInterface::setFocusAction()))
            a->doAction(QAccessibleActionInterface::setFocusAction());
        platform::MainQueue::after(kScrollInWait, [self = weak_from_this(), target] {
            if (const auto nodes = self.lock())
                nodes->tap(target, false);
        });
        return;
    }
    const QPointF scene = surface->mapTo(surface->window(), QPointF(local));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(local), scene, QPointF(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &event);
    }
}

//! The web view's node: a group whose one child is the page's document.
class WebViewAccessible : public QAccessibleWidget {
public:
    explicit WebViewAccessible(WebView* web)
        : QAccessibleWidget(web, web->accessibleRole()), nodes_(std::make_shared<PageNodes>(web, this))
    {
    }

    WebView* web() const { return static_cast<WebView*>(widget()); }

    QAccessible::Role role() const override { return web()->accessibleRole(); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? web()->accessibleText() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (web()->isHiddenView())
            s.invisible = true;
        return s;
    }
    int childCount() const override { return page() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? page() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child == page() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* p = page();
        return p && p->rect().contains(x, y) ? p : nullptr;
    }

private:
    QAccessibleInterface* page() const { return nodes_->wrap(nodes_->document()); }

    std::shared_ptr<PageNodes> nodes_;
};

} // namespace

QAccessibleInterface* webViewAccessible(WebView* web) { return new WebViewAccessible(web); }

} // namespace ui
