/*
 * Runs the home conversation list against a fake im client with five conversations. SetUp fills
 * that client, makes it the shared one and sets the chat opener before the list is created, so the
 * list finds them from the start. What the list does then shows up in records: removed and
 * markedRead in the client, opened in the fixture. The tests cover order, the three-row limit,
 * opening, deleting, search and the summary panels.
 */
#include "HomeTest.h"

#include "foundation/RealtimeSearchUtil.h"
#include "foundation/search/TSSearch.h"
#include "platform/core/UserDefaults.h"
#include "home/HomeConversationList.h"
#include "platform/services/im/LocalClient.h"
#include "platform/ui/navigation/NavigationController.h"
#include "shell/ShellScreens.h"
#include "support/SideDoor.h"

using namespace home;
using namespace platform::im;

namespace {

//! A client with a fixed set of conversations and groups.
class Conversations : public LocalClient {
public:
    struct Entry {
        QString chatter;
        ConversationType type;
        qint64 time;        //!< 0: no message
        MessageBodyType kind;
        QString text;
        int unread;
    };
    QList<Entry> entries;
    QList<Group> groups;
    QStringList removed;
    QStringList markedRead;

    QList<ConversationPtr> conversations() const override
    {
        QList<ConversationPtr> out;
        // Conversation takes a non-const client while this method is const, hence the cast; the
        // client itself is created non-const in SetUp.
        for (const Entry& e : entries)
            out << std::make_shared<Conversation>(const_cast<Conversations*>(this), e.chatter, e.type);
        return out;
    }
    MessagePtr latestMessageOf(const QString& chatter) const override
    {
        // An entry with time 0 is passed over, so its chatter gets null, just as an unknown one
        // does.
        for (const Entry& e : entries)
            if (e.chatter == chatter && e.time > 0) {
                auto m = std::make_shared<Message>();
                m->timestamp = e.time;
                MessageBody b;
                b.type = e.kind;
                b.text = e.text;
                m->messageBodies << b;
                return m;
            }
        return nullptr;
    }
    int unreadCountOf(const QString& chatter) const override
    {
        for (const Entry& e : entries)
            if (e.chatter == chatter)
                return e.unread;
        return 0;
    }
    bool markAllRead(const QString& chatter, bool) override
    {
        markedRead << chatter;
        return true;
    }
    bool removeConversationByChatter(const QString& chatter, bool, bool) override
    {
        removed << chatter;
        // remove_if moves the kept entries forward in their order and erase cuts off the rest, so
        // the next conversations() call no longer returns the deleted one.
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.chatter == chatter; }),
                      entries.end());
        return true;
    }
    QList<Group> groupList() const override { return groups; }
};

class ConversationListTest : public hometest::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        auto client = std::make_unique<Conversations>();
        // The raw pointer is taken while client still owns the object; setShared below moves it
        // away.
        im = client.get();
        const qint64 base = 1765000000000;
        // The entries are not in time order, so the list has to sort them: g77 (+5000), g99
        // (+4000), 2004 (+3000), 2001 (+1000), and 2003 last, as it has no message. g99 is a group
        // that the groups list below leaves out.
        im->entries = {
            {"2001", ConversationType::Chat, base + 1000, MessageBodyType::Text, "你好", 2},
            {"g77", ConversationType::GroupChat, base + 5000, MessageBodyType::Image, "", 0},
            {"2003", ConversationType::Chat, 0, MessageBodyType::Text, "", 0},
            {"2004", ConversationType::Chat, base + 3000, MessageBodyType::Video, "", 1},
            {"g99", ConversationType::GroupChat, base + 4000, MessageBodyType::Voice, "", 0},
        };
        Group group;
        group.groupId = QStringLiteral("g77");
        group.groupSubject = QStringLiteral("三班家长群");
        im->groups = {group};
        Client::setShared(std::move(client));
        // Takes the place of the real chat screen and notes what was asked for: "g77 group" for a
        // group, the bare id for a person.
        shell::ShellScreens::shared().chat = [this](const QString& chatter, bool isGroup) -> ui::ViewController* {
            opened << chatter + (isGroup ? QStringLiteral(" group") : QString());
            return new ui::ViewController;
        };
        list = new HomeConversationList;
        open(list);
    }
    QStringList chatters() const
    {
        QStringList out;
        for (const ConversationPtr& c : list->dataSource)
            out << c->chatter();
        return out;
    }
    Conversations* im = nullptr;
    HomeConversationList* list = nullptr;
    QStringList opened;
};

TEST_F(ConversationListTest, TheThreeNewestShowWithNameSummaryAndBadge)
{
    // dataSource holds all five conversations although the table shows three rows, which is why
    // indexes 3 and 4 can be used further down.
    EXPECT_EQ(chatters(), (QStringList{"g77", "g99", "2004", "2001", "2003"}));
    EXPECT_EQ(list->tableView->numberOfRows(0), 3);
    const QStringList rows = ui::TestDriver::rowTexts(list->tableView);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.at(0).contains(QStringLiteral("三班家长群")));
    EXPECT_TRUE(rows.at(0).contains(QStringLiteral("[图片]")));
    EXPECT_TRUE(rows.at(1).contains(QStringLiteral("[声音]")));
    // A video has no summary, a text is its own summary, and a conversation without messages has
    // no time to show.
    EXPECT_EQ(HomeConversationList::subTitleMessageByConversation(list->dataSource.at(2)), QString()); // video
    EXPECT_EQ(HomeConversationList::subTitleMessageByConversation(list->dataSource.at(3)), QStringLiteral("你好"));
    EXPECT_EQ(HomeConversationList::lastMessageTimeByConversation(list->dataSource.at(4)), QString());
    screenshotForReview(QStringLiteral("home-conversations"));
}

TEST_F(ConversationListTest, OpeningAConversationMarksItReadOnlyWhenTheChatOpens)
{
    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView, 0));
    settle();
    EXPECT_EQ(opened, QStringList{"g77 group"});
    // The title is the subject from the client's group list, not the group's id.
    EXPECT_EQ(ui::TestDriver::navigationTitle(top()->navigationController()), QStringLiteral("三班家长群"));
    EXPECT_EQ(im->markedRead, QStringList{"g77"});
    // Back to the list, so that the next selection starts from it again.
    nav_->popViewController(false);
    settle();

    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView, 1)); // a group the client does not list
    // g99 is stopped before the chat opener is called, so both counts stay at one.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(im->markedRead.size(), 1);

    shell::ShellScreens::shared().chat = nullptr; // no chat screen yet: nothing opens, nothing is read
    // Row 2 is 2004, a conversation with one person, so no group lookup can stop it; the empty
    // opener is the only thing that differs from a normal opening.
    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView, 2));
    EXPECT_EQ(im->markedRead.size(), 1);
    EXPECT_EQ(top(), list);
}

TEST_F(ConversationListTest, DeletingWhileMoreThanThreeRemainKeepsTheListWhole)
{
    ASSERT_TRUE(ui::TestDriver::swipeDelete(list->tableView, 0));
    settle();
    EXPECT_EQ(im->removed, QStringList{"g77"});
    // Five less one leaves four, so 2001 moves up into the third row: the table loses one row and
    // gains another in the same deletion, and its row count must still agree.
    EXPECT_EQ(list->tableView->numberOfRows(0), 3);
    EXPECT_TRUE(ui::TestDriver::rowTexts(list->tableView).value(0).contains(QStringLiteral("g99")));
}

TEST_F(ConversationListTest, SearchLooksThroughEveryConversationById)
{
    // "200" is part of 2001, 2003 and 2004 but of neither group id. 2001 and 2003 are below the
    // three visible rows, so finding them shows that the search covers the whole dataSource.
    ASSERT_TRUE(ui::TestDriver::type(list->searchBar->textField(), QStringLiteral("200")));
    RealtimeSearchUtil::currentUtil().waitUntilIdle();
    ui::TableView* results = list->searchController->searchResultsTableView();
    // The search being idle does not mean that the table shows its results yet; until() keeps the
    // main queue running until the three rows are there.
    ASSERT_TRUE(until([&] { return ui::TestDriver::rowTexts(results).size() == 3; }));
    const QStringList found = ui::TestDriver::rowTexts(results);
    // The results keep the list's order, newest first, rather than the order of the ids.
    const QStringList expected{"2004", "2001", "2003"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(found[i].contains(expected[i])) << i << ": " << found.join(" / ").toStdString();
}

TEST_F(ConversationListTest, SummaryPanels)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("新的"), QStringLiteral("PushNotifNum"));
    // Nothing in the app posts to the summary panels: no notification reaches them.
    const auto showPush = [&] { testsupport::sideDoor("no notification reaches the summary panels", [&] { list->showPushNotif(); }); };
    const auto showNotice = [&](const QVariant& notice) {
        testsupport::sideDoor("no notification reaches the summary panels", [&] { list->showxxtNotif(notice); });
    };
    showPush();
    EXPECT_EQ(list->pushNotifNum->text(), QStringLiteral("新的"));
    // Two characters were shown as they are; three are replaced by "N".
    defaults.setString(QStringLiteral("三个字"), QStringLiteral("PushNotifNum"));
    showPush();
    EXPECT_EQ(list->pushNotifNum->text(), QStringLiteral("N"));

    // The key starts with the user id that HomeTest::SetUp logs in, 1001. A count of 8 is shown as
    // a number, while 9 further down becomes "N".
    defaults.setInteger(8, QStringLiteral("1001num_xxt"));
    // An empty notice leaves the "empty" view showing; the later one with a fromuname puts that
    // name in the title and hides the view.
    showNotice(QVariant());
    EXPECT_EQ(list->xxt_num->text(), QStringLiteral("8"));
    EXPECT_FALSE(list->xxt_sms_empty_view->isHidden());
    defaults.setInteger(9, QStringLiteral("1001num_xxt"));
    showNotice(QVariantMap{{QStringLiteral("fromuname"), QStringLiteral("张老师")}});
    EXPECT_EQ(list->xxt_num->text(), QStringLiteral("N"));
    EXPECT_EQ(list->xxt_title->text(), QStringLiteral("张老师"));
    EXPECT_TRUE(list->xxt_sms_empty_view->isHidden());
}

} // namespace
