/*
 * Keeps a push channel's state on this machine: the token text, tags and unregistered mark are
 * loaded from a JSON file at construction and written back when they change. Until startApp()
 * succeeds, registering, unregistering and tag calls change nothing and answer with failure. State
 * is changed and saved before answer() queues the success or failure call-back. Scheduling and
 * cancelling local notifications goes to RemoteNotifications, while received pushes and shown
 * notifications are kept only in memory.
 */
#include "platform/services/push/PushService.h"

#include "platform/core/AppHome.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/services/JsonFile.h"
#include "platform/services/SharedService.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace platform::push {
namespace {

constexpr int kMaxTagLength = 64;
constexpr int kMaxTags = 100;
constexpr int kMaxKeptNotifications = 50;

services::SharedService<PushService>& sharedState()
{
    static services::SharedService<PushService> s;
    return s;
}

QString channelPath()
{
    return AppHome::library() + QStringLiteral("/push/channel.json");
}

} // namespace

PushService& PushService::shared()
{
    return sharedState().get<LocalPushService>();
}

void PushService::setShared(std::unique_ptr<PushService> service)
{
    sharedState().install(std::move(service));
}

void PushService::resetShared()
{
    sharedState().reset();
}

LocalPushService::LocalPushService()
{
    const QJsonObject channel = services::readJsonObject(channelPath());
    tokenText_ = channel.value(QStringLiteral("token")).toString();
    unregistered_ = channel.value(QStringLiteral("unregistered")).toBool(false);
    // Entries that are not texts and repeats are skipped, which keeps the rule of setTag() that a
    // tag is held once.
    for (const QJsonValue& t : channel.value(QStringLiteral("tags")).toArray())
        if (t.isString() && !tags_.contains(t.toString()))
            tags_ << t.toString();
}

LocalPushService::~LocalPushService() = default;

LocalPushService* LocalPushService::current()
{
    return dynamic_cast<LocalPushService*>(&PushService::shared());
}

void LocalPushService::save() const
{
    // started_ and the access id are left out, so a new client must be started again even when its
    // channel was loaded.
    QJsonObject channel;
    channel.insert(QStringLiteral("token"), tokenText_);
    channel.insert(QStringLiteral("unregistered"), unregistered_);
    channel.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags_));
    services::writeJsonObject(channelPath(), channel);
}

void LocalPushService::answer(bool ok, const Callback& success, const Callback& failure)
{
    const Callback cb = ok ? success : failure;
    if (cb)
        deferred_.later(cb);
}

bool LocalPushService::startApp(const QString& accessId, const QString& accessKey)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    // One to ten digits pass, eleven do not; a key of blanks alone counts as missing. A refused
    // call also stops a client that was already started.
    if (!digits.match(accessId).hasMatch() || accessKey.trimmed().isEmpty()) {
        log(QStringLiteral("push: not started, the access id or key is missing or malformed"));
        started_ = false;
        return false;
    }
    accessId_ = accessId;
    started_ = true;
    // The service asks the app to register again after each start.
    deferred_.later([this] {
        // Looked up when the queued call runs, so a call-back set after startApp() but before then
        // is still used.
        if (reregister_)
            reregister_();
    });
    return true;
}

void LocalPushService::unRegisterDevice(Callback success, Callback failure)
{
    const bool ok = started_;
    if (ok) {
        // The token text is kept, so registerDevice() has to look at this mark as well to take the
        // same token back.
        unregistered_ = true;
        tags_.clear();
        save();
    }
    answer(ok, success, failure);
}

void LocalPushService::handleLaunching(const QVariantMap& launchOptions)
{
    handleLaunching(launchOptions, {}, {});
}

void LocalPushService::handleLaunching(const QVariantMap& launchOptions, Callback success, Callback failure)
{
    ++launches_;
    answer(started_, success, failure);
}

QString LocalPushService::registerDevice(const QByteArray& deviceToken)
{
    return registerDevice(deviceToken, {}, {});
}

QString LocalPushService::registerDevice(const QByteArray& deviceToken, Callback success, Callback failure)
{
    if (deviceToken.isEmpty()) {
        answer(false, success, failure);
        return QString::fromLatin1("");
    }
    // Two digits for each byte: 0x0A 0xFF gives "0aff". The text is returned even when the client
    // is not started, although nothing is stored then and failure is answered.
    const QString text = QString::fromLatin1(deviceToken.toHex());
    const bool ok = started_;
    if (ok && (text != tokenText_ || unregistered_)) {
        tokenText_ = text;
        unregistered_ = false;
        save();
    }
    answer(ok, success, failure);
    return text;
}

void LocalPushService::setTag(const QString& tag, Callback success, Callback failure)
{
    // A tag already held passes even when the list is full: at 100 tags, setting one of them again
    // succeeds without a write, and a new one fails.
    const bool ok = started_ && !tag.isEmpty() && tag.size() <= kMaxTagLength
                    && (tags_.contains(tag) || tags_.size() < kMaxTags);
    if (ok && !tags_.contains(tag)) {
        tags_ << tag;
        save();
    }
    if (!ok)
        log(stringWithFormat(QStringLiteral("push: tag \"%@\" not set"), {tag}));
    answer(ok, success, failure);
}

void LocalPushService::delTag(const QString& tag, Callback success, Callback failure)
{
    const bool ok = started_ && !tag.isEmpty();
    // Deleting a tag that is not held succeeds too; it just writes nothing.
    if (ok && tags_.removeAll(tag) > 0)
        save();
    answer(ok, success, failure);
}

void LocalPushService::handleReceiveNotification(const QVariantMap& payload)
{
    received_.push_back(payload);
    // The 51st entry pushes out the oldest, so the list stays in order of arrival with at most 50.
    if (received_.size() > kMaxKeptNotifications)
        received_.erase(received_.begin());
}

QString LocalPushService::localNotification(const QDateTime& fireDate, const QString& alertBody, int badge,
                                            const QString& alertAction, const QVariantMap& userInfo)
{
    LocalNotification n;
    n.fireDate = fireDate;
    n.alertBody = alertBody;
    n.applicationIconBadgeNumber = badge;
    n.alertAction = alertAction;
    n.userInfo = userInfo;
    return RemoteNotifications::shared().scheduleLocalNotification(n);
}

void LocalPushService::handleReceiveLocalNotification(const LocalNotification& notification, const QString& userInfoKey,
                                                      const QString& value)
{
    // The two are compared as text, so a number 7 in the user info matches "7".
    if (notification.userInfo.value(userInfoKey).toString() != value)
        return;
    shown_.push_back(notification);
    if (shown_.size() > kMaxKeptNotifications)
        shown_.erase(shown_.begin());
}

void LocalPushService::delLocalNotification(const LocalNotification& notification)
{
    // Only the identifier is passed on; the other fields play no part in finding the notification.
    RemoteNotifications::shared().cancelLocalNotification(notification.identifier);
}

void LocalPushService::clearLocalNotifications()
{
    RemoteNotifications::shared().cancelAllLocalNotifications();
}

} // namespace platform::push

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "push service",
                                                  [] { platform::push::PushService::resetShared(); });
} // namespace
