/*
 * Collects reset functions under unique names and runs them sorted by stage. The resets run on a
 * copy made under the lock, with the lock released again, so a reset may itself call add().
 */
#include "platform/core/ResetRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {
struct Entry {
    ResetStage stage;
    QString name;
    ResetRegistry::Reset reset;
};

struct Registry {
    std::mutex lock;
    std::vector<Entry> entries;
};

// Made on first use: file-scope registrations of other files may run before
// this file's own static objects are constructed.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

std::vector<Entry> ordered()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::vector<Entry> copy = r.entries;
    // The sort must be stable: entries of one stage keep the order they have in the list.
    std::stable_sort(copy.begin(), copy.end(),
                     [](const Entry& a, const Entry& b) { return int(a.stage) < int(b.stage); });
    return copy;
}
} // namespace

void ResetRegistry::add(ResetStage stage, const QString& name, Reset reset)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // A replaced entry keeps its place in the list, so within its stage it still runs by when its
    // name was first added.
    for (Entry& e : r.entries) {
        if (e.name == name) {
            e.stage = stage;
            e.reset = std::move(reset);
            return;
        }
    }
    r.entries.push_back({stage, name, std::move(reset)});
}

void ResetRegistry::resetAll()
{
    for (const Entry& e : ordered())
        if (e.reset)
            e.reset();
}

QStringList ResetRegistry::names()
{
    QStringList list;
    for (const Entry& e : ordered())
        list << e.name;
    return list;
}

} // namespace platform
