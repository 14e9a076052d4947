#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>

#include <vector>

class QEvent;
class QWidget;

namespace ui {

class GestureRecognizer;
class ScrollView;
class View;

//! Gives a text input its own tap (the one that places the caret): as the
//! nearest recognizer it wins over a superview's tap that would end editing
//! again, and it lets the editor inside have the touch.
void giveOwnTap(View* input);

//! One finger on the screen (the mouse), delivered as on the phone.
//!
//! An application event filter sees each press once, where Qt's hit test put
//! it (the hit view). It collects the one-finger recognizers of the hit view
//! and of every superview up to the window, nearest first, and feeds them
//! began / moved / ended / cancelled in their own views' coordinates, before
//! the views themselves hear of the event; the views (controls, cells, text
//! fields, scroll views) still get the touch through Qt as before.
//!
//! When a recognizer recognizes (a tap ends, a long press or pan begins), the
//! others of the touch fail unless a delegate lets them run together, and, if
//! it cancels touches in the view, the views' touch ends without effect: a
//! tracking control gets TouchCancel, a pressed cell a release far outside, a
//! dragging scroll view stops; the rest of the touch reaches recognizers only.
//! A scroll view around the hit view takes a drag over once the finger moved
//! 10 points; that fails the recognizers that have not begun.
class TouchRouter : public QObject {
public:
    //! Installs the filter (once; views with recognizers and scroll views call it).
    static void install();
    //! Forgets the touch in progress, cancelling its recognizers (kit reset).
    static void reset();
    //! The one-finger recognizers of the touch that have begun and not ended.
    static std::vector<GestureRecognizer*> running();
    //! Told by a recognizer just before its handler hears that it recognized.
    static void recognized(GestureRecognizer& recognizer);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static TouchRouter& shared();
    struct Entry {
        QPointer<GestureRecognizer> recognizer;
        bool failed = false;
    };
    void begin(QWidget* hit, const QPointF& global);
    void moved(const QPointF& global);
    void ended(const QPointF& global);
    void cancelAll();
    //! Whether `w` gets a copy of the event just handled (Qt hands an ignored
    //! mouse event on to the superview).
    bool isPropagated(QWidget* w, int type, const QPointF& global) const;
    //! Ends the views' touch: controls, cells, scroll views (see above).
    void cancelViewsTouch();
    //! The view that took the press lets its touch go (a control: TouchCancel).
    void letViewsGo();
    //! Fails every recognizer of the touch that may not run beside `winner`
    //! (all that have not begun, when `winner` is null: a scroll view took the drag).
    void failOthers(GestureRecognizer* winner);
    bool scrollTakesOver(const QPointF& global);

    bool active_ = false;
    std::vector<Entry> entries_;
    QPointer<QWidget> hit_;
    //! The widget the press ended at (the one that took it, or the last one Qt offered it to).
    QPointer<QWidget> taker_;
    //! The scroll view around the taker that may take a drag over.
    QPointer<ScrollView> scroll_;
    QPointF start_;
    bool captured_ = false;  // the scroll view drags
    bool cancelled_ = false; // the views' touch was cancelled by a recognizer
    bool cancelling_ = false; // sending the views a cancelling release
    // The event just handled, to tell the copies Qt propagates to superviews.
    QPointer<QWidget> lastReceiver_;
    int lastType_ = 0;
    QPointF lastGlobal_;
};

} // namespace ui
