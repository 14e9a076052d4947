/*
 * Runs one registration call per screen folder in a fixed sequence, so a new feature folder needs
 * its include here and its call placed above the shell's, which has to stay at the end.
 */
#include "FeatureScreens.h"

#include "chat/ChatScreens.h"
#include "classcircle/ClassCircleScreens.h"
#include "classes/ClassesScreens.h"
#include "contacts/ContactsScreens.h"
#include "home/HomeScreens.h"
#include "notices/NoticesScreens.h"
#include "shell/ShellOwnScreens.h"
#include "votes/VotesScreens.h"

namespace app {

void registerFeatureScreens()
{
    chat::registerScreens();
    classcircle::registerScreens();
    classes::registerScreens();
    home::registerScreens();
    notices::registerScreens();
    votes::registerScreens();
    contacts::registerScreens();
    shell::registerScreens();
}

} // namespace app
