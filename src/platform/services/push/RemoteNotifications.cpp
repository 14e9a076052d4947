/*
 * Keeps a persistent device token, answers registration requests, and hands pushes and local
 * notifications to a delegate. Registration answers and pushes go through deferred_, and the
 * delegate is looked up when the queued work runs, not when it was asked for. An inbox file
 * travels from the watcher to a queued look, then through pollInbox(), deliverJson() and
 * deliver(). Local notifications wait in local_ beside their timer until they fire or are
 * cancelled.
 */
#include "platform/services/push/RemoteNotifications.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/services/SharedService.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>

namespace platform::push {
namespace {

constexpr qint64 kMaxPayloadBytes = 64 * 1024;
constexpr int kTokenBytes = 32;
constexpr int kMaxFilesPerPoll = 20;

services::SharedService<RemoteNotifications>& sharedState()
{
    static services::SharedService<RemoteNotifications> s;
    return s;
}

QString tokenPath()
{
    return AppHome::library() + QStringLiteral("/push/device-token");
}

} // namespace

RemoteNotifications& RemoteNotifications::shared()
{
    return sharedState().get<RemoteNotifications>();
}

void RemoteNotifications::resetShared()
{
    sharedState().reset();
}

RemoteNotifications::RemoteNotifications() = default;

RemoteNotifications::~RemoteNotifications()
{
    stopWatchingInbox();
    // The timer callbacks hold a bare pointer to this object, so pending ones must not outlive it.
    for (const Pending& p : local_)
        MainQueue::cancel(p.timer);
}

// Looks in memory, then in the file, and makes a new token when neither has one. A token that
// cannot be written is still returned and kept in token_, but a later instance will not find it
// and makes another.
QByteArray RemoteNotifications::deviceToken()
{
    if (!token_.isEmpty())
        return token_;
    QFile f(tokenPath());
    if (f.open(QIODevice::ReadOnly)) {
        // 64 hex digits plus room for a two-byte line end make 66 bytes. fromHex() skips
        // characters that are not hex, so the check for 32 decoded bytes is what turns down a
        // shortened file.
        const QByteArray stored = QByteArray::fromHex(f.read(kTokenBytes * 2 + 2).trimmed());
        if (stored.size() == kTokenBytes)
            return token_ = stored;
    }
    QByteArray token(kTokenBytes, Qt::Uninitialized);
    // The generator fills 32-bit words: 32 / 4 = 8 of them cover the uninitialised buffer, so
    // kTokenBytes must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), kTokenBytes / 4);
    AppHome::ensureDir(AppHome::library() + QStringLiteral("/push"));
    if (!replaceFileContents(tokenPath(), token.toHex()))
        log(QStringLiteral("push: cannot keep the device token in %1").arg(tokenPath()));
    return token_ = token;
}

void RemoteNotifications::registerForRemoteNotificationTypes(int types)
{
    types_ = types;
    registerForRemoteNotifications();
}

void RemoteNotifications::registerUserNotificationSettings(int types)
{
    types_ = types;
    // The answer carries the types of this call; types_ may hold those of a later call by the time
    // it runs.
    deferred_.later([this, types] {
        if (delegate_)
            delegate_->didRegisterUserNotificationSettings(types);
    });
}

void RemoteNotifications::registerForRemoteNotifications()
{
    // Taken out at the call, not in the answer, so one planned failure is spent on exactly one
    // request.
    const QString failure = std::exchange(failNext_, QString());
    deferred_.later([this, failure] {
        if (!failure.isEmpty()) {
            registered_ = false;
            if (delegate_)
                delegate_->didFailToRegisterForRemoteNotificationsWithError(failure);
            return;
        }
        // Set before the delegate is told, so isRegisteredForRemoteNotifications() is already true
        // inside the callback.
        registered_ = true;
        const QByteArray token = deviceToken();
        if (delegate_)
            delegate_->didRegisterForRemoteNotificationsWithDeviceToken(token);
    });
}

void RemoteNotifications::deliver(const QVariantMap& payload)
{
    deferred_.soon([this, payload] {
        if (delegate_)
            delegate_->didReceiveRemoteNotification(payload);
        else
            log(QStringLiteral("push: a push arrived with nobody to take it"));
    });
}

// Size is checked before parsing: 65536 bytes pass, 65537 do not. The error text is written on
// failure alone, and pollInbox() relies on that, since it takes an empty text for success.
bool RemoteNotifications::deliverJson(const QByteArray& json, QString* error)
{
    QString problem;
    QJsonDocument doc;
    if (json.size() > kMaxPayloadBytes) {
        problem = QStringLiteral("larger than %1 bytes").arg(kMaxPayloadBytes);
    } else {
        QJsonParseError err;
        doc = QJsonDocument::fromJson(json, &err);
        // Text such as [1] parses without an error yet is no object, so it needs a reason of its
        // own.
        if (!doc.isObject())
            problem = err.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object") : err.errorString();
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    deliver(doc.object().toVariantMap());
    return true;
}

QString RemoteNotifications::inboxFolder()
{
    return AppHome::library() + QStringLiteral("/push/inbox");
}

void RemoteNotifications::watchInbox()
{
    stopWatchingInbox();
    // The folder has to exist first: QFileSystemWatcher cannot watch a path that is not there.
    AppHome::ensureDir(inboxFolder());
    inboxWatcher_ = std::make_unique<QFileSystemWatcher>(QStringList{inboxFolder()});
    QObject::connect(inboxWatcher_.get(), &QFileSystemWatcher::directoryChanged, inboxWatcher_.get(),
                     [this] { scheduleInboxLook(); });
    scheduleInboxLook(); // files that came while the app was not running
}

void RemoteNotifications::stopWatchingInbox()
{
    inboxWatcher_.reset();
    // A look still queued for the old watcher returns without clearing the flag. Left set, it
    // would keep the next watchInbox() from scheduling any look.
    inboxLookScheduled_ = false;
}

void RemoteNotifications::scheduleInboxLook()
{
    if (inboxLookScheduled_)
        return;
    inboxLookScheduled_ = true;
    // One look for a burst of changes; it runs after the writer's event.
    // The watcher stands for this object: gone when it stopped or died.
    QPointer<QFileSystemWatcher> watcher(inboxWatcher_.get());
    MainQueue::async([this, watcher] {
        if (!watcher)
            return;
        // Cleared before polling, so a change reported from here on can queue another look.
        inboxLookScheduled_ = false;
        // More files than one look takes: the removals bring the next look.
        pollInbox();
    });
}

// Takes up to 20 files in name order. A file counts as delivered once its push is queued, even if
// no delegate is there to take it later.
int RemoteNotifications::pollInbox()
{
    const QDir dir(inboxFolder());
    int delivered = 0;
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names.mid(0, kMaxFilesPerPoll)) {
        const QString path = dir.filePath(name);
        QFile f(path);
        QString problem;
        if (!f.open(QIODevice::ReadOnly))
            problem = QStringLiteral("cannot be read");
        else if (f.size() > kMaxPayloadBytes)
            problem = QStringLiteral("larger than %1 bytes").arg(kMaxPayloadBytes);
        else if (!deliverJson(f.readAll(), &problem))
            problem = problem.isEmpty() ? QStringLiteral("not a push") : problem;
        // Closed before the removal or rename below, which some systems refuse for an open file.
        f.close();
        if (problem.isEmpty()) {
            QFile::remove(path);
            ++delivered;
        } else {
            log(QStringLiteral("push: inbox file %1 rejected: %2").arg(name, problem));
            // QFile::rename() does not overwrite, so an earlier rejected file of the same name has
            // to go first. The new ending no longer matches *.json, which keeps the file out of
            // later looks.
            QFile::remove(path + QStringLiteral(".rejected"));
            QFile::rename(path, path + QStringLiteral(".rejected"));
        }
    }
    return delivered;
}

// Any identifier the caller filled in is replaced by the next number, starting with local-1.
QString RemoteNotifications::scheduleLocalNotification(LocalNotification notification)
{
    notification.identifier = QStringLiteral("local-%1").arg(++nextLocalId_);
    const QDateTime now = Clock::currentDateTime();
    // A fire date 1500 ms ahead gives 1.5 s; a past or invalid date gives 0.
    const double delay = notification.fireDate.isValid() ? std::max<qint64>(0, now.msecsTo(notification.fireDate)) / 1000.0 : 0.0;
    const QString id = notification.identifier;
    Pending pending{notification, 0};
    pending.timer = MainQueue::after(delay, [this, id] {
        // Found again by identifier, because other entries may have been added or erased meanwhile
        // and moved this one.
        auto it = std::find_if(local_.begin(), local_.end(), [&](const Pending& p) { return p.notification.identifier == id; });
        if (it == local_.end())
            return;
        // Copied and erased before the call, so the delegate can schedule or cancel notifications
        // without disturbing an entry in use.
        const LocalNotification fired = it->notification;
        local_.erase(it);
        if (delegate_)
            delegate_->didReceiveLocalNotification(fired);
    });
    local_.push_back(pending);
    return id;
}

void RemoteNotifications::cancelLocalNotification(const QString& identifier)
{
    auto it = std::find_if(local_.begin(), local_.end(), [&](const Pending& p) { return p.notification.identifier == identifier; });
    if (it == local_.end())
        return;
    MainQueue::cancel(it->timer);
    local_.erase(it);
}

void RemoteNotifications::cancelAllLocalNotifications()
{
    for (const Pending& p : local_)
        MainQueue::cancel(p.timer);
    local_.clear();
}

std::vector<LocalNotification> RemoteNotifications::scheduledLocalNotifications() const
{
    // Copies in the order of scheduling, not of fire dates.
    std::vector<LocalNotification> out;
    for (const Pending& p : local_)
        out.push_back(p.notification);
    return out;
}

} // namespace platform::push

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "remote notifications",
                                                  [] { platform::push::RemoteNotifications::resetShared(); });
} // namespace
