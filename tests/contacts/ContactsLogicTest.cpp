// The pieces of the contact screens that decide order and text: conversation
// order, summaries, the badge's type size, letter sections, the length cut,
// and the loopback contacts state's mirrors.
#include "contacts/ChatListViewController.h"
#include "contacts/ContactsSupport.h"
#include "contacts/ContactsViewController.h"
#include "core/ContactsState.h"
#include "support/AppTest.h"

#include "platform/services/im/ImClient.h"

#include <QJsonArray>

using namespace platform::im;

namespace {

// Builds a message with exactly one body, which is enough for the summary and the sorting tests.
MessagePtr message(MessageBodyType type, qint64 time, const QString& text = {})
{
    auto m = std::make_shared<Message>();
    MessageBody b;
    b.type = type;
    b.text = text;
    m->messageBodies = {b};
    m->timestamp = time;
    return m;
}

//! A client whose conversations carry given latest messages.
class FakeStore : public Client {
public:
    // A chatter without an entry yields a null message, which is how a test makes an empty
    // conversation.
    QMap<QString, MessagePtr> latest;
    // Fixes the order in which conversations() hands them out; the tie check in the sorting test
    // depends on it.
    QStringList order;
    QList<ConversationPtr> conversations() const override
    {
        QList<ConversationPtr> out;
        // Each conversation receives this store as its client, so the store has to outlive the
        // list. The const_cast is needed because this method is const while the constructor takes
        // a non-const client; the store itself must not be declared const.
        for (const QString& c : order)
            out << std::make_shared<Conversation>(const_cast<FakeStore*>(this), c, ConversationType::Chat);
        return out;
    }
    MessagePtr latestMessageOf(const QString& chatter) const override { return latest.value(chatter); }
    // Unused account calls.
    OptionalError registerSDKWithAppKey(const QString&, const QString&) override { return {}; }
    bool isRegistered() const override { return true; }
    QString version() const override { return {}; }
    void setIsAutoFetchBuddyList(bool) override {}
    bool isAutoFetchBuddyList() const override { return false; }
    void addDelegate(Delegate*) override {}
    void removeDelegate(Delegate*) override {}
    // The asynchronous stubs drop their completion without calling it, so code that waits for an
    // answer from this store would wait forever.
    void asyncLoginWithUsername(const QString&, const QString&, LoginCompletion) override {}
    void asyncRegisterNewAccount(const QString&, const QString&, ErrorCompletion) override {}
    void asyncLogoffWithUnbindDeviceToken(bool, LoginCompletion) override {}
    bool isLoggedIn() const override { return true; }
    LoginInfo loginInfo() const override { return {}; }
    void setIsAutoLoginEnabled(bool) override {}
    bool isAutoLoginEnabled() const override { return false; }
    OptionalError importDataToNewDatabase() override { return {}; }
    OptionalError loadDataFromDatabase() override { return {}; }
    bool setApnsNickname(const QString&) override { return true; }
    PushOptions pushOptions() const override { return {}; }
    void asyncUpdatePushOptions(const PushOptions&) override {}
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray&) override {}
    void didFailToRegisterForRemoteNotificationsWithError(const QString&) override {}
    void applicationDidFinishLaunching(const QVariantMap&) override {}
    void applicationEvent(ApplicationEvent) override {}
    void didReceiveRemoteNotification(const QVariantMap&) override {}
};

class ContactsLogicTest : public testsupport::AppTest {};

// The sort must be stable and must accept conversations without a latest message.
TEST_F(ContactsLogicTest, ConversationsSortNewestFirstWithEqualTimesInTheirOrderAndEmptyOnesLast)
{
    FakeStore store;
    // "empty" comes first here and has no entry in latest, so only the sort can move it to the
    // end. Times 900, 500, 500 and 100 give new, tieA, tieB, old; tieA stays ahead of tieB because
    // it was ahead here.
    store.order = {"empty", "old", "tieA", "new", "tieB"};
    store.latest = {{"old", message(MessageBodyType::Text, 100)},
                    {"tieA", message(MessageBodyType::Text, 500)},
                    {"new", message(MessageBodyType::Text, 900)},
                    {"tieB", message(MessageBodyType::Text, 500)}};
    QStringList got;
    for (const auto& c : contacts::sortConversations(store.conversations()))
        got << c->chatter();
    EXPECT_EQ(got, (QStringList{"new", "tieA", "tieB", "old", "empty"}));
}

// Text bodies are shown as they are, and images, locations and voice get a bracketed label. Video
// and file bodies give an empty summary.
TEST_F(ContactsLogicTest, SummaryNamesTheKindOfTheLastBody)
{
    using contacts::ConversationSummary;
    const struct {
        MessageBodyType type;
        QString text;
        QString summary;
    } cases[] = {
        {MessageBodyType::Text, "你好", "你好"},     {MessageBodyType::Image, "", "[图片]"},
        {MessageBodyType::Location, "", "[位置]"}, {MessageBodyType::Voice, "", "[声音]"},
        {MessageBodyType::Video, "", ""},          {MessageBodyType::File, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConversationSummary::subTitle(message(c.type, 1, c.text)), c.summary) << int(c.type);
    // A conversation without messages passes null here and must get an empty text, not a crash.
    EXPECT_EQ(ConversationSummary::subTitle(nullptr), QString(""));
}

TEST_F(ContactsLogicTest, BadgeTypeShrinksAsTheCountGrows)
{
    // The pairs sit on both sides of each step: 9 is still 13 and 10 drops to 12, 98 is still 12
    // and 99 drops to 10.
    const std::pair<qint64, double> cases[] = {{1, 13}, {9, 13}, {10, 12}, {98, 12}, {99, 10}, {1000, 10}};
    for (const auto& [count, size] : cases)
        EXPECT_EQ(contacts::ChatListCell::badgeFontSize(count), size) << count;
}

// The limit counts UTF-16 units, but a surrogate pair that straddles it is dropped whole.
TEST_F(ContactsLogicTest, LengthCutNeverSplitsACharacter)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    EXPECT_EQ(contacts::cutToUnits(QStringLiteral("一二三四五六七八九十十一"), 10), QStringLiteral("一二三四五六七八九十"));
    // Nine characters plus the face make 11 units. A plain cut at 10 would keep half of the face,
    // so the result stops at nine units, one short of the limit.
    EXPECT_EQ(contacts::cutToUnits(QStringLiteral("一二三四五六七八九") + face, 10), QStringLiteral("一二三四五六七八九"));
    EXPECT_EQ(contacts::cutToUnits(QStringLiteral("短"), 10), QStringLiteral("短"));
}

// Filing goes by the third field, the pinyin, and not by the displayed name. The result is indexed
// in step with the collation's section titles, so a letter's section is found through the position
// of its title.
TEST_F(ContactsLogicTest, FriendsAreFiledByThePinyinOfTheirNames)
{
    const IndexedCollation collation(QStringLiteral("zh_CN"));
    const QList<contacts::FriendEntry> friends = {
        {"1", "赵家长", "ZHAOJIAZHANG"}, {"2", "阿明", "AMING"}, {"3", "安静", "ANJING"}, {"4", "", ""}};
    const auto sections = contacts::sortFriendSections(friends, collation);
    const QStringList titles = collation.sectionTitles();
    const auto a = sections.value(int(titles.indexOf("A")));
    // Has to be fatal, since the next lines index the list. AMING sorts before ANJING because M
    // precedes N.
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].username, "2");
    EXPECT_EQ(a[1].username, "3");
    EXPECT_EQ(sections.value(int(titles.indexOf("Z"))).size(), 1);
    // Summing over the sections catches an entry filed anywhere: four friends go in and three come
    // out.
    int filed = 0;
    for (const auto& s : sections)
        filed += int(s.size());
    EXPECT_EQ(filed, 3) << "a name without pinyin goes into no section";
}

// Runs one sequence on a single state, where later steps build on earlier ones: the group must
// exist before it is changed, and the dismissal comes after the other group checks.
TEST_F(ContactsLogicTest, ContactsStateKeepsWhatTheAppMirrors)
{
    loopback::ContactsState state;
    state.load(QJsonObject{{"users", QJsonArray{QJsonObject{{"userid", "1"}, {"name", "王老师"}, {"mobile", "13800000001"}},
                                                QJsonObject{{"userid", "2"}, {"name", "李家长"}, {"mobile", "13900000002"}}}},
                           {"schools", QJsonObject{{"301", "实验小学"}}}});
    // Hands a request straight to the state and returns its JSON answer, without a screen or a
    // server in between.
    auto ask = [&](const QString& path, QList<QPair<QString, QString>> form) {
        loopback::RecordedRequest r;
        r.path = path;
        r.form = form;
        return state.answer(r);
    };
    EXPECT_EQ(ask("searchcontact", {{"userid", "1"}, {"searchinput", "李"}}).value("userinfolist").toArray().size(), 1);
    // "1380" fits only 13800000001, the asker's own number, so nobody is left to return.
    EXPECT_EQ(ask("searchcontact", {{"userid", "1"}, {"searchinput", "1380"}}).value("userinfolist").toArray().size(), 0)
        << "the asker is never found";
    ask("addfriends", {{"userid", "1"}, {"frienduserid", "2"}});
    // User 1 added user 2, and the check asks the other way round: one request makes the
    // friendship mutual.
    EXPECT_TRUE(state.areFriends("2", "1"));
    EXPECT_EQ(ask("checkgroup", {{"userid", "1"}, {"name", "三年级"}, {"schoolid", "301"}}).value("code"), "0");
    ask("creategroup", {{"userid", "1"}, {"xqgroupid", "g1"}, {"name", "三年级"}, {"schoolid", "301"}, {"memberids", "1,2"}});
    // The same question got "0" before the group was created; now that name is taken in that
    // school and the answer is "1".
    EXPECT_EQ(ask("checkgroup", {{"userid", "1"}, {"name", "三年级"}, {"schoolid", "301"}}).value("code"), "1");
    EXPECT_EQ(state.group("g1").members, (QStringList{"1", "2"}));
    ask("setgroup", {{"userid", "2"}, {"xqgroupid", "g1"}, {"groupid", "g1"}, {"flag", "0"}});
    // The flag sent as "0" is read back as "1", so the stored value is not a copy of the form
    // field.
    EXPECT_EQ(state.commonflag("2", "g1"), "1");
    ask("groupdelperson", {{"userid", "1"}, {"xqgroupid", "g1"}, {"memberids", "2"}});
    EXPECT_EQ(state.group("g1").members, (QStringList{"1"}));
    // The refused attempt has to come first, because the owner's dismissal removes the group.
    EXPECT_EQ(ask("groupdismiss", {{"userid", "2"}, {"xqgroupid", "g1"}}).value("code"), "1") << "only the owner";
    EXPECT_EQ(ask("groupdismiss", {{"userid", "1"}, {"xqgroupid", "g1"}}).value("code"), "0");
    EXPECT_FALSE(state.hasGroup("g1"));
    // Here user 2 ends what user 1 began, and the friendship is gone for both.
    ask("delfriends", {{"userid", "2"}, {"frienduserid", "1"}});
    EXPECT_FALSE(state.areFriends("1", "2"));
}

} // namespace
