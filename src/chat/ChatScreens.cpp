#include "chat/ChatScreens.h"

#include "chat/ChatViewController.h"
#include "shell/ShellScreens.h"

namespace chat {

void registerScreens()
{
    auto& screens = shell::ShellScreens::shared();
    screens.chat = [](const QString& chatter, bool isGroup) -> ui::ViewController* {
        return new ChatViewController(chatter, isGroup);
    };
    screens.registerScreen(QStringLiteral("chat"), shell::ShellScreens::ArgumentMaker([](const QString& peer) -> ui::ViewController* {
        if (peer.trimmed().isEmpty())
            return nullptr;
        auto* screen = new ChatViewController(peer.trimmed(), false);
        screen->setChatTitle(peer.trimmed());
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
