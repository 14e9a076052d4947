/*
 * Keeps a flat list of observers and delivers each posted notification to the ones whose name
 * matches, within the caller's own stack. The list has no lock, so calls must not overlap between
 * threads. post() works from ids and not from iterators, which leaves callbacks free to add or
 * remove observers.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>
#include <memory>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never deleted, so destructors that run at program exit can still remove their observers.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* owner, const QString& name, Callback callback)
{
    // The first id is 1, so 0 never names an observer.
    const ObserverId id = ++nextId_;
    entries_.push_back({id, owner, name, std::make_shared<Callback>(std::move(callback))});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObserver(const void* owner)
{
    // Null is the owner of every observer registered without one; going on would remove them all.
    if (!owner)
        return;
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::postNotificationName(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification)
{
    if (tap_)
        tap_(notification);
    // Snapshot the ids first; an observer may change the list while we run.
    std::vector<ObserverId> ids;
    for (const Entry& e : entries_) {
        if (e.name == notification.name)
            ids.push_back(e.id);
    }
    for (ObserverId id : ids) {
        // Looked up again for each id, because a callback may have moved or erased entries.
        // Observers added meanwhile are not in `ids` and wait for the next post.
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end())
            continue;
        std::shared_ptr<Callback> callback = it->callback; // keep alive across removal
        (*callback)(notification);
    }
}

NotificationCenter::Tap NotificationCenter::setTap(Tap tap)
{
    Tap previous = std::move(tap_);
    tap_ = std::move(tap);
    return previous;
}

int NotificationCenter::observerCount(const QString& name) const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace platform
