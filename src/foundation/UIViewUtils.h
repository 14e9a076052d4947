#pragma once

#include "platform/ui/core/View.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace ui {
class ViewController;
}

//! Frame accessors and small tree utilities for every view (values in points,
//! in the superview's coordinates). Every setter changes only its own part of
//! the frame. The frameAdjust names (x, y, tail) are the same accessors.
class UIViewUtils {
public:
    static double left(const ui::View* v) { return v->frame().x(); }
    static double top(const ui::View* v) { return v->frame().y(); }
    static double x(const ui::View* v) { return left(v); }
    static double y(const ui::View* v) { return top(v); }
    static double right(const ui::View* v) { return v->frame().x() + v->frame().width(); }
    static double bottom(const ui::View* v) { return v->frame().y() + v->frame().height(); }
    static double tail(const ui::View* v) { return bottom(v); }
    static double width(const ui::View* v) { return v->frame().width(); }
    static double height(const ui::View* v) { return v->frame().height(); }
    static ui::Point origin(const ui::View* v) { return v->frame().topLeft(); }
    static ui::Size size(const ui::View* v) { return v->frame().size(); }
    static double centerX(const ui::View* v) { return v->center().x(); }
    static double centerY(const ui::View* v) { return v->center().y(); }

    static void setLeft(ui::View* v, double value);
    static void setTop(ui::View* v, double value);
    static void setX(ui::View* v, double value) { setLeft(v, value); }
    static void setY(ui::View* v, double value) { setTop(v, value); }
    //! Moves x so that x + width is the value; the width stays.
    static void setRight(ui::View* v, double value);
    //! Moves y so that y + height is the value; the height stays.
    static void setBottom(ui::View* v, double value);
    static void setTail(ui::View* v, double value) { setBottom(v, value); }
    static void setWidth(ui::View* v, double value);
    static void setHeight(ui::View* v, double value);
    static void setOrigin(ui::View* v, const ui::Point& value);
    static void setSize(ui::View* v, const ui::Size& value);
    static void setCenterX(ui::View* v, double value);
    static void setCenterY(ui::View* v, double value);

    //! Sum of left / top over the view and its ancestors.
    static double screenX(const ui::View* v);
    static double screenY(const ui::View* v);
    //! As screenX / screenY, less the content offsets of the scroll views on the way.
    static double screenViewX(const ui::View* v);
    static double screenViewY(const ui::View* v);
    static ui::Rect screenFrame(const ui::View* v);
    //! The phone window is always upright: width and height as they are.
    static double orientationWidth(const ui::View* v) { return width(v); }
    static double orientationHeight(const ui::View* v) { return height(v); }

    //! The first view of type T (the view itself first, then depth first).
    template <typename T>
    static T* descendantOrSelfWithClass(ui::View* v)
    {
        if (!v)
            return nullptr;
        if (auto* t = qobject_cast<T*>(v))
            return t;
        for (ui::View* child : v->subviews())
            if (T* found = descendantOrSelfWithClass<T>(child))
                return found;
        return nullptr;
    }
    //! The view itself or its nearest ancestor of type T.
    template <typename T>
    static T* ancestorOrSelfWithClass(ui::View* v)
    {
        for (QWidget* w = v; w; w = w->parentWidget())
            if (auto* t = qobject_cast<T*>(w))
                return t;
        return nullptr;
    }
    //! Removes (and deletes) the subviews, front-most first.
    static void removeAllSubviews(ui::View* v);
    //! (sum of left, sum of top) up to, not including, `other`; the whole chain when it is no ancestor.
    static ui::Point offsetFromView(const ui::View* v, const ui::View* other);

    //! One tap recognizer per view, made on first use; the handler replaces the earlier one.
    static void setTapActionWithBlock(ui::View* v, std::function<void()> handler);
    //! One long-press recognizer per view; the handler runs once per press, when it begins.
    static void setLongPressActionWithBlock(ui::View* v, std::function<void()> handler);
};

//! A responder that handles named events sent up the responder chain.
class RouterEventHandler {
public:
    virtual ~RouterEventHandler() = default;
    //! Handle the event; call UIResponderRouter::passOn(this object...) to send it further up.
    virtual void routerEventWithName(const QString& eventName, const QVariantMap& userInfo) = 0;
};

//! Sends a named event up the responder chain: view -> superview ... -> the
//! screen whose view it is -> that screen's container ... The first responder
//! that is a RouterEventHandler gets it; without one it ends silently.
class UIResponderRouter {
public:
    //! Sends the event from `responder` (a view or a screen) to its next responder.
    static void routerEventWithName(QObject* responder, const QString& eventName, const QVariantMap& userInfo);
    //! Lets the chain pass from the screen's view to the screen (base screens call it).
    static void attachViewController(ui::ViewController* controller);
    //! The next responder of a view or screen, or null.
    static QObject* nextResponder(QObject* responder);
};
