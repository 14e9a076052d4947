/*
 * Counts holds per view and answers whether a view or one of its ancestors is held. An Acting
 * scope names the view whose action runs, and onActing() takes a hold on that view. Each hold is a
 * Token that adds one to the view's count in the shared State when made and takes it off when
 * destroyed. Copies of an ActionHold share one Token, so the count falls when the last copy goes.
 */
#include "platform/core/ActionHold.h"

#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <QCoreApplication>
#include <QHash>

namespace platform {
namespace {

struct Held {
    int count = 0;
    QMetaObject::Connection destroyed;
};

struct State {
    QPointer<QObject> acting;
    //! Holds per view; an entry leaves with its view or its last hold.
    QHash<const QObject*, Held> held;
    //! The holds actions took, and the view of the last one.
    quint64 taken = 0;
    QPointer<QObject> lastTaken;
    quint64 begun = 0; //!< Acting scopes entered
};

State& state()
{
    static State s;
    return s;
}

const RegisteredReset resetRegistration(ResetStage::Core, "ActionHold", [] { state() = State{}; });

} // namespace

struct ActionHold::Token {
    Token(QObject* view, double lastsAtLeast) : source(view), lastsAtLeast(lastsAtLeast), startMs(Clock::nowMs())
    {
        Held& held = state().held[view];
        // Only the first hold on a view connects to its destroyed signal; later ones just raise
        // the count, and the connection ends with the entry.
        if (held.count++ == 0)
            held.destroyed = QObject::connect(view, &QObject::destroyed, [view] { state().held.remove(view); });
    }
    ~Token()
    {
        // A deleted view has cleared this QPointer, and its destroyed handler drops the entry, so
        // there is nothing to count down here.
        if (!source)
            return;
        const double left = lastsAtLeast - double(Clock::nowMs() - startMs) / 1000;
        // With 0.35 s asked and 0.1 s gone, left is 0.25. The new Token raises the count from 1 to
        // 2 before this one lowers it again, so the view never looks free in between. It asks for
        // 0 s itself, so it starts no further rest.
        if (left > 0 && QCoreApplication::instance()) {
            // The rest of its time: another hold takes over before this one ends.
            auto rest = std::make_shared<Token>(source.data(), 0);
            MainQueue::after(left, [rest] {});
        }
        auto it = state().held.find(source.data());
        if (it == state().held.end())
            return; // reset between tests
        if (--it->count <= 0) {
            QObject::disconnect(it->destroyed);
            state().held.erase(it);
        }
    }
    QPointer<QObject> source;
    double lastsAtLeast;
    qint64 startMs;
};

ActionHold::Acting::Acting(QObject* source) : previous_(state().acting)
{
    state().acting = source;
    ++state().begun;
}

// If the outer scope's view was deleted meanwhile, the QPointer restores null instead of a
// dangling pointer.
ActionHold::Acting::~Acting() { state().acting = previous_; }

quint64 ActionHold::actionsBegun() { return state().begun; }

ActionHold ActionHold::onActing()
{
    ActionHold hold;
    if (QObject* source = state().acting.data()) {
        hold.token_ = std::make_shared<Token>(source, kRepeatedTapSeconds);
        ++state().taken;
        state().lastTaken = source;
    }
    return hold;
}

quint64 ActionHold::actionHoldsTaken() { return state().taken; }

bool ActionHold::actionHeldSince(quint64 mark, const QObject* view)
{
    const State& s = state();
    // An unchanged count means no action took a hold since the mark; a deleted lastTaken view
    // reads as null.
    if (s.taken == mark || !s.lastTaken)
        return false;
    for (const QObject* o = view; o; o = o->parent())
        if (o == s.lastTaken)
            return true;
    return false;
}

ActionHold ActionHold::on(QObject* source)
{
    ActionHold hold;
    if (source)
        hold.token_ = std::make_shared<Token>(source, 0);
    return hold;
}

QObject* ActionHold::acting() { return state().acting.data(); }

bool ActionHold::isHeld(const QObject* view)
{
    const auto& held = state().held;
    if (held.isEmpty())
        return false;
    for (const QObject* o = view; o; o = o->parent())
        if (held.contains(o))
            return true;
    return false;
}

QObject* ActionHold::source() const { return token_ ? token_->source.data() : nullptr; }

} // namespace platform
