/*
 * Turns frame and alpha changes made inside an animation block into timed tracks and plays them
 * back on a repeating timer. run() opens a recording, the block's changes arrive through record(),
 * and tick() then moves the views until each track reaches its target. The tracks of one block
 * share a group, whose open count decides when the completion is queued. A track leaves tracks_
 * before closeTrack() is called on it, and each track must be closed just once or the count goes
 * wrong.
 */
#include "platform/ui/core/Animator_p.h"

#include "platform/core/RunLoop.h"

#include <QEasingCurve>

namespace ui {

namespace {

// Maps linear time to eased progress, both 0 to 1. At t = 0.5 EaseIn gives 0.25, EaseOut 0.75 and
// EaseInOut 0.5.
double ease(AnimationCurve curve, double t)
{
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return QEasingCurve(QEasingCurve::InQuad).valueForProgress(t);
    case AnimationCurve::EaseOut:
        return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
    case AnimationCurve::EaseInOut:
        break;
    }
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
}

Rect lerp(const Rect& a, const Rect& b, double t)
{
    return Rect(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                a.height() + (b.height() - a.height()) * t);
}

} // namespace

Animator& Animator::shared()
{
    static Animator animator;
    return animator;
}

bool Animator::record(View* view, Property property, const Rect& fromFrame, const Rect& toFrame, double fromAlpha,
                      double toAlpha)
{
    if (!recording_)
        return false;
    // One view has at most one track per property, so a newer change replaces the running one
    // instead of fighting it on each tick.
    cancel(view, property);
    Track track;
    track.view = view;
    track.property = property;
    track.fromFrame = fromFrame;
    track.toFrame = toFrame;
    track.fromAlpha = fromAlpha;
    track.toAlpha = toAlpha;
    // The delay moves the start: 0.25 s puts it 250 ms after now. Until then tick() leaves the
    // view alone.
    track.startMs = platform::Clock::nowMs() + qint64(recording_->delay * 1000);
    track.durationMs = recording_->duration * 1000;
    track.curve = recording_->options.curve;
    track.group = recording_->group;
    ++track.group->open;
    tracks_.push_back(track);
    return true;
}

void Animator::closeTrack(Track& track, bool finished)
{
    if (track.view) {
        if (track.property == Property::Frame)
            track.view->applyFrame(track.toFrame);
        else
            track.view->applyAlpha(track.toAlpha);
    }
    // One track cut short is enough to make the completion of the whole group receive false.
    if (!finished)
        track.group->finished = false;
    if (--track.group->open == 0)
        finishGroup(track.group);
}

void Animator::finishGroup(const std::shared_ptr<Group>& group)
{
    if (group->done)
        return;
    group->done = true;
    if (group->completion) {
        auto completion = std::move(group->completion);
        const bool finished = group->finished;
        // Queued rather than called here, so the completion does not run in the middle of a loop
        // over tracks or inside the caller of run().
        platform::MainQueue::async([completion, finished] { completion(finished); });
    }
}

void Animator::cancel(View* view, Property property)
{
    for (size_t i = 0; i < tracks_.size();) {
        if (tracks_[i].view == view && tracks_[i].property == property) {
            Track track = tracks_[i];
            tracks_.erase(tracks_.begin() + i);
            track.view = nullptr; // the new value wins; do not snap to the old target
            closeTrack(track, false);
        } else {
            ++i;
        }
    }
}

// Unlike cancel(), this puts the view at its target values, yet the groups still count as not
// finished.
void Animator::finishAll(View* view)
{
    for (size_t i = 0; i < tracks_.size();) {
        if (tracks_[i].view == view) {
            Track track = tracks_[i];
            tracks_.erase(tracks_.begin() + i);
            closeTrack(track, false);
        } else {
            ++i;
        }
    }
}

bool Animator::isAnimating(const View* view) const
{
    for (const Track& t : tracks_)
        if (t.view == view)
            return true;
    return false;
}

void Animator::run(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                   std::function<void(bool)> completion)
{
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    if (!enabled) {
        duration = 0;
        delay = 0;
    }
    Recording rec{qMax(0.0, duration), qMax(0.0, delay), options, group};
    Recording* outer = recording_;
    // With neither duration nor delay there is no recording, so record() returns false. That also
    // holds inside an outer block, whose recording is set aside until this one returns.
    recording_ = (rec.duration > 0 || rec.delay > 0) ? &rec : nullptr;
    // Without this extra count, a track recorded and then cancelled within the block would bring
    // the count to zero and finish the group too early.
    ++group->open; // held while the block runs
    if (animations)
        animations();
    // rec lives on this stack frame, so the pointer must go back to the outer recording before
    // run() returns.
    recording_ = outer;
    if (--group->open == 0) {
        // Nothing to animate: finish once the time has passed, as the phone does.
        const double wait = rec.duration + rec.delay;
        if (wait > 0)
            platform::MainQueue::after(wait, [this, group] { finishGroup(group); });
        else
            finishGroup(group);
        return;
    }
    // Frames are drawn by the ticks; the end comes exactly on time.
    platform::MainQueue::after(rec.duration + rec.delay, [this, group] { completeGroup(group); });
    ensureTimer();
    tick();
}

void Animator::reset()
{
    // Tracks are dropped without being closed, so their groups never reach zero and their
    // completions do not run.
    tracks_.clear();
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    recording_ = nullptr;
}

void Animator::completeGroup(const std::shared_ptr<Group>& group)
{
    // The last tick may have closed these tracks already; then nothing matches and the call does
    // nothing.
    std::vector<Track> done;
    for (size_t i = 0; i < tracks_.size();) {
        if (tracks_[i].group == group) {
            done.push_back(tracks_[i]);
            tracks_.erase(tracks_.begin() + i);
        } else {
            ++i;
        }
    }
    for (Track& t : done)
        closeTrack(t, true);
}

void Animator::ensureTimer()
{
    if (timer_ && timer_->isValid())
        return;
    timer_ = platform::Timer::scheduled(1.0 / 60.0, true, [this](platform::Timer&) { tick(); });
}

void Animator::tick()
{
    const qint64 now = platform::Clock::nowMs();
    std::vector<Track> done;
    for (size_t i = 0; i < tracks_.size();) {
        Track& t = tracks_[i];
        // The view was destroyed, which clears the QPointer. Its track still has to be closed, or
        // the group would never finish.
        if (!t.view) {
            done.push_back(t);
            tracks_.erase(tracks_.begin() + i);
            continue;
        }
        if (now < t.startMs) {
            ++i;
            continue;
        }
        // A track of no length jumps to its end once its delay is over. Otherwise, 150 ms into 300
        // ms gives 0.5.
        const double p = t.durationMs <= 0 ? 1.0 : qBound(0.0, (now - t.startMs) / t.durationMs, 1.0);
        if (p >= 1.0) {
            done.push_back(t);
            tracks_.erase(tracks_.begin() + i);
            continue;
        }
        const double e = ease(t.curve, p);
        if (t.property == Property::Frame)
            t.view->applyFrame(lerp(t.fromFrame, t.toFrame, e));
        else
            t.view->applyAlpha(t.fromAlpha + (t.toAlpha - t.fromAlpha) * e);
        ++i;
    }
    for (Track& t : done)
        closeTrack(t, true);
    // The timer stops when nothing is left to move; the next run() that records a track starts a
    // new one through ensureTimer().
    if (tracks_.empty() && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

} // namespace ui
