/*
 * Turns a client message into the flat model that a chat row draws from. The manager copies the
 * fields under the message's lock, taking only the first body, and a switch on its kind fills the
 * fields that this kind needs. Picture kinds store file paths rather than decoded images;
 * bubblePicture() later resolves those paths through the shared image cache. The model also keeps
 * the message pointer, through which messageId() reads the id under the same lock.
 */
#include "chat/MessageModel.h"

#include "chat/Emoji.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/images/ImageCache.h"

namespace chat {

using namespace platform::im;

QString MessageModel::messageId() const
{
    if (!message)
        return QString();
    const auto guard = message->lock();
    return message->messageId;
}

ui::Image MessageModel::bubblePicture(const ui::Size& points) const
{
    // An image held in memory is returned as it is, whatever its size; only the file path goes
    // through the cache with the requested size.
    auto picture = [&points](const ui::Image& inMemory, const QString& path) {
        return inMemory.isNull() ? ui::ImageCache::shared().fitted(path, points) : inMemory;
    };
    if (isSender)
        return picture(image, picturePath);
    // Tries four sources in turn: thumbnail in memory, thumbnail file, picture in memory, picture
    // file.
    const ui::Image thumbnail = picture(thumbnailImage, thumbnailPicturePath);
    return thumbnail.isNull() ? picture(image, picturePath) : thumbnail;
}

MessageModelPtr MessageModelManager::modelWithMessage(const MessagePtr& message)
{
    return modelWithMessage(message, Client::shared().currentUsername());
}

MessageModelPtr MessageModelManager::modelWithMessage(const MessagePtr& message, const QString& loginUsername)
{
    auto model = std::make_shared<MessageModel>();
    if (!message)
        return model;
    bool saveExt = false;
    {
        const auto guard = message->lock();
        const MessageBody body = message->messageBodies.isEmpty() ? MessageBody() : message->messageBodies.first();
        const bool hasBody = !message->messageBodies.isEmpty();
        model->isSender = loginUsername == message->from;
        model->isRead = message->isRead;
        model->messageBody = body;
        model->message = message;
        // Taken from hasBody rather than from the default body, whose own type would not tell an
        // empty message apart.
        model->type = hasBody ? int(body.type) : kBodyNone;
        model->isPlaying = false;
        model->isChatGroup = message->isGroup();
        model->username = model->isChatGroup ? message->groupSenderName : message->from;
        model->headImageURL = QUrl();
        // Delivery state is read for the account's own messages only; a received one counts as
        // delivered whatever the message holds.
        model->status = model->isSender ? int(message->deliveryState) : kSendDelivered;
        switch (model->type) {
        case kBodyText:
            model->content = ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(body.text);
            break;
        case kBodyImage:
            // The store keeps one size per body: the thumbnail is that picture scaled.
            model->thumbnailSize = ui::Size(body.width, body.height);
            model->size = ui::Size(body.width, body.height);
            model->localPath = body.localPath;
            model->thumbnailPicturePath = body.thumbnailLocalPath;
            if (model->isSender) {
                // A sent picture is drawn from its smaller file when there is one; localPath above
                // still names the full one.
                model->picturePath = body.thumbnailLocalPath.isEmpty() ? body.localPath : body.thumbnailLocalPath;
            } else {
                model->imageRemoteURL = QUrl(body.remotePath);
                // A received picture on this machine shows while its thumbnail is not.
                if (body.attachmentDownloadStatus == AttachmentDownloadState::Successed)
                    model->picturePath = body.localPath;
            }
            break;
        case kBodyVideo:
            model->thumbnailSize = ui::Size(body.width, body.height);
            model->size = model->thumbnailSize;
            // For a video this is the still picture's file, not the video's.
            model->localPath = body.thumbnailLocalPath;
            model->thumbnailPicturePath = model->picturePath = body.thumbnailLocalPath;
            break;
        case kBodyLocation:
            model->address = body.address;
            model->latitude = body.latitude;
            model->longitude = body.longitude;
            break;
        case kBodyVoice:
            model->time = body.duration;
            model->chatVoice = body;
            // Any non-empty ext counts as already set up: if it lacks the key, the value reads as
            // false and nothing is saved. Only an empty ext is filled in and marked for saving.
            if (!message->ext.isEmpty()) {
                model->isPlayed = message->ext.value(QStringLiteral("isPlayed")).toBool();
            } else {
                message->ext = QVariantMap{{QStringLiteral("isPlayed"), false}};
                saveExt = true;
            }
            model->localPath = body.localPath;
            model->remotePath = body.remotePath;
            break;
        default:
            break;
        }
    }
    // Posted after the block above has released the lock; the closure captures the message pointer
    // by value.
    if (saveExt)
        platform::MainQueue::async([message] { Client::shared().updateMessageExtToDB(message); });
    return model;
}

} // namespace chat
