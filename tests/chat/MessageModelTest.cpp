/*
 * Checks how a stored message becomes the model a chat bubble shows, and how voice playback passes
 * from one model to another. The model is built from the message and the signed-in user's name,
 * and whether that name is the sender decides the side and the status. Playback goes through
 * shared managers that remember the playing model, so each test that starts a voice also stops it.
 * The last test uses a second set of model and manager classes, which keep emoji codes as text and
 * tell observers when playing starts or stops.
 */
#include "chat/ChatBubbles.h"
#include "chat/MessageModel.h"
#include "chat/MessageReadManager.h"
#include "support/AppTest.h"

#include "platform/core/AppHome.h"
#include "platform/ui/controls/ImageView.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace chat;
using namespace platform::im;

namespace {

class MessageModelTest : public testsupport::AppTest {
protected:
    // The state is Delivering and the group sender differs from from, so a test can tell which
    // field the model took its value from.
    static MessagePtr message(const QString& from, MessageBody body, MessageType type = MessageType::Chat)
    {
        auto m = std::make_shared<Message>();
        m->messageId = "m1";
        m->from = from;
        m->groupSenderName = "member7";
        m->messageType = type;
        m->deliveryState = MessageDeliveryState::Delivering;
        m->messageBodies = {body};
        return m;
    }
    static MessageBody body(MessageBodyType type)
    {
        MessageBody b;
        b.type = type;
        return b;
    }
};

TEST_F(MessageModelTest, CommonFieldsBySideAndConversation)
{
    auto none = std::make_shared<Message>();
    none->from = "me";
    // This message has no bodies. The model must still be built, with the side set and the type
    // kBodyNone, instead of reading a first body that isn't there.
    auto m = MessageModelManager::modelWithMessage(none, "me");
    EXPECT_EQ(m->type, kBodyNone);
    EXPECT_TRUE(m->isSender);

    MessageBody text = body(MessageBodyType::Text);
    text.text = "hi[(D)]";
    auto own = MessageModelManager::modelWithMessage(message("me", text), "me");
    EXPECT_EQ(own->status, kSendDelivering);
    EXPECT_EQ(own->content, QString("hi") + QString::fromUtf8("👍"));
    EXPECT_EQ(own->username, "me");
    EXPECT_EQ(own->messageId(), "m1");

    auto other = MessageModelManager::modelWithMessage(message("peer", text, MessageType::GroupChat), "me");
    EXPECT_FALSE(other->isSender);
    EXPECT_EQ(other->status, kSendDelivered); // whatever the message's state
    EXPECT_TRUE(other->isChatGroup);
    // In a group the name shown comes from groupSenderName, not from from, which is "peer" here.
    EXPECT_EQ(other->username, "member7");
    // Two builds give two independent models.
    EXPECT_NE(MessageModelManager::modelWithMessage(own->message, "me"), own);
}

TEST_F(MessageModelTest, PicturesBySide)
{
    const QString thumb = QDir(platform::AppHome::root()).filePath("t.png");
    QImage(30, 20, QImage::Format_RGB32).save(thumb);
    MessageBody img = body(MessageBodyType::Image);
    img.width = 300;
    img.height = 200;
    img.thumbnailLocalPath = thumb;
    img.remotePath = "http://files/x.jpg";
    auto sent = MessageModelManager::modelWithMessage(message("me", img), "me");
    // The file is 30 x 20 and already fits in the 120 x 80 box, so it keeps its size and is not
    // enlarged.
    EXPECT_EQ(sent->bubblePicture(ui::Size(120, 80)).size(), ui::Size(30, 20));
    // The body has a remotePath, but on the sender's side the model leaves the URL empty.
    EXPECT_TRUE(sent->imageRemoteURL.isEmpty());
    // This is the size given in the body, not that of the 30 x 20 thumbnail file.
    EXPECT_EQ(sent->size, ui::Size(300, 200));
    auto received = MessageModelManager::modelWithMessage(message("peer", img), "me");
    EXPECT_TRUE(received->picturePath.isEmpty()) << "not downloaded yet";
    EXPECT_EQ(received->bubblePicture(ui::Size(120, 80)).size(), ui::Size(30, 20)) << "its thumbnail";
    EXPECT_EQ(received->imageRemoteURL, QUrl("http://files/x.jpg"));
    EXPECT_TRUE(received->image.isNull() && received->thumbnailImage.isNull()) << "the model keeps no decode";

    // Pictures are decoded when a bubble shows the model.
    auto shown = MessageModelManager::modelWithMessage(message("peer", img), "me");
    TSChatImageBubbleView bubble;
    bubble.setModel(shown);
    EXPECT_EQ(bubble.imageView()->image().size(), ui::Size(30, 20));
}

TEST_F(MessageModelTest, VoicePlayedStateLivesInTheExt)
{
    MessageBody voice = body(MessageBodyType::Voice);
    voice.duration = 3;
    auto bare = message("peer", voice);
    auto m = MessageModelManager::modelWithMessage(bare, "me");
    EXPECT_FALSE(m->isPlayed);
    // Building the model changes the message: an empty ext gets isPlayed set to false.
    EXPECT_EQ(bare->ext, (QVariantMap{{"isPlayed", false}}));
    EXPECT_EQ(m->time, 3);

    auto other = message("peer", voice);
    other->ext = {{"k", 1}};
    // An ext that has other keys but no isPlayed reads as not played, and nothing is added to it.
    EXPECT_FALSE(MessageModelManager::modelWithMessage(other, "me")->isPlayed);
    EXPECT_EQ(other->ext, (QVariantMap{{"k", 1}})); // left as it was

    auto played = message("peer", voice);
    played->ext = {{"isPlayed", true}};
    EXPECT_TRUE(MessageModelManager::modelWithMessage(played, "me")->isPlayed);
}

TEST_F(MessageModelTest, ReadManagerPlaysOneVoiceAtATime)
{
    auto& manager = MessageReadManager::defaultManager();
    MessageBody text = body(MessageBodyType::Text);
    int calls = 0;
    auto count = [&](const MessageModelPtr&, const MessageModelPtr&) { ++calls; };
    // A text model is refused before the callback runs, so the count stays at 0.
    EXPECT_FALSE(manager.prepareMessageAudioModel(MessageModelManager::modelWithMessage(message("p", text), "me"), count));
    EXPECT_EQ(calls, 0);

    MessageBody voice = body(MessageBodyType::Voice);
    // Both models carry the message id "m1". The manager has to tell them apart as models, or the
    // second would be taken for the first and stopped.
    auto first = MessageModelManager::modelWithMessage(message("p", voice), "me");
    auto second = MessageModelManager::modelWithMessage(message("p", voice), "me");
    MessageModelPtr prev, cur;
    auto record = [&](const MessageModelPtr& p, const MessageModelPtr& c) { prev = p; cur = c; };
    EXPECT_TRUE(manager.prepareMessageAudioModel(first, record));
    // Starting a voice marks it as played at once, in the model and in the message's ext, without
    // waiting for the sound to end.
    EXPECT_TRUE(first->isPlaying && first->isPlayed);
    EXPECT_EQ(first->message->ext.value("isPlayed"), QVariant(true));
    // Starting another voice stops the first one, and the callback gets both: the one that was
    // playing and the one that starts now.
    EXPECT_TRUE(manager.prepareMessageAudioModel(second, record));
    EXPECT_FALSE(first->isPlaying);
    EXPECT_EQ(prev, first);
    EXPECT_EQ(cur, second);
    EXPECT_FALSE(manager.prepareMessageAudioModel(second, record)); // the playing one: stop
    EXPECT_FALSE(second->isPlaying);
    EXPECT_EQ(cur, nullptr);
    // The voice was already stopped by asking for it again, so there is nothing left to stop and
    // the result is null.
    EXPECT_EQ(manager.stopMessageAudioModel(), nullptr);
    EXPECT_EQ(manager.audioMessageModel(), nullptr);
}

} // namespace

#include "chat/AltMessageKit.h"

namespace {

TEST_F(MessageModelTest, AlternativeKitKeepsCodesAndTellsObservers)
{
    MessageBody text = body(MessageBodyType::Text);
    text.text = "hi[(D)]";
    auto m = TSMessageModelManager::modelWithMessage(message("me", text), "me");
    EXPECT_EQ(m->content, "hi[(D)]"); // no conversion here
    EXPECT_EQ(m->storedMessageId, "m1");

    auto& manager = TSMessageManager::defaultManager();
    // Starts as true so that the false from the callback can be seen: a text model is reported
    // back as not playing.
    bool flag = true;
    TSMessageModelPtr got;
    manager.startMessageAudio(m, {}, [&](bool playing, const TSMessageModelPtr& model) { flag = playing; got = model; });
    EXPECT_FALSE(flag);
    EXPECT_EQ(got, m);

    auto voice = TSMessageModelManager::modelWithMessage(message("peer", body(MessageBodyType::Voice)), "me");
    QList<bool> told;
    // Only the address of owner matters. It identifies the observer, both when the same one is
    // added twice and when it is removed.
    int owner = 0;
    voice->addObserver({&owner, [&](const QVariant& v) { told << v.toBool(); }}, "isPlaying");
    voice->addObserver({&owner, [&](const QVariant& v) { told << v.toBool(); }}, "isPlaying"); // once only
    manager.startMessageAudio(voice, {}, [&](bool playing, const TSMessageModelPtr&) { flag = playing; });
    EXPECT_TRUE(flag);
    // Starting the voice that is already playing stops it.
    manager.startMessageAudio(voice, {}, [&](bool playing, const TSMessageModelPtr&) { flag = playing; });
    EXPECT_FALSE(flag);
    // If the second registration had counted, each change would have been told twice and the list
    // would be true, true, false, false.
    EXPECT_EQ(told, (QList<bool>{true, false}));
    voice->removeObserver(&owner, "isPlaying");
    EXPECT_FALSE(voice->observeKeyPath("isPlaying"));
}

} // namespace
