#pragma once

#include "platform/services/im/ImClient.h"
#include "platform/ui/core/Geometry.h"
#include "platform/ui/images/Image.h"

#include <QString>
#include <QVariantMap>

namespace chat {

//! The JPEG quality with which a picture is saved before its upload.
struct ChatImageOptions {
    double compressionQuality = 0.6;
};

//! A video file ready to send (an MP4 beside the recorded movie), with the
//! thumbnail made of its first picture when there is one.
struct VideoAttachment {
    QString localPath;
    QString displayName = QStringLiteral("video.mp4");
    QString thumbnailPath;  //!< a JPEG of the first picture; empty when none could be made
    ui::Size size;          //!< the movie's picture size
    qint64 duration = 0;    //!< whole seconds

    //! The attachment of an MP4 file, its thumbnail written beside the chat's
    //! other outgoing files. Decodes the movie: call it off the UI thread.
    static VideoAttachment withThumbnail(const QString& mp4Path);
};

//! Builders of outgoing messages: each makes the body, addresses the message
//! to the conversation, hands it to the client for sending and returns it at
//! once (delivering, already in its conversation).
class ChatSendHelper {
public:
    using MessagePtr = platform::im::MessagePtr;
    //! Keyboard emoji become their bracket codes first.
    static MessagePtr sendTextMessageWithString(const QString& text, const QString& toUsername, bool isChatGroup,
                                                bool requireEncryption, const QVariantMap& ext);
    static MessagePtr sendImageMessageWithImage(const ui::Image& image, const QString& toUsername, bool isChatGroup,
                                                bool requireEncryption, const QVariantMap& ext);
    static MessagePtr sendVoice(const QString& localPath, int duration, const QString& toUsername, bool isChatGroup,
                                bool requireEncryption, const QVariantMap& ext);
    static MessagePtr sendVideo(const VideoAttachment& video, const QString& toUsername, bool isChatGroup,
                                bool requireEncryption, const QVariantMap& ext);
    static MessagePtr sendLocationLatitude(double latitude, double longitude, const QString& address,
                                           const QString& toUsername, bool isChatGroup, bool requireEncryption,
                                           const QVariantMap& ext);
    static MessagePtr sendMessage(const QString& username, const platform::im::MessageBody& body, bool isChatGroup,
                                  bool requireEncryption, const QVariantMap& ext);

    //! The picture saved as "image.jpg" at the options' quality, with a
    //! thumbnail beside it, as an image body. An empty body (no local path)
    //! when the picture is null or cannot be written.
    static platform::im::MessageBody imageBody(const ui::Image& image, const ChatImageOptions& options);
};

//! The same builders with the message type given explicitly; the chat screen
//! sends its voice messages through this one.
class TessSDKHelper {
public:
    using MessagePtr = platform::im::MessagePtr;
    static MessagePtr sendVoiceMessageWithLocalPath(const QString& localPath, qint64 duration, const QString& to,
                                                    int messageType, bool requireEncryption,
                                                    const QVariantMap& messageExt,
                                                    platform::im::ProgressCallback progress);
    static MessagePtr sendTextMessage(const QString& text, const QString& to, int messageType, bool requireEncryption,
                                      const QVariantMap& messageExt);
    static MessagePtr sendLocationMessageWithLatitude(double latitude, double longitude, const QString& address,
                                                      const QString& to, int messageType, bool requireEncryption,
                                                      const QVariantMap& messageExt);
    static MessagePtr sendImageMessageWithImage(const ui::Image& image, const QString& to, int messageType,
                                                bool requireEncryption, const QVariantMap& messageExt, float quality,
                                                platform::im::ProgressCallback progress);
    static MessagePtr sendVideoMessageWithURL(const QString& path, const QString& to, int messageType,
                                              bool requireEncryption, const QVariantMap& messageExt,
                                              platform::im::ProgressCallback progress);

private:
    static MessagePtr send(const QString& to, const platform::im::MessageBody& body, int messageType,
                           bool requireEncryption, const QVariantMap& ext, platform::im::ProgressCallback progress);
};

} // namespace chat
