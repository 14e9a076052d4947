#pragma once

// The state of the group manager (XmppGroups.h): what it knows of the user's
// groups (rooms) and of the group requests on their way. Private to the engine.

#include "platform/services/im/ImClient.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::im::xmpp {

struct GroupState {
    QHash<QString, Group> groups;          //!< the user's groups, by group id
    QStringList remembered;                //!< kept in private storage, entered again at each login
    QSet<QString> applied;                 //!< public groups the user asked to join
    //! Entries on their way, by group id: told the end of the entry.
    QHash<QString, std::function<void(const OptionalError&)>> pendingEnter;
    QSet<QString> leaving;                 //!< groups the user is leaving
    QSet<QString> blocked;                 //!< rooms on the user's block list, by group id
    QSet<QString> blockChanges;            //!< groups whose block or unblock is on its way
    bool autoAcceptInvitation = true;      //!< invitations that made the user a member are accepted
    QStringList ignored;                   //!< groups whose pushes the user stopped, kept in private storage
};

} // namespace platform::im::xmpp
