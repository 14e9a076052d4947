#pragma once
// A second set of message classes beside MessageModel, MessageReadManager and
// ChatSendHelper: a view model whose voice flags can be observed, its
// builder, a voice tracker and send builders without ext.

#include "chat/MessageModel.h"
#include "chat/MessageReadManager.h"

#include <QHash>

#include <functional>

namespace chat {

//! An observer of one key path of a model; told the new value.
struct ModelObserver {
    const void* owner = nullptr;
    std::function<void(const QVariant& value)> changed;
};

class TSMessageModel : public MessageModel {
public:
    TSMessageModel() = default;
    //! Observers go with the model.
    ~TSMessageModel() { clearObservers(); }
    TSMessageModel(const TSMessageModel&) = delete;
    TSMessageModel& operator=(const TSMessageModel&) = delete;

    QString storedMessageId;

    void addObserver(const ModelObserver& observer, const QString& keyPath);
    void removeObserver(const void* owner, const QString& keyPath);
    bool observeKeyPath(const QString& keyPath) const;
    void clearObservers();

    void setIsPlaying(bool playing);
    void setIsPlayed(bool played);

private:
    void tell(const QString& keyPath, bool value);
    QHash<QString, QList<ModelObserver>> observerKeys_;
};
using TSMessageModelPtr = std::shared_ptr<TSMessageModel>;

class TSMessageModelManager {
public:
    static TSMessageModelPtr modelWithMessage(const platform::im::MessagePtr& message, const QString& loginUsername);
};

//! One instance: the picture browser (as MessageReadManager's) and the voice
//! message that is playing.
class TSMessageManager {
public:
    static TSMessageManager& defaultManager();
    void showBrowserWithImages(const QList<BrowserPhoto>& images)
    {
        MessageReadManager::defaultManager().showBrowserWithImages(images);
    }
    using PlayBlock = std::function<void(bool playing, const TSMessageModelPtr& model)>;
    void startMessageAudio(const TSMessageModelPtr& model, const QString& chatter, const PlayBlock& playBlock);
    void stopMessageAudio();
    TSMessageModelPtr audioMessage() const { return audioMessage_; }
    void reset() { audioMessage_.reset(); }

private:
    TSMessageModelPtr audioMessage_;
};

class TSChatSendHelper {
public:
    using MessagePtr = platform::im::MessagePtr;
    static MessagePtr sendTextMessageWithString(const QString& text, const QString& toUsername, bool isChatGroup,
                                                bool requireEncryption);
    static MessagePtr sendImageMessageWithImage(const ui::Image& image, const QString& toUsername, bool isChatGroup,
                                                bool requireEncryption);
    static MessagePtr sendVoice(const QString& localPath, int duration, const QString& toUsername, bool isChatGroup,
                                bool requireEncryption);
    static MessagePtr sendLocationLatitude(double latitude, double longitude, const QString& address,
                                           const QString& toUsername, bool isChatGroup, bool requireEncryption);
    static MessagePtr sendMessage(const QString& username, const platform::im::MessageBody& body, bool isChatGroup,
                                  bool requireEncryption);
};

} // namespace chat
