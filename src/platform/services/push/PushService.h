#pragma once

#include "platform/services/push/RemoteNotifications.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform::push {

//! The client of the hosted push service: started with the app's access id
//! and key, it turns the device token into the channel's text form, keeps
//! the channel's tags, and takes the pushes and local notifications the app
//! hands it. Call-backs run on the UI thread through the main queue.
class PushService {
public:
    using Callback = std::function<void()>;

    virtual ~PushService() = default;

    //! The app's push client: the installed one, else a LocalPushService of
    //! the current app home (made anew when the home changes).
    static PushService& shared();
    static void setShared(std::unique_ptr<PushService> service);
    static void resetShared();

    //! Starts the client. The access id is a number of up to ten digits, the
    //! access key a non-empty text; false (and a console line) otherwise.
    virtual bool startApp(const QString& accessId, const QString& accessKey) = 0;
    virtual bool isStarted() const = 0;
    //! The call-back the client runs when it wants the app to register for
    //! remote notifications again (after each start).
    virtual void initForReregister(Callback callback) = 0;
    //! True after the device was unregistered from the service.
    virtual bool isUnRegisterStatus() const = 0;
    virtual void unRegisterDevice(Callback success = {}, Callback failure = {}) = 0;

    //! The launch options (a launch from a push reports that push's opening).
    virtual void handleLaunching(const QVariantMap& launchOptions) = 0;
    virtual void handleLaunching(const QVariantMap& launchOptions, Callback success, Callback failure) = 0;

    //! Registers the device token; returns its text form (lower-case hexadecimal),
    //! the channel id the platform server is told.
    virtual QString registerDevice(const QByteArray& deviceToken) = 0;
    virtual QString registerDevice(const QByteArray& deviceToken, Callback success, Callback failure) = 0;
    //! The text form of the registered token; empty before registration.
    virtual QString deviceTokenText() const = 0;

    //! Sets or deletes one tag of this device's channel. An empty tag fails.
    virtual void setTag(const QString& tag, Callback success = {}, Callback failure = {}) = 0;
    virtual void delTag(const QString& tag, Callback success = {}, Callback failure = {}) = 0;
    //! The channel's tags, in the order they were set.
    virtual QStringList tags() const = 0;

    //! A push that reached the app (reported as received).
    virtual void handleReceiveNotification(const QVariantMap& payload) = 0;
    //! Schedules a local notification through the phone; returns its identifier.
    virtual QString localNotification(const QDateTime& fireDate, const QString& alertBody, int badge,
                                      const QString& alertAction, const QVariantMap& userInfo) = 0;
    //! Shows a local notification in the foreground when its user info holds
    //! `value` under `userInfoKey`.
    virtual void handleReceiveLocalNotification(const LocalNotification& notification, const QString& userInfoKey,
                                                const QString& value) = 0;
    virtual void delLocalNotification(const LocalNotification& notification) = 0;
    virtual void clearLocalNotifications() = 0;
};

//! The push client of this machine: the channel's state (token text, tags,
//! unregistered mark) lives in Library/push/channel.json.
class LocalPushService : public PushService {
public:
    LocalPushService();
    ~LocalPushService() override;

    //! The shared client when it is a LocalPushService (the default), else null.
    static LocalPushService* current();

    bool startApp(const QString& accessId, const QString& accessKey) override;
    bool isStarted() const override { return started_; }
    void initForReregister(Callback callback) override { reregister_ = std::move(callback); }
    bool isUnRegisterStatus() const override { return unregistered_; }
    void unRegisterDevice(Callback success = {}, Callback failure = {}) override;

    void handleLaunching(const QVariantMap& launchOptions) override;
    void handleLaunching(const QVariantMap& launchOptions, Callback success, Callback failure) override;

    QString registerDevice(const QByteArray& deviceToken) override;
    QString registerDevice(const QByteArray& deviceToken, Callback success, Callback failure) override;
    QString deviceTokenText() const override { return tokenText_; }

    void setTag(const QString& tag, Callback success = {}, Callback failure = {}) override;
    void delTag(const QString& tag, Callback success = {}, Callback failure = {}) override;
    QStringList tags() const override { return tags_; }

    void handleReceiveNotification(const QVariantMap& payload) override;
    QString localNotification(const QDateTime& fireDate, const QString& alertBody, int badge,
                              const QString& alertAction, const QVariantMap& userInfo) override;
    void handleReceiveLocalNotification(const LocalNotification& notification, const QString& userInfoKey,
                                        const QString& value) override;
    void delLocalNotification(const LocalNotification& notification) override;
    void clearLocalNotifications() override;

    // Inspection for tests.
    QString accessId() const { return accessId_; }
    int launchCount() const { return launches_; }
    std::vector<QVariantMap> receivedNotifications() const { return received_; }
    std::vector<LocalNotification> shownLocalNotifications() const { return shown_; }
    void setLatency(double seconds) { deferred_.setLatency(seconds); }

private:
    void answer(bool ok, const Callback& success, const Callback& failure);
    void save() const;

    services::Deferred deferred_;
    bool started_ = false;
    bool unregistered_ = false;
    QString accessId_;
    Callback reregister_;
    QString tokenText_;
    QStringList tags_;
    int launches_ = 0;
    std::vector<QVariantMap> received_;
    std::vector<LocalNotification> shown_;
};

} // namespace platform::push
