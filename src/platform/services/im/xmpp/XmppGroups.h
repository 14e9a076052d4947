#pragma once

#include "platform/services/im/ImClient.h"
#include "platform/services/im/xmpp/XmppCore.h"

#include <memory>

namespace platform::im::xmpp {

struct GroupState;

//! The user's groups (multi-user chat rooms) over the client's connection:
//! what the user is in, entering and leaving, the group requests of
//! `im::Client` (the client forwards them), the group stanzas the client
//! hands on, and blocking a group's room. Its state lives in GroupState
//! (XmppGroups_p.h); it reaches the server only through ClientCore.
class GroupManager {
public:
    explicit GroupManager(ClientCore& core);
    ~GroupManager();
    GroupManager(const GroupManager&) = delete;
    GroupManager& operator=(const GroupManager&) = delete;

    // The group requests of im::Client.
    QList<Group> groupList() const;
    void asyncCreateGroup(const QString& subject, const QString& description, const QStringList& invitees,
                          const QString& welcomeMessage, GroupStyle style, GroupCompletion completion);
    void asyncFetchGroupInfo(const QString& groupId, GroupCompletion completion);
    void asyncFetchAllPublicGroups(GroupListCompletion completion);
    void asyncFetchMyGroupsList(GroupListCompletion completion);
    void asyncAddOccupants(const QStringList& occupants, const QString& groupId, const QString& welcomeMessage,
                           GroupCompletion completion);
    void asyncRemoveOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion);
    void asyncDestroyGroup(const QString& groupId, GroupCompletion completion);
    OptionalError leaveGroup(const QString& groupId);
    void asyncJoinPublicGroup(const QString& groupId, GroupCompletion completion);
    void asyncApplyJoinPublicGroup(const QString& groupId, const QString& groupName, const QString& message,
                                   GroupCompletion completion);
    void asyncAcceptApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                   ErrorCompletion completion);
    OptionalError rejectApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                       const QString& reason);
    void asyncAcceptInvitationFromGroup(const QString& groupId, GroupCompletion completion);
    OptionalError rejectInvitationForGroup(const QString& groupId, const QString& inviter, const QString& reason);
    void asyncBlockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion);
    void asyncUnblockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion);
    void asyncFetchGroupBans(const QString& groupId, NamesCompletion completion);
    void asyncBlockGroup(const QString& groupId, GroupCompletion completion);
    void asyncUnblockGroup(const QString& groupId, GroupCompletion completion);
    void setIsAutoAcceptGroupInvitation(bool enabled);
    bool isAutoAcceptGroupInvitation() const;
    OptionalError ignoreGroupPushNotification(const QString& groupId, bool ignore);
    QStringList ignoredGroupIds() const;

    // What the client hands on.
    //! A message stanza of a group (an application, a refusal, an invitation
    //! or a decline); false when it is none of these.
    bool onMessage(const Stanza& stanza);
    //! A presence from a group's room.
    void onPresence(const Stanza& stanza);
    //! The groups' part of the private storage read at login: the ignored
    //! and the remembered groups, which are entered again.
    void restore(const QStringList& ignored, const QStringList& remembered);
    //! The groups kept in private storage.
    QStringList rememberedGroupIds() const;
    //! The block list as the server sent it anew: no room on it yet.
    void clearBlocks();
    //! Rooms put on (or taken off) the block list; `everything`: the whole
    //! list was emptied. A room unblocked on another device is entered
    //! again. Returns whether the block of any group changed.
    bool applyBlocks(const QStringList& groupIds, bool blocked, bool everything);
    //! Tells the listeners the group list when the user is in any group.
    void tellGroupListIfAny();
    //! The user logged off: nothing of the session's groups is kept.
    void clear();
    //! The connection ended: the entries on their way fail.
    void failEntries();

    //! See XmppClient::setGroupIdSource.
    static void setGroupIdSource(std::function<QString()> source);

private:
    void enterGroup(const QString& groupId, std::function<void(const OptionalError&)> done);
    void setAffiliations(const QString& groupId, const QStringList& users, const char* affiliation,
                         std::function<void(const OptionalError&)> done);
    //! Gives the occupants the affiliation, then answers with the group as
    //! the server has it now (and the error of the change, if any).
    void changeAffiliation(const QStringList& occupants, const QString& groupId, const char* affiliation,
                           GroupCompletion completion);
    void invite(const QString& groupId, const QString& user, const QString& reason);
    void rememberGroup(const Group& group);
    void forgetGroup(const QString& groupId, GroupLeaveReason reason, bool tell);
    OptionalError groupCheck(const QString& groupId) const;
    void answerGroup(GroupCompletion completion, const Group& group, const OptionalError& error);
    void enterRememberedGroups();
    //! The group record as handed out: the user's own block and push flags on it.
    Group stamped(Group group) const;
    void onInvitation(const QString& groupId, const QString& inviter, const QString& reason);

    ClientCore& core_;
    std::unique_ptr<GroupState> d_;
};

} // namespace platform::im::xmpp
