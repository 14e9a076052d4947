#include "chat/MessageModel.h"

#include "chat/Emoji.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/ImClient.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QMutex>

namespace chat {

using namespace platform::im;

QString MessageModel::messageId() const
{
    if (!message)
        return QString();
    const auto guard = message->lock();
    return message->messageId;
}

namespace {

// Decoded pictures by file, kept while the file is unchanged (its size and
// time); bounded by their bytes.
class DecodedPictures {
public:
    static DecodedPictures& shared()
    {
        static DecodedPictures pictures;
        return pictures;
    }
    ui::Image picture(const QString& path)
    {
        if (path.isEmpty())
            return {};
        const QFileInfo info(path);
        if (!info.isFile())
            return {};
        const QString key = path + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
                          + QString::number(info.lastModified().toMSecsSinceEpoch());
        {
            const QMutexLocker lock(&mutex_);
            if (const QImage* known = images_.object(key))
                return ui::Image(*known);
        }
        const ui::Image decoded = ui::Image::fromFile(path);
        if (!decoded.isNull()) {
            const QMutexLocker lock(&mutex_);
            images_.insert(key, new QImage(decoded.qimage()), qMax<qsizetype>(1, decoded.qimage().sizeInBytes() / 1024));
        }
        return decoded;
    }
    void clear()
    {
        const QMutexLocker lock(&mutex_);
        images_.clear();
    }

private:
    QMutex mutex_;
    QCache<QString, QImage> images_{32 * 1024}; // kB
};

const platform::RegisteredReset resetRegistration(platform::ResetStage::Features, "Chat decoded pictures",
                                                  [] { DecodedPictures::shared().clear(); });

} // namespace

void MessageModel::loadPictures()
{
    if (picturesLoaded)
        return;
    picturesLoaded = true;
    thumbnailImage = DecodedPictures::shared().picture(thumbnailPicturePath);
    image = picturePath == thumbnailPicturePath ? thumbnailImage : DecodedPictures::shared().picture(picturePath);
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
        model->type = hasBody ? int(body.type) : kBodyNone;
        model->isPlaying = false;
        model->isChatGroup = message->isGroup();
        model->username = model->isChatGroup ? message->groupSenderName : message->from;
        model->headImageURL = QUrl();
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
                model->picturePath = body.thumbnailLocalPath.isEmpty() ? body.localPath : body.thumbnailLocalPath;
            } else {
                model->imageRemoteURL = QUrl(body.remotePath);
                // A received picture on this machine shows while its thumbnail is not.
                if (body.attachmentDownloadStatus == AttachmentDownloadState::Successed)
                    model->picturePath = body.localPath;
            }
            model->picturesLoaded = false;
            break;
        case kBodyVideo:
            model->thumbnailSize = ui::Size(body.width, body.height);
            model->size = model->thumbnailSize;
            model->localPath = body.thumbnailLocalPath;
            model->thumbnailPicturePath = model->picturePath = body.thumbnailLocalPath;
            model->picturesLoaded = false;
            break;
        case kBodyLocation:
            model->address = body.address;
            model->latitude = body.latitude;
            model->longitude = body.longitude;
            break;
        case kBodyVoice:
            model->time = body.duration;
            model->chatVoice = body;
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
    if (saveExt)
        platform::MainQueue::async([message] { Client::shared().updateMessageExtToDB(message); });
    return model;
}

} // namespace chat
