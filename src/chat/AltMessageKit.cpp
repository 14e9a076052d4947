/*
 * Builds message models with observable flags, tracks one voice message at a time and forwards
 * sends to ChatSendHelper. A model starts as a copy of what MessageModelManager builds and is then
 * adjusted by body type. When a voice message is started, the tracker flips the models' playing
 * flags through setIsPlaying, which tells the observers registered on each model. The tracker
 * holds a shared pointer to the last started model until another replaces it or a reset drops it.
 */
#include "chat/AltMessageKit.h"

#include "chat/ChatSendHelper.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/ImClient.h"

#include <mutex>

namespace chat {

using namespace platform::im;

namespace {
// Constructed at static initialisation, which enters the reset in the registry's Features stage;
// the lambda looks the manager up only when it runs.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Features, "TSMessageManager",
                                                  [] { TSMessageManager::defaultManager().reset(); });
}

// Registers one observer per owner and key path. A second call with the same owner and path is
// ignored, so the first callback stays. An empty path or null owner is refused, since the owner is
// the key for removal.
void TSMessageModel::addObserver(const ModelObserver& observer, const QString& keyPath)
{
    if (keyPath.isEmpty() || !observer.owner)
        return;
    auto& list = observerKeys_[keyPath];
    for (const ModelObserver& o : list)
        if (o.owner == observer.owner)
            return;
    list << observer;
}

void TSMessageModel::removeObserver(const void* owner, const QString& keyPath)
{
    if (keyPath.isEmpty() || !observerKeys_.contains(keyPath))
        return;
    // May leave an empty list under the key, which is why observeKeyPath tests the list and not
    // the presence of the key.
    observerKeys_[keyPath].removeIf([&](const ModelObserver& o) { return o.owner == owner; });
}

bool TSMessageModel::observeKeyPath(const QString& keyPath) const
{
    return !keyPath.isEmpty() && !observerKeys_.value(keyPath).isEmpty();
}

void TSMessageModel::clearObservers() { observerKeys_.clear(); }

void TSMessageModel::tell(const QString& keyPath, bool value)
{
    // Iterates over a copy, so a callback may add or remove observers on this model without
    // disturbing the loop.
    const QList<ModelObserver> list = observerKeys_.value(keyPath);
    for (const ModelObserver& o : list)
        if (o.changed)
            o.changed(value);
}

// The flag is stored for every message type, but observers hear of it only for voice messages and
// only when the value really changes. Setting true twice gives one call.
void TSMessageModel::setIsPlaying(bool playing)
{
    const bool changed = isPlaying != playing;
    isPlaying = playing;
    if (changed && type == kBodyVoice && observeKeyPath(QStringLiteral("isPlaying")))
        tell(QStringLiteral("isPlaying"), playing);
}

void TSMessageModel::setIsPlayed(bool played)
{
    const bool changed = isPlayed != played;
    isPlayed = played;
    if (changed && type == kBodyVoice && observeKeyPath(QStringLiteral("isPlayed")))
        tell(QStringLiteral("isPlayed"), played);
}

// Returns a fresh model each time, never null; a null message gives a default one.
TSMessageModelPtr TSMessageModelManager::modelWithMessage(const MessagePtr& message, const QString& loginUsername)
{
    auto model = std::make_shared<TSMessageModel>();
    if (!message)
        return model;
    // The same steps as the main builder, then its differences.
    const MessageModelPtr base = MessageModelManager::modelWithMessage(message, loginUsername);
    // Assigns only the MessageModel part, so the new model's observer table stays empty and
    // storedMessageId has to be set separately.
    static_cast<MessageModel&>(*model) = *base;
    // Held to the end of the function, since the id and the bodies are read from the shared
    // message.
    const auto guard = message->lock();
    model->storedMessageId = message->messageId;
    // Only the first body is used; a message with none is treated as having a default body.
    const MessageBody body = message->messageBodies.isEmpty() ? MessageBody() : message->messageBodies.first();
    switch (model->type) {
    case kBodyText:
        model->content = body.text;
        break;
    case kBodyImage:
        // The own picture itself, read at the size its bubble draws it.
        if (model->isSender)
            model->picturePath = body.localPath;
        break;
    case kBodyVideo:
        // Drops the sizes, path and pictures that the base builder may have filled in for a video.
        model->thumbnailSize = model->size = ui::Size();
        model->localPath.clear();
        model->thumbnailImage = model->image = ui::Image();
        break;
    default:
        break;
    }
    return model;
}

// Creates the manager on first use under a lock and never deletes it, so references to it stay
// valid until the process ends.
TSMessageManager& TSMessageManager::defaultManager()
{
    static std::mutex lock;
    static TSMessageManager* instance = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!instance)
        instance = new TSMessageManager();
    return *instance;
}

// Starting the tracked model again toggles it: playing becomes stopped, then playing. Another
// voice model takes over as the tracked one. Models are compared by pointer, so two models of the
// same message count as different.
void TSMessageManager::startMessageAudio(const TSMessageModelPtr& model, const QString&, const PlayBlock& playBlock)
{
    bool playing = false;
    if (model && model->type == kBodyVoice) {
        if (model == audioMessage_) {
            model->setIsPlaying(!model->isPlaying);
            playing = model->isPlaying;
        } else {
            // The old model is stopped first, so its observers hear false before those of the new
            // one hear true.
            if (audioMessage_)
                audioMessage_->setIsPlaying(false);
            // An unread message is marked read on its first start, both in the model and in its
            // conversation if one is found.
            if (!model->isRead && model->message) {
                model->isRead = true;
                if (auto conversation = Client::shared().conversationForChatter(model->message->conversationChatter,
                                                                               model->isChatGroup ? ConversationType::GroupChat
                                                                                                  : ConversationType::Chat))
                    conversation->markMessageWithId(model->messageId(), true);
            }
            model->setIsPlaying(true);
            playing = true;
        }
        audioMessage_ = model;
    }
    // Called for null and non-voice models too, with playing false; those leave the tracked model
    // as it was.
    if (playBlock)
        playBlock(playing, model);
}

// The model stays tracked after stopping, so starting it again takes the toggle branch and sets it
// playing.
void TSMessageManager::stopMessageAudio()
{
    if (audioMessage_ && audioMessage_->type == kBodyVoice)
        audioMessage_->setIsPlaying(false);
}

MessagePtr TSChatSendHelper::sendMessage(const QString& username, const MessageBody& body, bool isChatGroup,
                                         bool requireEncryption)
{
    return ChatSendHelper::sendMessage(username, body, isChatGroup, requireEncryption, {});
}

MessagePtr TSChatSendHelper::sendTextMessageWithString(const QString& text, const QString& toUsername, bool isChatGroup,
                                                       bool requireEncryption)
{
    MessageBody body;
    body.type = MessageBodyType::Text;
    body.text = text;
    return sendMessage(toUsername, body, isChatGroup, requireEncryption);
}

MessagePtr TSChatSendHelper::sendImageMessageWithImage(const ui::Image& image, const QString& toUsername,
                                                       bool isChatGroup, bool requireEncryption)
{
    MessageBody body = ChatSendHelper::imageBody(image, ChatImageOptions{0.75});
    // Set after imageBody has built the body, so these values replace whatever it put there.
    body.displayName = QStringLiteral("image");
    body.thumbnailLocalPath.clear();
    return sendMessage(toUsername, body, isChatGroup, requireEncryption);
}

MessagePtr TSChatSendHelper::sendVoice(const QString& localPath, int duration, const QString& toUsername,
                                       bool isChatGroup, bool requireEncryption)
{
    return ChatSendHelper::sendVoice(localPath, duration, toUsername, isChatGroup, requireEncryption, {});
}

MessagePtr TSChatSendHelper::sendLocationLatitude(double latitude, double longitude, const QString& address,
                                                  const QString& toUsername, bool isChatGroup, bool requireEncryption)
{
    return ChatSendHelper::sendLocationLatitude(latitude, longitude, address, toUsername, isChatGroup,
                                                requireEncryption, {});
}

} // namespace chat
