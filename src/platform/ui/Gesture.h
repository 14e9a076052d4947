#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Weak.h"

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
    //! Whether `recognizer` may run while `other` runs (either side's delegate may allow it).
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other)
    {
        return false;
    }
};

//! A touch recognizer attached to a view (View::addGestureRecognizer takes it over).
//! The handler runs when the gesture is recognized (tap) or changes state (long press).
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
    //! Whether touches the recognizer handles still reach the view's controls (default yes).
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouches_ = cancels; }
    int tag = 0;
    void setDelegate(GestureRecognizerDelegate* delegate);
    GestureRecognizerDelegate* delegate() const;
    //! Fingers on the recognizer now (two during a pinch or two-finger pan).
    int numberOfTouches() const { return touches_; }

    // Fed by the view (points in the view's coordinates).
    virtual void touchBegan(const Point& p);
    virtual void touchMoved(const Point& p);
    virtual void touchEnded(const Point& p);
    virtual void touchCancelled();
    //! Recognizes the gesture as a person would finish it (accessibility, test driver).
    virtual void activate();

    // Two fingers, fed by TwoFingerTouch (points in the view's coordinates;
    // `spread` is the distance between the fingers).
    virtual bool wantsTwoFingers() const { return false; }
    virtual void twoFingersBegan(const Point& center, double spread) {}
    virtual void twoFingersMoved(const Point& center, double spread) {}
    virtual void twoFingersEnded() {}
    virtual void twoFingersCancelled() {}

protected:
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

private:
    void stopTimer();
    double minimum_ = 0.5;
    bool began_ = false;
    std::shared_ptr<platform::Timer> timer_;
};

} // namespace ui
