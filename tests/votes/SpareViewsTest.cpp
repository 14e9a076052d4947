/*
 * Checks a text prompt and a set of sample vote screens that show fixed content. The prompt is
 * tested through its `callBack`, which collects what is handed over. The sample screens are walked
 * as a person would, from the list to the own votes and back, then through a detail and its thanks
 * to the list again.
 */
#include "VotesTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextField.h"
#include "votes/SpareVoteViews.h"
#include "votes/VoteMockups.h"
#include "platform/ui/core/PhoneWindow.h"

using namespace ui;
using namespace votestest;

namespace {

class SpareViewsTest : public VotesTest {};

TEST_F(SpareViewsTest, ThePromptHandsOverOnlyAText)
{
    showRoot(new ViewController());
    QStringList got;
    // The small frame is on purpose: once shown, the prompt must fill the screen whatever frame it
    // was given.
    auto* prompt = new ContentInputView(Rect(0, 0, 10, 10), QString());
    prompt->callBack = [&](const QString& t) { got << t; };
    prompt->show();
    EXPECT_EQ(prompt->frame().size(), PhoneWindow::shared().screenSize());
    EXPECT_TRUE(prompt->mInputView->isFirstResponder());
    TestDriver::tap(prompt->sureButton);
    // Confirming an empty prompt makes no call at all, not a call with an empty text.
    EXPECT_TRUE(got.isEmpty());

    auto* second = new ContentInputView(Rect(), QStringLiteral("备注"));
    second->callBack = [&](const QString& t) { got << t; };
    second->show();
    Keyboard::setPrimaryLanguage(QStringLiteral("emoji"));
    TestDriver::type(second->mInputView, QStringLiteral("😀"));
    EXPECT_EQ(second->mInputView->text(), "备注");
    EXPECT_EQ(overlayText(), "不支持输入表情符号");
    // The language belongs to the keyboard and not to the field, so it is switched back by hand.
    Keyboard::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    ASSERT_TRUE(TestDriver::tap(second->sureButton));
    // A single entry: the empty first prompt added nothing and the refused emoji did not change
    // the second one's text.
    EXPECT_EQ(got, QStringList{"备注"});
}

TEST_F(SpareViewsTest, SampleScreensShowFixedContent)
{
    auto* list = new VoteListViewController();
    showRoot(list);
    EXPECT_EQ(list->m_tableView->numberOfSections(), 8);
    auto* card = static_cast<VoteListViewCell*>(list->m_tableView->cellForRow(IndexPath::forRow(0, 0)));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->deleteBtn->isHiddenView());
    EXPECT_EQ(card->statusLabel->text(), "立即投票");

    // Both bar items are the same picture: "我的" is the right one.
    ASSERT_EQ(TestDriver::navigationBarButtons(nav_).size(), 2);
    ASSERT_TRUE(TestDriver::tap(TestDriver::navigationBarButtons(nav_).last()));
    settle();
    auto* mine = topAs<MyVoteListViewController>();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->m_tableView->numberOfSections(), 3);
    card = static_cast<VoteListViewCell*>(mine->m_tableView->cellForRow(IndexPath::forRow(0, 0)));
    EXPECT_EQ(card->statusLabel->text(), "未发布");
    EXPECT_FALSE(card->deleteBtn->isHiddenView());
    ASSERT_TRUE(TestDriver::tap(TestDriver::navigationBarButtons(nav_).first())); // the left one goes back
    settle();

    // The arguments are row 0, section 2: this list has a section for each vote.
    ASSERT_TRUE(TestDriver::selectRow(list->m_tableView, 0, 2));
    settle();
    auto* detail = topAs<VoteDetailViewController>();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("投票截止：2015年2月28日"), detail->view()));
    ASSERT_TRUE(TestDriver::tap(detail->submitButton));
    settle();
    // The thanks appear inside the detail's own view, so the same view is searched for them and
    // for the way back.
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("感谢您的参与!"), detail->view()));
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("返回投票首页"), detail->view()));
    settle();
    EXPECT_EQ(top(), list);
}

} // namespace
