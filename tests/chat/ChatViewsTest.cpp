// Cells, bubbles, the input bar and its panels, without a server.
#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "chat/ChatPanels.h"
#include "chat/ChatTextBubble.h"
#include "chat/Emoji.h"
#include "chat/MessageToolBar.h"
#include "foundation/UIViewUtils.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextView.h"
#include "support/ScreenTest.h"
#include "support/SideDoor.h"
#include "support/TextKeys.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace chat;

namespace {

// Builds a message that counts as delivered, so a cell shows neither spinner nor retry button
// unless a test sets another status. The default size is empty, which stands for a picture of
// unknown size.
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
    // A received group row is 20 higher than the same row without a name: voice goes from 58 to
    // 78, location from 113 to 133. A picture row is the scaled picture plus 18: 800 x 600 becomes
    // 120 x 90 and gives 108, and with no size the 120 square gives 138. File and command messages
    // share the identifier without a suffix.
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
        {kBodyLocation, false, true, {}, "MessageCellReceiverLocation", 133}, // 105 + the name row
        {kBodyLocation, true, false, {}, "MessageCellSenderLocation", 113},
        {kBodyFile, true, false, {}, "MessageCellSender", 58},
        {kBodyCommand, false, false, {}, "MessageCellReceiver", 58},
        {kBodyImage, true, false, {}, "MessageCellSenderImage", 138},
        {kBodyImage, false, true, {}, "MessageCellReceiverImage", 158},
        {kBodyImage, true, false, {800, 600}, "MessageCellSenderImage", 108},
        {kBodyImage, false, true, {800, 600}, "MessageCellReceiverImage", 128},
        {kBodyVideo, true, false, {60, 200}, "MessageCellSenderVideo", 138},
    };
    // Both functions are static and work from the model alone, so the rules are checked without
    // building a cell.
    for (const Case& c : cases) {
        auto m = model(c.type, c.sender, c.group, c.size);
        EXPECT_EQ(TSChatViewCell::cellIdentifierForMessageModel(*m), c.identifier);
        EXPECT_EQ(TSChatViewCell::heightForRowWithObject(*m), c.height) << c.identifier.toStdString();
    }
}

TEST(ChatCellRulesTest, PictureScaling)
{
    // The longer side becomes 120 and the other follows in proportion: 800 x 600 gives 600 * 120 /
    // 800 = 90, and 60 x 200 gives 36 x 120. Small pictures are scaled up as well, 50 x 50 to 120
    // x 120. A side of zero or less gives the full square, and a side that would shrink below 20
    // is held there, as 20000 x 1 would otherwise be 0.006 high.
    struct Case {
        ui::Size in, scaled;
    } cases[] = {{{800, 600}, {120, 90}}, {{60, 200}, {36, 120}}, {{0, 0}, {120, 120}}, {{300, 0}, {120, 120}},
                 {{50, 50}, {120, 120}},
                 // Sizes no picture has still give a bubble to see and tap.
                 {{-500, 300}, {120, 120}}, {{20000, 1}, {120, 20}}, {{1, 20000}, {20, 120}}};
    for (const Case& c : cases)
        EXPECT_EQ(TSChatImageBubbleView::scaledSize(c.in), c.scaled);
    TSChatImageBubbleView bubble;
    bubble.setModel(model(kBodyImage, true, false, {60, 200}));
    // The bubble adds 15 to the width and 10 to the height of the scaled 36 x 120 picture; a sent
    // message has no name row to add.
    EXPECT_EQ(bubble.sizeThatFits({}), ui::Size(51, 130));
}

class ChatViewsTest : public testsupport::BlankScreenTest {};

//! The texts an input bar sends.
struct SentTexts : NQMessageToolBarDelegate {
    QStringList sent;
    void didChangeFrameToHeight(double) override {}
    void didSendText(const QString& t) override { sent << t; }
};

//! Catches the routed events that reach the root view.
struct Catcher : ui::View, RouterEventHandler {
    // Names pile up while last keeps just the newest payload, so comparing names with a list of
    // one also proves that no second event came.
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
    // The catcher is made an ancestor of the cell, because a routed event climbs from the tapped
    // control through its parents.
    catcher->setFrame(ui::Rect(0, 0, 320, 400));
    root->addSubview(catcher);
    auto m = model(kBodyVoice, true);
    m->time = 7;
    m->status = kSendDelivering;
    auto* cell = new TSChatViewCell(m, TSChatViewCell::cellIdentifierForMessageModel(*m));
    catcher->addSubview(cell);
    cell->setFrame(ui::Rect(0, 0, 320, 58));
    // The model is shared with the cell and changed in place later; each change of status is
    // followed by setMessageModel and a layout before the views are checked.
    cell->setMessageModel(m);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->activityView()->isVisible());
    EXPECT_TRUE(cell->activtiy()->isAnimating());
    EXPECT_FALSE(cell->retryButton()->isVisible());
    // The bubble ends 5 left of the avatar; the indicator 5 left of the bubble.
    EXPECT_EQ(cell->headImageView()->frame(), ui::Rect(275, 8, 40, 40));
    // 195 + 75 = 270, which is 5 short of the avatar's left edge at 275.
    EXPECT_EQ(cell->bubbleView()->frame(), ui::Rect(195, 8, 75, 35));
    // The indicator is 20 wide: 170 + 20 = 190, and the bubble begins at 195.
    EXPECT_EQ(cell->activityView()->x(), 170);
    // The cast gives null if the cell chose another kind of bubble for a voice message, so it is
    // asserted before the label is read.
    auto* audio = qobject_cast<TSChatAudioBubbleView*>(cell->bubbleView());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->timeLabel()->text(), "7'");

    m->status = kSendFailed;
    cell->setMessageModel(m);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->retryButton()->isVisible());
    // Spinner and retry button exclude each other: a failed message must not look as if it were
    // still on its way.
    EXPECT_FALSE(cell->activtiy()->isVisible());
    m->status = kSendPending; // pending leaves the indicator alone
    cell->setMessageModel(m);
    cell->layoutIfNeeded();
    // The retry button is still there from the failed state before, as pending neither shows nor
    // hides anything.
    EXPECT_TRUE(cell->retryButton()->isVisible());
    ui::TestDriver::tap(cell->retryButton());
    ASSERT_EQ(catcher->names, QStringList{kResendButtonTapEventName});
    // The event carries the cell itself, stored as a QObject pointer, so that the receiver can
    // tell which row to send again.
    EXPECT_EQ(catcher->last.value(kShouldResendCell).value<QObject*>(), cell);
}

// A received group message: the sender's name row sits above the background,
// and the bubble and its row grow by it, so nothing of the content is cut off.
TEST_F(ChatViewsTest, GroupBubblesGrowByTheNameRow)
{
    // Three lines make the text higher than a single-line bubble, so a name row taken out of the
    // content's space would show as a cut.
    auto text = model(kBodyText, false, true);
    text->content = "第一行\n第二行\n第三行";
    auto location = model(kBodyLocation, false, true);
    location->address = "人民广场";
    auto voice = model(kBodyVoice, false, true);
    voice->time = 7;
    // The pictures cover a wide one, a tall one and a video without a size, which scale to 120 x
    // 90, 36 x 120 and the 120 square.
    const MessageModelPtr models[] = {text, model(kBodyImage, false, true, {800, 600}),
                                      model(kBodyImage, false, true, {60, 200}), model(kBodyVideo, false, true, {}),
                                      location, voice};
    for (const MessageModelPtr& m : models) {
        SCOPED_TRACE(TSChatViewCell::cellIdentifierForMessageModel(*m).toStdString());
        auto* cell = new TSChatViewCell(m, TSChatViewCell::cellIdentifierForMessageModel(*m));
        root->addSubview(cell);
        // The row gets the height the static rule gives for it, so the test holds that rule
        // against the layout the cell really makes.
        cell->setFrame(ui::Rect(0, 0, 320, TSChatViewCell::heightForRowWithObject(*m)));
        cell->setMessageModel(m);
        cell->layoutIfNeeded();
        TSChatBaseBubbleView* bubble = cell->bubbleView();
        ASSERT_TRUE(bubble);
        bubble->layoutIfNeeded();
        // The bubble's bounds are brought into the cell's coordinates, since the containment check
        // needs both rectangles in one system.
        const ui::Rect inRow = bubble->convertRect(bubble->bounds(), cell);
        EXPECT_TRUE(cell->bounds().contains(inRow)) << "bubble " << inRow.height() << " in a row of " << cell->height();
        // The name row takes the top 20 points of the bubble: the background begins at y = 20 and
        // still ends at the bubble's lower edge.
        EXPECT_EQ(bubble->backImageView()->frame(), ui::Rect(0, 20, bubble->width(), bubble->height() - 20));
        // Every part of the content lies on the background, below the name.
        for (ui::View* part : bubble->findChildren<ui::View*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The unplayed dot sits on the background's edge on purpose.
            auto* audio = qobject_cast<TSChatAudioBubbleView*>(bubble);
            // The background would trivially contain itself, and a hidden part may keep any frame,
            // so neither says anything about clipping.
            if (part == bubble->backImageView() || part->isHiddenView() || (audio && part == audio->isReadView()))
                continue;
            // Only direct children are compared, because their frames are in the bubble's
            // coordinates, like the background's; a deeper view's frame would be relative to
            // another parent.
            EXPECT_TRUE(bubble->backImageView()->frame().contains(part->frame()))
                << part->metaObject()->className() << " at " << part->y() << "+" << part->height() << " in "
                << bubble->height();
        }
        const ui::Rect name = cell->nameLabel()->frame();
        EXPECT_FALSE(cell->nameLabel()->isHiddenView());
        // The name belongs to the cell, so its lower edge is measured in the row: it may reach at
        // most 20 points below the bubble's top, where the background begins.
        EXPECT_LE(name.bottom(), inRow.top() + 20);
        // Each cell goes before the next is made, so that rows don't lie over each other in the
        // root view.
        cell->removeFromSuperviewAndDelete();
    }
}

TEST_F(ChatViewsTest, ReceivedVoiceDotAndAnimation)
{
    auto m = model(kBodyVoice, false, true);
    TSChatAudioBubbleView bubble;
    bubble.setModel(m);
    bubble.sizeToFit();
    bubble.layoutIfNeeded();
    // isPlayed was not set, so the message counts as unplayed and the dot has to show.
    EXPECT_TRUE(bubble.isReadView()->isHiddenView() == false);
    // Its centre on the label's right edge, on the top edge 20 lower in a group.
    EXPECT_EQ(bubble.isReadView()->frame(), ui::Rect(70, 15, 10, 10));
    EXPECT_EQ(bubble.backImageView()->y(), 20);
    m->isPlayed = true;
    m->isPlaying = true;
    // The same bubble takes the same model a second time. The shift for the name row must not be
    // added again, or the background would stand at 40.
    bubble.setModel(m);
    bubble.layoutIfNeeded();
    EXPECT_TRUE(bubble.isReadView()->isHiddenView());
    EXPECT_TRUE(bubble.animationImageView()->isAnimating());
    EXPECT_EQ(bubble.backImageView()->y(), 20); // moved once only
    // A frame lasts 0.25 seconds, so 0.26 is just inside the second one. The next step brings the
    // total to 1.01, just past four frames, and the animation is back at frame 0. The extra
    // hundredth keeps both readings off the boundary.
    advance(0.26);
    EXPECT_EQ(bubble.animationImageView()->animationFrame(), 1);
    advance(0.75);
    EXPECT_EQ(bubble.animationImageView()->animationFrame(), 0); // 4 frames a second
    m->isPlaying = false;
    bubble.setModel(m);
    EXPECT_FALSE(bubble.animationImageView()->isAnimating());
}

// The unplayed dot hangs over the bubble's corner, its centre on the edge:
// in a row it is drawn whole, also the half that lies outside the bubble,
// and a tap on it still plays the message.
TEST_F(ChatViewsTest, TheUnplayedDotIsDrawnWholeOverTheBubblesCorner)
{
    // Each round builds its own catcher and cell, so the list of events starts empty and the
    // second picture holds nothing of the first.
    for (const bool group : {false, true}) {
        SCOPED_TRACE(group ? "in a group" : "one-to-one");
        auto* catcher = new Catcher;
        catcher->setFrame(ui::Rect(0, 0, 320, 100));
        root->addSubview(catcher);
        auto m = model(kBodyVoice, false, group);
        m->time = 7;
        auto* cell = new TSChatViewCell(m, TSChatViewCell::cellIdentifierForMessageModel(*m));
        catcher->addSubview(cell);
        cell->setFrame(ui::Rect(0, 0, 320, TSChatViewCell::heightForRowWithObject(*m)));
        cell->setMessageModel(m);
        cell->layoutIfNeeded();
        ui::TestDriver::settle();
        // Its centre on the label's right edge and on the background's top edge.
        const ui::Rect bubble = cell->bubbleView()->frame();
        // The label's right edge is 75 from the bubble's left. The background's top is the
        // bubble's own top in a one-to-one chat and 20 lower in a group.
        const QPointF centre(bubble.left() + 75, bubble.top() + (group ? 20 : 0));
        // The grabbed picture is in device pixels, so positions are divided by the scale and the
        // count by its square: at scale 2, four red pixels make one point of area.
        const QImage row = cell->grab().toImage();
        const double scale = row.devicePixelRatio();
        int red = 0;
        // It starts as a null rectangle, and uniting that with the first pixel gives the pixel's
        // own, so the origin is not drawn into the result.
        QRectF seen;
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x) {
                const QColor c = row.pixelColor(x, y);
                // The limits take the full red and leave out pixels on the rim that are blended
                // with what lies behind; the check on the area allows for that loss.
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                    ++red;
                    seen |= QRectF(x / scale, y / scale, 1 / scale, 1 / scale);
                }
            }
        const double area = red / (scale * scale);
        // A whole dot covers about 78.5 points and the limit is about 66.8. A dot cut off at the
        // bubble's edge would leave only about 39.
        EXPECT_GT(area, 0.85 * 3.14159 * 25) << "a whole dot of radius 5, not " << area << " points of it";
        EXPECT_NEAR(seen.center().x(), centre.x(), 1);
        // The centre shows a cut too: with the upper half missing, the red would span 5 points
        // instead of 10 and its middle would lie 2.5 too low, beyond the tolerance of 1.
        EXPECT_NEAR(seen.center().y(), centre.y(), 1);

        // A tap on the dot's inner half, on the bubble.
        ui::TestDriver::tapAt(cell->mapTo(cell->window(), QPointF(centre.x() - 2, centre.y() + 2)));
        // The dot lies over the bubble but must not swallow the touch: the tap has to arrive as
        // the bubble's own event, and once.
        EXPECT_EQ(catcher->names, QStringList{kRouterEventAudioBubbleTapEventName});
        catcher->removeFromSuperviewAndDelete();
    }
}

TEST_F(ChatViewsTest, EmojiPanelGridSendAndDelete)
{
    auto* bar = new NQMessageToolBar(ui::Rect(0, 400, 320, 30));
    // The bar was given a height of 30 and stands at 46, its own height with one line and no
    // panel.
    EXPECT_EQ(bar->height(), 46);
    root->addSubview(bar);
    struct Sink : NQMessageToolBarDelegate {
        QStringList sent;
        QList<double> heights;
        void didChangeFrameToHeight(double h) override { heights << h; }
        void didSendText(const QString& t) override { sent << t; }
    } sink;
    bar->setDelegate(&sink);
    testsupport::sideDoor("the bar's largest height is the holding screen's setting, never a person's",
                          [&] { bar->setMaxTextInputViewHeight(300); });
    // 300 was asked for and 200 is kept: the setter has an upper limit instead of taking every
    // value.
    EXPECT_EQ(bar->maxTextInputViewHeight(), 200);

    ui::TestDriver::tap(bar->faceButton());
    // 46 for the row and 200 for the emoji panel below it.
    EXPECT_EQ(bar->height(), 246);
    // The delegate is told the new height of the whole bar, not the difference.
    EXPECT_EQ(sink.heights.last(), 246);
    auto* face = qobject_cast<NQFaceView*>(bar->faceView());
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->stringIsFace(QString::fromUtf8("👍")));
    // This emoji is not among the panel's faces, which matters further down, where it is typed on
    // the keys and then deleted from the panel.
    EXPECT_FALSE(face->stringIsFace(QString::fromUtf8("😀")));
    auto* grid = face->facialView();
    // The placeholder shows exactly while the field is empty, however its text came or went.
    const auto placeholderShown = [bar] {
        return ui::TestDriver::showsText(QStringLiteral("输入新消息"), bar->inputTextView());
    };
    EXPECT_TRUE(placeholderShown());
    ASSERT_TRUE(ui::TestDriver::tapText(QString::fromUtf8("😊"), grid));
    EXPECT_EQ(bar->inputTextView()->text(), QString::fromUtf8("😊"));
    EXPECT_FALSE(placeholderShown()) << "drawn under the face";
    // The button tagged 10000 deletes what stands last in the field.
    ui::TestDriver::tap(qobject_cast<ui::Button*>(grid->viewWithTag(10000)));
    EXPECT_EQ(bar->inputTextView()->text(), "");
    EXPECT_TRUE(placeholderShown()) << "the face deleted";
    // Typed on the keys (a tap in the field brings them), then the faces again.
    ASSERT_TRUE(ui::TestDriver::tap(bar->inputTextView()));
    // The emoji is two UTF-16 units, so the field holds three units but two characters. One delete
    // must take both units, also for an emoji the panel doesn't know.
    ASSERT_TRUE(ui::TestDriver::type(bar->inputTextView(), QString::fromUtf8("a😀")));
    ASSERT_TRUE(ui::TestDriver::tap(bar->faceButton()));
    ui::TestDriver::settle(); // the keys slide away
    // The delete button can be tapped only while the emoji panel is the open one, so this is
    // asserted before the grid is used again.
    ASSERT_EQ(bar->activityButtomView(), bar->faceView());
    ui::TestDriver::tap(qobject_cast<ui::Button*>(grid->viewWithTag(10000)));
    EXPECT_EQ(bar->inputTextView()->text(), "a"); // the whole emoji, no lone surrogate
    ui::TestDriver::tap(qobject_cast<ui::Button*>(grid->viewWithTag(10000)));
    EXPECT_EQ(bar->inputTextView()->text(), "");
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发送"), grid));
    EXPECT_TRUE(sink.sent.isEmpty()); // nothing typed, nothing sent
    ASSERT_TRUE(ui::TestDriver::tapText(QString::fromUtf8("😊"), grid));
    ASSERT_TRUE(ui::TestDriver::tapText(QString::fromUtf8("😊"), grid));
    ui::TestDriver::tapText(QStringLiteral("发送"), grid);
    // Each tap on a face appends to the text; both go out as one message.
    EXPECT_EQ(sink.sent, QStringList{QString::fromUtf8("😊😊")});
    EXPECT_EQ(bar->inputTextView()->text(), "");
    EXPECT_TRUE(placeholderShown()) << "the faces sent";

    // The more panel replaces the emoji panel; the bar is 80 above its row.
    ui::TestDriver::tap(bar->moreButton());
    // 46 for the row and 80 for the more panel: the emoji panel's 200 have to be gone, not added
    // to.
    EXPECT_EQ(bar->height(), 126);
    EXPECT_EQ(bar->activityButtomView(), bar->moreView());
    // Voice mode empties the text and closes the panel.
    ASSERT_TRUE(ui::TestDriver::tap(bar->inputTextView()));
    // Tapping the field brings the keys back, so the more panel has to be opened again before the
    // switch to voice can show that it closes it.
    ASSERT_TRUE(ui::TestDriver::type(bar->inputTextView(), "draft"));
    ASSERT_TRUE(ui::TestDriver::tap(bar->moreButton())); // the panel again
    ui::TestDriver::settle();
    ASSERT_EQ(bar->activityButtomView(), bar->moreView());
    ui::TestDriver::tap(bar->styleChangeButton());
    EXPECT_EQ(bar->inputTextView()->text(), "");
    // Back to the bare row of 46 at once: this is checked before settling, while the visibility of
    // field and record button is checked after it.
    EXPECT_EQ(bar->height(), 46);
    ui::TestDriver::settle();
    EXPECT_FALSE(bar->recordButton()->isHiddenView());
    EXPECT_TRUE(bar->inputTextView()->isHiddenView());
    // The sink lives on this test's stack and the bar in the root view, which outlasts it; the
    // delegate is taken away so that the bar keeps no dangling pointer.
    bar->setDelegate(nullptr);
}

TEST_F(ChatViewsTest, ReturnSendsAndPastesAreLeftAlone)
{
    auto* bar = new NQMessageToolBar(ui::Rect(0, 400, 320, 46));
    root->addSubview(bar);
    SentTexts sink;
    bar->setDelegate(&sink);
    ui::TextView* text = bar->inputTextView();
    ASSERT_TRUE(ui::TestDriver::tap(text));
    ui::TestDriver::type(text, "12345");
    ui::TestDriver::type(text, "abcdefghijk"); // 11 at once
    EXPECT_EQ(text->text(), "12345abcdefghijk");
    ui::TestDriver::type(text, "\n");
    // The line break triggers the sending and is not part of what is sent.
    EXPECT_EQ(sink.sent, QStringList{"12345abcdefghijk"});
    EXPECT_EQ(text->text(), "");
    ui::TestDriver::type(text, "\n"); // empty: nothing
    // The count is still one: Return on an empty field must not send an empty message.
    EXPECT_EQ(sink.sent.size(), 1);
    bar->setDelegate(nullptr);
}

// The return key sends and types nothing, however it arrives: a desktop
// Return or Enter (with Shift a line separator), the phone's key, an input
// method's commit; the cursor may stand anywhere in the text.
TEST_F(ChatViewsTest, ReturnSendsWithoutALineBreakHoweverItComes)
{
    auto* bar = new NQMessageToolBar(ui::Rect(0, 400, 320, 46));
    root->addSubview(bar);
    SentTexts sink;
    bar->setDelegate(&sink);
    ui::TextView* text = bar->inputTextView();
    ASSERT_TRUE(ui::TestDriver::tap(text));
    // Sends key events straight to the inner text edit, as a hardware keyboard does, with "\r" as
    // the key's text. A field that let the event through would insert a line break, which the
    // checks on the sent text would show. The events may live on the stack, since sendEvent
    // delivers them before it returns.
    auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, QStringLiteral("\r"));
        QApplication::sendEvent(text->textEdit(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, QStringLiteral("\r"));
        QApplication::sendEvent(text->textEdit(), &up);
    };
    // Each entry pairs a text with one way for Return to arrive. The text differs from entry to
    // entry, so it names the failing way and can't be mistaken for one sent before.
    const struct {
        const char* typed;
        std::function<void()> returnKey;
    } ways[] = {
        {"你好", [&] { press(Qt::Key_Return); }},
        {"keypad", [&] { press(Qt::Key_Enter); }},
        {"shifted", [&] { press(Qt::Key_Return, Qt::ShiftModifier); }},
        {"phone", [&] { ui::TestDriver::type(text, "\n"); }},
        {"committed", [&] {
             // No key event comes this way: the line break arrives as committed text, so handling
             // keys alone would miss it.
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("\n"));
             QApplication::sendEvent(text->textEdit(), &commit);
         }},
        {"middle", [&] {
             ui::TestDriver::key(text->textEdit(), Qt::Key_Home); // the cursor after "mi"
             ui::TestDriver::key(text->textEdit(), Qt::Key_Right);
             ui::TestDriver::key(text->textEdit(), Qt::Key_Right);
             // With the cursor after "mi", an inserted break would send "mi\nddle", and sending
             // just the part before the cursor would give "mi".
             press(Qt::Key_Return);
         }},
    };
    for (const auto& way : ways) {
        ui::TestDriver::type(text, QString::fromUtf8(way.typed));
        way.returnKey();
        // This must stop the test when nothing was sent, because takeLast may not be called on an
        // empty list.
        ASSERT_FALSE(sink.sent.isEmpty()) << way.typed;
        EXPECT_EQ(sink.sent.takeLast(), QString::fromUtf8(way.typed));
        EXPECT_EQ(text->text(), "") << way.typed;
        // The one message was taken out above, so an empty list means it was sent exactly once,
        // and the next way starts clean.
        EXPECT_TRUE(sink.sent.isEmpty());
    }
    press(Qt::Key_Return); // empty: nothing goes, nothing is typed
    EXPECT_TRUE(sink.sent.isEmpty());
    EXPECT_EQ(text->text(), "");
    bar->setDelegate(nullptr);
}

// A long text shows as much as a bubble holds, ending in "…"; the input bar
// takes no more than that, a paste beyond it going in cut.
TEST_F(ChatViewsTest, LongTextsAreCutToWhatABubbleShows)
{
    // The codes are turned into emoji first, so the cut falls in a text made of emoji, where a
    // wrong place could split a character.
    auto m = model(kBodyText, false);
    m->content = ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QStringLiteral("[(D)]").repeated(40000));
    const QString shown = TSChatTextBubbleView::shownText(m->content);
    // The one character over the limit is the ellipsis.
    EXPECT_LE(shown.size(), TSChatTextBubbleView::kMaxShownLength + 1);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    // The unit before the ellipsis is looked at: a high surrogate there would have lost its second
    // half to the cut.
    EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate()) << "cut between characters";
    EXPECT_EQ(TSChatTextBubbleView::shownText(QStringLiteral("短")), QStringLiteral("短"));
    const double row = TSChatViewCell::heightForRowWithObject(*m);
    EXPECT_GT(row, 1000);
    // The row is held on both sides: still higher than a screen, as much of the text shows, but
    // bounded however long the message is.
    EXPECT_LT(row, 10000);
    TSChatTextBubbleView bubble;
    bubble.setModel(m);
    // The static row height and the bubble's own measuring must rest on the same cut text;
    // otherwise the row would be too high or the bubble cut off.
    EXPECT_EQ(bubble.sizeThatFits({}).height() + 20 + 8, row);
    EXPECT_LE(bubble.sizeThatFits({}).width(), 215);

    auto* bar = new NQMessageToolBar(ui::Rect(0, 400, 320, 46));
    root->addSubview(bar);
    ui::TextView* text = bar->inputTextView();
    ASSERT_TRUE(ui::TestDriver::tap(text));
    // Ten places are left free, so that the next paste fits in part.
    testsupport::pasteInto(text, QString(TSChatTextBubbleView::kMaxShownLength - 10, QLatin1Char('a')));
    EXPECT_EQ(text->text().size(), TSChatTextBubbleView::kMaxShownLength - 10);
    testsupport::pasteInto(text, QString(100, QLatin1Char('b')));
    drain();
    EXPECT_EQ(text->text().size(), TSChatTextBubbleView::kMaxShownLength);
    // Of the 100 letters, 10 go in and 90 are dropped. The text that stood there before is kept,
    // and the cut is made at the end of what was pasted.
    EXPECT_TRUE(text->text().endsWith(QString(10, QLatin1Char('b'))));
    // With the field full, typing reports failure and the length stays where it was.
    EXPECT_FALSE(ui::TestDriver::type(text, QStringLiteral("c")));
    drain();
    EXPECT_EQ(text->text().size(), TSChatTextBubbleView::kMaxShownLength);
}

TEST(ChatRecordMeterTest, LevelSteps)
{
    // Twenty steps of 0.05 each, a level on a boundary belonging to the lower step: 0.05 gives 1,
    // 0.051 gives 2, 0.5 gives 10. Zero and negative levels are held at step 1, and levels above 1
    // at step 20, so the result stays from 1 to 20.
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
    // The second button begins 16 after the first: 16 + 60 + 16 = 92.
    EXPECT_EQ(more->takePicButton()->frame(), ui::Rect(92, 0, 60, 80));
    struct Sink : NQChatBarMoreViewDelegate {
        // These are counters rather than flags, so a tap reported twice would be seen.
        int photo = 0, camera = 0;
        void moreViewPhotoAction(NQChatBarMoreView&) override { ++photo; }
        void moreViewTakePicAction(NQChatBarMoreView&) override { ++camera; }
    } sink;
    ui::TestDriver::tap(more->photoButton()); // no delegate: nothing
    more->setDelegate(&sink);
    ui::TestDriver::tap(more->photoButton());
    ui::TestDriver::tap(more->takePicButton());
    // The photo button was tapped twice, but the first tap came before the delegate was set and
    // must not be delivered later.
    EXPECT_EQ(sink.photo, 1);
    EXPECT_EQ(sink.camera, 1);
}

} // namespace

namespace {

TEST_F(ChatViewsTest, TextBubbleLinksAndHeights)
{
    auto* catcher = new Catcher;
    catcher->setFrame(ui::Rect(0, 0, 320, 400));
    root->addSubview(catcher);
    auto m = model(kBodyText, true);
    // The first link starts at index 4 and is 18 long, the second starts at 27, so the indices
    // below can be worked out by hand.
    m->content = "see http://a.example/x and https://b.example/y";
    auto* bubble = new TSChatTextBubbleView();
    catcher->addSubview(bubble);
    bubble->setModel(m);
    bubble->sizeToFit();
    bubble->layoutIfNeeded();
    // The matches are read by index further down, so their number is asserted first.
    ASSERT_EQ(bubble->urlMatches().size(), 2);
    EXPECT_LE(bubble->width(), 215);
    const ui::TextLayout& layout = bubble->textLabel()->layout();
    ASSERT_GE(layout.lineCount(), 1);
    // Gives a point on the character at index, in the bubble's coordinates: halfway between the
    // character's left edge and the next one's, and 2 above the line's origin. The label's
    // position is added because the layout counts from the label.
    auto pointOf = [&](int index) {
        const int line = layout.lineForIndex(index);
        const double x = (layout.xForIndex(line, index) + layout.xForIndex(line, index + 1)) / 2;
        const ui::Point origin = layout.lineOrigin(line);
        return ui::Point(bubble->textLabel()->x() + x, bubble->textLabel()->y() + origin.y() - 2);
    };
    const TextURLMatch first = bubble->urlMatches()[0], second = bubble->urlMatches()[1];
    // The link's first character counts.
    const qint64 hit = bubble->characterIndexAtPoint(pointOf(first.location));
    EXPECT_TRUE(TSChatTextBubbleView::isIndexInRange(hit, first.location, first.length)) << hit;
    // The index just before the link, 3, is the space after "see" and must fall outside, so the
    // range begins exactly at its location.
    EXPECT_FALSE(TSChatTextBubbleView::isIndexInRange(first.location - 1, first.location, first.length));
    // The fourth character of the second link is used, well inside it, so that rounding at the
    // link's edge can't decide the result.
    const ui::Point onSecond = pointOf(second.location + 3);
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(bubble).topLeft() + onSecond);
    ASSERT_EQ(catcher->names, QStringList{kRouterEventTextURLTapEventName});
    // The address must be the second one, which shows that the touched index picks the link and
    // not simply the first match.
    EXPECT_EQ(catcher->last.value("url").toUrl(), QUrl("https://b.example/y"));
    // The margin around the text hits nothing.
    EXPECT_EQ(bubble->characterIndexAtPoint(ui::Point(1, 1)), TSChatTextBubbleView::kNotFound);

    // One short line: preferred height 40; sent 58, received in a group 78.
    auto shortText = model(kBodyText, true);
    shortText->content = "ok";
    // The bubble is used again with another model, so nothing measured for the long text may
    // remain.
    bubble->setModel(shortText);
    EXPECT_EQ(bubble->sizeThatFits({}).height(), 40);
    EXPECT_EQ(TSChatViewCell::heightForRowWithObject(*shortText), 58);
    auto received = model(kBodyText, false, true);
    received->content = "ok";
    EXPECT_EQ(TSChatViewCell::heightForRowWithObject(*received), 78);
    // The name row is part of the bubble's height, and this is why the row above grows from 58 to
    // 78 with the same text.
    EXPECT_EQ(TSChatTextBubbleView::heightForBubbleWithObject(*received),
              TSChatTextBubbleView::heightForBubbleWithObject(*shortText) + 20);
}

} // namespace
