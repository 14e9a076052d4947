// IM groups against the private chat server and the loopback contacts state:
// the creation chain for a school, the directory with joining and applying,
// and the detail screen's member changes, dissolving and leaving.
#include "ContactsTest.h"

#include "support/SideDoor.h"

#include "platform/core/RunLoop.h"

#include "contacts/ApplyViewController.h"
#include "contacts/ChatGroupDetailViewController.h"
#include "contacts/ChatRoomViewController.h"
#include "contacts/ContactSelectionViewController.h"
#include "contacts/ContactView.h"
#include "contacts/ContactsScreens.h"
#include "contacts/CreateGroupViewController.h"
#include "contacts/GroupScreens.h"
#include "contacts/PublicGroupDetailViewController.h"
#include "contacts/PublicGroupListViewController.h"
#include "foundation/cells/InterfaceCells.h"
#include "foundation/search/TSSearch.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "models/store/ContactCache.h"
#include "models/reply/ChatContactModels.h"
#include "models/session/LoginCache.h"
#include "models/store/ChatDB.h"
#include "models/store/NoticeCommand.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/overlays/BlurredModalView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/text/TextField.h"
#include "platform/testing/DoubleClick.h"
#include "serverclient/OAuthClient.h"
#include "shell/ShellScreens.h"

#include <QFile>
#include <QImage>

#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace contactstest;
using namespace contacts;
using ui::TestDriver;

namespace {

class GroupsTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        loginApp(QStringLiteral("王老师"), chatPort());
        atSchool();
    }
    //! Where the app's IM client reaches the chat server (0: straight to it).
    virtual int chatPort() { return 0; }
    //! The delete mode as drawn: a delete key shows on some member's tile.
    static bool deleteModeShown(ChatGroupDetailViewController* detail)
    {
        for (ContactView* tile : detail->tiles())
            if (TestDriver::isOnScreen(tile->deleteButton()))
                return true;
        return false;
    }
    //! The applications list showing one stored application to join the group.
    ApplyViewController* listWithApplication(const QString& groupId, const QString& groupName, const QString& applicant)
    {
        IMInfo n = NoticeCommand::make(NoticeCommand::Event::GroupApplication, groupName);
        n.groupid = groupId;
        n.groupname = groupName;
        n.infouserid = applicant;
        ChatDB db;
        db.createDataBase();
        db.saveIMInfo(n);
        auto* list = ApplyViewController::shareController();
        open(list);
        return list;
    }
    bool joined(const QString& groupId)
    {
        for (const auto& g : app().groupList())
            if (g.groupId == groupId)
                return true;
        return false;
    }
};

TEST_F(GroupsTest, CreationChainChecksCreatesStyleTwoRecordsAndCachesOnce)
{
    QString member;
    friendPeer(QStringLiteral("李明"), &member);
    auto* nav = open(new ui::ViewController);
    auto* form = new CreateGroupViewController;
    nav->pushViewController(form, false);
    TestDriver::settle();
    // Eleven characters with a plain keyboard are cut to ten at once.
    TestDriver::type(form->textField(), QStringLiteral("三年级一班家长交流群啊"));
    EXPECT_EQ(form->textField()->text(), QStringLiteral("三年级一班家长交流群"));

    ASSERT_TRUE(TestDriver::tap(form->schoolButton()));
    TestDriver::settle();
    ASSERT_NE(form->listView(), nullptr);
    EXPECT_EQ(form->listView()->panel()->frame().height(), 115) << "one school";
    screenshotForReview(QStringLiteral("group-creation-popover"));
    ASSERT_TRUE(TestDriver::tap(form->listView()->doneButton()));
    TestDriver::settle();
    EXPECT_EQ(form->my_schoolid, QStringLiteral("301"));

    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, QStringLiteral("添加成员")));
    TestDriver::settle();
    auto* picker = qobject_cast<ContactSelectionViewController*>(TestDriver::topScreen(nav));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->contactsSource, QStringList{member});
    int letter = 0; // the one friend's section
    while (letter < picker->tableView()->numberOfSections() && picker->tableView()->numberOfRows(letter) == 0)
        ++letter;
    ASSERT_TRUE(TestDriver::selectRow(picker->tableView(), 0, letter));
    EXPECT_EQ(picker->doneButton()->currentTitle(), QStringLiteral("确定(1)"));
    screenshotForReview(QStringLiteral("member-picker"));
    ASSERT_TRUE(TestDriver::tap(picker->doneButton()));
    TestDriver::settle();
    EXPECT_EQ(form->source.value_or(QStringList()), QStringList{member});

    ASSERT_TRUE(TestDriver::tap(form->doneButton()));
    ASSERT_TRUE(TestDriver::tap(form->doneButton())); // a second "确定" while the chain runs does nothing
    ASSERT_TRUE(until([&] { return countOf("creategroup") == 1; }));
    TestDriver::settle();
    EXPECT_EQ(countOf("checkgroup"), 1);
    const auto created = server().requestsTo("creategroup").first();
    const QString groupId = created.formValue("xqgroupid");
    EXPECT_EQ(created.formValue("memberids"), me() + "," + member);
    EXPECT_EQ(created.formValue("schoolid"), QStringLiteral("301"));
    EXPECT_TRUE(state.hasGroup(groupId));
    ASSERT_TRUE(until([&] { return TestDriver::topScreen(nav) != form; })) << "the form closes";
    EXPECT_EQ(ContactCache::getGroupInfo(groupId).groupname, QStringLiteral("三年级一班家长交流群"));
    platform::im::Group info;
    app().asyncFetchGroupInfo(groupId, [&](const platform::im::Group& g, const platform::im::OptionalError&) { info = g; });
    ASSERT_TRUE(until([&] { return !info.groupId.isEmpty(); }));
    EXPECT_EQ(info.groupStyle, platform::im::GroupStyle::PublicJoinNeedApproval);
}

TEST_F(GroupsTest, DetailOfAGroupMadeWithTheDemoServersNamesTheOwnerAndTheSchool)
{
    // The servers as the app's run script starts them: the teacher's schools
    // from the demo replies, the group directory's schools from the seed.
    QFile seed(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES "/../contacts-state.json"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    state.load(QJsonDocument::fromJson(seed.readAll()).object());
    QFile schools(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES "/getteacherschoolbyuid.json"));
    ASSERT_TRUE(schools.open(QIODevice::ReadOnly));
    server().setFixture("getteacherschoolbyuid", QJsonDocument::fromJson(schools.readAll()).object());
    LoginCache::shareInstance().p_schoollist.clear();
    serverclient::OAuthClient::sharedClient().getTeacherschoolList();
    ASSERT_TRUE(until([] { return !LoginCache::shareInstance().p_schoollist.isEmpty(); }));

    auto* nav = open(new ui::ViewController);
    auto* form = new CreateGroupViewController;
    nav->pushViewController(form, false);
    TestDriver::settle();
    TestDriver::type(form->textField(), QStringLiteral("三年级家校群"));
    ASSERT_TRUE(TestDriver::pressReturn(form->textField())); // "完成" puts the keyboard away from "确定"
    ASSERT_TRUE(TestDriver::tap(form->schoolButton()));
    TestDriver::settle();
    ASSERT_NE(form->listView(), nullptr);
    ASSERT_TRUE(TestDriver::tap(form->listView()->doneButton()));
    TestDriver::settle();
    ASSERT_TRUE(TestDriver::tap(form->doneButton()));
    ASSERT_TRUE(until([&] { return TestDriver::topScreen(nav) != form; })) << "the chain ends";
    ASSERT_EQ(countOf("creategroup"), 1);
    const QString groupId = server().requestsTo("creategroup").first().formValue("xqgroupid");

    // The owner has no group nickname: the row names the owner as the server
    // knows the owner; the school is the one chosen in the form.
    TestDriver::settle(); // the form's pop has ended
    auto* detail = new ChatGroupDetailViewController(groupId);
    nav->pushViewController(detail, false);
    ASSERT_EQ(TestDriver::topScreen(nav), detail);
    auto detailOf = [&](int row) {
        ui::TableViewCell* cell = detail->tableView()->cellForRow(ui::IndexPath::forRow(row, 0));
        return cell ? cell->detailTextLabel()->text() : QString();
    };
    EXPECT_TRUE(until([&] { return detailOf(2) == QStringLiteral("王老师") && detailOf(4) == QStringLiteral("实验小学"); }))
        << detailOf(2).toStdString() << " / " << detailOf(4).toStdString();
    screenshotForReview(QStringLiteral("group-detail-owner-and-school"));
}

TEST_F(GroupsTest, RefusedRegistrationTakesTheImGroupAway)
{
    server().setReply("creategroup", QJsonObject{{"code", "1"}, {"msg", "服务器拒绝"}});
    auto* form = new CreateGroupViewController;
    open(form);
    TestDriver::type(form->textField(), QStringLiteral("兴趣小组"));
    ASSERT_TRUE(TestDriver::pressReturn(form->textField()));
    TestDriver::settle();
    form->my_schoolid = QStringLiteral("301"); // the school list's own road is tested above
    ASSERT_TRUE(TestDriver::tap(form->doneButton()));
    ASSERT_TRUE(until([&] { return countOf("creategroup") == 1; }))
        << countOf("checkgroup") << " " << TestDriver::visibleTexts().join(",").toStdString();
    const QString groupId = server().lastRequest().formValue("xqgroupid");
    platform::im::OptionalError error;
    bool answered = false;
    ASSERT_TRUE(until([&] {
        answered = false;
        app().asyncFetchGroupInfo(groupId, [&](const platform::im::Group&, const platform::im::OptionalError& e) {
            error = e;
            answered = true;
        });
        return until([&] { return answered; }) && error.has_value();
    }));
    EXPECT_FALSE(form->isCreating()) << "the form may try again";
}

TEST_F(GroupsTest, DirectoryFindsGroupsJoinsOpenOnesAndAppliesToTheOthers)
{
    QString ownerName;
    XmppClient& owner = peer(QStringLiteral("李老师"), &ownerName);
    const auto open3 = create(owner, QStringLiteral("书法兴趣组"), platform::im::GroupStyle::PublicOpenJoin);
    const auto apply2 = create(owner, QStringLiteral("足球兴趣组"), platform::im::GroupStyle::PublicJoinNeedApproval);
    state.addGroup({open3.groupId, open3.groupSubject, QStringLiteral("301"), ownerName, {}, {}});
    state.addGroup({apply2.groupId, apply2.groupSubject, QStringLiteral("301"), ownerName, {}, {}});

    auto* directory = new PublicGroupListViewController;
    auto* nav = open(directory);
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, QStringLiteral("搜索")));
    EXPECT_EQ(countOf("getchatgrouplist"), 0) << "an empty name is not searched";
    TestDriver::type(directory->textField(), QStringLiteral("兴趣"));
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, QStringLiteral("搜索")));
    ASSERT_TRUE(until([&] { return directory->dataSource.size() == 2; }))
        << server().lastRequest().formValue("schoolid").toStdString() << " " << countOf("getchatgrouplist");
    EXPECT_EQ(server().lastRequest().formValue("schoolid"), QStringLiteral("301"));

    // The open group is joined at once and the detail closes.
    int row3 = directory->dataSource[0].xqgroupid == open3.groupId ? 0 : 1;
    ASSERT_TRUE(TestDriver::selectRow(directory->tableView(), row3));
    TestDriver::settle();
    auto* detail = qobject_cast<PublicGroupDetailViewController*>(TestDriver::topScreen(nav));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(until([&] { return detail->footerButton()->isEnabled(); }));
    EXPECT_TRUE(until([&] { return detail->ownerName == QStringLiteral("李老师"); }));
    // The picture is of the screen with its answers in and settled: the
    // loading overlay has faded out and the directory's hint ("请输入要查找的
    // 聊天组", 2 s) has gone, both on the virtual clock, which only the test
    // moves. How far it had moved by the answers depended on when they came.
    EXPECT_TRUE(until([&] {
        platform::Clock::advance(0.1);
        return !TestDriver::showsText(QStringLiteral("正在加载..."));
    }));
    TestDriver::settle(2.5);
    EXPECT_FALSE(TestDriver::showsText(QStringLiteral("请输入要查找的聊天组")));
    EXPECT_TRUE(detail->tableView()->textsForRow(ui::IndexPath::forRow(0, 0)).contains(QStringLiteral("李老师")));
    screenshotForReview(QStringLiteral("public-group-detail"));
    ASSERT_TRUE(TestDriver::tap(detail->footerButton()));
    ASSERT_TRUE(until([&] { return joined(open3.groupId); }));
    ASSERT_TRUE(until([&] { return TestDriver::topScreen(nav) == directory; }));

    // The other asks its owner, who accepts.
    struct Owner : platform::im::Delegate {
        QString applicant, reason;
        void didReceiveApplyToJoinGroup(const QString&, const QString&, const QString& a, const QString& r) override
        {
            applicant = a;
            reason = r;
        }
    } heard;
    owner.addDelegate(&heard);
    TestDriver::settle(1.0);
    ASSERT_TRUE(TestDriver::selectRow(directory->tableView(), 1 - row3));
    TestDriver::settle();
    detail = qobject_cast<PublicGroupDetailViewController*>(TestDriver::topScreen(nav));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(until([&] { return detail->footerButton()->isEnabled(); }));
    EXPECT_TRUE(until([&] {
        platform::Clock::advance(0.1); // the loading overlay fades out over the button
        return !TestDriver::showsText(QStringLiteral("正在加载..."));
    }));
    TestDriver::settle(1.0);
    ASSERT_TRUE(TestDriver::tap(detail->footerButton()));
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->title(), QStringLiteral("是否加入聊天组"));
    ASSERT_TRUE(TestDriver::tapAlertButton(1));
    ASSERT_TRUE(until([&] { return !heard.applicant.isEmpty(); }));
    EXPECT_EQ(heard.applicant, me());
    EXPECT_EQ(heard.reason, QStringLiteral("请求加入足球兴趣组"));
    EXPECT_TRUE(until([&] { return detail->isHaveSendRequest; }));
    std::optional<platform::im::OptionalError> accepted;
    owner.asyncAcceptApplyJoinGroup(apply2.groupId, apply2.groupSubject, me(),
                                    [&](const platform::im::OptionalError& e) { accepted = e; });
    ASSERT_TRUE(until([&] { return accepted.has_value(); }));
    EXPECT_FALSE(*accepted);
    ASSERT_TRUE(until([&] { return joined(apply2.groupId); }));
    owner.removeDelegate(&heard);
}

// Accepting a join application waits for the chat server: a refusal (here the
// user is not the group's owner) shows "接受失败" and leaves the notice to do.
TEST_F(GroupsTest, AJoinAcceptedWhileTheServerRefusesStaysToDo)
{
    QString ownerName, applicant;
    XmppClient& owner = peer(QStringLiteral("李老师"), &ownerName);
    peer(QStringLiteral("赵家长"), &applicant);
    const auto g = create(owner, QStringLiteral("足球兴趣组"), platform::im::GroupStyle::PublicJoinNeedApproval);
    auto* list = listWithApplication(g.groupId, g.groupSubject, applicant);
    ASSERT_EQ(list->applyArray.size(), 1);
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), 0));
    ChatDB db;
    db.createDataBase();
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("接受失败，请重新操作")); }));
    TestDriver::settle();
    EXPECT_TRUE(NoticeCommand::isPending(db.findAllIMInfo().first()));
    EXPECT_TRUE(NoticeCommand::isPending(list->applyArray.first()));
    EXPECT_EQ(countOf("groupaddperson"), 0);
}

// A group notice's long title is cut before the date drawn on its line.
TEST_F(GroupsTest, AGroupNoticeTitleEndsBeforeItsDate)
{
    auto* list = listWithApplication(QStringLiteral("g1"), QStringLiteral("三年级二班家长委员会周末活动群"),
                                     QStringLiteral("nobody"));
    ASSERT_EQ(list->applyArray.size(), 1);
    auto* cell = qobject_cast<contacts::ApplyItemCell*>(list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    cell->layoutIfNeeded();
    ASSERT_FALSE(cell->timeLabel->text().isEmpty());
    const ui::Rect title = TestDriver::screenFrame(cell->titleLabel);
    const ui::Rect date = TestDriver::screenFrame(cell->timeLabel);
    const double dateLeft = date.right() - cell->timeLabel->sizeThatFits(ui::Size(date.width(), date.height())).width();
    EXPECT_LE(title.right(), dateLeft) << "the title runs into the date";
    EXPECT_GT(title.width(), 100);
}

TEST_F(GroupsTest, UnknownGroupSaysSoAndKeepsTheButtonOff)
{
    auto* detail = new PublicGroupDetailViewController(QStringLiteral("gnosuchgroup"));
    open(detail);
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("未查到此聊天组信息")); }));
    EXPECT_FALSE(detail->footerButton()->isEnabled());
    testsupport::sideDoor("an unknown group draws no rows: the description row's answer is asked of the screen itself",
                          [&] { detail->didSelectRow(*detail->tableView(), ui::IndexPath::forRow(1, 0)); });
    ASSERT_EQ(ui::BlurredModalView::visibleViews().size(), 1);
    EXPECT_EQ(ui::BlurredModalView::visibleViews().first()->message(), QStringLiteral("无"));
    TestDriver::pressEscape();
    EXPECT_TRUE(ui::BlurredModalView::visibleViews().isEmpty());
}

// A public group's detail seen by someone outside it is titled with the
// group's name, whether the directory opened it or it was opened by name; a
// directory entry without a name goes by its id, as its row.
TEST_F(GroupsTest, APublicGroupsDetailIsTitledForSomeoneOutsideIt)
{
    QString ownerName;
    XmppClient& owner = peer(QStringLiteral("李老师"), &ownerName);
    const auto named = create(owner, QStringLiteral("书法兴趣组"), platform::im::GroupStyle::PublicJoinNeedApproval);
    const auto nameless = create(owner, QStringLiteral("足球兴趣组"), platform::im::GroupStyle::PublicJoinNeedApproval);
    state.addGroup({named.groupId, named.groupSubject, QStringLiteral("301"), ownerName, {}, {}});
    state.addGroup({nameless.groupId, QString(), QStringLiteral("301"), ownerName, {}, {}});
    contacts::registerScreens();

    auto* home = new ui::ViewController;
    auto* nav = open(home);
    ASSERT_NE(shell::ShellScreens::shared().open(QStringLiteral("publicgroup:") + named.groupId, home, false), nullptr);
    TestDriver::settle();
    EXPECT_TRUE(until([&] { return TestDriver::navigationTitle(nav) == QStringLiteral("书法兴趣组"); }))
        << "opened by name: " << TestDriver::navigationTitle(nav).toStdString();
    nav->popViewController(false);
    TestDriver::settle();

    auto* directory = new PublicGroupListViewController;
    nav->pushViewController(directory, false);
    TestDriver::settle();
    // The server's entry comes without a name.
    server().setReply(QStringLiteral("getchatgrouplist"),
                      QJsonObject{{"code", "0"},
                                  {"chatgrouplist", QJsonArray{QJsonObject{{"xqgroupid", nameless.groupId},
                                                                           {"schoolid", "301"}}}}});
    TestDriver::type(directory->textField(), QStringLiteral("足球"));
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, QStringLiteral("搜索")));
    ASSERT_TRUE(until([&] { return directory->tableView()->numberOfRows(0) == 1; }));
    EXPECT_TRUE(TestDriver::rowTexts(directory->tableView()).value(0).contains(nameless.groupId));
    ASSERT_TRUE(TestDriver::selectRow(directory->tableView(), 0));
    TestDriver::settle();
    EXPECT_EQ(TestDriver::navigationTitle(nav), nameless.groupId);
}

// A public group's detail offers its owner and its members no join: they are in.
TEST_F(GroupsTest, OwnerAndMemberOfAPublicGroupAreOfferedNoJoin)
{
    QString ownerName;
    XmppClient& other = peer(QStringLiteral("李老师"), &ownerName);
    const auto mine = create(app(), QStringLiteral("书法兴趣组"), platform::im::GroupStyle::PublicOpenJoin);
    const auto theirs = create(other, QStringLiteral("足球兴趣组"), platform::im::GroupStyle::PublicJoinNeedApproval, {me()});
    ASSERT_TRUE(until([&] { return joined(theirs.groupId); }));
    for (const auto& g : {mine, theirs}) {
        SCOPED_TRACE(g.groupSubject.toStdString());
        auto* detail = new PublicGroupDetailViewController(g.groupId);
        open(detail);
        ASSERT_TRUE(until([&] { return detail->nameLabel()->text() == g.groupSubject; }));
        TestDriver::settle(1.0);
        EXPECT_FALSE(detail->footerButton()->isEnabled());
        EXPECT_EQ(detail->footerButton()->currentTitle(), QStringLiteral("已加入"));
    }
}

TEST_F(GroupsTest, ALongDescriptionLeavesTheRowItsTitleOnBothDetailScreens)
{
    const QString description = QStringLiteral(
        "本群用于三年级二班家长交流孩子的学习情况、作业完成情况以及学校的各类活动安排，请各位家长文明发言，不发广告，"
        "不刷屏，有事请私聊班主任老师。每周五下午放学前会在群里发布下周的作业安排和活动通知，请大家及时查看，谢谢大家的理解、配合与支持！");
    ASSERT_EQ(description.size(), 118);
    QString ownerName;
    XmppClient& owner = peer(QStringLiteral("李老师"), &ownerName);
    const auto g = create(owner, QStringLiteral("家长委员会"), platform::im::GroupStyle::PublicJoinNeedApproval, {me()},
                          description);
    ASSERT_TRUE(until([&] { return joined(g.groupId); }));

    auto* nav = open(new ui::ViewController);
    auto* publicDetail = new PublicGroupDetailViewController(g.groupId);
    auto* memberDetail = new ChatGroupDetailViewController(g.groupId);
    const struct {
        const char* screen;
        ui::ViewController* detail;
        std::function<ui::TableView*()> table;
        int row;
    } screens[] = {
        {"public group detail", publicDetail, [&] { return publicDetail->tableView(); }, 1},
        {"group detail", memberDetail, [&] { return memberDetail->tableView(); }, 3},
    };
    for (const auto& c : screens) {
        SCOPED_TRACE(c.screen);
        nav->pushViewController(c.detail, true);
        TestDriver::settle();
        const ui::IndexPath ip = ui::IndexPath::forRow(c.row, 0);
        ASSERT_TRUE(until([&] {
            ui::TableViewCell* cell = c.table()->cellForRow(ip);
            return cell && cell->detailTextLabel()->text() == description;
        }));
        TestDriver::settle(2.5); // the loading hint has gone
        ui::TableViewCell* cell = c.table()->cellForRow(ip);
        cell->layoutIfNeeded();
        ui::Label* title = cell->textLabel();
        ui::Label* value = cell->detailTextLabel();
        // The title stands whole at the left; the value takes one line in what is left, cut.
        EXPECT_TRUE(TestDriver::isOnScreen(title));
        EXPECT_EQ(title->text(), QStringLiteral("聊天组简介"));
        EXPECT_GE(title->width(), ui::Text::widthWithFont(title->text(), title->font()));
        EXPECT_TRUE(TestDriver::isOnScreen(value));
        EXPECT_LE(TestDriver::screenFrame(title).right(), TestDriver::screenFrame(value).left());
        EXPECT_LE(TestDriver::screenFrame(value).right(), TestDriver::screenFrame(cell).right());
        EXPECT_EQ(value->drawnLineRects().size(), 1);
        // The whole text is one tap away.
        ASSERT_TRUE(TestDriver::selectRow(c.table(), c.row));
        TestDriver::settle();
        ASSERT_EQ(ui::BlurredModalView::visibleViews().size(), 1);
        EXPECT_EQ(ui::BlurredModalView::visibleViews().first()->message(), description);
        TestDriver::pressEscape();
        TestDriver::settle();
        EXPECT_TRUE(ui::BlurredModalView::visibleViews().isEmpty());
        nav->popViewController(true);
        TestDriver::settle();
    }
}

TEST_F(GroupsTest, ALongPressOnAMemberTileEntersDeleteModeAndItsButtonRemovesTheMember)
{
    QString a, b;
    friendPeer(QStringLiteral("李明"), &a);
    friendPeer(QStringLiteral("张华"), &b);
    const auto g = create(app(), QStringLiteral("家长群"), platform::im::GroupStyle::PublicJoinNeedApproval, {a, b});
    state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), me(), {a, b}, {}});
    auto* detail = new ChatGroupDetailViewController(g.groupId);
    open(detail);
    // The grid is built again as each of the screen's replies arrives (the
    // group, its members' names, its school): the tiles to press are those of
    // the last build.
    ASSERT_TRUE(until([&] {
        return detail->tiles().size() == 3 && serverclient::JSONReplyOperation::outstanding() == 0;
    }));
    drain();
    auto tileOf = [&](const QString& member) -> ContactView* {
        for (ContactView* tile : detail->tiles())
            if (tile->property("member").toString() == member)
                return tile;
        return nullptr;
    };
    ContactView* target = tileOf(a);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(TestDriver::isOnScreen(target));

    // A short tap on a tile is no long press.
    EXPECT_TRUE(TestDriver::tap(target));
    EXPECT_FALSE(deleteModeShown(detail));
    TestDriver::longPress(target, 0.8);
    ASSERT_TRUE(deleteModeShown(detail)) << "the press on the tile reaches the grid's long press";
    EXPECT_FALSE(tileOf(me())->isEditing());
    target = tileOf(a);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(TestDriver::isOnScreen(target->deleteButton()));

    ASSERT_TRUE(TestDriver::tap(target->deleteButton()));
    ASSERT_TRUE(until([&] { return countOf("groupdelperson") == 1; }));
    EXPECT_EQ(server().requestsTo("groupdelperson").first().formValue("memberids"), a);
    ASSERT_TRUE(until([&] { return detail->tiles().size() == 2 && !tileOf(a); }));
    // The delete button keeps its tap from the screen's tap: the delete mode stays on.
    EXPECT_TRUE(deleteModeShown(detail));
    ui::TableViewCell* idRow = detail->tableView()->cellForRow(ui::IndexPath::forRow(1, 0));
    ASSERT_NE(idRow, nullptr);
    EXPECT_TRUE(TestDriver::tap(idRow));
    EXPECT_FALSE(deleteModeShown(detail)) << "a tap beside the tiles ends it";
}

TEST_F(GroupsTest, OwnerRemovesAMemberInDeleteModeAndDissolvesOnlyAfterTheServerAgrees)
{
    QString a, b;
    XmppClient& pa = friendPeer(QStringLiteral("李明"), &a);
    friendPeer(QStringLiteral("张华"), &b);
    (void)pa;
    const auto g = create(app(), QStringLiteral("家委会"), platform::im::GroupStyle::PublicJoinNeedApproval, {a, b});
    state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), me(), {a, b}, {}});
    auto* detail = new ChatGroupDetailViewController(g.groupId);
    open(detail);
    // Settled: the school's answer has rebuilt the screen and the members'
    // names are in (the picture below is of the screen as it stays).
    ASSERT_TRUE(until([&] {
        return detail->tiles().size() == 3 && !detail->dissolveButton()->isHidden()
               && TestDriver::showsText(QStringLiteral("实验小学")) && serverclient::JSONReplyOperation::outstanding() == 0;
    }));
    TestDriver::settle();
    EXPECT_TRUE(detail->exitButton()->isHidden());
    EXPECT_EQ(detail->addButton()->frame().topLeft(), ui::Point(3 * 60 + 5, 10)) << "the add cell after three tiles";

    ASSERT_TRUE(TestDriver::longPress(detail->tiles().first(), 0.8));
    ASSERT_TRUE(deleteModeShown(detail));
    for (ContactView* tile : detail->tiles())
        EXPECT_EQ(tile->isEditing(), tile->property("member").toString() != me()) << "the own tile keeps no button";
    screenshotForReview(QStringLiteral("group-detail-delete-mode"));
    ContactView* target = nullptr;
    for (ContactView* tile : detail->tiles())
        if (tile->property("member").toString() == a)
            target = tile;
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(TestDriver::tap(target->deleteButton()));
    ASSERT_TRUE(until([&] { return countOf("groupdelperson") == 1; }));
    EXPECT_EQ(server().requestsTo("groupdelperson").first().formValue("memberids"), a);
    ASSERT_TRUE(until([&] { return detail->tiles().size() == 2; }));
    EXPECT_TRUE(deleteModeShown(detail)) << "the delete mode stays";
    ASSERT_TRUE(TestDriver::tap(detail->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)))); // beside the tiles
    EXPECT_FALSE(deleteModeShown(detail));

    // Dissolving: Esc and closing do not press "解散"; a refusal stops the chain.
    int removeAll = 0, exits = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("RemoveAllMessages"), [&](const platform::Notification&) { ++removeAll; });
    center.addObserver(this, QStringLiteral("ExitGroup"), [&](const platform::Notification&) { ++exits; });
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("解散聊天组")));
    TestDriver::pressEscape();
    TestDriver::settle();
    ASSERT_NE(TestDriver::currentAlert(), nullptr) << "Esc leaves the dissolve question open";
    EXPECT_EQ(TestDriver::currentAlert()->buttonTitleAtIndex(0), QStringLiteral("解散"));
    server().setReply("groupdismiss", QJsonObject{{"code", "1"}, {"msg", "暂时不能解散"}});
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    // The chain ends when the refusal's message shows, not when the server got
    // the request: until then the screen takes no second dissolve.
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("暂时不能解散")); }));
    EXPECT_EQ(countOf("groupdismiss"), 1);
    EXPECT_EQ(countOf("setgroup"), 1);
    EXPECT_EQ(removeAll, 0);
    EXPECT_TRUE(joined(g.groupId)) << "the IM group stays while the server refuses";

    server().clearFixtures();
    state.install(server());
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("解散聊天组")));
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    ASSERT_TRUE(until([&] { return exits == 1; }));
    EXPECT_EQ(removeAll, 1);
    EXPECT_FALSE(state.hasGroup(g.groupId));
    center.removeObserver(this);
}

// "确定(1)" of the member picker clicked twice, 0.2 s apart: the picker closes
// without a slide and the second click does not reach "解散聊天组" of the
// group's detail under it.
TEST_F(GroupsTest, TwoQuickClicksOnThePickersConfirmAskNothingOfTheDetailBelow)
{
    QString a, b;
    friendPeer(QStringLiteral("李明"), &a);
    friendPeer(QStringLiteral("张华"), &b);
    const auto g = create(app(), QStringLiteral("家委会"), platform::im::GroupStyle::PublicJoinNeedApproval, {a});
    state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), me(), {a}, {}});
    auto* detail = new ChatGroupDetailViewController(g.groupId);
    ui::NavigationController* nav = open(detail);
    ASSERT_TRUE(until([&] {
        return detail->tiles().size() == 2 && !detail->dissolveButton()->isHidden()
               && serverclient::JSONReplyOperation::outstanding() == 0;
    }));
    TestDriver::settle();
    ASSERT_TRUE(TestDriver::tap(detail->addButton()));
    TestDriver::settle();
    auto* picker = qobject_cast<ContactSelectionViewController*>(TestDriver::topScreen(nav));
    ASSERT_NE(picker, nullptr);
    int letter = 0; // the one friend left to add, under its letter
    while (letter < picker->tableView()->numberOfSections() && picker->tableView()->numberOfRows(letter) == 0)
        ++letter;
    ASSERT_TRUE(TestDriver::selectRow(picker->tableView(), 0, letter));
    ASSERT_EQ(picker->doneButton()->currentTitle(), QStringLiteral("确定(1)"));
    ASSERT_TRUE(ui::doubleClick(picker->doneButton()));
    TestDriver::settle();
    EXPECT_EQ(TestDriver::topScreen(nav), detail);
    EXPECT_EQ(TestDriver::currentAlert(), nullptr) << "the second click asked to dissolve the group";
}

// The app's chat connection goes through the test proxy, to be cut.
class GroupsThroughAProxyTest : public GroupsTest {
protected:
    int chatPort() override { return proxy().port(); }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        GroupsTest::TearDown();
    }
    //! A group of the app's user with one member in its room, its detail
    //! screen open with the replies in, and the dissolve's notifications counted.
    void openGroupToDissolve()
    {
        member = &friendPeer(QStringLiteral("李明"), &memberName);
        group = create(app(), QStringLiteral("家委会"), platform::im::GroupStyle::PublicJoinNeedApproval, {memberName});
        state.addGroup({group.groupId, group.groupSubject, QStringLiteral("301"), me(), {memberName}, {}});
        ASSERT_TRUE(until([&] { return memberIsIn(); }));
        detail = new ChatGroupDetailViewController(group.groupId);
        open(detail);
        ASSERT_TRUE(until([&] {
            return !detail->dissolveButton()->isHidden() && serverclient::JSONReplyOperation::outstanding() == 0;
        }));
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(this, QStringLiteral("RemoveAllMessages"), [this](const platform::Notification&) { ++removeAll; });
        center.addObserver(this, QStringLiteral("ExitGroup"), [this](const platform::Notification&) { ++exits; });
    }
    //! Whether the member's client is in the group's room.
    bool memberIsIn() const
    {
        const auto groups = member->groupList();
        return std::any_of(groups.begin(), groups.end(), [&](const platform::im::Group& g) { return g.groupId == group.groupId; });
    }

    XmppClient* member = nullptr;
    QString memberName;
    platform::im::Group group;
    ChatGroupDetailViewController* detail = nullptr;
    int removeAll = 0;
    int exits = 0;
};

// With the chat server out of reach, a dissolve removes the group at the
// platform and fails at the chat server; once the connection is back, the
// next try finishes it there, although the platform refuses its own steps
// for a group it no longer has.
TEST_F(GroupsThroughAProxyTest, ADissolveThatFailedAtTheChatServerIsFinishedByTheNextTry)
{
    ASSERT_NO_FATAL_FAILURE(openGroupToDissolve());
    const platform::im::Group& g = group;
    proxy().setRefusing(true);
    proxy().cut();
    ASSERT_TRUE(until([&] { return !app().isConnected(); }));
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("解散聊天组")));
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("解散聊天组失败")); }));
    EXPECT_FALSE(state.hasGroup(g.groupId)) << "the platform has removed it";
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(joined(g.groupId));

    proxy().setRefusing(false);
    ASSERT_TRUE(until([&] {
        advance(1);
        return app().isConnected();
    }, 30000));
    advance(3); // the failure's text goes
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("解散聊天组")));
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    ASSERT_TRUE(until([&] { return exits == 1; })) << TestDriver::visibleTexts().join(",").toStdString();
    EXPECT_EQ(removeAll, 1);
    EXPECT_EQ(countOf("setgroup"), 2);
    EXPECT_EQ(countOf("groupdismiss"), 1) << "the platform was told once";
    EXPECT_FALSE(joined(g.groupId));
    // The room is gone at the chat server: the member finds no such group.
    std::optional<platform::im::OptionalError> fetched;
    member->asyncFetchGroupInfo(g.groupId, [&](const platform::im::Group&, const platform::im::OptionalError& e) { fetched = e; });
    ASSERT_TRUE(until([&] { return fetched.has_value(); }));
    EXPECT_TRUE(fetched->has_value());
}

// The chat server dissolves the room but its answer is lost: with the
// connection (cut), or on a connection that stays while the answer never
// comes (the request's time-out). Either way the dissolve ends with its
// failure, and the next try finishes it: a room that is gone counts as
// dissolved.
class LostDestroyAnswerTest : public GroupsThroughAProxyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LostDestroyAnswerTest, ADissolveWhoseAnswerWasLostIsFinishedByTheNextTry)
{
    const bool cut = GetParam();
    ASSERT_NO_FATAL_FAILURE(openGroupToDissolve());
    const platform::im::Group& g = group;
    proxy().setDroppingReplies(true);
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("解散聊天组")));
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    ASSERT_TRUE(until([&] { return !memberIsIn(); })) << "the chat server dissolved the room";
    EXPECT_FALSE(state.hasGroup(g.groupId));
    if (cut)
        proxy().cut();
    else
        advance(app().config().requestTimeout + 1);
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("解散聊天组失败")); }));
    EXPECT_EQ(exits, 0);

    // Back on a new connection (the old stream lost its answers).
    proxy().setDroppingReplies(false);
    proxy().cut();
    ASSERT_TRUE(until([&] { return !app().isConnected(); }));
    ASSERT_TRUE(until([&] {
        advance(1);
        return app().isConnected();
    }, 30000));
    EXPECT_TRUE(until([&] { return !joined(g.groupId); })) << "entering the room again finds it dissolved";
    advance(3); // the failure's text goes
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("解散聊天组")));
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    ASSERT_TRUE(until([&] { return exits == 1; })) << TestDriver::visibleTexts().join(",").toStdString();
    EXPECT_EQ(removeAll, 1);
    EXPECT_EQ(countOf("groupdismiss"), 1) << "the platform was told once";
}

INSTANTIATE_TEST_SUITE_P(CutOrNeverAnswered, LostDestroyAnswerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Cut" : "NeverAnswered"; });

TEST_F(GroupsTest, MemberLeavesAfterTheServerAndNicknameIsMirrored)
{
    QString ownerName;
    XmppClient& owner = peer(QStringLiteral("李老师"), &ownerName);
    const auto g = create(owner, QStringLiteral("班委群"), platform::im::GroupStyle::PublicOpenJoin);
    state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), ownerName, {me()}, {}});
    bool done = false;
    app().asyncJoinPublicGroup(g.groupId, [&](const platform::im::Group&, const platform::im::OptionalError&) { done = true; });
    ASSERT_TRUE(until([&] { return done && joined(g.groupId); }));

    auto* detail = new ChatGroupDetailViewController(g.groupId);
    open(detail);
    // Who entered an open group holds no membership of it: the owner's tile at least.
    ASSERT_TRUE(until([&] { return !detail->tiles().isEmpty() && !detail->exitButton()->isHidden(); }));
    EXPECT_TRUE(detail->dissolveButton()->isHidden());
    EXPECT_EQ(detail->addButton()->superview(), nullptr) << "a member of a style-3 group adds nobody";

    // "聊天群名片": the prompt, the name typed over the one it offers, "确定".
    ASSERT_TRUE(TestDriver::selectRow(detail->tableView(), 5));
    advance(0.5);
    auto* nickname = TestDriver::find<ui::TextField>(nullptr, [](ui::TextField* f) { return f->isFirstResponder() || !f->text().isEmpty(); });
    ASSERT_NE(nickname, nullptr);
    TestDriver::clear(nickname);
    TestDriver::type(nickname, QStringLiteral("小明爸爸"));
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("确定")));
    ASSERT_TRUE(until([&] { return countOf("groupsetmembernickname") == 1; }));
    EXPECT_EQ(server().requestsTo("groupsetmembernickname").first().formValue("membernames"), QStringLiteral("小明爸爸"));
    TestDriver::settle(); // the prompt fades out

    int exits = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("ExitGroup"),
                                                              [&](const platform::Notification&) { ++exits; });
    ASSERT_TRUE(TestDriver::tap(detail->exitButton()));
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    ASSERT_TRUE(until([&] { return exits == 1; }));
    const auto left = server().requestsTo("groupdelperson");
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().formValue("memberids"), me());
    EXPECT_TRUE(until([&] { return !joined(g.groupId); }));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(GroupsTest, ChatGroupListMarksFrequentUseOnTheServerAndInTheCache)
{
    const auto g = create(app(), QStringLiteral("教研组"), platform::im::GroupStyle::PublicJoinNeedApproval);
    state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), me(), {}, {}});
    GroupSetListInfo row;
    row.groupid = g.groupId;
    row.groupname = g.groupSubject;
    row.commonflag = QStringLiteral("0");
    ContactCache::uploadGroupInfo(row);
    int refreshes = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("refreshpage"),
                                                              [&](const platform::Notification&) { ++refreshes; });
    auto* list = new ChatRoomViewController;
    open(list);
    ASSERT_EQ(list->dataSource.size(), 1);
    EXPECT_EQ(list->tableView()->numberOfRows(0), 2) << "a teacher gets the new-group row";
    EXPECT_TRUE(list->tableView()->textsForRow(ui::IndexPath::forRow(0, 0)).contains(QStringLiteral("设置常用")));
    // "设置常用" on the row, and at once again.
    auto* row0 = qobject_cast<GroupInfoCell*>(list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(row0, nullptr);
    ASSERT_TRUE(TestDriver::tap(row0->del_bt));
    TestDriver::tryTap(row0->del_bt); // waits for the first (or lies under its overlay)
    ASSERT_TRUE(until([&] { return refreshes == 1; }));
    EXPECT_EQ(countOf("setgroup"), 1);
    EXPECT_EQ(server().requestsTo("setgroup").first().formValue("flag"), QStringLiteral("0"));
    EXPECT_EQ(ContactCache::getGroupInfo(g.groupId).commonflag, QStringLiteral("1"));
    EXPECT_EQ(state.commonflag(me(), g.groupId), QStringLiteral("1"));
    EXPECT_TRUE(list->tableView()->textsForRow(ui::IndexPath::forRow(0, 0)).contains(QStringLiteral("取消常用")));
    const QImage shot = screenshotForReview(QStringLiteral("chat-group-list"));
    // The new-group row's dashed square is drawn whole: its corners lie
    // outside the circle a group's picture is cut to.
    auto* addRow = qobject_cast<GroupInfoCell*>(list->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_NE(addRow, nullptr);
    const ui::Rect icon = TestDriver::screenFrame(addRow->group_avator);
    const double scale = shot.width() / ui::PhoneWindow::shared().screenSize().width();
    const double r = icon.width() / 2;
    int cornerInk = 0;
    for (int y = 0; y < int(icon.height()); ++y)
        for (int x = 0; x < int(icon.width()); ++x) {
            if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r + 1)
                continue;
            const QColor c = shot.pixelColor(int((icon.x() + x) * scale), int((icon.y() + y) * scale));
            if (c.red() < 235 || c.green() < 235 || c.blue() < 235)
                ++cornerInk;
        }
    EXPECT_GT(cornerInk, 20) << "the square's corners are cut away";
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(GroupsTest, MemberBlocksTheGroupInItsSettingsAndHearsItAgainAfterUnblocking)
{
    QString ownerName;
    XmppClient& owner = peer(QStringLiteral("李老师"), &ownerName);
    struct Heard : platform::im::Delegate {
        QStringList texts;
        void didReceiveMessage(const platform::im::MessagePtr& m) override { texts << m->messageBodies.value(0).text; }
    } heard;
    app().addDelegate(&heard);
    // Made a member by the owner, the user is in the group without a question.
    const auto g = create(owner, QStringLiteral("家长委员会"), platform::im::GroupStyle::PublicJoinNeedApproval, {me()});
    ASSERT_TRUE(until([&] { return joined(g.groupId); }));
    int sent = 0;
    // A group message, then a direct one, which comes after the group's.
    const auto groupMessageArrives = [&] {
        const QString text = QStringLiteral("通知%1").arg(++sent);
        owner.asyncSendMessage(platform::im::makeTextMessage(g.groupId, text, platform::im::MessageType::GroupChat), {});
        owner.asyncSendMessage(platform::im::makeTextMessage(me(), QStringLiteral("私信") + text), {});
        EXPECT_TRUE(until([&] { return heard.texts.contains(QStringLiteral("私信") + text); }));
        return heard.texts.contains(text);
    };
    const auto recordOf = [&] {
        for (const auto& group : app().groupList())
            if (group.groupId == g.groupId)
                return group;
        return platform::im::Group();
    };

    auto* settings = new GroupSettingViewController(recordOf());
    open(settings);
    EXPECT_FALSE(settings->isOwner);
    EXPECT_EQ(settings->tableView()->numberOfRows(0), 2);
    ASSERT_TRUE(TestDriver::tap(settings->blockSwitch()));
    EXPECT_EQ(settings->tableView()->numberOfRows(0), 1) << "the push row hides while blocking";
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(settings->navigationController(), QStringLiteral("保存")));
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("保存设置成功")); }))
        << TestDriver::visibleTexts().join(",").toStdString();
    EXPECT_TRUE(recordOf().isBlocked);
    EXPECT_FALSE(groupMessageArrives());
    TestDriver::settle(3.0);

    // Opened again on the new record: only the block row, on.
    settings = new GroupSettingViewController(recordOf());
    open(settings);
    EXPECT_TRUE(settings->blockSwitch()->isOn());
    EXPECT_EQ(settings->tableView()->numberOfRows(0), 1);
    ASSERT_TRUE(TestDriver::tap(settings->blockSwitch()));
    EXPECT_EQ(settings->tableView()->numberOfRows(0), 2) << "the push row is back before saving";
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(settings->navigationController(), QStringLiteral("保存")));
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("保存设置成功")); }));
    EXPECT_FALSE(recordOf().isBlocked);
    EXPECT_TRUE(groupMessageArrives());
    EXPECT_FALSE(heard.texts.contains(QStringLiteral("通知1"))) << "nothing of the blocked time comes later";
    TestDriver::settle(3.0);

    // On one visit: blocked and saved, then unblocked with the push prompt
    // off and saved again: the second save sends the unblock too.
    settings = new GroupSettingViewController(recordOf());
    open(settings);
    ASSERT_TRUE(TestDriver::tap(settings->blockSwitch()));
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(settings->navigationController(), QStringLiteral("保存")));
    ASSERT_TRUE(until([&] { return TestDriver::showsText(QStringLiteral("保存设置成功")); }));
    ASSERT_TRUE(until([&] { return recordOf().isBlocked; }));
    TestDriver::settle(3.0);
    ASSERT_TRUE(TestDriver::tap(settings->blockSwitch()));
    ASSERT_TRUE(TestDriver::tap(settings->pushSwitch()));
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(settings->navigationController(), QStringLiteral("保存")));
    ASSERT_TRUE(until([&] { return TestDriver::visibleTexts().count(QStringLiteral("保存设置成功")) == 2; }))
        << TestDriver::visibleTexts().join(",").toStdString();
    EXPECT_FALSE(recordOf().isBlocked);
    EXPECT_TRUE(groupMessageArrives());
    app().removeDelegate(&heard);
}

// Both settings changed and saved at once: two requests in flight, each with
// its own overlay and result hint; once both answered no overlay is left to
// swallow the next tap.
TEST_F(GroupsTest, SavingBothSettingsLeavesNoOverlayBehind)
{
    QString ownerName;
    XmppClient& owner = peer(QStringLiteral("李老师"), &ownerName);
    const auto g = create(owner, QStringLiteral("家长委员会"), platform::im::GroupStyle::PublicJoinNeedApproval, {me()});
    ASSERT_TRUE(until([&] { return joined(g.groupId); }));
    platform::im::Group record;
    for (const auto& group : app().groupList())
        if (group.groupId == g.groupId)
            record = group;
    ASSERT_FALSE(record.isBlocked);
    auto* settings = new GroupSettingViewController(record);
    auto* nav = open(settings);
    const auto overlaysShown = [&] {
        int shown = 0;
        for (auto* o : settings->view()->findChildren<ui::ProgressOverlay*>())
            shown += TestDriver::isOnScreen(o) ? 1 : 0;
        return shown;
    };
    ASSERT_TRUE(TestDriver::tap(settings->pushSwitch()));
    ASSERT_TRUE(TestDriver::tap(settings->blockSwitch()));
    int hints = 0;
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, QStringLiteral("保存")));
    // "正在保存..." while the requests run; a chat server quick enough to answer
    // within the tap's own events has already put the hint in its place.
    EXPECT_TRUE(overlaysShown() >= 1 || TestDriver::showsText(QStringLiteral("保存设置成功")));
    ASSERT_TRUE(until([&] {
        hints = int(TestDriver::visibleTexts().count(QStringLiteral("保存设置成功")));
        return hints == 2;
    })) << TestDriver::visibleTexts().join(",").toStdString();
    TestDriver::settle(3.0);
    EXPECT_EQ(overlaysShown(), 0) << "an overlay outlived its request";
    EXPECT_FALSE(TestDriver::showsText(QStringLiteral("正在保存...")));
    // The screen takes taps again: the block switch goes off and the push row comes back.
    ASSERT_TRUE(TestDriver::tap(settings->blockSwitch()));
    EXPECT_FALSE(settings->blockSwitch()->isOn());
    EXPECT_EQ(settings->tableView()->numberOfRows(0), 2);
}

TEST_F(GroupsTest, PeripheryScreensShowTheirGroupAndFormForReview)
{
    QString a;
    friendPeer(QStringLiteral("李明"), &a);
    const auto g = create(app(), QStringLiteral("家长志愿者"), platform::im::GroupStyle::PublicJoinNeedApproval, {a});
    bool blocked = false;
    app().asyncBlockOccupants({a}, g.groupId, [&](const platform::im::Group&, const platform::im::OptionalError&) { blocked = true; });
    ASSERT_TRUE(until([&] { return blocked; }));

    auto* bans = new GroupBansViewController(platform::im::Group::withId(g.groupId));
    auto* nav = open(bans);
    ASSERT_TRUE(until([&] { return bans->tiles().size() == 1; }));
    // The fetch's overlay fades out on the virtual clock, which nothing else
    // here moves: the list is pressed, and pictured, once it has gone.
    TestDriver::settle();
    ASSERT_TRUE(TestDriver::longPress(bans->tiles().first()));
    EXPECT_TRUE(bans->tiles().first()->isEditing());
    screenshotForReview(QStringLiteral("ban-list"));
    ASSERT_TRUE(TestDriver::tap(bans->tiles().first()->deleteButton()));
    ASSERT_TRUE(until([&] { return bans->tiles().isEmpty(); }));
    int changed = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("GroupBansChanged"),
                                                              [&](const platform::Notification&) { ++changed; });
    ASSERT_TRUE(TestDriver::tap(TestDriver::navigationBarButtons(nav).value(0))); // the drawn back button
    EXPECT_EQ(changed, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    auto* settings = new GroupSettingViewController(g);
    open(settings);
    EXPECT_TRUE(settings->isOwner);
    EXPECT_EQ(settings->tableView()->numberOfRows(0), 1) << "the owner sets the push prompt only";
    screenshotForReview(QStringLiteral("group-settings"));

    auto* mine = new GroupListViewController;
    open(mine);
    EXPECT_GE(mine->dataSource.size(), 1);

    auto* form = new CreateChatRoomViewController;
    open(form);
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(form->navigationController(), QStringLiteral("添加成员")));
    ASSERT_NE(TestDriver::currentAlert(), nullptr) << "a name first";
    EXPECT_EQ(TestDriver::currentAlert()->message(), QStringLiteral("请输入聊天组名称"));
    TestDriver::tapAlertButton(0);
    TestDriver::type(form->textField(), QStringLiteral("周末活动"));
    TestDriver::settle(); // the keyboard has slid up
    screenshotForReview(QStringLiteral("chat-room-form"));
    // The chat-room name has no length limit, unlike a school group's.
    TestDriver::type(form->textField(), QStringLiteral("家长志愿者报名群"));
    EXPECT_EQ(form->textField()->text(), QStringLiteral("周末活动家长志愿者报名群"));
    EXPECT_FALSE(TestDriver::showsText(QStringLiteral("不能超过10个字符")));
}

} // namespace
