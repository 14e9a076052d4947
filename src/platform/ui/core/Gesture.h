#pragma once

#include "platform/ui/core/Geometry.h"
#include "platform/ui/core/Weak.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

namespace ui {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

//! What a recognizer asks before it begins (all optional). Held weakly.
class GestureRecognizerDelegate : public WeakTarget {
public:
    //! False: the gesture fails instead of beginning.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    //! Asked as a finger goes down: false keeps this touch from the recognizer.
    //! `touched` is the view the finger landed on (the recognizer's view or inside it).
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, View* touched) { return true; }
    //! Whether `recognizer` may run while `other` runs (either side's delegate may allow it).
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other)
    {
        return false;
    }
};

//! A touch recognizer attached to a view (View::addGestureRecognizer takes it over).
//! The handler runs when the gesture is recognized (tap) or changes state (long press).
//! A finger's touch reaches the recognizers of the view it lands on and of all
//! its superviews (TouchRouter); the first to recognize makes the others fail
//! unless a delegate lets them recognize simultaneously.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Handler handler);
    ~GestureRecognizer() override;

    View* view() const { return view_; }
    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    //! Where the touch is, in `view`'s coordinates (null: the recognizer's view).
    Point locationInView(const View* view) const;
    //! Whether recognizing ends the touch for the views under the finger (default
    //! yes): a button sends no action, a cell is not selected, a scroll view stops.
    //! Off, they get the touch as well.
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouches_ = cancels; }
    int tag = 0;
    void setDelegate(GestureRecognizerDelegate* delegate);
    GestureRecognizerDelegate* delegate() const;
    //! Whether either side's delegate lets this one and `other` run together.
    bool recognizesSimultaneouslyWith(GestureRecognizer& other);
    //! Fingers on the recognizer now (two during a pinch or two-finger pan).
    int numberOfTouches() const { return touches_; }

    // Fed by the view (points in the view's coordinates).
    virtual void touchBegan(const Point& p);
    virtual void touchMoved(const Point& p);
    virtual void touchEnded(const Point& p);
    virtual void touchCancelled();
    //! Recognizes the gesture as a person would finish it (accessibility, test driver).
    virtual void activate();

    //! Whether one finger (the mouse) is for this recognizer (false for pinches).
    virtual bool takesOneFinger() const { return true; }

    // Two fingers, fed by TwoFingerTouch (points in the view's coordinates;
    // `spread` is the distance between the fingers).
    virtual bool wantsTwoFingers() const { return false; }
    virtual void twoFingersBegan(const Point& center, double spread) {}
    virtual void twoFingersMoved(const Point& center, double spread) {}
    virtual void twoFingersEnded() {}
    virtual void twoFingersCancelled() {}

protected:
    //! Whether the handler's action comes as the gesture begins (a long
    //! press), so a view still held refuses it as it refuses a tap.
    virtual bool actsAsItBegins() const { return false; }
    void fire(GestureState state);
    //! Asks the delegate and the recognizers running now whether this one may
    //! begin; false leaves it Failed (its handler is not called).
    bool mayBegin();
    //! Failed without calling the handler (the phone sends no action for it).
    void markFailed();
    void resetState();
    int touches_ = 0;
    Point location_;
    Point start_;
    bool tracking_ = false;

private:
    friend class View;
    Handler handler_;
    QPointer<View> view_;
    Weak<GestureRecognizerDelegate> delegate_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
};

//! A delegate for a tap on a backdrop, header or panel: touches that land on a
//! control inside (a button, switch, field) stay the control's, so its action
//! runs and the tap does not.
class ControlsKeepTouches : public GestureRecognizerDelegate {
public:
    static ControlsKeepTouches& shared();
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, View* touched) override;
};

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = qMax(1, taps); }
    void touchBegan(const Point& p) override;
    void touchMoved(const Point& p) override;
    void touchEnded(const Point& p) override;
    void activate() override;

private:
    int taps_ = 1;
    int count_ = 0;
    qint64 lastTapMs_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration() const { return minimum_; }
    void setMinimumPressDuration(double seconds) { minimum_ = seconds; }
    void touchBegan(const Point& p) override;
    void touchMoved(const Point& p) override;
    void touchEnded(const Point& p) override;
    void touchCancelled() override;
    void activate() override;

protected:
    bool actsAsItBegins() const override { return true; }

private:
    void stopTimer();
    double minimum_ = 0.5;
    bool began_ = false;
    std::shared_ptr<platform::Timer> timer_;
};

} // namespace ui
