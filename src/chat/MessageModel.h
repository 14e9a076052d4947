#pragma once

#include "platform/services/im/ImMessage.h"
#include "platform/ui/core/Geometry.h"
#include "platform/ui/images/Image.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace chat {

//! Kind of a message's first body: 0 when it has none.
enum MessageBodyKind { kBodyNone = 0, kBodyText = 1, kBodyImage = 2, kBodyVideo = 3, kBodyLocation = 4, kBodyVoice = 5,
                       kBodyFile = 6, kBodyCommand = 7 };
//! Where a message is on its way; received messages are always delivered.
enum SendState { kSendPending = 0, kSendDelivering = 1, kSendDelivered = 2, kSendFailed = 3 };
//! One-to-one, group, chat room.
enum MessageChatType { kChatSingle = 0, kChatGroup = 1, kChatRoom = 2 };

//! The view model of one chat message, built once per row from the client's
//! message, which it keeps so that the row's actions reach the message.
struct MessageModel {
    int type = kBodyNone;
    int status = kSendPending;
    bool isSender = false;
    bool isRead = false;
    bool isChatGroup = false;
    QUrl headImageURL;
    QString nickName;
    QString username;
    QString content;
    ui::Size size;
    ui::Size thumbnailSize;
    QUrl imageRemoteURL;
    QUrl thumbnailRemoteURL;
    ui::Image image;
    ui::Image thumbnailImage;
    QString localPath;
    QString remotePath;
    qint64 time = 0;
    platform::im::MessageBody chatVoice;
    bool isPlaying = false;
    bool isPlayed = false;
    QString address;
    double latitude = 0;
    double longitude = 0;
    platform::im::MessageBody messageBody;
    platform::im::MessagePtr message;
    //! The files the picture and its thumbnail come from, read by
    //! bubblePicture() when `image` and `thumbnailImage` are not in memory.
    QString picturePath;
    QString thumbnailPicturePath;

    //! The id of the message, read from it on every call.
    QString messageId() const;
    //! What a picture bubble draws in `points`: for a sent message the
    //! picture, for a received one its thumbnail, else the picture; null when
    //! there is none. `image` and `thumbnailImage` win when they are set;
    //! files are decoded at the size they are drawn at, in the kit's picture
    //! cache (bounded by bytes): the model keeps no decode of its own, so
    //! the pictures a chat holds follow the rows on screen, not the rows loaded.
    ui::Image bubblePicture(const ui::Size& points) const;
};
using MessageModelPtr = std::shared_ptr<MessageModel>;

class MessageModelManager {
public:
    //! A new model of the message, for the logged-in account of the shared
    //! client. Never null.
    static MessageModelPtr modelWithMessage(const platform::im::MessagePtr& message);
    //! The same for a given account name (callers off the UI thread read the
    //! name on the UI thread first). Holds the message's lock while it reads;
    //! a voice message without ext gets {"isPlayed": false}, saved to the
    //! client's store on the UI thread.
    static MessageModelPtr modelWithMessage(const platform::im::MessagePtr& message, const QString& loginUsername);
};

} // namespace chat
