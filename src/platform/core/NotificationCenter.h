#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

//! Process-wide publish/subscribe of named notifications. Observers run
//! synchronously on the posting thread in the order they registered; an
//! observer may remove itself or others while a post is under way (removed
//! observers that have not run yet are skipped).
class NotificationCenter {
public:
    using ObserverId = std::uint64_t;
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    //! `owner` groups observers for removeObserver(owner); may be null.
    ObserverId addObserver(const void* owner, const QString& name, Callback callback);
    void removeObserver(ObserverId id);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name);

    void postNotificationName(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

    //! Test hook: sees every post before the observers.
    using Tap = std::function<void(const Notification&)>;
    Tap setTap(Tap tap);

    int observerCount(const QString& name) const;

private:
    struct Entry {
        ObserverId id;
        const void* owner;
        QString name;
        std::shared_ptr<Callback> callback;
    };
    std::vector<Entry> entries_;
    ObserverId nextId_ = 0;
    Tap tap_;
};

} // namespace platform
