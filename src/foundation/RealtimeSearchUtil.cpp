/*
 * Runs list searches on one serial queue and drops the work of those that are no longer the
 * newest. Each queued search takes a number from generation_ and carries it along; the search
 * steps and the final report compare it with the current number and give up on a mismatch. The
 * list form builds a lower-cased Source on the queue, through a one-entry cache, while the
 * prepared form brings its own. Both filter in searchBegin and hand the matches to report, which
 * picks the queue for the callback.
 */
#include "foundation/RealtimeSearchUtil.h"

#include "platform/core/RunLoop.h"

#include <QObject>
#include <QVariantMap>

#include <utility>

namespace {

//! The selector made by selectorForKey, recognisable again for the source cache.
struct KeySelector {
    // Kept in a named type, and not in a lambda, so selectorKey can read it back out of the
    // std::function.
    QString name;
    QString operator()(const QVariant& item) const
    {
        if (item.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = item.toMap();
            const auto it = map.constFind(name);
            if (it == map.constEnd())
                return QString(QLatin1String("")); // does not answer: an empty text
            return it->toString();
        }
        // Gives null for a value that holds no object pointer, so such items end with the empty
        // text below.
        if (auto* object = item.value<QObject*>()) {
            const QVariant value = object->property(name.toUtf8().constData());
            if (!value.isValid())
                return QString(QLatin1String(""));
            return value.toString();
        }
        return QString(QLatin1String(""));
    }
};

//! How a selector is told apart in the cache: "" for none, "key:<name>" for
//! selectorForKey, a null text for any other (never cached).
QString selectorKey(const RealtimeSearchUtil::Selector& selector)
{
    if (!selector)
        return QString(QLatin1String(""));
    // target() returns a pointer only if the function holds exactly a KeySelector; a caller's own
    // lambda gives null here and goes uncached.
    if (const auto* key = selector.target<KeySelector>())
        return QLatin1String("key:") + key->name;
    return QString();
}

//! How many items a search looks at between checks for a newer search.
constexpr qsizetype kStaleCheckEvery = 512;

} // namespace

RealtimeSearchUtil::Source::Source(QVariantList items, const Selector& selector) : items_(std::move(items))
{
    lowered_.reserve(size_t(items_.size()));
    for (const QVariant& item : std::as_const(items_)) { // no detach: the cache knows the list by its data
        QString text;
        if (selector)
            text = selector(item);
        else if (item.typeId() == QMetaType::QString)
            text = item.toString();
        lowered_.push_back(text.isNull() ? QString() : text.toLower());
    }
}

bool RealtimeSearchUtil::Source::filter(const QString& lowerNeedle, QVariantList* out,
                                        const std::function<bool()>& stale) const
{
    const qsizetype count = items_.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The check also runs at index 0, so a search superseded while its texts were prepared
        // stops before the first item. A list of 1000 items is checked at 0 and 512. After a false
        // return, out may hold part of the matches and must not be reported.
        if (i % kStaleCheckEvery == 0 && stale && stale())
            return false;
        const QString& text = lowered_[size_t(i)];
        // Without the null test, an item that has no text would match an empty needle.
        if (!text.isNull() && text.contains(lowerNeedle))
            out->append(items_.at(i));
    }
    return true;
}

RealtimeSearchUtil& RealtimeSearchUtil::currentUtil()
{
    static RealtimeSearchUtil instance; // made once, thread-safe
    return instance;
}

RealtimeSearchUtil::RealtimeSearchUtil()
    : searchQueue_(platform::DispatchQueue::serial(QStringLiteral("cn.realtimeSearch.queue")))
{
}

RealtimeSearchUtil::SourcePtr RealtimeSearchUtil::prepared(const QVariantList& source, const Selector& selector)
{
    const QString key = selectorKey(selector);
    std::lock_guard<std::mutex> lock(cacheLock_);
    // Shared storage proves that the list is unchanged: cached_ holds its own reference, so a
    // caller that modifies its list detaches to new storage, and the old storage cannot be reused
    // while the cache keeps it.
    if (!key.isNull() && cached_ && cachedSelectorKey_ == key && cached_->items().isSharedWith(source))
        return cached_;
    auto made = std::make_shared<const Source>(source, selector);
    // A selector without a key leaves the earlier entry in place, ready for the next search that
    // fits it.
    if (!key.isNull()) {
        cached_ = made;
        cachedSelectorKey_ = key;
    }
    return made;
}

void RealtimeSearchUtil::realtimeSearchWithSource(const QVariantList& source, const QString& searchText,
                                                  Selector selector, ResultBlock resultBlock)
{
    startList(source, searchText, std::move(selector), std::move(resultBlock), false);
}

void RealtimeSearchUtil::realtimeSearchOnMainQueue(const QVariantList& source, const QString& searchText,
                                                   Selector selector, ResultBlock resultBlock)
{
    startList(source, searchText, std::move(selector), std::move(resultBlock), true);
}

void RealtimeSearchUtil::realtimeSearchWithSource(SourcePtr source, const QString& searchText, ResultBlock resultBlock)
{
    startPrepared(std::move(source), searchText, std::move(resultBlock), false);
}

void RealtimeSearchUtil::realtimeSearchOnMainQueue(SourcePtr source, const QString& searchText,
                                                   ResultBlock resultBlock)
{
    startPrepared(std::move(source), searchText, std::move(resultBlock), true);
}

void RealtimeSearchUtil::startList(const QVariantList& source, const QString& searchText, Selector selector,
                                   ResultBlock resultBlock, bool onMainQueue)
{
    if (searchText.isNull() || !resultBlock) {
        if (resultBlock)
            resultBlock(source);
        return;
    }
    // Raised on the calling thread before queueing, so earlier searches turn stale at once. If
    // search 5 is running, this one becomes 6 and search 5 stops at its next check.
    const quint64 generation = ++generation_;
    // Preparing the texts is part of the search: it runs on the search queue.
    searchQueue_->async([this, source, selector = std::move(selector), searchText,
                         resultBlock = std::move(resultBlock), generation, onMainQueue] {
        if (generation != generation_.load())
            return; // superseded before it started
        // An empty search text gives back the whole list, so the cost of preparing it is spared.
        if (searchText.isEmpty()) {
            report(source, resultBlock, generation, onMainQueue);
            return;
        }
        const SourcePtr prepared = this->prepared(source, selector);
        searchBegin(*prepared, searchText, resultBlock, generation, onMainQueue);
    });
}

void RealtimeSearchUtil::startPrepared(SourcePtr source, const QString& searchText, ResultBlock resultBlock,
                                       bool onMainQueue)
{
    // A null source ends here too, with an empty list for the callback, so the queued block can
    // dereference source.
    if (!source || searchText.isNull() || !resultBlock) {
        if (resultBlock)
            resultBlock(source ? source->items() : QVariantList());
        return;
    }
    const quint64 generation = ++generation_;
    searchQueue_->async([this, source = std::move(source), searchText, resultBlock = std::move(resultBlock),
                         generation, onMainQueue] {
        searchBegin(*source, searchText, resultBlock, generation, onMainQueue);
    });
}

void RealtimeSearchUtil::searchBegin(const Source& source, const QString& searchText, const ResultBlock& resultBlock,
                                     quint64 generation, bool onMainQueue)
{
    if (generation != generation_.load())
        return; // superseded before it started
    // Only the prepared form arrives here with an empty text; startList answers that case itself.
    if (searchText.isEmpty()) {
        report(source.items(), resultBlock, generation, onMainQueue);
        return;
    }
    QVariantList results;
    // The needle is lower-cased because the stored texts are: "AbC" finds "xABCx".
    const bool finished = source.filter(searchText.toLower(), &results,
                                        [this, generation] { return generation != generation_.load(); });
    if (finished)
        report(results, resultBlock, generation, onMainQueue);
}

void RealtimeSearchUtil::report(const QVariantList& results, const ResultBlock& resultBlock, quint64 generation,
                                bool onMainQueue)
{
    if (onMainQueue) {
        // Stop and newer searches start on the main thread, so the check there is final.
        platform::MainQueue::async([this, results, resultBlock, generation] {
            if (generation == generation_.load())
                resultBlock(results);
        });
        return;
    }
    // The check and the callback share one hold of the lock, so a stop from another thread either
    // comes first and makes the check fail, or waits for the callback to return. The lock is
    // recursive so that the callback itself may call realtimeSearchStop().
    std::lock_guard<std::recursive_mutex> lock(reportLock_);
    if (generation == generation_.load())
        resultBlock(results);
}

void RealtimeSearchUtil::realtimeSearchStop()
{
    std::lock_guard<std::recursive_mutex> lock(reportLock_);
    // No search is started with the new number, so every earlier one is stale from here on.
    ++generation_;
}

// Null on either side never matches, an empty search text matches each non-null text, and case is
// ignored: "AB" is found in "cabd".
bool RealtimeSearchUtil::realtimeSearchString(const QString& searchText, const QString& text)
{
    if (searchText.isNull() || text.isNull())
        return false;
    if (text.isEmpty() && !searchText.isEmpty())
        return false;
    if (searchText.isEmpty())
        return true;
    return text.toLower().contains(searchText.toLower());
}

RealtimeSearchUtil::Selector RealtimeSearchUtil::selectorForKey(const QString& name)
{
    return KeySelector{name};
}

void RealtimeSearchUtil::waitUntilIdle()
{
    // This covers the search queue; a callback already posted to the main queue may still be
    // waiting to run.
    searchQueue_->waitIdle();
}
