#pragma once

#include "platform/services/Deferred.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QFileSystemWatcher;

namespace platform::push {

//! Kinds of remote notification the app asks for (a bit set).
enum NotificationType {
    NotificationTypeNone = 0,
    NotificationTypeBadge = 1 << 0,
    NotificationTypeSound = 1 << 1,
    NotificationTypeAlert = 1 << 2,
};

//! A local notification: shown at its fire date, then handed to the app.
struct LocalNotification {
    QString identifier; //!< made when scheduled
    QDateTime fireDate; //!< invalid: now
    QString timeZone;   //!< empty: the default time zone
    QString alertBody;
    QString alertAction;
    int applicationIconBadgeNumber = 0;
    QVariantMap userInfo;
};

//! The app's side of the phone's notification delivery.
class RemoteNotificationDelegate {
public:
    virtual ~RemoteNotificationDelegate() = default;
    virtual void didRegisterUserNotificationSettings(int types) {}
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(const QString& error) {}
    //! A push arrived while the app runs.
    virtual void didReceiveRemoteNotification(const QVariantMap& payload) {}
    virtual void didReceiveLocalNotification(const LocalNotification& notification) {}
};

//! The phone's registration for remote notifications and its delivery of
//! pushes and local notifications to the app.
//!
//! The device token is made once per install (32 random bytes kept in
//! Library/push/device-token) and delivered asynchronously after each
//! registration. A push is delivered by deliver() (tests), or by a person
//! dropping a JSON file (at most 64 KiB, an object) into the inbox folder
//! Library/push/inbox/ while watchInbox() runs; each file is delivered once
//! and removed (a malformed one is moved to "<name>.rejected").
class RemoteNotifications {
public:
    static RemoteNotifications& shared();
    //! Drops the shared instance (the app home changed, or a test wants a fresh one).
    static void resetShared();

    RemoteNotifications();
    ~RemoteNotifications();

    void setDelegate(RemoteNotificationDelegate* delegate) { delegate_ = delegate; }
    RemoteNotificationDelegate* delegate() const { return delegate_; }

    //! The older registration for the given types: also asks for the token.
    void registerForRemoteNotificationTypes(int types);
    //! Registers the kinds of user notification; answered by didRegisterUserNotificationSettings.
    void registerUserNotificationSettings(int types);
    //! Asks for the device token; answered by didRegister... or didFail....
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return registered_; }
    int enabledTypes() const { return types_; }

    //! This install's device token (made on first use).
    QByteArray deviceToken();

    //! A push arrives: handed to the delegate on the main queue.
    void deliver(const QVariantMap& payload);
    //! A push given as JSON text; false (and the reason) when it is not an object.
    bool deliverJson(const QByteArray& json, QString* error = nullptr);
    //! Watches the inbox folder (a file-system watcher, no polling): files
    //! waiting there now and each file that arrives later are delivered on
    //! the main queue. Write a file elsewhere and move it in, or write it at
    //! once: a half-written file is not a push and is set aside.
    void watchInbox();
    void stopWatchingInbox();
    static QString inboxFolder();
    //! Delivers the files waiting in the inbox now; returns how many were delivered.
    int pollInbox();

    //! Schedules a local notification; returns its identifier.
    QString scheduleLocalNotification(LocalNotification notification);
    void cancelLocalNotification(const QString& identifier);
    void cancelAllLocalNotifications();
    std::vector<LocalNotification> scheduledLocalNotifications() const;

    // Test hooks.
    //! The next token request fails with this text.
    void failNextRegistration(const QString& error) { failNext_ = error; }
    void setLatency(double seconds) { deferred_.setLatency(seconds); }

private:
    struct Pending {
        LocalNotification notification;
        std::uint64_t timer = 0;
    };

    RemoteNotificationDelegate* delegate_ = nullptr;
    services::Deferred deferred_;
    bool registered_ = false;
    int types_ = NotificationTypeNone;
    QString failNext_;
    QByteArray token_;
    std::vector<Pending> local_;
    void scheduleInboxLook();
    std::unique_ptr<QFileSystemWatcher> inboxWatcher_;
    bool inboxLookScheduled_ = false;
    quint64 nextLocalId_ = 0;
};

} // namespace platform::push
