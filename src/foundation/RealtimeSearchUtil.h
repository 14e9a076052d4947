#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {
class DispatchQueue;
}

//! Filters a list by a search text off the main thread while the user types.
//! Searches run one at a time, in the order started, on the serial queue
//! "cn.realtimeSearch.queue"; the result callback runs there too (callers move
//! UI work to the main queue).
//!
//! Only the newest search reports: a search stopped with realtimeSearchStop()
//! or superseded by a newer one drops its results. Once realtimeSearchStop()
//! returns, no earlier search calls its callback any more.
class RealtimeSearchUtil {
public:
    //! The item's text; a null text means the item has none (never matches).
    using Selector = std::function<QString(const QVariant& item)>;
    using ResultBlock = std::function<void(const QVariantList& results)>;

    static RealtimeSearchUtil& currentUtil();

    //! Starts a search of `source` for `searchText`. Without a selector each
    //! item is itself a text (other items never match). A null search text or
    //! an empty callback runs no search: the callback, when given, gets the
    //! source at once on the calling thread.
    void realtimeSearchWithSource(const QVariantList& source, const QString& searchText, Selector selector,
                                  ResultBlock resultBlock);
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
    void searchBegin(const QVariantList& source, const QString& searchText, const Selector& selector,
                     const ResultBlock& resultBlock, quint64 generation);

    std::shared_ptr<platform::DispatchQueue> searchQueue_;
    std::atomic<quint64> generation_{0};
    //! Held while a search decides to report and reports, so stop can wait for it.
    std::recursive_mutex reportLock_;
};
