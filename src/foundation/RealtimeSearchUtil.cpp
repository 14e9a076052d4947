#include "foundation/RealtimeSearchUtil.h"

#include "platform/core/RunLoop.h"

#include <QObject>
#include <QVariantMap>

RealtimeSearchUtil& RealtimeSearchUtil::currentUtil()
{
    static RealtimeSearchUtil instance; // made once, thread-safe
    return instance;
}

RealtimeSearchUtil::RealtimeSearchUtil()
    : searchQueue_(platform::DispatchQueue::serial(QStringLiteral("cn.realtimeSearch.queue")))
{
}

void RealtimeSearchUtil::realtimeSearchWithSource(const QVariantList& source, const QString& searchText,
                                                  Selector selector, ResultBlock resultBlock)
{
    if (searchText.isNull() || !resultBlock) {
        if (resultBlock)
            resultBlock(source);
        return;
    }
    const quint64 generation = ++generation_;
    searchQueue_->async([this, source, searchText, selector = std::move(selector),
                         resultBlock = std::move(resultBlock), generation] {
        searchBegin(source, searchText, selector, resultBlock, generation);
    });
}

void RealtimeSearchUtil::searchBegin(const QVariantList& source, const QString& searchText, const Selector& selector,
                                     const ResultBlock& resultBlock, quint64 generation)
{
    if (generation != generation_.load())
        return; // superseded before it started
    QVariantList results;
    if (searchText.isEmpty()) {
        results = source;
    } else {
        const QString needle = searchText.toLower();
        for (const QVariant& item : source) {
            QString text;
            if (selector)
                text = selector(item);
            else if (item.typeId() == QMetaType::QString)
                text = item.toString();
            else
                continue;
            if (text.isNull())
                continue;
            if (text.toLower().contains(needle))
                results.append(item);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(reportLock_);
    if (generation == generation_.load())
        resultBlock(results);
}

void RealtimeSearchUtil::realtimeSearchStop()
{
    std::lock_guard<std::recursive_mutex> lock(reportLock_);
    ++generation_;
}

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
    return [name](const QVariant& item) -> QString {
        if (item.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = item.toMap();
            const auto it = map.constFind(name);
            if (it == map.constEnd())
                return QString(QLatin1String("")); // does not answer: an empty text
            return it->toString();
        }
        if (auto* object = item.value<QObject*>()) {
            const QVariant value = object->property(name.toUtf8().constData());
            if (!value.isValid())
                return QString(QLatin1String(""));
            return value.toString();
        }
        return QString(QLatin1String(""));
    };
}

void RealtimeSearchUtil::waitUntilIdle()
{
    searchQueue_->waitIdle();
}
