/*
 * Connects the chat to the shell and to the screens it opens itself. registerScreens first
 * installs two makers in ChatViewController, for the location screen and the movie player, and
 * then registers the screens that can be opened by name. A location picked by the user travels
 * back through LocationSender to the chat that asked for it. The reset hook empties both makers,
 * so installChatPieces has to run again before they can be used.
 */
#include "chat/ChatScreens.h"

#include "chat/ChatViewController.h"
#include "chat/LocationViewController.h"
#include "models/store/ContactCache.h"
#include "models/reply/ChatContactModels.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/ui/media/MoviePlayerViewController.h"
#include "serverclient/OAuthClient.h"
#include "shell/ShellScreens.h"

namespace chat {

namespace {

//! Hands a picked location to the chat screen that opened the location screen.
class LocationSender : public QObject, public LocationViewDelegate {
public:
    // The owner is the QObject parent, so the sender is deleted together with the location screen;
    // the chat is only watched.
    LocationSender(ChatViewController* chat, QObject* owner) : QObject(owner), chat_(chat) {}
    void sendLocationLatitude(double latitude, double longitude, const QString& address) override
    {
        if (chat_)
            chat_->sendLocationLatitude(latitude, longitude, address);
    }

private:
    // Becomes null when the chat is destroyed, and a location sent after that is dropped.
    QPointer<ChatViewController> chat_;
};

// Constructed during static initialisation, so the cleanup is registered without a call from
// registerScreens.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Features, "chat pieces", [] {
    ChatViewController::setMoviePlayerMaker({});
    ChatViewController::setLocationScreenMaker({});
});

//! A one-to-one chat opened by name, titled as the conversation list titles
//! it: the peer's name in the contact cache, else what the server calls the
//! peer, else the peer's user id.
ChatViewController* peerChat(const QString& argument)
{
    const QString peer = argument.trimmed();
    // A blank argument opens nothing; callers must expect null.
    if (peer.isEmpty())
        return nullptr;
    auto* screen = new ChatViewController(peer, false);
    const QString cached = ContactCache::getUserNickName(peer); // the id itself when nothing is cached
    screen->setChatTitle(cached);
    // A name that differs from the id came from the cache, so the server is not asked. Otherwise
    // the id stays as the title while the request below runs.
    if (cached != peer)
        return screen;
    // The reply may come after the screen has been closed, and the guarded pointer then makes it a
    // no-op.
    QPointer<ChatViewController> self(screen);
    serverclient::OAuthClient::sharedClient().getnamebyuid(
        peer,
        [self](const Chat_GetUserName& reply) {
            if (self && reply.code == QLatin1String("0") && !reply.user_name.isEmpty())
                self->setChatTitle(reply.user_name);
        },
        {});
    return screen;
}

} // namespace

void installChatPieces()
{
    ChatViewController::setLocationScreenMaker(
        [](ChatViewController* chat, bool pick, double latitude, double longitude) -> ui::ViewController* {
            // Without pick the coordinates are shown and no sender is attached. With pick they are
            // ignored, and the new screen owns the sender that reports to the chat.
            if (!pick)
                return LocationViewController::initWithLocation({latitude, longitude});
            auto* screen = new LocationViewController();
            screen->setDelegate(new LocationSender(chat, screen));
            return screen;
        });
    ChatViewController::setMoviePlayerMaker([](const QString& path) -> ui::ViewController* {
        QString reason;
        // Where movies cannot be played the maker logs the reason and returns null, so its caller
        // must handle having no player.
        if (!ui::MoviePlayerViewController::canPlayMovies(&reason)) {
            platform::log(QStringLiteral("chat: movies cannot be played here: %1").arg(reason));
            return nullptr;
        }
        auto* player = new ui::MoviePlayerViewController(QUrl::fromLocalFile(path));
        player->setMovieSourceType(ui::MoviePlayerViewController::MovieSourceType::File);
        player->prepareToPlay();
        return player;
    });
}

void registerScreens()
{
    installChatPieces();
    auto& screens = shell::ShellScreens::shared();
    // This hook passes the id on as it is and sets no title, unlike the named screens below, which
    // trim the id and set one.
    screens.chat = [](const QString& chatter, bool isGroup) -> ui::ViewController* {
        return new ChatViewController(chatter, isGroup);
    };
    screens.registerScreen(QStringLiteral("chat"), shell::ShellScreens::ArgumentMaker([](const QString& peer) -> ui::ViewController* {
        return peerChat(peer);
    }));
    // The chat with the location screen over it, ready to send a place.
    screens.registerScreen(QStringLiteral("chatlocation"), shell::ShellScreens::ArgumentMaker([](const QString& peer) -> ui::ViewController* {
        ChatViewController* screen = peerChat(peer);
        // peerChat returns null for a blank peer, and that null is passed on.
        if (screen)
            screen->pickLocationWhenShown();
        return screen;
    }));
    screens.registerScreen(QStringLiteral("groupchat"), shell::ShellScreens::ArgumentMaker([](const QString& group) -> ui::ViewController* {
        if (group.trimmed().isEmpty())
            return nullptr;
        auto* screen = new ChatViewController(group.trimmed(), true);
        screen->setChatTitle(group.trimmed());
        return screen;
    }));
}

} // namespace chat
