/*
 * Fills the shell's shared registry with functions that build the contact and group screens, so
 * the shell can open them by name. Two hooks, for the group management screen and for new
 * applications, are set directly on the registry. The makers run when a screen is opened, not at
 * registration, and those that need a group id go through withGroup, which turns down an empty
 * one.
 */
#include "contacts/ContactsScreens.h"

#include "contacts/AddFriendViewController.h"
#include "contacts/ApplyViewController.h"
#include "contacts/ChatGroupDetailViewController.h"
#include "contacts/ChatListViewController.h"
#include "contacts/ChatRoomViewController.h"
#include "contacts/ContactsSupport.h"
#include "contacts/ContactsViewController.h"
#include "contacts/CreateGroupViewController.h"
#include "contacts/GroupScreens.h"
#include "contacts/PublicGroupDetailViewController.h"
#include "contacts/PublicGroupListViewController.h"
#include "serverclient/OAuthClient.h"
#include "shell/ShellScreens.h"

#include <QPointer>

namespace contacts {

namespace {
// Prefers the joined group as the IM client lists it; otherwise a group made from the id alone, so
// the settings and bans screens can be built for a group the user is not in.
platform::im::Group groupOf(const QString& id)
{
    return joinedGroup(id).value_or(platform::im::Group::withId(id));
}
} // namespace

void registerScreens()
{
    // The pictures and strings are registered first, ahead of the makers that build screens using
    // them.
    ensureResources();
    auto& screens = shell::ShellScreens::shared();
    screens.chatGroupDetail = [](const QString& groupId) -> ui::ViewController* {
        return new ChatGroupDetailViewController(groupId);
    };
    // The entry goes to the shared controller, the same one the "applications" screen opens.
    screens.addNewApply = [](const QVariantMap& entry) { ApplyViewController::shareController()->addNewApply(entry); };

    using Maker = shell::ShellScreens::Maker;
    using ArgumentMaker = shell::ShellScreens::ArgumentMaker;
    // registerScreen accepts makers with and without an argument; naming Maker or ArgumentMaker
    // says which kind the lambda is.
    screens.registerScreen(QStringLiteral("friends"), Maker([] { return new ContactsViewController; }));
    screens.registerScreen(QStringLiteral("addfriend"), Maker([] { return new AddFriendViewController; }));
    // Presented: its back dismisses the presentation.
    screens.registerPresentedScreen(QStringLiteral("conversations"), Maker([] { return new ChatListViewController; }));
    // Hands out the shared controller instead of a new one, so opening it twice gives the same
    // screen.
    screens.registerScreen(QStringLiteral("applications"),
                           Maker([]() -> ui::ViewController* { return ApplyViewController::shareController(); }));
    screens.registerScreen(QStringLiteral("chatgroups"), Maker([] { return new ChatRoomViewController; }));
    screens.registerScreen(QStringLiteral("mygroups"), Maker([] { return new GroupListViewController; }));
    screens.registerScreen(QStringLiteral("creategroup"), Maker([] { return new CreateGroupViewController; }));
    screens.registerScreen(QStringLiteral("groupdirectory"), Maker([] { return new PublicGroupListViewController; }));
    screens.registerScreen(QStringLiteral("chatroom"), Maker([] { return new CreateChatRoomViewController; }));
    // Wraps a maker that needs an id: "groupdetail" opened with an empty id yields null and the
    // inner maker is not run.
    auto withGroup = [](auto make) {
        return ArgumentMaker([make](const QString& id) -> ui::ViewController* {
            return id.isEmpty() ? nullptr : make(id);
        });
    };
    screens.registerScreen(QStringLiteral("groupdetail"),
                           withGroup([](const QString& id) { return new ChatGroupDetailViewController(id); }));
    // Opened by name there is no directory entry to title it: the platform
    // server's record of the group gives the name the directory would show.
    screens.registerScreen(QStringLiteral("publicgroup"), withGroup([](const QString& id) {
        auto* detail = new PublicGroupDetailViewController(id);
        // The id serves as the title until the server answers, and stays if the request fails or
        // the entry has no name.
        detail->setTitle(id);
        // The reply can come after the screen has been closed; the weak pointer is then null and
        // the title is left alone.
        QPointer<PublicGroupDetailViewController> weak(detail);
        serverclient::OAuthClient::sharedClient().getchatgroupByGroupID(
            id,
            [weak](const ChatGroupListInfo& entry) {
                if (weak && !entry.name.isEmpty())
                    weak->setTitle(entry.name);
            },
            {});
        return detail;
    }));
    // groupOf runs at each opening, so the screen gets the group as the IM client lists it at that
    // moment.
    screens.registerScreen(QStringLiteral("groupsettings"),
                           withGroup([](const QString& id) { return new GroupSettingViewController(groupOf(id)); }));
    screens.registerScreen(QStringLiteral("groupbans"),
                           withGroup([](const QString& id) { return new GroupBansViewController(groupOf(id)); }));
}

} // namespace contacts
