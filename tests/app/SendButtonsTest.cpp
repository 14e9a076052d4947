// Every screen button that sends a request to the platform server, double
// clicked as a hurried person does, against the demo server (it answers at
// once): each sends its request once. The first click's reply has
// come by the second, so no loading overlay covers the button any more; the
// screens that leave after a success stay up meanwhile.
#include "DemoServerTest.h"

#include "classcircle/ClassCircleListViewController.h"
#include "classcircle/ClassCircleMemberViewController.h"
#include "classcircle/KFTextView.h"
#include "classcircle/LQReplyInputView.h"
#include "classcircle/PostCell.h"
#include "classcircle/PostListController.h"
#include "classcircle/PublishNewBlogViewController.h"
#include "classes/AddClassViewController.h"
#include "classes/BindKidsViewController.h"
#include "classes/BindKidsViews.h"
#include "classes/EditClassPasswordViewController.h"
#include "classes/ManageKidsViewController.h"
#include "models/session/LoginCache.h"
#include "notices/NoticeComposers.h"
#include "notices/NoticeSupport.h"
#include "notices/XxtPageViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/DoubleClick.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/MainViewController.h"
#include "shell/PasswordScreens.h"
#include "shell/RegisterScreens.h"
#include "shell/ShellScreens.h"
#include "shell/XQNavigationController.h"
#include "ContactsTest.h"
#include "classcircle/PersonCircleViewController.h"
#include "contacts/AddFriendViewController.h"
#include "contacts/ApplyViewController.h"
#include "contacts/ChatGroupDetailViewController.h"
#include "contacts/ChatRoomViewController.h"
#include "contacts/ContactSelectionViewController.h"
#include "contacts/GroupScreens.h"
#include "platform/ui/controls/Switch.h"
#include "contacts/ContactView.h"
#include "contacts/ContactsViewController.h"
#include "contacts/CreateGroupViewController.h"
#include "contacts/GroupScreens.h"
#include "contacts/PublicGroupDetailViewController.h"
#include "foundation/cells/InterfaceCells.h"
#include "home/TimeTableViewController.h"
#include "home/TimeTableViews.h"
#include "models/reply/ChatContactModels.h"
#include "models/session/LoginCache.h"
#include "models/store/ChatDB.h"
#include "models/store/ContactCache.h"
#include "platform/ui/overlays/PopoverListView.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/media/ImageCropperViewController.h"
#include "platform/ui/media/ImagePickerController.h"
#include "shell/MyProfileViewController.h"
#include "votes/CreateNewVoteMemberViewController.h"
#include "votes/CreateNewVoteViewController.h"
#include "votes/MyVoteDetailViewController.h"
#include "votes/VoteListViewControllers.h"
#include "votes/VotePreviewViewController.h"
#include "votes/cells/CreateVoteCells.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <functional>
#include <optional>

using namespace shelltest;
using ui::TestDriver;

namespace {

class SendButtonsTest;

struct SendButton {
    const char* id;   //!< the test's name
    const char* path; //!< the request the button sends
    //! Opens the screen as a person gets there, fills in what the button
    //! needs and gives the button as drawn.
    std::function<ui::View*(SendButtonsTest&)> reach;
    //! The button stands in a list that draws its rows again on the reply,
    //! or leaves with the first click (an alert's, a sheet's): the second
    //! click goes where the first went, on what is drawn there.
    bool clickWhereItWas = false;
    //! The control is a text view whose Return sends: Return is pressed twice,
    //! the second before the first has sent.
    bool returnTwice = false;
};

void PrintTo(const SendButton& button, std::ostream* os) { *os << button.id; }

class SendButtonsTest : public apptest::DemoServerTest, public ::testing::WithParamInterface<SendButton> {
public:
    using ShellTest::rootAs;
    using ShellTest::server;
    using ShellTest::advance;
    using ShellTest::until;
    using ShellTest::requestsTo;
    ui::NavigationController* rootNav() { return app_->rootNavigationConroller(); }
    //! The login page of a home whose user logged out.
    void launchLoggedOut()
    {
        launch();
        EXPECT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
        letSettle();
    }
    //! Lets the screen's requests come back and its transitions finish.
    void letSettle()
    {
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(until([] { return serverclient::JSONReplyOperation::outstanding() == 0; }));
            TestDriver::settle(0.5);
        }
    }
    //! The main tabs of a home whose user stayed logged in.
    ui::NavigationController* atMainTabs(const QString& userid = QStringLiteral("1001"),
                                         const QString& role = QStringLiteral("P_USER"))
    {
        storeLoggedInUser(QStringLiteral("abc12345"));
        platform::UserDefaults::standard().setString(userid, QStringLiteral("userid"));
        platform::UserDefaults::standard().setString(role, QStringLiteral("roleid"));
        launch();
        EXPECT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
        letSettle();
        ui::NavigationController* nav = app_->rootNavigationConroller();
        nav->popToRootViewController(false); // a parent without classes meets the join wizard first
        letSettle();
        return nav;
    }
    void push(ui::ViewController* screen)
    {
        atMainTabs()->pushViewController(screen, true);
        letSettle();
    }
    void present(ui::ViewController* screen)
    {
        ui::NavigationController* nav = atMainTabs();
        nav->topViewController()->presentViewController(new ui::NavigationController(screen), true);
        letSettle();
    }
    template <typename Field>
    void typeInto(Field* field, const QString& text)
    {
        ASSERT_TRUE(TestDriver::tap(field));
        ASSERT_TRUE(TestDriver::type(field, text));
    }
    //! Taps a row and lets the wizard's 0.3 s step and its request run.
    void choose(ui::TableView* table, int row, int section = 0)
    {
        ASSERT_TRUE(TestDriver::selectRow(table, row, section));
        advance(0.31);
        letSettle();
    }
};

//! The person's double click on `button`, which sends `path`: the first click,
//! its request answered, then the second press of the double click, within
//! the window system's double-click interval, taken by the app when its
//! clock is past the first tap's own hold (as a busy app takes it). The
//! server answers at once: the reply is handled before the second click.
template <typename Test>
void clickTwiceSendsOnce(Test& t, QPointer<ui::View> button, const char* path, bool clickWhereItWas)
{
    const ui::Point where = TestDriver::screenFrame(button).center();
    ASSERT_TRUE(TestDriver::tap(button));
    ASSERT_TRUE(t.until([&] {
        return t.requestsTo(QString::fromLatin1(path)) >= 1 && serverclient::JSONReplyOperation::outstanding() == 0;
    })) << "the first click sent no " << path;
    t.advance(0.38);
    if (clickWhereItWas)
        ui::secondClickAt(where);
    else if (button && TestDriver::isOnScreen(button))
        ui::secondClickAt(TestDriver::screenFrame(button).center()); // a screen over it takes the click
    t.letSettle();
    t.advance(3); // past every success hint and leave
    t.letSettle();
    EXPECT_EQ(t.requestsTo(QString::fromLatin1(path)), 1) << path;
}

TEST_P(SendButtonsTest, TwoQuickClicksSendOnce)
{
    const SendButton& row = GetParam();
    QPointer<ui::View> button = row.reach(*this);
    ASSERT_TRUE(button) << "the screen did not show its button";
    ASSERT_FALSE(HasFatalFailure());
    letSettle();
    server().clearRequests();
    const QString path = QString::fromLatin1(row.path);
    if (row.returnTwice) {
        auto* text = qobject_cast<ui::TextView*>(button.data());
        ASSERT_NE(text, nullptr);
        TestDriver::type(text, QStringLiteral("\n")); // the text takes no Return: false
        TestDriver::type(text, QStringLiteral("\n"));
        letSettle();
        advance(3);
        letSettle();
        EXPECT_EQ(requestsTo(path), 1) << row.path;
        return;
    }
    clickTwiceSendsOnce(*this, button, row.path, row.clickWhereItWas);
}

ui::View* changePassword(SendButtonsTest& t)
{
    auto* s = new shell::ChangePwdViewController;
    t.present(s);
    t.typeInto(s->old_pwd, QStringLiteral("abc12345"));
    t.typeInto(s->pwd, QStringLiteral("abcd12345"));
    t.typeInto(s->reNew_Pwd, QStringLiteral("abcd12345"));
    return s->configerBtn;
}

ui::View* classPassword(SendButtonsTest& t)
{
    auto* s = new EditClassPasswordViewController;
    s->dic = QVariantMap{{"schoolname", QStringLiteral("实验小学")}, {"gradename", QStringLiteral("二年级")},
                         {"classname", QStringLiteral("一班")}, {"classid", "5002"}, {"classpwd", "123456"}};
    t.push(s);
    return s->saveButton;
}

ui::View* joinClass(SendButtonsTest& t)
{
    auto* s = new AddClassViewController;
    s->showJoinedClass = false;
    t.push(s);
    t.choose(s->schoolTypeTableView, 0);
    TestDriver::settle(0.5);
    // 实验小学, under "S": a school with classes.
    t.choose(s->schoolsTableView, 0, int(s->schoolFirstLetters().indexOf(QStringLiteral("S"))));
    TestDriver::settle(0.5);
    t.choose(s->classesTableView, 0);
    TestDriver::settle(0.5);
    t.typeInto(s->joinCodeField, QStringLiteral("1234"));
    t.typeInto(s->commentsField, QStringLiteral("小明爸爸"));
    s->view()->endEditing(true);
    TestDriver::settle(0.5);
    return s->joinClassButton;
}

ui::View* login(SendButtonsTest& t)
{
    t.launchLoggedOut();
    auto* page = t.rootAs<shell::LoginPageViewController>();
    if (!page)
        return nullptr;
    t.typeInto(page->userName(), QStringLiteral("parent01"));
    t.typeInto(page->pwd(), QStringLiteral("abc12345"));
    page->view()->endEditing(true);
    return page->loginButton();
}

ui::View* resetCode(SendButtonsTest& t)
{
    platform::UserDefaults::standard().setString(QStringLiteral("1"), QStringLiteral("resetpwd"));
    auto* s = new shell::ResetPwdViewController;
    t.present(s);
    t.typeInto(s->userName, QStringLiteral("13800000001"));
    s->view()->endEditing(true);
    return s->getVCode;
}

ui::View* resetConfirm(SendButtonsTest& t)
{
    auto& d = platform::UserDefaults::standard();
    d.setString(QStringLiteral("123456"), QStringLiteral("reset_vCode"));
    d.setString(QStringLiteral("13800000001"), QStringLiteral("reset_phone"));
    auto* s = new shell::SetPwdViewController;
    t.present(s);
    t.typeInto(s->userName, QStringLiteral("fresh8888"));
    t.typeInto(s->dentify, QStringLiteral("fresh8888"));
    s->view()->endEditing(true);
    return s->okBtn;
}

ui::View* registerAccount(SendButtonsTest& t)
{
    auto* s = new shell::RegisterCodeViewController(QStringLiteral("陈家长"), true, QStringLiteral("13911112222"),
                                                    QStringLiteral("newpass1"));
    t.push(s); // sends the code as it appears
    t.typeInto(s->codeField, QStringLiteral("123456"));
    s->view()->endEditing(true);
    return s->nextButton;
}

ui::View* bindChild(SendButtonsTest& t)
{
    // parent02 of the demo has a class and a child to bind.
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("1003"));
    if (!shell::ShellScreens::shared().open(QStringLiteral("子女管理"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* s = qobject_cast<ManageKidsViewController*>(nav->topViewController());
    return s ? s->bindButton : nullptr;
}

ui::View* sendNotice(SendButtonsTest& t)
{
    namespace keys = notices::keys;
    auto& d = platform::UserDefaults::standard();
    d.setString(QStringLiteral("1"), keys::sendsms_type);
    d.setString(QStringLiteral("2"), keys::select_count);
    d.setString(QStringLiteral("1001,1003"), keys::select_userID);
    d.setString(QStringLiteral("王家长,赵家长"), keys::select_userName);
    auto* s = new notices::NewSMSViewController;
    s->classId = QStringLiteral("5001");
    t.atMainTabs(QStringLiteral("2001"), QStringLiteral("P_TEACHER"))->pushViewController(s, true);
    t.letSettle();
    t.typeInto(s->descTextView, QStringLiteral("明天开家长会"));
    s->view()->endEditing(true);
    return s->mSendBtn;
}

ui::View* replyNotice(SendButtonsTest& t)
{
    namespace keys = notices::keys;
    auto& d = platform::UserDefaults::standard();
    d.setString(QStringLiteral("李老师"), keys::reply_username);
    d.setString(QStringLiteral("2001"), keys::reply_userid);
    d.setString(QStringLiteral("88"), keys::reply_smsid);
    auto* s = new notices::ReceviceSMSViewController;
    t.push(s);
    t.typeInto(s->descTextView, QStringLiteral("收到，谢谢老师"));
    s->view()->endEditing(true);
    return s->mSendBtn;
}

ui::View* vote(SendButtonsTest& t)
{
    ui::NavigationController* nav = t.atMainTabs();
    if (!shell::ShellScreens::shared().open(QStringLiteral("vote:v101"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* s = qobject_cast<MyVoteDetailViewController*>(nav->topViewController());
    if (!s || !TestDriver::selectRow(s->optionsTable(), 0))
        return nullptr;
    return s->voteBtn;
}

ui::View* publishVote(SendButtonsTest& t)
{
    // The teacher's own unpublished vote, from the list of their votes.
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
    if (!shell::ShellScreens::shared().open(QStringLiteral("votes.mine"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* list = qobject_cast<MyVoteViewController*>(nav->topViewController());
    if (!list || !TestDriver::selectRow(list->tableView(), 1)) // under its date row
        return nullptr;
    t.letSettle();
    auto* s = qobject_cast<MyVoteDetailViewController*>(nav->topViewController());
    return s && s->voteBtn->currentTitle() == QStringLiteral("发布") ? s->voteBtn : nullptr;
}

ui::View* publishPost(SendButtonsTest& t)
{
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
    if (!shell::ShellScreens::shared().open(QStringLiteral("classcircle.publish"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* s = qobject_cast<classcircle::PublishNewBlogViewController*>(nav->topViewController());
    if (!s)
        return nullptr;
    // The classes: the second row opens their picker.
    if (!TestDriver::selectRow(s->tableView(), 1))
        return nullptr;
    t.letSettle();
    auto* chooser = qobject_cast<classcircle::ClassCircleMemberViewController*>(nav->topViewController());
    if (!chooser || !TestDriver::selectRow(TestDriver::find<ui::TableView>(chooser->view()), 0)
        || !TestDriver::tapText(QStringLiteral("确定")))
        return nullptr;
    t.letSettle();
    t.typeInto(s->textView(), QStringLiteral("运动会照片"));
    s->view()->endEditing(true);
    TestDriver::settle(0.5);
    return TestDriver::find<ui::Button>(s->tableView(), [](ui::Button* b) { return b->currentTitle() == QStringLiteral("发布"); });
}

//! The button titled `title` of the alert, sheet or bar shown now.
ui::Button* shownButton(const QString& title)
{
    return TestDriver::find<ui::Button>(nullptr, [&](ui::Button* b) {
        return b->currentTitle() == title && TestDriver::isOnScreen(b);
    });
}

//! The alert's button titled `title` (or at `index` when it is not empty), once the alert has come in.
template <typename Test>
ui::View* alertButton(Test& t, const QString& title = QStringLiteral("确定"), int index = -1)
{
    ui::AlertView* alert = TestDriver::currentAlert();
    if (!alert)
        return nullptr;
    const QString wanted = index >= 0 ? alert->buttonTitleAtIndex(index) : title;
    t.advance(0.35);
    return TestDriver::find<ui::Button>(alert->panel(), [&](ui::Button* b) { return b->currentTitle() == wanted; });
}

//! The first post of the class circle as drawn, for `userid`.
classcircle::PostCellBase* firstPost(SendButtonsTest& t, const QString& userid, const QString& role)
{
    ui::NavigationController* nav = t.atMainTabs(userid, role);
    if (!shell::ShellScreens::shared().open(QStringLiteral("班级圈"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* feed = qobject_cast<classcircle::ClassCircleListViewController*>(nav->topViewController());
    return feed ? qobject_cast<classcircle::PostCellBase*>(feed->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)))
                : nullptr;
}

//! A control of the first post of the class circle as drawn.
ui::View* inFirstPost(SendButtonsTest& t, ui::Button* classcircle::PostCellBase::*control,
                      const QString& userid = QStringLiteral("1001"), const QString& role = QStringLiteral("P_USER"))
{
    classcircle::PostCellBase* cell = firstPost(t, userid, role);
    return cell && TestDriver::scrollTo(cell->*control) ? cell->*control : nullptr;
}

// The first post is the teacher's own (2001), its first comment the parent's (1001).
ui::View* deletePost(SendButtonsTest& t)
{
    return inFirstPost(t, &classcircle::PostCellBase::mDeleteBtn, QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
}

ui::View* reportPost(SendButtonsTest& t)
{
    ui::View* more = inFirstPost(t, &classcircle::PostCellBase::showDetailBtn);
    if (!more || !TestDriver::tap(more))
        return nullptr;
    TestDriver::settle(0.5);
    return shownButton(QStringLiteral("举报"));
}

ui::View* commentPost(SendButtonsTest& t)
{
    ui::View* reply = inFirstPost(t, &classcircle::PostCellBase::replayBtn);
    if (!reply || !TestDriver::tap(reply))
        return nullptr;
    TestDriver::settle(0.5);
    auto* bar = TestDriver::find<classcircle::LQReplyInputView>(nullptr);
    if (!bar || !TestDriver::type(bar->textView(), QStringLiteral("谢谢老师")))
        return nullptr;
    return bar->sendButton();
}

ui::View* commentByReturn(SendButtonsTest& t)
{
    auto* send = qobject_cast<ui::Button*>(commentPost(t));
    auto* bar = send ? qobject_cast<classcircle::LQReplyInputView*>(send->parentWidget()) : nullptr;
    return bar ? bar->textView() : nullptr;
}

ui::View* deleteComment(SendButtonsTest& t)
{
    classcircle::PostCellBase* cell = firstPost(t, QStringLiteral("1001"), QStringLiteral("P_USER"));
    const QList<classcircle::KFTextView*> comments = cell ? cell->commentViews() : QList<classcircle::KFTextView*>{};
    if (comments.isEmpty() || !TestDriver::scrollTo(comments.first()))
        return nullptr;
    // The comment's text, right of the commenter's name.
    const ui::Rect at = TestDriver::screenFrame(comments.first());
    TestDriver::tapAt(ui::Point(at.right() - 20, at.y() + 9));
    TestDriver::settle(0.5);
    return shownButton(QStringLiteral("删除"));
}

//! The first row of 我的班级 for parent02 (1003): its 退出班级 or 修改 button.
ui::View* joinedClassButton(SendButtonsTest& t, ui::Button* JoinedClassCell::*button)
{
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("1003"));
    if (!shell::ShellScreens::shared().open(QStringLiteral("我的班级"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* s = qobject_cast<AddClassViewController*>(nav->topViewController());
    auto* cell = s ? qobject_cast<JoinedClassCell*>(s->joinedClassesTableView->cellForRow(ui::IndexPath::forRow(0, 0)))
                   : nullptr;
    return cell && TestDriver::scrollTo(cell->*button) ? cell->*button : nullptr;
}

ui::View* quitClass(SendButtonsTest& t)
{
    ui::View* quit = joinedClassButton(t, &JoinedClassCell::exitBtn);
    return quit && TestDriver::tap(quit) ? alertButton(t) : nullptr;
}

ui::View* classRemark(SendButtonsTest& t)
{
    ui::View* modify = joinedClassButton(t, &JoinedClassCell::modifyBtn);
    if (!modify || !TestDriver::tap(modify))
        return nullptr;
    TestDriver::settle(0.5);
    auto* field = TestDriver::find<ui::TextField>(nullptr, [](ui::TextField* f) { return f->isFirstResponder(); });
    if (!field || !TestDriver::clear(field) || !TestDriver::type(field, QStringLiteral("小明妈妈")))
        return nullptr;
    return shownButton(QStringLiteral("确定"));
}

ui::View* unbindChild(SendButtonsTest& t)
{
    t.server().setReply(QStringLiteral("getchildlist"),
                        QJsonObject{{"code", "0"}, {"msg", ""},
                                    {"childlist", QJsonArray{QJsonObject{{"id", "3001"}, {"username", QStringLiteral("赵小明")},
                                                                         {"schoolname", QStringLiteral("实验小学")},
                                                                         {"gradename", QStringLiteral("二年级")},
                                                                         {"classname", QStringLiteral("一班")}}}}});
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("1003"));
    if (!shell::ShellScreens::shared().open(QStringLiteral("子女管理"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* s = qobject_cast<ManageKidsViewController*>(nav->topViewController());
    auto* cell = s ? qobject_cast<ManageKidsViewCell*>(s->m_tableView->cellForRow(ui::IndexPath::forRow(0, 0))) : nullptr;
    if (!cell || !TestDriver::tap(cell->unbindBtn))
        return nullptr;
    return alertButton(t);
}

ui::View* registerNext(SendButtonsTest& t)
{
    auto* s = new shell::RegisterViewController;
    t.push(s);
    t.typeInto(s->nameField, QStringLiteral("陈家长"));
    t.typeInto(s->passwordField, QStringLiteral("newpass1"));
    t.typeInto(s->phoneNumField, QStringLiteral("13911112222"));
    s->view()->endEditing(true); // the keyboard covers the button (its going down checks the number)
    return s->nextButton;
}

//! The notices tab's first row of its inbox (or, as the teacher, of its
//! outbox, "发件箱") swiped open: its delete button.
ui::View* deleteNotice(SendButtonsTest& t, bool outbox)
{
    if (outbox)
        t.atMainTabs(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
    else
        t.atMainTabs();
    auto* main = t.rootAs<shell::MainViewController>();
    if (!main || !TestDriver::tap(main->tabBar()->itemView(1)))
        return nullptr;
    t.letSettle();
    if (outbox) {
        if (!TestDriver::tapText(QStringLiteral("发件箱")))
            return nullptr;
        t.letSettle();
    }
    auto* tab = qobject_cast<notices::XxtPageViewController*>(main->selectedViewController());
    ui::TableView* list = tab ? tab->listTableView : nullptr;
    ui::TableViewCell* cell = list ? list->cellForRow(ui::IndexPath::forRow(0, 0)) : nullptr;
    if (!cell)
        return nullptr;
    const ui::Rect row = TestDriver::screenFrame(cell);
    TestDriver::drag(ui::Point(row.x() + row.width() * 0.8, row.center().y()),
                     ui::Point(row.x() + row.width() * 0.2, row.center().y()));
    TestDriver::settle(0.5);
    return list->deleteConfirmationButton();
}

ui::View* deleteInboxNotice(SendButtonsTest& t) { return deleteNotice(t, false); }

ui::View* deleteSentNotice(SendButtonsTest& t) { return deleteNotice(t, true); }

ui::View* checkChildCard(SendButtonsTest& t)
{
    ui::View* bind = bindChild(t);
    if (!bind || !TestDriver::tap(bind))
        return nullptr;
    t.letSettle();
    auto* b = qobject_cast<BindKidsViewController*>(t.rootNav()->topViewController());
    if (!b || !TestDriver::selectRow(b->m_classesView->m_tableView, 0))
        return nullptr;
    t.letSettle();
    if (!TestDriver::selectRow(b->m_studentsView->m_tableView, 0))
        return nullptr;
    TestDriver::settle(0.5);
    t.typeInto(b->m_bindView->m_textField, QStringLiteral("12345X"));
    return b->m_bindView->bindButton;
}

ui::View* likePost(SendButtonsTest& t) { return inFirstPost(t, &classcircle::PostCellBase::goodBtn); }

ui::View* favouritePost(SendButtonsTest& t) { return inFirstPost(t, &classcircle::PostCellBase::favBtn); }

//! The screen on top of the app's navigation, as `Screen` (null for another).
template <typename Screen>
Screen* topAs(SendButtonsTest& t)
{
    ui::ViewController* top = t.rootNav()->topViewController();
    return qobject_cast<Screen*>(top);
}

//! A new vote, opened straight from the menu: its form typed in, the preview's
//! "下一步", one class of the first school chosen: the recipients' "发布".
ui::View* publishNewVote(SendButtonsTest& t)
{
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
    if (!shell::ShellScreens::shared().open(QStringLiteral("votes.new"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* form = topAs<CreateNewVoteViewController>(t);
    if (!form)
        return nullptr;
    t.typeInto(form->titleCell()->mTitleField, QStringLiteral("春游地点"));
    form->view()->endEditing(true); // each field keeps what it took as its editing ends
    if (!TestDriver::scrollTo(form->contentCell()->mContentTextView))
        return nullptr;
    t.typeInto(form->contentCell()->mContentTextView, QStringLiteral("请选择"));
    form->view()->endEditing(true);
    for (int row = 0; row < 2; ++row) {
        auto* option = qobject_cast<CreateVoteOptionCell*>(form->tableView()->cellForRow(ui::IndexPath::forRow(row, 2)));
        if (!option || !TestDriver::scrollTo(option->textField))
            return nullptr;
        t.typeInto(option->textField, row == 0 ? QStringLiteral("公园") : QStringLiteral("科技馆"));
        form->view()->endEditing(true);
    }
    TestDriver::settle(0.5);
    ui::Button* next = form->handleCell()->nextButton;
    if (!TestDriver::scrollTo(next) || !TestDriver::tap(next))
        return nullptr;
    t.letSettle();
    if (!topAs<VotePreviewViewController>(t) || !TestDriver::tapText(QStringLiteral("下一步"), t.rootNav()->topViewController()->view()))
        return nullptr;
    t.letSettle();
    auto* recipients = topAs<CreateNewVoteMemberViewController>(t);
    if (!recipients || !TestDriver::selectRow(recipients->tableView(), 0)) // 选择发布对象
        return nullptr;
    t.letSettle();
    auto* schools = topAs<SelectSchoolViewController>(t);
    if (!schools || !TestDriver::selectRow(schools->tableView(), 0))
        return nullptr;
    t.letSettle();
    auto* classes = topAs<VoteMemberSelectViewController>(t);
    if (!classes)
        return nullptr;
    // The first grade opened, its first class ticked.
    if (!TestDriver::tapText(classes->m_gradeNames.value(classes->m_Key.value(1)), classes->view())
        || !TestDriver::selectRow(classes->tableView(), 0, 1)
        || !TestDriver::tapText(QStringLiteral("确定"), classes->view()))
        return nullptr;
    t.letSettle();
    if (topAs<CreateNewVoteMemberViewController>(t) != recipients)
        return nullptr;
    return TestDriver::find<ui::Button>(recipients->view(), [](ui::Button* b) { return b->currentTitle() == QStringLiteral("发布"); });
}

//! The cropper's "确定" over a picture of the library's album `album`, chosen
//! through `chooser` (the sheet's road to the library).
ui::View* cropperConfirm(SendButtonsTest& t, const QString& album, ui::ViewController* under,
                         const std::function<bool()>& chooser)
{
    QDir library(platform::media::PhotoLibrary::folder());
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(90, 160, 200));
    if (!library.mkpath(album) || !picture.save(library.filePath(album + QStringLiteral("/photo.png"))))
        return nullptr;
    if (!chooser())
        return nullptr;
    TestDriver::settle(0.5);
    const auto presented = [&] {
        return under->presentedViewController() ? under->presentedViewController()
                                                : t.rootNav()->presentedViewController();
    };
    auto* picker = qobject_cast<ui::ImagePickerController*>(presented());
    if (!picker)
        return nullptr;
    TestDriver::waitForMedia();
    if (!TestDriver::pickFromLibrary(picker, album, 0))
        return nullptr;
    TestDriver::settle(0.5);
    auto* cropper = qobject_cast<ui::ImageCropperViewController*>(presented());
    return cropper ? TestDriver::find<ui::Button>(cropper->view(), [](ui::Button* b) { return b->currentTitle() == QStringLiteral("确定"); })
                   : nullptr;
}

ui::View* headPicture(SendButtonsTest& t)
{
    auto* s = new shell::MyProfileViewController;
    t.push(s);
    return cropperConfirm(t, QStringLiteral("头像"), s, [&] {
        return TestDriver::selectRow(s->tableView(), 0, 1) && (TestDriver::settle(0.5), true)
               && TestDriver::tapText(QStringLiteral("从相册上传"));
    });
}

ui::View* classCover(SendButtonsTest& t)
{
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
    if (!shell::ShellScreens::shared().open(QStringLiteral("classcircle.mine"), nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* page = topAs<classcircle::PersonCircleViewController>(t);
    if (!page)
        return nullptr;
    return cropperConfirm(t, QStringLiteral("班级活动"), page, [&] {
        TestDriver::tapAt(TestDriver::screenFrame(page->headView()).topLeft() + ui::Point(100, 150)); // the cover's sheet
        TestDriver::settle(0.5);
        return TestDriver::tapText(QStringLiteral("从相册中选择"));
    });
}

//! The teacher's timetable from the home grid's "课程表", in edit mode ("编辑").
home::HCTimeTableVC* editedTimetable(SendButtonsTest& t)
{
    ui::NavigationController* nav = t.atMainTabs(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
    if (!TestDriver::tapText(QStringLiteral("课程表")))
        return nullptr;
    t.letSettle();
    // A teacher of several classes chooses one: the first school's 三年级 1班.
    if (!qobject_cast<home::HCTimeTableVC*>(nav->topViewController())) {
        if (!TestDriver::tapText(QStringLiteral("1班")))
            return nullptr;
        t.letSettle();
    }
    auto* s = qobject_cast<home::HCTimeTableVC*>(nav->topViewController());
    if (!s || !TestDriver::tapNavigationBarButton(nav, QStringLiteral("编辑")) || !t.until([&] { return s->isEditing(); }))
        return nullptr;
    t.letSettle();
    return s;
}

//! A lesson's pencil, a course typed into its chooser: the chooser's confirm.
ui::View* timetableLesson(SendButtonsTest& t)
{
    home::HCTimeTableVC* s = editedTimetable(t);
    home::HCLessionUnit* lesson = s ? s->viewArray.at(0)->viewArray.at(0) : nullptr;
    if (!lesson || !TestDriver::tap(lesson->editBut) || !t.until([&] { return lesson->courseNameView != nullptr; }))
        return nullptr;
    TestDriver::settle(0.5);
    return TestDriver::type(lesson->courseNameView->textFiled, QStringLiteral("书法")) ? lesson->courseNameView->commitBut
                                                                                       : nullptr;
}

//! A lesson time's pencil: the time editor's confirm.
ui::View* timetableTime(SendButtonsTest& t)
{
    home::HCTimeTableVC* s = editedTimetable(t);
    home::HCCourseTimeUnitView* row = s ? s->perCourseTimeView->timeViewArray.value(1) : nullptr;
    if (!row || !TestDriver::tap(row->editBut))
        return nullptr;
    TestDriver::settle(0.5);
    return row->courseTimeView ? row->courseTimeView->confirmButton : nullptr;
}

//! The class circle list `screen` ("classcircle.favourites", "classcircle.manage")
//! in edit mode, its first post ticked: the panel's "删除".
ui::View* deleteTicked(SendButtonsTest& t, const QString& screen, const QString& userid, const QString& role)
{
    ui::NavigationController* nav = t.atMainTabs(userid, role);
    if (!shell::ShellScreens::shared().open(screen, nav->topViewController(), false))
        return nullptr;
    t.letSettle();
    auto* list = qobject_cast<classcircle::ClassCircleListViewController*>(nav->topViewController());
    if (!list || !TestDriver::tap(list->editButton()))
        return nullptr;
    TestDriver::settle(0.5);
    auto* cell = qobject_cast<classcircle::ClassCircleListCell*>(list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
    if (!cell || !TestDriver::scrollTo(cell->checkBtn) || !TestDriver::tap(cell->checkBtn) || !list->actionView())
        return nullptr;
    return TestDriver::find<ui::Button>(list->actionView(), [](ui::Button* b) { return b->currentTitle() == QStringLiteral("删除"); });
}

ui::View* deleteFavourite(SendButtonsTest& t)
{
    return deleteTicked(t, QStringLiteral("classcircle.favourites"), QStringLiteral("1001"), QStringLiteral("P_USER"));
}

ui::View* deleteManagedPost(SendButtonsTest& t)
{
    return deleteTicked(t, QStringLiteral("classcircle.manage"), QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryButton, SendButtonsTest,
    ::testing::Values(SendButton{"LoginPage_Login", "login", login},
                      SendButton{"ResetPassword_GetCode", "sendvcode", resetCode},
                      SendButton{"ResetPassword_Confirm", "setnewpwd", resetConfirm},
                      SendButton{"Register_Register", "register", registerAccount},
                      SendButton{"ChangePassword_Confirm", "editpassword", changePassword},
                      SendButton{"ClassPassword_Save", "setclasspwd", classPassword},
                      SendButton{"JoinForm_JoinClass", "joinclasses", joinClass},
                      SendButton{"ChildrenList_Bind", "getparentclasslist", bindChild},
                      SendButton{"NoticeComposer_Send", "sendclasssms", sendNotice},
                      SendButton{"NoticeReply_Send", "sendreplysms", replyNotice},
                      SendButton{"VoteDetail_Submit", "adduservotes", vote},
                      SendButton{"MyVote_Publish", "publishvote", publishVote},
                      SendButton{"ClassCirclePublish_Publish", "addblog", publishPost},
                      SendButton{"ClassCircle_Like", "setblogspraise", likePost, true},
                      SendButton{"ClassCircle_Favourite", "setblogsfavorite", favouritePost, true},
                      SendButton{"ClassCircle_DeletePost", "delblog", deletePost, true},
                      SendButton{"ClassCircle_Report", "reportblogs", reportPost, true},
                      SendButton{"ClassCircle_Comment", "addblogscomments", commentPost, true},
                      SendButton{"ClassCircle_CommentByReturn", "addblogscomments", commentByReturn, false, true},
                      SendButton{"ClassCircle_DeleteComment", "delblogscomments", deleteComment, true},
                      SendButton{"JoinedClasses_Quit", "quitclass", quitClass, true},
                      SendButton{"JoinedClasses_Remark", "editmembername", classRemark, true},
                      SendButton{"ChildrenList_Unbind", "unbind", unbindChild, true},
                      SendButton{"BindChild_Bind", "checkidcard", checkChildCard},
                      SendButton{"Register_Next", "checkmobile", registerNext},
                      SendButton{"NoticesInbox_Delete", "removesmsreceive", deleteInboxNotice, true},
                      SendButton{"NoticesOutbox_Delete", "removesmssend", deleteSentNotice, true},
                      SendButton{"NewVote_Publish", "addvote", publishNewVote, true},
                      SendButton{"Profile_HeadPicture", "uploadheadimg", headPicture, true},
                      SendButton{"ClassCircleCover_Upload", "uploadspaceimage", classCover, true},
                      SendButton{"Favourites_Delete", "delblogsfavourate", deleteFavourite, true},
                      SendButton{"ClassCircleManage_Delete", "delblog", deleteManagedPost, true},
                      SendButton{"Timetable_Lesson", "addeditcoursetable", timetableLesson, true},
                      SendButton{"Timetable_Time", "editcoursetime", timetableTime, true}),
    [](const ::testing::TestParamInfo<SendButton>& info) { return std::string(info.param.id); });


// The friend and group operations of the chat, against the program's private
// chat server (the app's client logged in as a fresh teacher) and the
// loopback server answering from a contacts state.

class ChatSendButtonsTest;

struct ChatSendButton {
    const char* id;
    const char* path;
    std::function<ui::View*(ChatSendButtonsTest&)> reach;
    bool clickWhereItWas = false;
};

void PrintTo(const ChatSendButton& button, std::ostream* os) { *os << button.id; }

class ChatSendButtonsTest : public contactstest::ContactsTest, public ::testing::WithParamInterface<ChatSendButton> {
public:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // The app's chat connection goes through the test proxy, which keeps
        // what it wrote.
        loginApp(QStringLiteral("王老师"), proxy().port());
        atSchool();
        app().addDelegate(&glue);
    }
    void TearDown() override
    {
        app().removeDelegate(&glue);
        for (platform::im::xmpp::XmppClient* p : hearing_)
            p->removeDelegate(&heard);
        ContactsTest::TearDown();
    }
    using ContactsTest::advance;
    using ContactsTest::app;
    using ContactsTest::create;
    using ContactsTest::friendPeer;
    using ContactsTest::me;
    using ContactsTest::open;
    using ContactsTest::peer;
    using ContactsTest::server;
    using ContactsTest::state;
    bool until(const std::function<bool()>& done) { return ContactsTest::until(done); }
    //! The platform server's requests to `path`; for "im:…", what the peers
    //! heard; for "wire:…", how often the app's chat connection wrote that
    //! text since the table cleared the requests (what only the chat server
    //! hears: a block, an unblock).
    int requestsTo(const QString& path)
    {
        if (path.startsWith(QLatin1String("im:")))
            return heard.count(path);
        if (path.startsWith(QLatin1String("wire:")))
            return int(proxy().writtenByClients().mid(wireFrom).count(path.mid(5).toUtf8()));
        return countOf(path);
    }
    qsizetype wireFrom = 0;
    //! A peer that tells the table what reaches it over the chat.
    platform::im::xmpp::XmppClient& hearingPeer(const QString& displayName, QString* name)
    {
        return hear(peer(displayName, name));
    }
    platform::im::xmpp::XmppClient& hear(platform::im::xmpp::XmppClient& p)
    {
        p.addDelegate(&heard);
        hearing_.push_back(&p);
        return p;
    }
    //! What the peers heard: "im:friendrequest", "im:joinapplication", "im:invitation".
    struct Heard : platform::im::Delegate {
        QStringList events;
        int count(const QString& event) const { return int(events.count(event)); }
        void didReceiveBuddyRequest(const QString&, const QString&) override { events << QStringLiteral("im:friendrequest"); }
        void didReceiveApplyToJoinGroup(const QString&, const QString&, const QString&, const QString&) override
        {
            events << QStringLiteral("im:joinapplication");
        }
        void didReceiveGroupInvitationFrom(const QString&, const QString&, const QString&) override
        {
            events << QStringLiteral("im:invitation");
        }
        void didAcceptInvitationFromGroup(const platform::im::Group&, const platform::im::OptionalError&) override
        {
            events << QStringLiteral("im:invitation");
        }
    } heard;
    void letSettle()
    {
        EXPECT_TRUE(until([] { return serverclient::JSONReplyOperation::outstanding() == 0; }));
        // What goes over the chat has no answer to wait for: a second request
        // would reach a hearing peer within this second of real time.
        if (!hearing_.empty())
            (void)waitUntil([] { return false; }, 1000);
        TestDriver::settle(0.5);
    }
    bool joined(const QString& groupId)
    {
        for (const auto& g : app().groupList())
            if (g.groupId == groupId)
                return true;
        return false;
    }

private:
    contactstest::RequestGlue glue;
    std::vector<platform::im::xmpp::XmppClient*> hearing_;
};

TEST_P(ChatSendButtonsTest, TwoQuickClicksSendOnce)
{
    const ChatSendButton& row = GetParam();
    QPointer<ui::View> button = row.reach(*this);
    ASSERT_TRUE(button) << "the screen did not show its button";
    ASSERT_FALSE(HasFatalFailure());
    letSettle();
    server().clearRequests();
    wireFrom = proxy().writtenByClients().size();
    clickTwiceSendsOnce(*this, button, row.path, row.clickWhereItWas);
}

//! A friend's request to the app's user, in the applications list: its row ("接受").
ui::View* acceptFriend(ChatSendButtonsTest& t)
{
    QString name;
    platform::im::xmpp::XmppClient& p = t.peer(QStringLiteral("赵家长"), &name);
    if (p.addBuddy(t.me(), QStringLiteral("赵家长,请求添加您为好友")))
        return nullptr;
    ChatDB db;
    db.createDataBase();
    if (!t.until([&] { return !db.findAllIMInfo().isEmpty(); }))
        return nullptr;
    auto* list = contacts::ApplyViewController::shareController();
    t.open(list);
    t.letSettle();
    return list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)); // a tap on a pending row accepts it
}

//! The friends list with a friend of both ways, 张华: the friend's row (null when it never shows).
ui::TableViewCell* friendRow(ChatSendButtonsTest& t, ui::TableView** table)
{
    QString name;
    t.friendPeer(QStringLiteral("张华"), &name);
    auto* friends = new contacts::ContactsViewController;
    t.open(friends);
    t.letSettle();
    *table = friends->tableView();
    ui::IndexPath at{-1, -1};
    const auto found = [&] { // the friend's row, under its letter (the list's first two sections are fixed rows)
        for (int section = 0; section < friends->dataSource.size(); ++section)
            for (int row = 0; row < friends->dataSource[section].size(); ++row)
                if (friends->dataSource[section][row].username == name) {
                    at = ui::IndexPath::forRow(row, section + 2);
                    return true;
                }
        return false;
    };
    if (!t.until(found))
        return nullptr;
    ui::TableViewCell* cell = (*table)->cellForRow(at);
    return cell && TestDriver::scrollTo(cell) ? cell : nullptr;
}

//! The friend's row swiped: the alert's "确定".
ui::View* deleteFriend(ChatSendButtonsTest& t)
{
    ui::TableView* table = nullptr;
    ui::TableViewCell* cell = friendRow(t, &table);
    const std::optional<ui::IndexPath> at = cell ? table->indexPathForCell(cell) : std::nullopt;
    if (!at || !TestDriver::swipeDelete(table, at->row, at->section))
        return nullptr;
    TestDriver::settle(0.5);
    return alertButton(t, QString(), 1);
}

//! The prompt shown now: its field emptied and `text` typed in, its "确定".
ui::View* promptConfirm(ChatSendButtonsTest& t, const QString& text)
{
    t.advance(0.5);
    auto* field = TestDriver::find<ui::TextField>(nullptr, [](ui::TextField* f) { return f->isFirstResponder(); });
    if (!field || !TestDriver::clear(field) || !TestDriver::type(field, text))
        return nullptr;
    return shownButton(QStringLiteral("确定"));
}

//! A long press on the friend's row: the remark prompt's "确定".
ui::View* remarkFriend(ChatSendButtonsTest& t)
{
    ui::TableView* table = nullptr;
    ui::TableViewCell* cell = friendRow(t, &table);
    return cell && TestDriver::longPress(cell, 1.2) ? promptConfirm(t, QStringLiteral("华哥")) : nullptr;
}

//! The form's "添加成员": the member picker, its one friend ticked: the picker's "确定".
ui::Button* pickOneFriend(ui::NavigationController* nav)
{
    if (!TestDriver::tapNavigationBarButton(nav, QStringLiteral("添加成员")))
        return nullptr;
    TestDriver::settle(0.5);
    auto* picker = qobject_cast<contacts::ContactSelectionViewController*>(TestDriver::topScreen(nav));
    if (!picker)
        return nullptr;
    int letter = 0; // the one friend's section
    while (letter < picker->tableView()->numberOfSections() && picker->tableView()->numberOfRows(letter) == 0)
        ++letter;
    return TestDriver::selectRow(picker->tableView(), 0, letter) ? picker->doneButton() : nullptr;
}

//! The group form typed in, its school chosen and one friend added: "确定".
ui::View* createGroup(ChatSendButtonsTest& t)
{
    QString member;
    t.friendPeer(QStringLiteral("李明"), &member);
    ui::NavigationController* nav = t.open(new ui::ViewController);
    auto* form = new contacts::CreateGroupViewController;
    nav->pushViewController(form, false);
    TestDriver::settle(0.5);
    if (!TestDriver::type(form->textField(), QStringLiteral("家长交流群")) || !TestDriver::tap(form->schoolButton()))
        return nullptr;
    TestDriver::settle(0.5);
    if (!form->listView() || !TestDriver::tap(form->listView()->doneButton()))
        return nullptr;
    TestDriver::settle(0.5);
    ui::Button* picked = pickOneFriend(nav);
    if (!picked || !TestDriver::tap(picked))
        return nullptr;
    TestDriver::settle(0.5);
    return form->doneButton();
}

//! The detail of an open group the app's user entered, as drawn.
//! An open group of a peer's that the app's user entered: its record.
std::optional<platform::im::Group> memberGroup(ChatSendButtonsTest& t)
{
    QString ownerName;
    platform::im::xmpp::XmppClient& owner = t.peer(QStringLiteral("李老师"), &ownerName);
    const auto g = t.create(owner, QStringLiteral("班委群"), platform::im::GroupStyle::PublicOpenJoin);
    t.state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), ownerName, {t.me()}, {}});
    bool done = false;
    t.app().asyncJoinPublicGroup(g.groupId, [&](const platform::im::Group&, const platform::im::OptionalError&) { done = true; });
    if (!t.until([&] { return done && t.joined(g.groupId); }))
        return std::nullopt;
    for (const auto& joined : t.app().groupList())
        if (joined.groupId == g.groupId)
            return joined;
    return std::nullopt;
}

contacts::ChatGroupDetailViewController* memberGroupDetail(ChatSendButtonsTest& t)
{
    const std::optional<platform::im::Group> g = memberGroup(t);
    if (!g)
        return nullptr;
    auto* detail = new contacts::ChatGroupDetailViewController(g->groupId);
    t.open(detail);
    if (!t.until([&] { return !detail->tiles().isEmpty() && !detail->exitButton()->isHidden(); }))
        return nullptr;
    t.letSettle();
    return detail;
}

//! A member's group settings with "屏蔽" switched on: the bar's "保存".
ui::View* saveGroupSettings(ChatSendButtonsTest& t)
{
    const std::optional<platform::im::Group> g = memberGroup(t);
    if (!g)
        return nullptr;
    auto* settings = new contacts::GroupSettingViewController(*g);
    ui::NavigationController* nav = t.open(settings);
    TestDriver::settle(0.5);
    if (!TestDriver::tap(settings->blockSwitch()))
        return nullptr;
    const QList<ui::View*> bar = TestDriver::navigationBarButtons(nav);
    return bar.isEmpty() ? nullptr : bar.last();
}

//! The app's own group with one member blocked, its ban list in delete mode:
//! the tile's delete key (an unblock).
ui::View* unblockMember(ChatSendButtonsTest& t)
{
    QString member;
    t.friendPeer(QStringLiteral("李明"), &member);
    const auto g = t.create(t.app(), QStringLiteral("家长志愿者"), platform::im::GroupStyle::PublicJoinNeedApproval, {member});
    bool blocked = false;
    t.app().asyncBlockOccupants({member}, g.groupId,
                                [&](const platform::im::Group&, const platform::im::OptionalError&) { blocked = true; });
    if (!t.until([&] { return blocked; }))
        return nullptr;
    auto* bans = new contacts::GroupBansViewController(platform::im::Group::withId(g.groupId));
    t.open(bans);
    if (!t.until([&] { return bans->tiles().size() == 1; }))
        return nullptr;
    t.letSettle(); // the list's overlay goes
    if (!TestDriver::longPress(bans->tiles().first()))
        return nullptr;
    return bans->tiles().first()->deleteButton();
}

//! A member's "退出群组", then the alert's first button.
ui::View* quitGroup(ChatSendButtonsTest& t)
{
    contacts::ChatGroupDetailViewController* detail = memberGroupDetail(t);
    return detail && TestDriver::tap(detail->exitButton()) ? alertButton(t, QString(), 0) : nullptr;
}

//! A member's "聊天群名片" row: the prompt's "确定".
ui::View* groupNickname(ChatSendButtonsTest& t)
{
    contacts::ChatGroupDetailViewController* detail = memberGroupDetail(t);
    return detail && TestDriver::selectRow(detail->tableView(), 5) ? promptConfirm(t, QStringLiteral("小明爸爸")) : nullptr;
}

//! The app's own group in the group list: its "设置常用".
ui::View* frequentGroup(ChatSendButtonsTest& t)
{
    const auto g = t.create(t.app(), QStringLiteral("教研组"), platform::im::GroupStyle::PublicJoinNeedApproval);
    t.state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), t.me(), {}, {}});
    GroupSetListInfo row;
    row.groupid = g.groupId;
    row.groupname = g.groupSubject;
    row.commonflag = QStringLiteral("0");
    ContactCache::uploadGroupInfo(row);
    auto* list = new contacts::ChatRoomViewController;
    t.open(list);
    t.letSettle();
    auto* cell = qobject_cast<GroupInfoCell*>(list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
    return cell ? cell->del_bt : nullptr;
}

//! The detail of a group the app's user owns, with one friend in it, as drawn
//! once its school's answer and the members' names are in.
contacts::ChatGroupDetailViewController* ownGroupDetail(ChatSendButtonsTest& t, QString* member)
{
    t.friendPeer(QStringLiteral("李明"), member);
    const auto g = t.create(t.app(), QStringLiteral("家委会"), platform::im::GroupStyle::PublicJoinNeedApproval, {*member});
    t.state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), t.me(), {*member}, {}});
    auto* detail = new contacts::ChatGroupDetailViewController(g.groupId);
    t.open(detail);
    const bool shown = t.until([&] {
        return detail->tiles().size() == 2 && !detail->dissolveButton()->isHidden()
               && TestDriver::showsText(QStringLiteral("实验小学")) && serverclient::JSONReplyOperation::outstanding() == 0;
    });
    TestDriver::settle(0.5);
    return shown ? detail : nullptr;
}

//! The owner's "解散聊天组", then the alert's "解散".
ui::View* dismissGroup(ChatSendButtonsTest& t)
{
    QString member;
    contacts::ChatGroupDetailViewController* detail = ownGroupDetail(t, &member);
    return detail && TestDriver::tapText(QStringLiteral("解散聊天组")) ? alertButton(t, QString(), 0) : nullptr;
}

//! The owner's long press on a tile: the friend's delete key.
ui::View* removeMember(ChatSendButtonsTest& t)
{
    QString member;
    contacts::ChatGroupDetailViewController* detail = ownGroupDetail(t, &member);
    if (!detail || !TestDriver::longPress(detail->tiles().first(), 0.8))
        return nullptr;
    for (contacts::ContactView* tile : detail->tiles())
        if (tile->property("member").toString() == member)
            return tile->deleteButton();
    return nullptr;
}

//! A teacher found by name in 添加好友: the result's row, then the alert's "添加".
ui::View* addFriend(ChatSendButtonsTest& t)
{
    QString other;
    t.hearingPeer(QStringLiteral("钱老师"), &other);
    auto* screen = new contacts::AddFriendViewController;
    t.open(screen);
    if (!TestDriver::type(screen->textField(), QStringLiteral("钱"))
        || !TestDriver::tapNavigationBarButton(screen->navigationController(), QStringLiteral("搜索"))
        || !t.until([&] { return screen->dataSource.size() == 1; }))
        return nullptr;
    t.letSettle();
    return TestDriver::selectRow(screen->tableView(), 0) ? alertButton(t, QString(), 1) : nullptr;
}

//! A public group that asks its owner: the detail's "申请加入", then the alert's second button.
ui::View* applyToJoin(ChatSendButtonsTest& t)
{
    QString ownerName;
    platform::im::xmpp::XmppClient& owner = t.hearingPeer(QStringLiteral("李老师"), &ownerName);
    const auto g = t.create(owner, QStringLiteral("足球兴趣组"), platform::im::GroupStyle::PublicJoinNeedApproval);
    t.state.addGroup({g.groupId, g.groupSubject, QStringLiteral("301"), ownerName, {}, {}});
    auto* detail = new contacts::PublicGroupDetailViewController(g.groupId);
    t.open(detail);
    if (!t.until([&] { return detail->footerButton()->isEnabled(); }))
        return nullptr;
    t.letSettle();
    TestDriver::settle(1.0); // the loading overlay fades out over the button
    return TestDriver::tap(detail->footerButton()) ? alertButton(t, QString(), 1) : nullptr;
}

//! The chat-room form typed in, its "添加成员": the member picker, one friend ticked: the picker's "确定".
ui::View* createChatRoom(ChatSendButtonsTest& t)
{
    QString member;
    t.hear(t.friendPeer(QStringLiteral("李明"), &member));
    ui::NavigationController* nav = t.open(new ui::ViewController);
    auto* form = new contacts::CreateChatRoomViewController;
    nav->pushViewController(form, false);
    TestDriver::settle(0.5);
    auto* name = TestDriver::find<ui::TextField>(form->view());
    if (!name || !TestDriver::tap(name) || !TestDriver::type(name, QStringLiteral("周末活动")))
        return nullptr;
    form->view()->endEditing(true);
    return pickOneFriend(nav);
}

INSTANTIATE_TEST_SUITE_P(
    EveryChatButton, ChatSendButtonsTest,
    ::testing::Values(ChatSendButton{"Applications_AcceptFriend", "addfriends", acceptFriend, true},
                      ChatSendButton{"Friends_Delete", "delfriends", deleteFriend, true},
                      ChatSendButton{"CreateGroup_Confirm", "creategroup", createGroup},
                      ChatSendButton{"GroupDetail_Quit", "groupdelperson", quitGroup, true},
                      ChatSendButton{"GroupSettings_Save", "wire:<block ", saveGroupSettings, true},
                      ChatSendButton{"GroupBans_Unblock", "wire:affiliation=\"none\"", unblockMember, true},
                      ChatSendButton{"GroupList_Frequent", "setgroup", frequentGroup, true},
                      ChatSendButton{"GroupDetail_Dismiss", "groupdismiss", dismissGroup, true},
                      ChatSendButton{"GroupDetail_RemoveMember", "groupdelperson", removeMember, true},
                      ChatSendButton{"AddFriend_Add", "im:friendrequest", addFriend, true},
                      ChatSendButton{"PublicGroup_ApplyToJoin", "im:joinapplication", applyToJoin, true},
                      ChatSendButton{"ChatRoom_Create", "im:invitation", createChatRoom, true},
                      ChatSendButton{"Friends_Remark", "addfriendsnickname", remarkFriend, true},
                      ChatSendButton{"GroupDetail_Nickname", "groupsetmembernickname", groupNickname, true}),
    [](const ::testing::TestParamInfo<ChatSendButton>& info) { return std::string(info.param.id); });

} // namespace
