#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class DispatchQueue;
}

//! Filters a list by a search text off the main thread while the user types.
//! Searches run one at a time, in the order started, on the serial queue
//! "cn.realtimeSearch.queue".
//!
//! Only the newest search reports: a search stopped with realtimeSearchStop()
//! or superseded by a newer one stops working and drops its results. Once
//! realtimeSearchStop() returns, no earlier search calls its callback any more.
//!
//! Screens use realtimeSearchOnMainQueue(), whose callback runs on the main
//! queue; realtimeSearchWithSource() calls back on the search queue.
class RealtimeSearchUtil {
public:
    //! The item's text; a null text means the item has none (never matches).
    using Selector = std::function<QString(const QVariant& item)>;
    using ResultBlock = std::function<void(const QVariantList& results)>;

    //! A source prepared for searching: each item's text lower-cased once.
    //! Screens that search one list on every key press keep one and pass it
    //! to each search; it is read-only and may be shared across threads.
    class Source {
    public:
        Source(QVariantList items, const Selector& selector);
        const QVariantList& items() const { return items_; }
        //! The items whose text holds `lowerNeedle`, in order; stops early
        //! (returning false) when `stale` turns true.
        bool filter(const QString& lowerNeedle, QVariantList* out, const std::function<bool()>& stale) const;

    private:
        QVariantList items_;
        //! Lower-case text per item; null for an item that never matches.
        std::vector<QString> lowered_;
    };
    using SourcePtr = std::shared_ptr<const Source>;

    static RealtimeSearchUtil& currentUtil();

    //! Starts a search of `source` for `searchText`. Without a selector each
    //! item is itself a text (other items never match). A null search text or
    //! an empty callback runs no search: the callback, when given, gets the
    //! source at once on the calling thread. The callback runs on the search
    //! queue. A source passed again unchanged (the same shared list, with no
    //! selector or the same selectorForKey) is not prepared again.
    void realtimeSearchWithSource(const QVariantList& source, const QString& searchText, Selector selector,
                                  ResultBlock resultBlock);
    void realtimeSearchWithSource(SourcePtr source, const QString& searchText, ResultBlock resultBlock);

    //! The form for screens: the same search, with the callback run on the
    //! main queue, and only when no newer search or stop came in the meantime.
    void realtimeSearchOnMainQueue(const QVariantList& source, const QString& searchText, Selector selector,
                                   ResultBlock resultBlock);
    void realtimeSearchOnMainQueue(SourcePtr source, const QString& searchText, ResultBlock resultBlock);

    void realtimeSearchStop();

    //! The match rule for one pair of texts.
    static bool realtimeSearchString(const QString& searchText, const QString& text);

    //! A selector reading `name` from QVariantMap items (key) or QObject items (property).
    static Selector selectorForKey(const QString& name);

    //! Waits until every search started so far has finished (tests, shutdown).
    void waitUntilIdle();

    RealtimeSearchUtil(const RealtimeSearchUtil&) = delete;
    RealtimeSearchUtil& operator=(const RealtimeSearchUtil&) = delete;

private:
    RealtimeSearchUtil();
    SourcePtr prepared(const QVariantList& source, const Selector& selector);
    void startList(const QVariantList& source, const QString& searchText, Selector selector, ResultBlock resultBlock,
                   bool onMainQueue);
    void startPrepared(SourcePtr source, const QString& searchText, ResultBlock resultBlock, bool onMainQueue);
    void searchBegin(const Source& source, const QString& searchText, const ResultBlock& resultBlock,
                     quint64 generation, bool onMainQueue);
    void report(const QVariantList& results, const ResultBlock& resultBlock, quint64 generation, bool onMainQueue);

    std::shared_ptr<platform::DispatchQueue> searchQueue_;
    std::atomic<quint64> generation_{0};
    //! Held while a search decides to report and reports, so stop can wait for it.
    std::recursive_mutex reportLock_;
    //! The last source prepared by the list form, with what it was made from.
    std::mutex cacheLock_;
    SourcePtr cached_;
    QString cachedSelectorKey_;
};
