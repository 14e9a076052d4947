/*
 * Chooses the messaging client the app talks to and supplies the behaviour its clients have in
 * common. Client::shared() hands out one instance, built on demand or installed by the caller.
 * ClientBase holds the registration, the delegates and the login session, and Conversation passes
 * its calls on to its client together with its chatter. The Client methods at the end are
 * fallbacks for when nobody is logged in: they fail the request, and those with a completion
 * answer it later on the main queue.
 */
#include "platform/services/im/ImClient.h"

#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/services/SharedService.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/im/LocalClient.h"
#include "platform/services/im/xmpp/XmppClient.h"

#include <algorithm>

namespace platform::im {
namespace {

services::SharedService<Client>& sharedState()
{
    static services::SharedService<Client> s;
    return s;
}

} // namespace

// The setting picks the type only when an instance has to be made. A change of im.host therefore
// takes effect after resetShared() or a change of app home, and an installed client is returned
// whatever the setting says. The reference goes stale when the instance is replaced, so callers
// should ask again rather than keep it.
Client& Client::shared()
{
    // A configured server gets the XMPP client; without one the local
    // stand-in answers.
    if (!ServiceSettings::value(QStringLiteral("im.host")).isEmpty())
        return sharedState().get<xmpp::XmppClient>();
    return sharedState().get<LocalClient>();
}

void Client::setShared(std::unique_ptr<Client> client)
{
    // A null client clears the installed mark, and the next shared() builds one from the settings.
    sharedState().install(std::move(client));
}

void Client::resetShared()
{
    sharedState().reset();
}

QString Client::currentUsername() const
{
    const QVariant name = loginInfo().value(QStringLiteral("username"));
    // Null, not just empty, when nobody is logged in, since loginInfo() then has no "username"
    // entry.
    return name.isValid() ? name.toString() : QString();
}

// ---- What every client holds ---------------------------------------------

OptionalError ClientBase::registerSDKWithAppKey(const QString& appKey, const QString& apnsCertName)
{
    // Trimming serves the test only: a key of blanks is refused, any other is stored exactly as
    // given. On refusal the earlier registration stays untouched.
    if (appKey.trimmed().isEmpty()) {
        log(QStringLiteral("im: cannot register without an app key"));
        return Error{ErrorCode::InvalidArgument, QStringLiteral("no app key")};
    }
    appKey_ = appKey;
    apnsCertName_ = apnsCertName;
    return std::nullopt;
}

void ClientBase::addDelegate(Delegate* delegate)
{
    // Null and repeated pointers are ignored, so a delegate added twice is told once, and one
    // removal is enough. Only the raw pointer is kept: a delegate must be removed before it is
    // destroyed.
    if (delegate && std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end())
        delegates_.push_back(delegate);
}

void ClientBase::removeDelegate(Delegate* delegate)
{
    delegates_.erase(std::remove(delegates_.begin(), delegates_.end(), delegate), delegates_.end());
}

void ClientBase::tellDelegates(const std::function<void(Delegate*)>& call) const
{
    // A delegate may add or remove delegates while being told, which would invalidate iterators
    // into delegates_. The loop walks a copy and checks each entry against the live list: if A's
    // call removes B, B is skipped, and one added during the round waits for the next.
    const std::vector<Delegate*> snapshot = delegates_;
    for (Delegate* d : snapshot)
        if (std::find(delegates_.begin(), delegates_.end(), d) != delegates_.end())
            call(d);
}

LoginInfo ClientBase::loginInfo() const
{
    QString user = user_;
    // Before the automatic login has run, the remembered user is already reported as logged in. A
    // caller can thus get a user name here while user_ is still empty.
    if (user.isEmpty() && autoLogin_ && !autoLoginRan_)
        user = sessionUser_;
    if (user.isEmpty())
        return {};
    return LoginInfo{{QStringLiteral("username"), user}, {QStringLiteral("loginTime"), loginTime_}};
}

void ClientBase::setIsAutoLoginEnabled(bool enabled)
{
    // Cannot be switched on without a remembered user, so enabling it before any session saves
    // false.
    autoLogin_ = enabled && !sessionUser_.isEmpty();
    saveSession();
}

void ClientBase::startSession(const QString& username)
{
    user_ = username;
    // Seconds to whole milliseconds: 1.5 s becomes 1500.
    loginTime_ = qint64(Clock::timeIntervalSince1970() * 1000);
    // The same user coming back keeps the automatic login setting. Another user starts with it off
    // and with the data marked as not loaded, so nothing of the former account carries over.
    if (sessionUser_ != username) {
        sessionUser_ = username;
        autoLogin_ = false;
        dataLoaded_ = false;
    }
}

void ClientBase::endSession()
{
    // sessionUser_ and autoLogin_ are left alone, so the user is still remembered after the
    // session ends.
    user_.clear();
    loginTime_ = 0;
    dataLoaded_ = false;
}

QJsonObject ClientBase::pushOptionsJson(const PushOptions& o)
{
    QJsonObject j;
    // A null nickname is left out while an empty one is written, so pushOptionsFrom() can tell the
    // two apart.
    if (!o.nickname.isNull())
        j.insert(QStringLiteral("nickname"), o.nickname);
    j.insert(QStringLiteral("displayStyle"), o.displayStyle);
    j.insert(QStringLiteral("noDisturbing"), o.noDisturbing);
    j.insert(QStringLiteral("noDisturbingStartH"), o.noDisturbingStartH);
    j.insert(QStringLiteral("noDisturbingEndH"), o.noDisturbingEndH);
    return j;
}

PushOptions ClientBase::pushOptionsFrom(const QJsonObject& j)
{
    PushOptions o;
    if (j.value(QStringLiteral("nickname")).isString())
        o.nickname = j.value(QStringLiteral("nickname")).toString();
    o.displayStyle = j.value(QStringLiteral("displayStyle")).toInt(0);
    o.noDisturbing = j.value(QStringLiteral("noDisturbing")).toBool(false);
    // A missing or non-numeric hour reads as -1, which cannot be mistaken for midnight, 0. A text
    // such as "22" also gives -1, because toInt() does not parse texts.
    o.noDisturbingStartH = j.value(QStringLiteral("noDisturbingStartH")).toInt(-1);
    o.noDisturbingEndH = j.value(QStringLiteral("noDisturbingEndH")).toInt(-1);
    return o;
}

} // namespace platform::im

namespace platform::im {

// Conversation asks the client on each call and passes chatter_ as the key, so the answers follow
// the client's current state.
MessagePtr Conversation::latestMessage() const { return client_->latestMessageOf(chatter_); }
int Conversation::unreadMessagesCount() const { return client_->unreadCountOf(chatter_); }
bool Conversation::markAllMessagesAsRead(bool isRead) { return client_->markAllRead(chatter_, isRead); }
bool Conversation::markMessageWithId(const QString& messageId, bool isRead)
{
    return client_->markRead(chatter_, messageId, isRead);
}
QList<MessagePtr> Conversation::loadNumbersOfMessages(int count, qint64 beforeMs) const
{
    return client_->messagesOf(chatter_, count, beforeMs);
}
MessagePtr Conversation::loadMessageWithId(const QString& messageId) const
{
    return client_->messageWithId(chatter_, messageId);
}
bool Conversation::removeMessage(const MessagePtr& message)
{
    // A null message gives false without asking the client.
    return message && client_->removeMessageOf(chatter_, message->messageId);
}
bool Conversation::removeMessageWithId(const QString& messageId) { return client_->removeMessageOf(chatter_, messageId); }
bool Conversation::removeAllMessages() { return client_->removeAllMessagesOf(chatter_); }
QVariantMap Conversation::ext() const { return client_->extOf(chatter_); }
void Conversation::setExt(const QVariantMap& ext) { client_->setExtOf(chatter_, ext); }

ConversationPtr Client::conversationForChatter(const QString& chatter, ConversationType type)
{
    return nullptr;
}

MessagePtr Client::asyncSendMessage(const MessagePtr& message, ProgressCallback)
{
    if (message) {
        // The lock covers both fields, so another thread that takes it cannot see Failed without
        // the matching error code. It is released before the message is returned.
        const auto guard = message->lock();
        message->deliveryState = MessageDeliveryState::Failed;
        message->errorCode = ErrorCode::NotLoggedIn;
    }
    return message;
}

MessagePtr Client::asyncResendMessage(const MessagePtr& message, ProgressCallback progress)
{
    // Goes through asyncSendMessage, so a resend ends the same way as a first send.
    return asyncSendMessage(message, std::move(progress));
}

void Client::asyncFetchMessage(const MessagePtr& message, ProgressCallback, MessageCompletion completion)
{
    // Queued rather than called directly, so the completion never runs before this method has
    // returned. The message comes back unchanged next to the error.
    if (completion)
        MainQueue::async([message, completion] { completion(message, notLoggedIn()); });
}

void Client::asyncFetchMessageThumbnail(const MessagePtr& message, ProgressCallback, MessageCompletion completion)
{
    if (completion)
        MainQueue::async([message, completion] { completion(message, notLoggedIn()); });
}

void Client::asyncFetchBuddyList(BuddyListCompletion completion)
{
    if (completion)
        MainQueue::async([completion] { completion({}, notLoggedIn()); });
}

namespace {
// Completion and value are copied into the task, as the caller's references are gone by the time
// it runs. The task does not hold the client, so the answer arrives even if the client has been
// replaced meanwhile. An empty completion queues nothing.
template <typename C, typename V>
void answerNotLoggedIn(const C& completion, const V& value)
{
    if (completion)
        MainQueue::async([completion, value] { completion(value, Error{ErrorCode::NotLoggedIn, QStringLiteral("nobody is logged in")}); });
}
} // namespace

void Client::asyncCreateGroup(const QString&, const QString&, const QStringList&, const QString&, GroupStyle, GroupCompletion c)
{
    // There is no id yet, so the answer carries an empty Group. The methods for an existing group
    // return one made from the given id, which lets the caller match the failure to its request.
    answerNotLoggedIn(c, Group());
}
void Client::asyncFetchGroupInfo(const QString& groupId, GroupCompletion c) { answerNotLoggedIn(c, Group::withId(groupId)); }
// The list type is spelled out because the template cannot deduce V from a bare {}.
void Client::asyncFetchAllPublicGroups(GroupListCompletion c) { answerNotLoggedIn(c, QList<Group>()); }
void Client::asyncFetchMyGroupsList(GroupListCompletion c) { answerNotLoggedIn(c, QList<Group>()); }
void Client::asyncAddOccupants(const QStringList&, const QString& groupId, const QString&, GroupCompletion c)
{
    answerNotLoggedIn(c, Group::withId(groupId));
}
void Client::asyncRemoveOccupants(const QStringList&, const QString& groupId, GroupCompletion c)
{
    answerNotLoggedIn(c, Group::withId(groupId));
}
void Client::asyncDestroyGroup(const QString& groupId, GroupCompletion c) { answerNotLoggedIn(c, Group::withId(groupId)); }
void Client::asyncJoinPublicGroup(const QString& groupId, GroupCompletion c) { answerNotLoggedIn(c, Group::withId(groupId)); }
void Client::asyncApplyJoinPublicGroup(const QString& groupId, const QString&, const QString&, GroupCompletion c)
{
    answerNotLoggedIn(c, Group::withId(groupId));
}
void Client::asyncAcceptBuddyRequest(const QString&, ErrorCompletion c)
{
    // This completion takes the error alone, so answerNotLoggedIn(), which passes a value as well,
    // does not fit.
    if (c)
        MainQueue::async([c] { c(Error{ErrorCode::NotLoggedIn, QStringLiteral("nobody is logged in")}); });
}
void Client::asyncAcceptApplyJoinGroup(const QString&, const QString&, const QString&, ErrorCompletion c)
{
    if (c)
        MainQueue::async([c] { c(Error{ErrorCode::NotLoggedIn, QStringLiteral("nobody is logged in")}); });
}
void Client::asyncAcceptInvitationFromGroup(const QString& groupId, GroupCompletion c) { answerNotLoggedIn(c, Group::withId(groupId)); }
void Client::asyncBlockOccupants(const QStringList&, const QString& groupId, GroupCompletion c)
{
    answerNotLoggedIn(c, Group::withId(groupId));
}
void Client::asyncUnblockOccupants(const QStringList&, const QString& groupId, GroupCompletion c)
{
    answerNotLoggedIn(c, Group::withId(groupId));
}
void Client::asyncFetchGroupBans(const QString&, NamesCompletion c) { answerNotLoggedIn(c, QStringList()); }
void Client::asyncBlockGroup(const QString& groupId, GroupCompletion c) { answerNotLoggedIn(c, Group::withId(groupId)); }
void Client::asyncUnblockGroup(const QString& groupId, GroupCompletion c) { answerNotLoggedIn(c, Group::withId(groupId)); }

} // namespace platform::im

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "im client",
                                                  [] { platform::im::Client::resetShared(); });
} // namespace
