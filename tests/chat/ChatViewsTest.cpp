// Cells, bubbles, the input bar and its panels, without a server.
#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "chat/ChatPanels.h"
#include "chat/ChatTextBubble.h"
#include "chat/Emoji.h"
#include "chat/MessageToolBar.h"
#include "foundation/UIViewUtils.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextView.h"
#include "support/ScreenTest.h"

#include <gtest/gtest.h>

using namespace chat;

namespace {

MessageModelPtr model(int type, bool sender, bool group = false, ui::Size size = {})
{
    auto m = std::make_shared<MessageModel>();
    m->type = type;
    m->isSender = sender;
    m->isChatGroup = group;
    m->size = size;
    m->status = kSendDelivered;
    return m;
}

TEST(ChatCellRulesTest, IdentifiersAndRowHeights)
{
    struct Case {
        int type;
        bool sender, group;
        ui::Size size;
        QString identifier;
        double height;
    } cases[] = {
        {kBodyVoice, true, false, {}, "MessageCellSenderAudio", 58},
        {kBodyVoice, false, false, {}, "MessageCellReceiverAudio", 58},
        {kBodyVoice, false, true, {}, "MessageCellReceiverAudio", 78},
        {kBodyLocation, false, true, {}, "MessageCellReceiverLocation", 113},
        {kBodyLocation, true, false, {}, "MessageCellSenderLocation", 113},
        {kBodyFile, true, false, {}, "MessageCellSender", 58},
        {kBodyCommand, false, false, {}, "MessageCellReceiver", 58},
        {kBodyImage, true, false, {}, "MessageCellSenderImage", 138},
        {kBodyImage, false, true, {}, "MessageCellReceiverImage", 158},
        {kBodyImage, true, false, {800, 600}, "MessageCellSenderImage", 108},
        {kBodyImage, false, true, {800, 600}, "MessageCellReceiverImage", 128},
        {kBodyVideo, true, false, {60, 200}, "MessageCellSenderVideo", 138},
    };
    for (const Case& c : cases) {
        auto m = model(c.type, c.sender, c.group, c.size);
        EXPECT_EQ(TSChatViewCell::cellIdentifierForMessageModel(*m), c.identifier);
        EXPECT_EQ(TSChatViewCell::heightForRowWithObject(*m), c.height) << c.identifier.toStdString();
    }
}

TEST(ChatCellRulesTest, PictureScaling)
{
    struct Case {
        ui::Size in, scaled;
    } cases[] = {{{800, 600}, {120, 90}}, {{60, 200}, {36, 120}}, {{0, 0}, {120, 120}}, {{300, 0}, {120, 120}},
                 {{50, 50}, {120, 120}}};
    for (const Case& c : cases)
        EXPECT_EQ(TSChatImageBubbleView::scaledSize(c.in), c.scaled);
    TSChatImageBubbleView bubble;
    bubble.setModel(model(kBodyImage, true, false, {60, 200}));
    EXPECT_EQ(bubble.sizeThatFits({}), ui::Size(51, 130));
}

class ChatViewsTest : public testsupport::BlankScreenTest {};

//! Catches the routed events that reach the root view.
struct Catcher : ui::View, RouterEventHandler {
    QStringList names;
    QVariantMap last;
    void routerEventWithName(const QString& name, const QVariantMap& info) override
    {
        names << name;
        last = info;
    }
};

TEST_F(ChatViewsTest, SentRowShowsSpinnerThenRetryAndRaisesResend)
{
    auto* catcher = new Catcher;
    catcher->setFrame(ui::Rect(0, 0, 320, 400));
    root->addSubview(catcher);
    auto m = model(kBodyVoice, true);
    m->time = 7;
    m->status = kSendDelivering;
    auto* cell = new TSChatViewCell(m, TSChatViewCell::cellIdentifierForMessageModel(*m));
    catcher->addSubview(cell);
    cell->setFrame(ui::Rect(0, 0, 320, 58));
    cell->setMessageModel(m);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->activityView()->isVisible());
    EXPECT_TRUE(cell->activtiy()->isAnimating());
    EXPECT_FALSE(cell->retryButton()->isVisible());
    // The bubble ends 5 left of the avatar; the indicator 5 left of the bubble.
    EXPECT_EQ(cell->headImageView()->frame(), ui::Rect(275, 8, 40, 40));
    EXPECT_EQ(cell->bubbleView()->frame(), ui::Rect(195, 8, 75, 35));
    EXPECT_EQ(cell->activityView()->x(), 170);
    auto* audio = qobject_cast<TSChatAudioBubbleView*>(cell->bubbleView());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->timeLabel()->text(), "7'");

    m->status = kSendFailed;
    cell->setMessageModel(m);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->retryButton()->isVisible());
    EXPECT_FALSE(cell->activtiy()->isVisible());
    m->status = kSendPending; // pending leaves the indicator alone
    cell->setMessageModel(m);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->retryButton()->isVisible());
    ui::TestDriver::tap(cell->retryButton());
    ASSERT_EQ(catcher->names, QStringList{kResendButtonTapEventName});
    EXPECT_EQ(catcher->last.value(kShouldResendCell).value<QObject*>(), cell);
}

TEST_F(ChatViewsTest, ReceivedVoiceDotAndAnimation)
{
    auto m = model(kBodyVoice, false, true);
    TSChatAudioBubbleView bubble;
    bubble.setModel(m);
    bubble.sizeToFit();
    bubble.layoutIfNeeded();
    EXPECT_TRUE(bubble.isReadView()->isHiddenView() == false);
    // Its centre on the label's right edge, on the top edge 20 lower in a group.
    EXPECT_EQ(bubble.isReadView()->frame(), ui::Rect(70, 15, 10, 10));
    EXPECT_EQ(bubble.backImageView()->y(), 20);
    m->isPlayed = true;
    m->isPlaying = true;
    bubble.setModel(m);
    bubble.layoutIfNeeded();
    EXPECT_TRUE(bubble.isReadView()->isHiddenView());
    EXPECT_TRUE(bubble.animationImageView()->isAnimating());
    EXPECT_EQ(bubble.backImageView()->y(), 20); // moved once only
    advance(0.26);
    EXPECT_EQ(bubble.animationImageView()->animationFrame(), 1);
    advance(0.75);
    EXPECT_EQ(bubble.animationImageView()->animationFrame(), 0); // 4 frames a second
    m->isPlaying = false;
    bubble.setModel(m);
    EXPECT_FALSE(bubble.animationImageView()->isAnimating());
}

TEST_F(ChatViewsTest, EmojiPanelGridSendAndDelete)
{
    auto* bar = new NQMessageToolBar(ui::Rect(0, 400, 320, 30));
    EXPECT_EQ(bar->height(), 46);
    root->addSubview(bar);
    struct Sink : NQMessageToolBarDelegate {
        QStringList sent;
        QList<double> heights;
        void didChangeFrameToHeight(double h) override { heights << h; }
        void didSendText(const QString& t) override { sent << t; }
    } sink;
    bar->setDelegate(&sink);
    bar->setMaxTextInputViewHeight(300);
    EXPECT_EQ(bar->maxTextInputViewHeight(), 200);

    ui::TestDriver::tap(bar->faceButton());
    EXPECT_EQ(bar->height(), 246);
    EXPECT_EQ(sink.heights.last(), 246);
    auto* face = qobject_cast<NQFaceView*>(bar->faceView());
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->stringIsFace(QString::fromUtf8("👍")));
    EXPECT_FALSE(face->stringIsFace(QString::fromUtf8("😀")));
    auto* grid = face->facialView();
    ASSERT_TRUE(ui::TestDriver::tapText(QString::fromUtf8("😊"), grid));
    EXPECT_EQ(bar->inputTextView()->text(), QString::fromUtf8("😊"));
    bar->inputTextView()->setText(QString::fromUtf8("a😀"));
    ui::TestDriver::tap(qobject_cast<ui::Button*>(grid->viewWithTag(10000)));
    EXPECT_EQ(bar->inputTextView()->text(), "a"); // the whole emoji, no lone surrogate
    ui::TestDriver::tap(qobject_cast<ui::Button*>(grid->viewWithTag(10000)));
    EXPECT_EQ(bar->inputTextView()->text(), "");
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发送"), grid));
    EXPECT_TRUE(sink.sent.isEmpty()); // nothing typed, nothing sent
    bar->inputTextView()->setText("hi");
    ui::TestDriver::tapText(QStringLiteral("发送"), grid);
    EXPECT_EQ(sink.sent, QStringList{"hi"});
    EXPECT_EQ(bar->inputTextView()->text(), "");

    // The more panel replaces the emoji panel; the bar is 80 above its row.
    ui::TestDriver::tap(bar->moreButton());
    EXPECT_EQ(bar->height(), 126);
    EXPECT_EQ(bar->activityButtomView(), bar->moreView());
    // Voice mode empties the text and closes the panel.
    bar->inputTextView()->setText("draft");
    ui::TestDriver::tap(bar->styleChangeButton());
    EXPECT_EQ(bar->inputTextView()->text(), "");
    EXPECT_EQ(bar->height(), 46);
    ui::TestDriver::settle();
    EXPECT_FALSE(bar->recordButton()->isHiddenView());
    EXPECT_TRUE(bar->inputTextView()->isHiddenView());
    bar->setDelegate(nullptr);
}

TEST_F(ChatViewsTest, ReturnSendsAndPastesAreLeftAlone)
{
    auto* bar = new NQMessageToolBar(ui::Rect(0, 400, 320, 46));
    root->addSubview(bar);
    struct Sink : NQMessageToolBarDelegate {
        QStringList sent;
        void didChangeFrameToHeight(double) override {}
        void didSendText(const QString& t) override { sent << t; }
    } sink;
    bar->setDelegate(&sink);
    ui::TextView* text = bar->inputTextView();
    ASSERT_TRUE(text->becomeFirstResponder());
    ui::TestDriver::type(text, "12345");
    ui::TestDriver::type(text, "abcdefghijk"); // 11 at once
    EXPECT_EQ(text->text(), "12345abcdefghijk");
    ui::TestDriver::type(text, "\n");
    EXPECT_EQ(sink.sent, QStringList{"12345abcdefghijk"});
    EXPECT_EQ(text->text(), "");
    ui::TestDriver::type(text, "\n"); // empty: nothing
    EXPECT_EQ(sink.sent.size(), 1);
    bar->setDelegate(nullptr);
}

TEST(ChatRecordMeterTest, LevelSteps)
{
    struct Case {
        double level;
        int step;
    } cases[] = {{0, 1}, {-1, 1}, {0.01, 1}, {0.05, 1}, {0.051, 2}, {0.5, 10}, {0.95, 19}, {0.97, 20}, {2, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(NQRecordView::meterStep(c.level), c.step) << c.level;
}

TEST_F(ChatViewsTest, MorePanelButtonsAndDelegate)
{
    auto* more = new NQChatBarMoreView(ui::Rect(0, 0, 320, 80), 0);
    root->addSubview(more);
    EXPECT_EQ(more->photoButton()->frame(), ui::Rect(16, 0, 60, 80));
    EXPECT_EQ(more->takePicButton()->frame(), ui::Rect(92, 0, 60, 80));
    struct Sink : NQChatBarMoreViewDelegate {
        int photo = 0, camera = 0;
        void moreViewPhotoAction(NQChatBarMoreView&) override { ++photo; }
        void moreViewTakePicAction(NQChatBarMoreView&) override { ++camera; }
    } sink;
    ui::TestDriver::tap(more->photoButton()); // no delegate: nothing
    more->setDelegate(&sink);
    ui::TestDriver::tap(more->photoButton());
    ui::TestDriver::tap(more->takePicButton());
    EXPECT_EQ(sink.photo, 1);
    EXPECT_EQ(sink.camera, 1);
}

} // namespace
