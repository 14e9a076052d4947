#pragma once

#include "platform/ui/core/Gesture.h"

#include <QPointer>

#include <climits>
#include <vector>

class QObject;

namespace ui {

//! Two fingers moving apart or together. `scale()` is the distance between
//! them over the distance when the gesture began. Begins once the fingers
//! have spread or closed by 5 %. On the desktop, Ctrl+wheel over a view pinches.
class PinchGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    explicit PinchGestureRecognizer(Handler handler);
    double scale() const { return scale_; }
    void setScale(double scale);
    //! Scale change per second of the last step.
    double velocity() const { return velocity_; }

    bool wantsTwoFingers() const override { return true; }
    bool takesOneFinger() const override { return false; }
    void twoFingersBegan(const Point& center, double spread) override;
    void twoFingersMoved(const Point& center, double spread) override;
    void twoFingersEnded() override;
    void twoFingersCancelled() override;

private:
    double spread0_ = 1;
    double rawScale_ = 1;
    double scale_ = 1;
    double ref_ = 1; // raw scale that reads as 1 (setScale during a pinch moves it)
    double velocity_ = 0;
    qint64 lastMs_ = 0;
    bool began_ = false;
};

//! A dragging finger (or two: minimum and maximum number of touches). Begins
//! once the touches moved 10 points. On the desktop, Alt+drag drags with two fingers.
class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    explicit PanGestureRecognizer(Handler handler);
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = INT_MAX;
    //! How far the touches moved since the gesture began (or the last setTranslation).
    Point translationInView(const View* view) const;
    void setTranslation(const Point& translation, const View* view);
    //! Points per second of the last step.
    Point velocityInView(const View* view) const;

    void touchBegan(const Point& p) override;
    void touchMoved(const Point& p) override;
    void touchEnded(const Point& p) override;
    void touchCancelled() override;
    void activate() override;

    bool wantsTwoFingers() const override { return minimumNumberOfTouches <= 2 && maximumNumberOfTouches >= 2; }
    bool takesOneFinger() const override { return minimumNumberOfTouches <= 1; }
    void twoFingersBegan(const Point& center, double spread) override;
    void twoFingersMoved(const Point& center, double spread) override;
    void twoFingersEnded() override;
    void twoFingersCancelled() override;

private:
    void start(const Point& p, int touches);
    void move(const Point& p);
    void finish(bool cancelled);
    Point origin_;
    Point translation_;
    Point velocity_;
    qint64 lastMs_ = 0;
    bool began_ = false;
};

//! Two fingers on the screen: finds the pinch and pan recognizers of the view
//! under them and its superviews, feeds them, and lets them begin as their
//! delegates and each other allow. Also turns the desktop's Ctrl+wheel into a
//! pinch and Alt+drag into a two-finger pan. The test driver calls it directly.
class TwoFingerTouch {
public:
    //! Puts two fingers down on `target` around `center` (in `target`'s coordinates).
    static void begin(View* target, const Point& center, double spread = 100);
    static void move(const Point& center, double spread);
    static void end();
    static void cancel();
    static bool isActive();
    //! Where the fingers' centre is, in `view`'s coordinates.
    static Point center(const View* view);
    //! The recognizers that run now (began or changed), for the arbitration.
    static std::vector<GestureRecognizer*> running();
    //! Installs the desktop input (once; recognizers that want two fingers call it).
    static void installDesktopInput();
};

} // namespace ui
