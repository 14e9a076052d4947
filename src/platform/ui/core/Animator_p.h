#pragma once

#include "platform/ui/core/View.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace platform {
class Timer;
}

namespace ui {

//! Drives view animations on the platform clock: while an animation block runs,
//! frame and alpha changes are recorded as tracks instead of being applied.
class Animator {
public:
    enum class Property { Frame, Alpha };
    static Animator& shared();

    bool isRecording() const { return recording_ != nullptr; }
    //! Records a change while a block runs; returns false when not recording.
    bool record(View* view, Property property, const Rect& fromFrame, const Rect& toFrame, double fromAlpha,
                double toAlpha);
    void cancel(View* view, Property property);
    void finishAll(View* view);
    bool isAnimating(const View* view) const;
    void run(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
             std::function<void(bool)> completion);
    bool enabled = true;
    //! Drops every running animation without completing it (tests).
    void reset();

private:
    struct Group {
        std::function<void(bool)> completion;
        int open = 0;
        bool finished = true;
        bool done = false;
    };
    struct Track {
        QPointer<View> view;
        Property property;
        Rect fromFrame, toFrame;
        double fromAlpha = 1, toAlpha = 1;
        qint64 startMs = 0;
        double durationMs = 0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
        std::shared_ptr<Group> group;
    };
    struct Recording {
        double duration, delay;
        AnimationOptions options;
        std::shared_ptr<Group> group;
    };
    void tick();
    void ensureTimer();
    void closeTrack(Track& track, bool finished);
    void finishGroup(const std::shared_ptr<Group>& group);
    //! Ends every track of the group at its target (its time is up).
    void completeGroup(const std::shared_ptr<Group>& group);

    Recording* recording_ = nullptr;
    std::vector<Track> tracks_;
    std::shared_ptr<platform::Timer> timer_;
};

} // namespace ui
