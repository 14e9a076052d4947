#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace platform {

//! What a person's tap set going holds the view that took it. The kit runs a
//! control's, a tap's or a long press's action inside an `ActionHold::Acting`
//! scope of its view; work that lasts beyond the action (a server request,
//! a screen's leave after a success) takes a hold on the view acting then,
//! and while any hold on a view or one of its ancestors lasts, the kit gives
//! it no further tap. So a button that sends starts one request at a time,
//! and a screen about to leave sends nothing more. The work's own callbacks
//! run acting for the same view, so what they start in turn (the next
//! request, the leave) holds it too. A hold taken for an action lasts at
//! least kRepeatedTapSeconds from its start: a second tap that quick belongs
//! to the first (a double tap), and sends nothing again however fast the
//! server answered. Main thread only.
class ActionHold {
public:
    //! Marks `source` as acting while the scope lives (scopes nest).
    class Acting {
    public:
        explicit Acting(QObject* source);
        explicit Acting(const ActionHold& hold) : Acting(hold.source()) {}
        ~Acting();
        Acting(const Acting&) = delete;
        Acting& operator=(const Acting&) = delete;

    private:
        QPointer<QObject> previous_;
    };

    //! The double-tap interval of the tap recognizers.
    static constexpr double kRepeatedTapSeconds = 0.35;

    //! An empty hold.
    ActionHold() = default;
    //! A hold on the view acting now; empty when no action runs.
    static ActionHold onActing();
    //! A hold on `source` (a screen's view, a bar), empty for null.
    static ActionHold on(QObject* source);
    //! The view acting now (null when no action runs).
    static QObject* acting();
    //! Whether `view` or one of its ancestors is held.
    static bool isHeld(const QObject* view);
    //! A person's tap on `view`: refused while `view` or one of its ancestors
    //! is held (the work of an earlier tap still runs), else `work` runs
    //! acting for `view`. Returns whether it ran. `work` may delete `view`.
    template <typename Work>
    static bool tap(QObject* view, Work&& work)
    {
        if (isHeld(view))
            return false;
        const Acting acting(view);
        work();
        return true;
    }
    //! How many holds actions have taken so far: a mark to compare with later.
    static quint64 actionHoldsTaken();
    //! How many actions have begun so far (Acting scopes): a mark to compare
    //! with later.
    static quint64 actionsBegun();
    //! Whether an action took a hold on `view` or one of its ancestors since
    //! `mark` (a value of actionHoldsTaken()).
    static bool actionHeldSince(quint64 mark, const QObject* view);

    QObject* source() const;
    //! Ends the hold now (also when the last copy goes).
    void release() { token_.reset(); }

private:
    struct Token;
    std::shared_ptr<Token> token_;
};

} // namespace platform
