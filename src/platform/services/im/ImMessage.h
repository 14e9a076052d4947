#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace platform::im {

//! What a message body holds (the kind codes of the message document).
enum class MessageBodyType { Text = 1, Image = 2, Video = 3, Location = 4, Voice = 5, File = 6, Command = 7 };

//! One-to-one, group chat or chat room.
enum class MessageType { Chat = 0, GroupChat = 1, ChatRoom = 2 };

//! Where a message is on its way: received messages are Delivered.
enum class MessageDeliveryState { Pending = 0, Delivering = 1, Delivered = 2, Failed = 3 };

//! An attachment's or thumbnail's download.
enum class AttachmentDownloadState { Downloading = 0, Successed = 1, Failure = 2, Pending = 3 };

//! One body of a message. Which fields count depends on the type.
struct MessageBody {
    MessageBodyType type = MessageBodyType::Text;
    QString text;            //!< txt: the text, emoji as bracket codes
    // Attachments (img, video, audio, file).
    QString remotePath;      //!< "url"
    QString displayName;     //!< "filename"
    QString secretKey;       //!< "secret"
    QString thumbnailRemotePath; //!< "thumb"
    QString thumbnailSecretKey;  //!< "thumb_secret"
    QString localPath;       //!< where the attachment is on this machine
    QString thumbnailLocalPath;
    double width = 0;        //!< "size"
    double height = 0;
    qint64 fileLength = 0;   //!< "file_length", bytes
    qint64 duration = 0;     //!< "length", seconds
    AttachmentDownloadState attachmentDownloadStatus = AttachmentDownloadState::Successed;
    AttachmentDownloadState thumbnailDownloadStatus = AttachmentDownloadState::Successed;
    // loc
    QString address;         //!< "addr"
    double latitude = 0;
    double longitude = 0;
    // cmd
    QString action;
    QVariantList params;

    bool isAttachment() const
    {
        return type == MessageBodyType::Image || type == MessageBodyType::Video || type == MessageBodyType::Voice
               || type == MessageBodyType::File;
    }
    bool operator==(const MessageBody&) const = default;
};

//! The lock of one message. Copying a message gives the copy a lock of its own.
class MessageGuard {
public:
    MessageGuard() = default;
    MessageGuard(const MessageGuard&) {}
    MessageGuard& operator=(const MessageGuard&) { return *this; }
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(mutex_); }

private:
    mutable std::recursive_mutex mutex_;
};

//! A chat message. The client and the screens share one object per message:
//! the client changes its delivery and download states in place and reports
//! each change with an event.
//!
//! The client works on messages on the UI thread only; a screen that reads a
//! message on a worker thread (building its rows off the UI thread) holds
//! lock() while it reads or changes it, and the client holds it while it
//! changes a message or writes one out.
struct Message {
    QString messageId;
    QString conversationChatter;  //!< the peer's user name or the group id
    QString from;                 //!< sender's user name
    QString to;                   //!< receiver: user name or group id
    QString groupSenderName;      //!< in groups: the member who sent it
    qint64 timestamp = 0;         //!< ms since 1970
    bool isRead = false;
    bool isAnonymous = false;
    bool requireEncryption = false;
    bool isReadAcked = false;     //!< the peer read it
    bool isDeliveredAcked = false; //!< it reached the peer
    bool isOutgoing = false;
    MessageType messageType = MessageType::Chat;
    MessageDeliveryState deliveryState = MessageDeliveryState::Pending;
    QList<MessageBody> messageBodies;
    QVariantMap ext;
    int errorCode = 0;            //!< the send error of a failed message
    MessageGuard guard;

    bool isGroup() const { return messageType != MessageType::Chat; }
    std::unique_lock<std::recursive_mutex> lock() const { return guard.lock(); }
};
using MessagePtr = std::shared_ptr<Message>;

//! A new message with one text body, addressed to a user or group.
inline MessagePtr makeTextMessage(const QString& to, const QString& text, MessageType type = MessageType::Chat)
{
    auto m = std::make_shared<Message>();
    m->to = to;
    m->messageType = type;
    MessageBody b;
    b.text = text;
    m->messageBodies = {b};
    return m;
}

//! A conversation's type: the same codes as MessageType.
enum class ConversationType { Chat = 0, GroupChat = 1, ChatRoom = 2 };

//! A friend in the buddy list. followState: 0 none, 1 the user follows the
//! other (the other accepted the user's request), 2 the other follows the
//! user, 3 both.
struct Buddy {
    QString username;
    int followState = 0;
    bool isPendingApproval = false; //!< the user's request waits for the other's answer
    bool operator==(const Buddy&) const = default;
};

//! Who may join a group: 0 private, only the owner invites; 1 private,
//! members invite too; 2 public, joining needs the owner's approval; 3
//! public, anyone joins.
enum class GroupStyle { PrivateOnlyOwnerInvite = 0, PrivateMemberCanInvite = 1, PublicJoinNeedApproval = 2, PublicOpenJoin = 3 };

//! Why the user is no longer in a group.
enum class GroupLeaveReason { BeRemoved = 1, UserLeave = 2, Destroyed = 3 };

//! An IM group (a multi-user chat room of the service).
struct Group {
    QString groupId;
    QString groupSubject;
    QString groupDescription;
    QString owner;
    QStringList members;      //!< members and admins, owner excluded
    QStringList occupants;    //!< the owner and the members
    QStringList bans;
    GroupStyle groupStyle = GroupStyle::PrivateOnlyOwnerInvite;
    bool isPublic = false;
    bool isPushNotificationEnabled = true;
    int groupOccupantsCount() const { return int(occupants.size()); }
    static Group withId(const QString& id)
    {
        Group g;
        g.groupId = id;
        return g;
    }
};

//! A voice call of the call service.
struct CallSession {
    QString sessionId;
    QString remoteUsername;
    bool isIncoming = false;
    int status = 0;  //!< 0 over, 1 connecting, 2 ringing, 6 connected
};

//! Call states and the reasons a call ends.
namespace CallStatus {
constexpr int Disconnected = 0;
constexpr int Connecting = 1;
constexpr int Ringing = 2;
constexpr int Accepted = 6;
} // namespace CallStatus
namespace CallReason {
constexpr int Null = 0;
constexpr int Offline = 1;
constexpr int NoResponse = 2;
constexpr int Hangup = 3;
constexpr int Reject = 4;
constexpr int Busy = 5;
} // namespace CallReason

} // namespace platform::im
