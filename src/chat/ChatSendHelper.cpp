/*
 * Builds outgoing messages and hands them to the IM client. Small builders make the body for text,
 * files, locations and pictures, and both helper classes share them, so a given kind of content is
 * prepared alike by either. Each class then has one final method that wraps the body in a Message
 * and calls asyncSendMessage. They differ in how the message type is given, as a bool or a number,
 * and in whether a progress callback can be passed. Pictures are encoded and written to disk on
 * the calling thread before the message exists.
 */
#include "chat/ChatSendHelper.h"

#include "chat/Emoji.h"
#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "platform/movie/MovieExport.h"

#include <QFile>
#include <QImage>
#include <QUuid>

namespace chat {

using namespace platform::im;

namespace {

// Bounds both sides of a picture's thumbnail, and is also the size passed to posterNow for movies.
constexpr int kThumbnailSide = 200;

// Any number other than 1 or 2 means a one-to-one chat, so 0 and unknown values end up there too.
MessageType typeOf(int messageType)
{
    switch (messageType) {
    case 1:
        return MessageType::GroupChat;
    case 2:
        return MessageType::ChatRoom;
    default:
        return MessageType::Chat;
    }
}

//! A JPEG of `picture` at `path`, whole or not at all: on a full disk no
//! part of it is left to be sent.
bool saveJpeg(const QImage& picture, const QString& path, int quality)
{
    // jpegData is given a fraction here while callers use percent: 60 becomes 0.6.
    const QByteArray bytes = ui::Image(picture).jpegData(quality / 100.0);
    // An encoding that yields no bytes fails before the write, so an existing file is not replaced
    // by an empty one.
    return !bytes.isEmpty() && platform::replaceFileContents(path, bytes);
}

// Returns a path without an extension, in a folder it creates when needed. The random UUID keeps
// files of different messages apart; callers append their own endings, such as ".jpg" or
// "-thumb.jpg".
QString newFileBase()
{
    const QString folder = TSRWDeviceManager::chatBufferFolder();
    platform::AppHome::ensureDir(folder);
    return folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

MessageBody textBody(const QString& text)
{
    MessageBody body;
    body.type = MessageBodyType::Text;
    // Converting here, in the shared builder, makes both helper classes send the same codes for
    // the same text.
    body.text = ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text);
    return body;
}

// The duration stays 0 for a caller that does not give one, as in sendVideoMessageWithURL.
MessageBody fileBody(MessageBodyType type, const QString& path, const QString& displayName, qint64 duration = 0)
{
    MessageBody body;
    body.type = type;
    body.localPath = path;
    body.displayName = displayName;
    body.duration = duration;
    return body;
}

MessageBody locationBody(double latitude, double longitude, const QString& address)
{
    MessageBody body;
    body.type = MessageBodyType::Location;
    body.latitude = latitude;
    body.longitude = longitude;
    body.address = address;
    return body;
}

} // namespace

MessageBody ChatSendHelper::imageBody(const ui::Image& image, const ChatImageOptions& options)
{
    MessageBody body;
    // Type and name are set before the early returns, so a failed body is still an image body.
    // Only an empty localPath marks the failure.
    body.type = MessageBodyType::Image;
    body.displayName = QStringLiteral("image.jpg");
    if (image.isNull())
        return body;
    const QImage& picture = image.qimage();
    const QString base = newFileBase();
    const QString path = base + QStringLiteral(".jpg");
    // Clamps to 0..1 first and then drops the fraction of a percent: 0.755 gives 75 and 1.7 gives
    // 100.
    const int quality = int(qBound(0.0, options.compressionQuality, 1.0) * 100);
    if (!saveJpeg(picture, path, quality))
        return body;
    // Set only once the file is written, so the body does not name a file that failed to save.
    body.localPath = path;
    // These are the dimensions of the full picture, not of the thumbnail.
    body.width = picture.width();
    body.height = picture.height();
    const QString thumbPath = base + QStringLiteral("-thumb.jpg");
    // Scales down only, keeping the proportions: 1000 by 500 becomes 200 by 100, while 150 by 80
    // stays as it is. One side above the limit is enough to cause scaling.
    const QImage thumb = picture.width() > kThumbnailSide || picture.height() > kThumbnailSide
                             ? picture.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : picture;
    // A thumbnail that cannot be saved does not fail the image; the body just goes without a
    // thumbnail path.
    if (saveJpeg(thumb, thumbPath, quality))
        body.thumbnailLocalPath = thumbPath;
    return body;
}

VideoAttachment VideoAttachment::withThumbnail(const QString& mp4Path)
{
    VideoAttachment video;
    // Filled in before anything can fail, so every return gives an attachment that names the
    // movie.
    video.localPath = mp4Path;
    QString error;
    const auto poster = platform::media::MovieExport::posterNow(mp4Path, kThumbnailSide, &error);
    if (poster.picture.isNull()) {
        // The movie goes all the same; the receiver's bubble shows the placeholder.
        platform::log(QStringLiteral("chat: no thumbnail of %1: %2").arg(mp4Path, error));
        // Size and duration come from the poster as well, so on this path they keep their
        // defaults.
        return video;
    }
    const QString thumbPath = newFileBase() + QStringLiteral("-thumb.jpg");
    // A failed write costs only the thumbnail path; the size and duration are still filled in
    // below.
    if (saveJpeg(poster.picture, thumbPath, 60))
        video.thumbnailPath = thumbPath;
    else
        platform::log(QStringLiteral("chat: the thumbnail of %1 cannot be written").arg(mp4Path));
    video.size = ui::Size(poster.movieSize.width(), poster.movieSize.height());
    video.duration = poster.seconds;
    return video;
}

MessagePtr ChatSendHelper::sendTextMessageWithString(const QString& text, const QString& toUsername, bool isChatGroup,
                                                     bool requireEncryption, const QVariantMap& ext)
{
    return sendMessage(toUsername, textBody(text), isChatGroup, requireEncryption, ext);
}

MessagePtr ChatSendHelper::sendImageMessageWithImage(const ui::Image& image, const QString& toUsername, bool isChatGroup,
                                                     bool requireEncryption, const QVariantMap& ext)
{
    // The fixed 0.6 makes imageBody save at JPEG quality 60.
    return sendMessage(toUsername, imageBody(image, ChatImageOptions{0.6}), isChatGroup, requireEncryption, ext);
}

MessagePtr ChatSendHelper::sendVoice(const QString& localPath, int duration, const QString& toUsername, bool isChatGroup,
                                     bool requireEncryption, const QVariantMap& ext)
{
    return sendMessage(toUsername, fileBody(MessageBodyType::Voice, localPath, QStringLiteral("audio"), duration),
                       isChatGroup, requireEncryption, ext);
}

MessagePtr ChatSendHelper::sendVideo(const VideoAttachment& video, const QString& toUsername, bool isChatGroup,
                                     bool requireEncryption, const QVariantMap& ext)
{
    // fileBody knows nothing of thumbnails or picture sizes, so those are copied from the
    // attachment afterwards.
    MessageBody body = fileBody(MessageBodyType::Video, video.localPath, video.displayName, video.duration);
    body.thumbnailLocalPath = video.thumbnailPath;
    body.width = video.size.width();
    body.height = video.size.height();
    return sendMessage(toUsername, body, isChatGroup, requireEncryption, ext);
}

MessagePtr ChatSendHelper::sendLocationLatitude(double latitude, double longitude, const QString& address,
                                                const QString& toUsername, bool isChatGroup, bool requireEncryption,
                                                const QVariantMap& ext)
{
    return sendMessage(toUsername, locationBody(latitude, longitude, address), isChatGroup, requireEncryption, ext);
}

// The other send methods of this class end here. The bool can select only a group or a one-to-one
// chat; a chat room needs TessSDKHelper with message type 2.
MessagePtr ChatSendHelper::sendMessage(const QString& username, const MessageBody& body, bool isChatGroup,
                                       bool requireEncryption, const QVariantMap& ext)
{
    auto message = std::make_shared<Message>();
    message->to = username;
    message->messageBodies = {body};
    message->requireEncryption = requireEncryption;
    message->messageType = isChatGroup ? MessageType::GroupChat : MessageType::Chat;
    message->ext = ext;
    return Client::shared().asyncSendMessage(message, nullptr);
}

// The common end of the TessSDKHelper methods. The callback is taken by value and moved on to the
// client, and it may be null.
MessagePtr TessSDKHelper::send(const QString& to, const MessageBody& body, int messageType, bool requireEncryption,
                               const QVariantMap& ext, ProgressCallback progress)
{
    auto message = std::make_shared<Message>();
    message->to = to;
    message->messageBodies = {body};
    message->requireEncryption = requireEncryption;
    message->messageType = typeOf(messageType);
    message->ext = ext;
    return Client::shared().asyncSendMessage(message, std::move(progress));
}

MessagePtr TessSDKHelper::sendVoiceMessageWithLocalPath(const QString& localPath, qint64 duration, const QString& to,
                                                        int messageType, bool requireEncryption,
                                                        const QVariantMap& messageExt, ProgressCallback progress)
{
    return send(to, fileBody(MessageBodyType::Voice, localPath, QStringLiteral("audio"), duration), messageType,
                requireEncryption, messageExt, std::move(progress));
}

MessagePtr TessSDKHelper::sendTextMessage(const QString& text, const QString& to, int messageType,
                                          bool requireEncryption, const QVariantMap& messageExt)
{
    // Text and locations have no file to upload, so no progress callback is offered.
    return send(to, textBody(text), messageType, requireEncryption, messageExt, nullptr);
}

MessagePtr TessSDKHelper::sendLocationMessageWithLatitude(double latitude, double longitude, const QString& address,
                                                          const QString& to, int messageType, bool requireEncryption,
                                                          const QVariantMap& messageExt)
{
    return send(to, locationBody(latitude, longitude, address), messageType, requireEncryption, messageExt, nullptr);
}

MessagePtr TessSDKHelper::sendImageMessageWithImage(const ui::Image& image, const QString& to, int messageType,
                                                    bool requireEncryption, const QVariantMap& messageExt,
                                                    float quality, ProgressCallback progress)
{
    // Uses the same image builder as ChatSendHelper, so a quality outside 0..1 is clamped there.
    return send(to, ChatSendHelper::imageBody(image, ChatImageOptions{quality}), messageType, requireEncryption,
                messageExt, std::move(progress));
}

MessagePtr TessSDKHelper::sendVideoMessageWithURL(const QString& path, const QString& to, int messageType,
                                                  bool requireEncryption, const QVariantMap& messageExt,
                                                  ProgressCallback progress)
{
    // Carries no thumbnail, picture size or duration. ChatSendHelper::sendVideo takes those from a
    // VideoAttachment.
    return send(to, fileBody(MessageBodyType::Video, path, QStringLiteral("video.mp4")), messageType, requireEncryption,
                messageExt, std::move(progress));
}

} // namespace chat
