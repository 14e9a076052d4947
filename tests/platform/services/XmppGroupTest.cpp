// Groups of the XMPP client against the private Prosody.
#include "ImServerTest.h"

using namespace imtest;

namespace {

// Takes groups through their life with several clients on one server: creating, inviting,
// applying, chatting, blocking, leaving and dissolving, and also what becomes of open requests
// when the connection ends. GroupEvents files the delegate calls it overrides into lists, member
// attaches one such recorder to a client it logs in, and heard gives it back by position. The
// helpers create and call start an asynchronous request and wait for its completion, so tests read
// as plain steps. What other users learn comes separately and is awaited through their recorders.
struct GroupEvents : Delegate {
    std::vector<std::tuple<QString, QString, QString>> invitations; // group, inviter, message
    std::vector<std::tuple<QString, QString, QString>> declines;    // group, invitee, reason
    std::vector<std::tuple<QString, QString, QString>> applications; // group, applicant, reason
    std::vector<QString> acceptedApplications;
    std::vector<std::pair<Group, OptionalError>> addedTo; // invitations the client accepted itself
    std::vector<QString> refusedApplications;
    std::vector<std::pair<QString, GroupLeaveReason>> left;
    void didReceiveGroupInvitationFrom(const QString& g, const QString& i, const QString& m) override { invitations.emplace_back(g, i, m); }
    void didReceiveGroupRejectFrom(const QString& g, const QString& i, const QString& r) override { declines.emplace_back(g, i, r); }
    void didReceiveApplyToJoinGroup(const QString& g, const QString&, const QString& a, const QString& r) override { applications.emplace_back(g, a, r); }
    void didReceiveAcceptApplyToJoinGroup(const QString& g, const QString&) override { acceptedApplications.push_back(g); }
    void didReceiveRejectApplyToJoinGroup(const QString& g, const QString&, const QString&) override { refusedApplications.push_back(g); }
    void groupDidLeave(const Group& g, GroupLeaveReason r, const OptionalError&) override { left.emplace_back(g.groupId, r); }
    void didAcceptInvitationFromGroup(const Group& g, const OptionalError& e) override { addedTo.emplace_back(g, e); }
};

class XmppGroupTest : public ImServerTest {
protected:
    // The order of the member calls fixes the index for heard: the first user is 0, the second 1.
    // Clients made with loggedIn or client directly get no recorder and take no index, so adding a
    // member call in the middle of a test shifts the later ones.
    XmppClient& member(const char* prefix, QString* name)
    {
        XmppClient& c = loggedIn(prefix, name);
        // The client is given the bare address of the recorder. Holding each recorder by
        // unique_ptr keeps that address the same when the vector grows.
        listeners_.push_back(std::make_unique<GroupEvents>());
        c.addDelegate(listeners_.back().get());
        return c;
    }
    GroupEvents& heard(size_t i) { return *listeners_[i]; }
    // Waits for the owner's completion only. Invitees hear of the group on their own connections,
    // so a test that needs them waits on their recorders as well.
    Group create(XmppClient& owner, GroupStyle style, const QStringList& invitees = {})
    {
        Group made;
        bool done = false;
        owner.asyncCreateGroup(QString::fromUtf8("三年二班"), "desc", invitees, "welcome", style,
                               [&](const Group& g, const OptionalError& e) {
                                   // The description is read only if there is an error, because
                                   // the message is built from an optional that is empty on
                                   // success.
                                   EXPECT_FALSE(e) << (e ? e->description.toStdString() : "");
                                   made = g;
                                   done = true;
                               });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return made;
    }
    // Hands start a completion that stores group and error, then waits for it. The caller passes a
    // lambda that puts the completion into the request it wants to test, so any request ending in
    // a GroupCompletion can be called this way.
    std::pair<Group, OptionalError> call(const std::function<void(GroupCompletion)>& start)
    {
        std::pair<Group, OptionalError> out;
        bool done = false;
        start([&](const Group& g, const OptionalError& e) {
            out = {g, e};
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return out;
    }
    std::vector<std::unique_ptr<GroupEvents>> listeners_;
};

TEST_F(XmppGroupTest, AnInvitedMemberChatsAndTheOwnEchoIsShownOnce)
{
    QString owner, guest;
    XmppClient& a = member("owner", &owner);
    XmppClient& b = member("guest", &guest);
    // This has to come before create, because the invitation goes out with the creation. With
    // automatic acceptance the event would land in addedTo and invitations would stay empty.
    b.setIsAutoAcceptGroupInvitation(false); // answered by hand here
    const Group g = create(a, GroupStyle::PrivateOnlyOwnerInvite, {guest});
    EXPECT_EQ(g.owner, owner);
    ASSERT_TRUE(waitUntil([&] { return !heard(1).invitations.empty(); }));
    // The message of the invitation is the welcome text that create passes along.
    EXPECT_EQ(heard(1).invitations[0], std::make_tuple(g.groupId, owner, QString("welcome")));
    auto [joined, error] = call([&](GroupCompletion c) { b.asyncAcceptInvitationFromGroup(g.groupId, c); });
    ASSERT_FALSE(error);
    EXPECT_EQ(joined.groupSubject, QString::fromUtf8("三年二班"));
    EXPECT_EQ(joined.owner, owner);
    EXPECT_TRUE(joined.members.contains(guest));
    EXPECT_EQ(b.groupList().size(), 1);

    a.asyncSendMessage(makeTextMessage(g.groupId, "hello class", MessageType::GroupChat), {});
    ASSERT_TRUE(waitUntil([&] { return !events(b).received.empty() && !events(a).sent.empty(); }));
    EXPECT_FALSE(events(a).sent[0].second);
    const MessagePtr in = events(b).received[0];
    EXPECT_EQ(in->messageType, MessageType::GroupChat);
    // For a group message the conversation is the group's id, and the person who wrote it is found
    // in groupSenderName.
    EXPECT_EQ(in->conversationChatter, g.groupId);
    EXPECT_EQ(in->groupSenderName, owner);
    // The guest's reply also serves as a marker: it enters the group after the owner's text, so
    // once the owner has it, an echo of the owner's own text would have come before it.
    b.asyncSendMessage(makeTextMessage(g.groupId, "hi", MessageType::GroupChat), {});
    ASSERT_TRUE(waitUntil([&] { return !events(a).received.empty(); }));
    EXPECT_EQ(events(a).received.size(), 1u) << "the server's echo of the owner's own message is not shown";
    EXPECT_EQ(events(b).received.size(), 1u);

    // Outsiders are kept out by the server.
    QString stranger;
    XmppClient& c = member("stranger", &stranger);
    auto [_, refused] = call([&](GroupCompletion done) { c.asyncJoinPublicGroup(g.groupId, done); });
    // The same code answers joining and reading a private group, while an id that does not exist
    // gives UserNotFound below, so the two cases can be told apart.
    EXPECT_EQ(code(refused), 406);
    auto [__, hidden] = call([&](GroupCompletion done) { c.asyncFetchGroupInfo(g.groupId, done); });
    EXPECT_EQ(code(hidden), 406);
    auto [___, missing] = call([&](GroupCompletion done) { c.asyncFetchGroupInfo("nosuchgroup", done); });
    EXPECT_EQ(code(missing), ErrorCode::UserNotFound);
}

TEST_F(XmppGroupTest, PublicGroupsByStyleAndApplications)
{
    QString owner, open, applicant;
    XmppClient& a = member("owner", &owner);
    XmppClient& b = member("open", &open);
    XmppClient& c = member("apply", &applicant);
    const Group openGroup = create(a, GroupStyle::PublicOpenJoin);
    const Group askGroup = create(a, GroupStyle::PublicJoinNeedApproval);
    // The third group exists only to be missing from the public listing.
    create(a, GroupStyle::PrivateOnlyOwnerInvite);

    QList<Group> listed;
    bool done = false;
    b.asyncFetchAllPublicGroups([&](const QList<Group>& groups, const OptionalError& e) {
        EXPECT_FALSE(e);
        listed = groups;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    QStringList ids;
    for (const Group& g : listed)
        ids << g.groupId;
    EXPECT_TRUE(ids.contains(openGroup.groupId));
    EXPECT_TRUE(ids.contains(askGroup.groupId));
    // The count covers the whole listing, so it also relies on no other public group being listed
    // on this server.
    EXPECT_EQ(ids.size(), 2) << "private groups are not listed";

    auto [joined, error] = call([&](GroupCompletion d) { b.asyncJoinPublicGroup(openGroup.groupId, d); });
    ASSERT_FALSE(error);
    EXPECT_EQ(joined.groupStyle, GroupStyle::PublicOpenJoin);
    // The group is open, so it is the earlier join that makes this one fail.
    EXPECT_EQ(code(call([&](GroupCompletion d) { b.asyncJoinPublicGroup(openGroup.groupId, d); }).second), ErrorCode::AlreadyDone);
    EXPECT_EQ(code(call([&](GroupCompletion d) { c.asyncJoinPublicGroup(askGroup.groupId, d); }).second), 406)
        << "a group that needs approval cannot be joined directly";

    // No error here means the application was handed in, not that it was granted: the applicant's
    // group list is still checked to be empty further down.
    ASSERT_FALSE(call([&](GroupCompletion d) { c.asyncApplyJoinPublicGroup(askGroup.groupId, "ask", "let me in", d); }).second);
    ASSERT_TRUE(waitUntil([&] { return !heard(0).applications.empty(); }));
    EXPECT_EQ(heard(0).applications[0], std::make_tuple(askGroup.groupId, applicant, QString("let me in")));
    // Only the owner may let an applicant in: the server's refusal is told.
    std::optional<OptionalError> refused, accepted;
    b.asyncAcceptApplyJoinGroup(askGroup.groupId, "ask", applicant, [&](const OptionalError& e) { refused = e; });
    ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
    EXPECT_TRUE(*refused) << "a user who is not the owner";
    // The failed attempt must not have let the applicant in by a side effect; this is checked
    // before the owner's real acceptance.
    EXPECT_TRUE(c.groupList().isEmpty());
    a.asyncAcceptApplyJoinGroup(askGroup.groupId, "ask", applicant, [&](const OptionalError& e) { accepted = e; });
    ASSERT_TRUE(waitUntil([&] { return accepted.has_value(); }));
    ASSERT_FALSE(*accepted) << (*accepted)->description.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !heard(2).acceptedApplications.empty(); }));
    // The applicant's own client holds the group once the acceptance has been told, without a
    // further step by the test.
    EXPECT_EQ(c.groupList().size(), 1);

    // A refused application is told to the applicant.
    ASSERT_FALSE(call([&](GroupCompletion d) { b.asyncApplyJoinPublicGroup(askGroup.groupId, "ask", "me too", d); }).second);
    // The owner's recorder still holds the first application, so the new one makes two.
    ASSERT_TRUE(waitUntil([&] { return heard(0).applications.size() == 2; }));
    // Unlike the acceptance, the refusal reports through its return value; that the applicant
    // heard of it is seen at recorder 1.
    ASSERT_FALSE(a.rejectApplyJoinGroup(askGroup.groupId, "ask", open, "full"));
    ASSERT_TRUE(waitUntil([&] { return !heard(1).refusedApplications.empty(); }));
}

TEST_F(XmppGroupTest, EachWayOutOfAGroupHasItsReason)
{
    QString owner, first, second, third;
    XmppClient& a = member("owner", &owner);
    XmppClient& b = member("first", &first);
    XmppClient& c = member("second", &second);
    // The returned client is not needed, only its recorder, which is number 3.
    member("third", &third); // logged in, to be let in and destroyed out
    const Group g = create(a, GroupStyle::PrivateOnlyOwnerInvite, {first, second, third});
    // Made members by the owner, the three are let in by their clients.
    for (size_t i : {1, 2, 3}) {
        // No step of this test accepts the invitations, so an entry in addedTo shows that the
        // client did it by itself.
        ASSERT_TRUE(waitUntil([&] { return !heard(i).addedTo.empty(); }));
        EXPECT_FALSE(heard(i).addedTo[0].second);
        EXPECT_EQ(heard(i).addedTo[0].first.groupSubject, QString::fromUtf8("三年二班"));
        EXPECT_TRUE(heard(i).invitations.empty()) << "an invitation accepted for the user is not asked again";
    }
    EXPECT_EQ(b.groupList().size(), 1);

    ASSERT_FALSE(b.leaveGroup(g.groupId));
    ASSERT_TRUE(waitUntil([&] { return !heard(1).left.empty(); }));
    EXPECT_EQ(heard(1).left[0].second, GroupLeaveReason::UserLeave);

    // The completion tells the owner that the removal is done; the removed user learns of it
    // separately, hence the wait that follows.
    ASSERT_FALSE(call([&](GroupCompletion done) { a.asyncRemoveOccupants({second}, g.groupId, done); }).second);
    ASSERT_TRUE(waitUntil([&] { return !heard(2).left.empty(); }));
    EXPECT_EQ(heard(2).left[0].second, GroupLeaveReason::BeRemoved);
    // Read without another wait: the group has to be off the list by the time the leaving is told.
    EXPECT_TRUE(c.groupList().isEmpty());

    // Banned: out, and listed as banned until unblocked.
    ASSERT_FALSE(call([&](GroupCompletion done) { a.asyncBlockOccupants({second}, g.groupId, done); }).second);
    QStringList bans;
    bool fetched = false;
    a.asyncFetchGroupBans(g.groupId, [&](const QStringList& names, const OptionalError& e) {
        EXPECT_FALSE(e);
        bans = names;
        fetched = true;
    });
    ASSERT_TRUE(waitUntil([&] { return fetched; }));
    // The second user was already removed above, so this also shows that a ban can be set on
    // someone who is no longer a member.
    EXPECT_EQ(bans, QStringList{second});
    // The completion hands back the group's record, whose ban list has to be empty already,
    // without fetching the bans again.
    Group after = call([&](GroupCompletion done) { a.asyncUnblockOccupants({second}, g.groupId, done); }).first;
    EXPECT_TRUE(after.bans.isEmpty());

    ASSERT_FALSE(call([&](GroupCompletion done) { a.asyncDestroyGroup(g.groupId, done); }).second);
    // The first user left and the second was removed, so the third is the one remaining member who
    // can hear of the end.
    ASSERT_TRUE(waitUntil([&] { return !heard(3).left.empty(); }));
    EXPECT_EQ(heard(3).left[0].second, GroupLeaveReason::Destroyed);
    EXPECT_TRUE(a.groupList().isEmpty());
}

TEST_F(XmppGroupTest, GroupsAreEnteredAgainAtTheNextLogin)
{
    QString owner;
    XmppClient& a = member("owner", &owner);
    const Group g = create(a, GroupStyle::PrivateOnlyOwnerInvite);
    // Set on the old client and read back on a new one below, so the setting has to come with the
    // login.
    ASSERT_FALSE(a.ignoreGroupPushNotification(g.groupId, true));
    bool done = false;
    a.asyncLogoffWithUnbindDeviceToken(false, [&](const LoginInfo&, const OptionalError&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    XmppClient& again = client();
    ASSERT_FALSE(login(again, owner));
    // The size test guards the access to the first entry, and the subject is asked for so that an
    // entry still without its details does not end the wait.
    ASSERT_TRUE(waitUntil([&] { return again.groupList().size() == 1 && !again.groupList()[0].groupSubject.isEmpty(); }));
    EXPECT_FALSE(again.groupList()[0].isPushNotificationEnabled);
    EXPECT_EQ(again.ignoredGroupIds(), QStringList{g.groupId});
}

TEST_F(XmppGroupTest, RequestsOnTheirWayFailOnceWhenTheConnectionEnds)
{
    // The client connects through this proxy, which lets the test swallow bytes and cut the line
    // at a chosen moment.
    testsupport::TcpProxy& link = proxy();
    QString owner;
    XmppClient& a = loggedIn("owner", &owner, config(link.port()));
    const Group g = create(a, GroupStyle::PublicOpenJoin);
    // After a failed creation create still returns a group, but an empty one; the requests below
    // would then ask about nothing, so the test stops here.
    ASSERT_FALSE(g.groupId.isEmpty());

    // Each request goes out, its answer never comes, then the connection ends.
    using Done = std::function<void(const OptionalError&)>;
    // The requests have completions of different shapes. Each entry wraps its own so that only the
    // error is passed on, which lets one loop start and check them all. The inner lambdas copy d
    // because they run long after start has returned.
    const struct {
        const char* name;
        std::function<void(Done)> start;
    } requests[] = {
        {"group info", [&](Done d) { a.asyncFetchGroupInfo(g.groupId, [d](const Group&, const OptionalError& e) { d(e); }); }},
        {"add members", [&](Done d) { a.asyncAddOccupants({"someone"}, g.groupId, "hi", [d](const Group&, const OptionalError& e) { d(e); }); }},
        {"remove members", [&](Done d) { a.asyncRemoveOccupants({"someone"}, g.groupId, [d](const Group&, const OptionalError& e) { d(e); }); }},
        {"bans", [&](Done d) { a.asyncFetchGroupBans(g.groupId, [d](const QStringList&, const OptionalError& e) { d(e); }); }},
        {"public groups", [&](Done d) { a.asyncFetchAllPublicGroups([d](const QList<Group>&, const OptionalError& e) { d(e); }); }},
        {"dissolve", [&](Done d) { a.asyncDestroyGroup(g.groupId, [d](const Group&, const OptionalError& e) { d(e); }); }},
        {"create", [&](Done d) { a.asyncCreateGroup("new", "", {}, "", GroupStyle::PrivateOnlyOwnerInvite, [d](const Group&, const OptionalError& e) { d(e); }); }},
        {"buddies", [&](Done d) { a.asyncFetchBuddyList([d](const QList<Buddy>&, const OptionalError& e) { d(e); }); }},
        {"accept a friend", [&](Done d) { a.asyncAcceptBuddyRequest("someone", d); }},
    };
    // One list per request instead of a flag, so that a second answer to the same request shows as
    // a size of 2.
    std::vector<std::vector<OptionalError>> answers(std::size(requests));
    // Dropping starts before the requests do, so none of them reaches the server while the
    // connection still looks open to the client.
    link.setDropping(true);
    for (size_t i = 0; i < std::size(requests); ++i)
        requests[i].start([&answers, i](const OptionalError& e) { answers[i].push_back(e); });
    ASSERT_TRUE(waitUntil([&] { return link.droppedBytes() > 0; })) << "the requests went out";
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_TRUE(answers[i].empty()) << requests[i].name << ": answered before the connection ended";
    const qint64 lost = link.droppedBytes();
    EXPECT_GT(lost, 0) << "the requests went out";

    // The order matters: the line is cut while bytes are still dropped, so nothing late slips
    // through, and dropping ends before the client connects again.
    link.cut();
    link.setDropping(false);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return !a.empty(); });
    }));
    ASSERT_TRUE(waitUntil([&] { return events(a).states.back() == ConnectionState::Disconnected; }));
    quietFor(200); // room for a second answer
    for (size_t i = 0; i < answers.size(); ++i) {
        ASSERT_EQ(answers[i].size(), 1u) << requests[i].name;
        // A lost connection has its own code here: the requests end as unreachable, not as timed
        // out.
        EXPECT_EQ(code(answers[i][0]), ErrorCode::ServerNotReachable) << requests[i].name;
    }

    // Back on a new connection, nothing of the old one is waited for.
    advance(1);
    // Connecting again hangs on the test clock, which the advance above moves on.
    ASSERT_TRUE(waitUntil([&] { return events(a).states.back() == ConnectionState::Connected; }));
    // One of the lost requests was to dissolve this very group. That its record can still be read
    // shows that the request neither got through earlier nor was sent again on the new connection.
    auto [info, error] = call([&](GroupCompletion done) { a.asyncFetchGroupInfo(g.groupId, done); });
    EXPECT_FALSE(error);
    EXPECT_EQ(info.owner, owner);
    // Counted again after a working exchange on the new connection, to catch an answer given a
    // second time on reconnecting.
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].size(), 1u) << requests[i].name;
}

TEST_F(XmppGroupTest, ABlockedGroupDeliversNothingUntilUnblockedAlsoAfterTheNextLogin)
{
    QString owner, guest;
    XmppClient& a = member("owner", &owner);
    // A pointer, because the guest's client is replaced after the logoff and the later steps have
    // to use the new one.
    XmppClient* b = &member("guest", &guest);
    const Group g = create(a, GroupStyle::PublicJoinNeedApproval, {guest});
    ASSERT_TRUE(waitUntil([&] { return !heard(1).addedTo.empty(); }));
    int sent = 0;
    // A group message, then a direct one: once the direct one is in, the
    // group message would have come before it.
    const auto groupMessageArrives = [&](XmppClient& to) {
        // Each call uses the next number, so a text found in the inbox can only come from this
        // call. Over the whole test, 1 is sent before the block, 2 and 3 during it, and 4 after
        // it.
        const QString text = QString("group %1").arg(++sent);
        a.asyncSendMessage(makeTextMessage(g.groupId, text, MessageType::GroupChat), {});
        a.asyncSendMessage(makeTextMessage(guest, "direct " + text), {});
        // A reference to the live list, so the wait sees messages that come in after this line.
        auto& got = events(to).received;
        EXPECT_TRUE(waitUntil([&] {
            return std::any_of(got.begin(), got.end(), [&](const MessagePtr& m) { return m->messageBodies[0].text == "direct " + text; });
        }));
        // Texts are compared whole, so \"direct group 1\" is not taken for \"group 1\".
        return std::any_of(got.begin(), got.end(), [&](const MessagePtr& m) { return m->messageBodies[0].text == text; });
    };
    ASSERT_TRUE(groupMessageArrives(*b));

    // The owner is refused, while an unknown id gives a different code in the next step.
    EXPECT_EQ(code(call([&](GroupCompletion d) { a.asyncBlockGroup(g.groupId, d); }).second), 406) << "not the owner";
    EXPECT_EQ(code(call([&](GroupCompletion d) { b->asyncBlockGroup("nosuchgroup", d); }).second), ErrorCode::UserNotFound);
    auto [blocked, error] = call([&](GroupCompletion d) { b->asyncBlockGroup(g.groupId, d); });
    ASSERT_FALSE(error) << error->description.toStdString();
    EXPECT_TRUE(blocked.isBlocked);
    ASSERT_EQ(b->groupList().size(), 1);
    EXPECT_TRUE(b->groupList()[0].isBlocked);
    // Blocking twice succeeds, unlike blocking a friend twice, which reports AlreadyDone.
    auto [again, againError] = call([&](GroupCompletion d) { b->asyncBlockGroup(g.groupId, d); });
    EXPECT_TRUE(!againError && again.isBlocked) << "a second block finds it so";
    EXPECT_FALSE(groupMessageArrives(*b));
    // Still a member: the record is read, and the owner still lists the user.
    auto [info, infoError] = call([&](GroupCompletion d) { b->asyncFetchGroupInfo(g.groupId, d); });
    EXPECT_FALSE(infoError);
    EXPECT_TRUE(info.isBlocked);
    EXPECT_TRUE(info.members.contains(guest));
    // A block must not look like leaving: the user stays a member and no leave event is told.
    EXPECT_TRUE(heard(1).left.empty());

    // The block is the server's: the next login finds it, and no message of
    // the blocked time comes later.
    bool done = false;
    b->asyncLogoffWithUnbindDeviceToken(false, [&](const LoginInfo&, const OptionalError&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    dropClient(*b);
    // The old client is gone from here on, so b is pointed at the new one before anything else
    // uses it. The new client's event lists start empty.
    b = &client();
    ASSERT_FALSE(login(*b, guest));
    ASSERT_TRUE(waitUntil([&] { return b->groupList().size() == 1 && !b->groupList()[0].groupSubject.isEmpty(); }));
    EXPECT_TRUE(b->groupList()[0].isBlocked);
    EXPECT_FALSE(groupMessageArrives(*b));

    auto [unblocked, unblockError] = call([&](GroupCompletion d) { b->asyncUnblockGroup(g.groupId, d); });
    ASSERT_FALSE(unblockError);
    EXPECT_FALSE(unblocked.isBlocked);
    // The list is read straight after the completion, so it has to be brought up to date before
    // the completion runs.
    EXPECT_FALSE(b->groupList()[0].isBlocked);
    EXPECT_TRUE(groupMessageArrives(*b));
    // Looks at what the client of the second login received: number 2 was sent before it existed
    // and number 3 while the block still held, and neither may be made up for after unblocking.
    for (const MessagePtr& m : events(*b).received)
        EXPECT_TRUE(m->messageBodies[0].text != "group 2" && m->messageBodies[0].text != "group 3")
            << "a message of the blocked time came later";
}

} // namespace
