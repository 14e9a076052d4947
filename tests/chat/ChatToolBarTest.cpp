// The second chat input bar over a screen of its own: keyboard and more panel,
// the table following the keyboard, voice mode and sending.
#include "chat/TSChatToolBar.h"

#include "chat/ChatPanels.h"
#include "chat/MessageToolBar.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/screens/ViewController.h"
#include "support/ScreenTest.h"
#include "support/SideDoor.h"
#include "support/TextKeys.h"

#include <gtest/gtest.h>

using chat::TSChatToolBar;

namespace {

//! A chat screen as the bar expects its owner: a table of `rows` 44-point rows,
//! a more panel and a recording overlay.
class Owner : public ui::ViewController, public chat::TSChatToolBarDelegate, public ui::TableViewDataSource {
public:
    // The row count is fixed here, but table, more, overlay and bar stay null until viewDidLoad
    // has run, so tests read them only after open has shown the screen.
    explicit Owner(int rows) : rows_(rows) {}
    ui::View* chatBarMoreView() override { return more; }
    ui::TableView* chatBarTableView() override { return table; }
    ui::View* chatBarRecordView() override { return overlay; }
    void chatBarMoreButtonPressed() override { events << "more"; }
    void chatBarSwitchButtonPressed() override { events << "switch"; }
    void chatBarTextReturn(const QString& text) override { sent << text; }
    // The view handed over is checked in the recorded word: "down?" stands for a view other than
    // the overlay, so comparing events with "down" also proves which view the bar passed.
    void recordButtonTouchDown(ui::View* v) override { events << (v == overlay ? "down" : "down?"); }
    void recordButtonTouchUpInside(ui::View*) override { events << "up"; }
    void recordButtonTouchUpOutside(ui::View*) override { events << "cancel"; }
    int numberOfRows(ui::TableView&, int) override { return rows_; }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath& ip) override
    {
        auto* cell = new ui::TableViewCell();
        cell->textLabel()->setText(QString::number(ip.row));
        return cell;
    }

    ui::TableView* table = nullptr;
    ui::View* more = nullptr;
    ui::View* overlay = nullptr;
    TSChatToolBar* bar = nullptr;
    QStringList events, sent;

protected:
    // The table, panel and overlay are made before the bar, because the bar reaches them through
    // the getters above, which would return null if it asked too early. The panel and the overlay
    // are not added to the view here: placing them is left to the bar.
    void viewDidLoad() override
    {
        // The table is 568 - 44 = 524 high and so ends exactly where the resting bar begins.
        table = new ui::TableView(ui::Rect(0, 0, 320, 568 - TSChatToolBar::kHeight));
        table->setDataSource(this);
        view()->addSubview(table);
        table->reloadData();
        // The height of 200 differs from the 216 of the keys on purpose of the checks below: it
        // tells a bar standing over the panel from one standing over the keys.
        more = new chat::NQChatBarMoreView(ui::Rect(0, 0, 320, 200), 0);
        overlay = new chat::NQRecordView(ui::Rect(90, 180, 140, 140));
        bar = new TSChatToolBar(this);
    }

private:
    int rows_;
};

class ChatToolBarTest : public testsupport::ScreenTest {
protected:
    Owner* open(int rows)
    {
        auto* owner = new Owner(rows);
        show(owner);
        ui::TestDriver::settle();
        return owner;
    }
    //! The keys stand drawn at the foot of the screen, whole.
    static bool keysShown() { return ui::TestDriver::keyboardFrame() == ui::Rect(0, 568 - 216, 320, 216); }
};

TEST_F(ChatToolBarTest, SitsAtTheFootAndTheKeyboardLiftsItWithTheTable)
{
    Owner* owner = open(20); // 880 points of rows in a 524-point table
    TSChatToolBar* bar = owner->bar;
    EXPECT_EQ(bar->frame(), ui::Rect(0, 568 - 44, 320, 44));
    EXPECT_TRUE(owner->overlay->isHiddenView());
    EXPECT_EQ(owner->overlay->parentWidget(), owner->view());
    // The resting offset is read first and later values are compared with it, so the test doesn't
    // depend on where the table starts out.
    const double offset = owner->table->contentOffset().y();

    ASSERT_TRUE(ui::TestDriver::tap(bar->textView()));
    ui::TestDriver::settle();
    EXPECT_TRUE(keysShown());
    // 568 - 216 - 44 = 308: the bar's lower edge meets the upper edge of the keys.
    EXPECT_EQ(bar->y(), 568 - 216 - 44);
    EXPECT_EQ(owner->table->contentInset().bottom, 216);
    // Inset and offset move by the same 216: the inset makes room below the last row, the offset
    // keeps the rows that stood just above the bar just above it.
    EXPECT_EQ(owner->table->contentOffset().y(), offset + 216);

    testsupport::sideDoor("this bare owner screen has no road of its own that puts the keys away",
                          [&] { bar->textView()->resignFirstResponder(); });
    ui::TestDriver::settle();
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
    EXPECT_EQ(bar->y(), 568 - 44);
    EXPECT_EQ(owner->table->contentInset().bottom, 0);
    // The way down must undo the way up exactly; any rest left here would add up each time the
    // keys come and go.
    EXPECT_EQ(owner->table->contentOffset().y(), offset);
}

TEST_F(ChatToolBarTest, TheMoreButtonPutsThePanelInTheKeyboardsPlaceAndBack)
{
    Owner* owner = open(20);
    TSChatToolBar* bar = owner->bar;
    const double offset = owner->table->contentOffset().y();
    ASSERT_TRUE(ui::TestDriver::tap(bar->moreButton()));
    ui::TestDriver::settle();
    // One tap must raise one event; comparing the whole list would show a second one.
    EXPECT_EQ(owner->events, QStringList{"more"});
    EXPECT_TRUE(bar->moreButton()->isSelected());
    EXPECT_TRUE(ui::TestDriver::isOnScreen(owner->more));
    // While the panel stands in the keyboard's place, the keyboard frame is the panel's: 200 high
    // from y = 368, which puts the bar at 324.
    EXPECT_EQ(ui::TestDriver::keyboardFrame(), ui::Rect(0, 568 - 200, 320, 200));
    EXPECT_EQ(bar->y(), 568 - 200 - 44);
    // This button lies over the field while the panel is open and takes the touch meant for it;
    // with the keys up it must be hidden, or the field could not be touched.
    EXPECT_FALSE(bar->showTextViewButton()->isHiddenView());
    // The keyboard showed twice on the way (keys, then the panel): the table moved once, by the panel.
    EXPECT_EQ(owner->table->contentOffset().y(), offset + 200);
    EXPECT_EQ(owner->table->contentInset().bottom, 200);
    screenshotForReview("chat_alt_bar_more_panel");

    ASSERT_TRUE(ui::TestDriver::tap(bar->moreButton()));
    ui::TestDriver::settle();
    EXPECT_TRUE(keysShown());
    EXPECT_FALSE(ui::TestDriver::isOnScreen(owner->more));
    EXPECT_TRUE(bar->showTextViewButton()->isHiddenView());
    EXPECT_EQ(bar->y(), 568 - 216 - 44);
    // The shift is counted from the resting offset, 216 in all, and not added to the panel's 200,
    // which would give 416.
    EXPECT_EQ(owner->table->contentOffset().y(), offset + 216);

    // Panel again, then a touch on the covered field brings the keys.
    ui::TestDriver::tap(bar->moreButton());
    ui::TestDriver::settle();
    // The panel has to be open before the next tap, or the covering button would be hidden and the
    // step would prove nothing.
    ASSERT_TRUE(ui::TestDriver::isOnScreen(owner->more));
    ASSERT_TRUE(ui::TestDriver::tap(bar->showTextViewButton()));
    ui::TestDriver::settle();
    EXPECT_TRUE(keysShown());
    EXPECT_TRUE(bar->showTextViewButton()->isHiddenView());
    EXPECT_TRUE(bar->textView()->isFirstResponder());
}

TEST_F(ChatToolBarTest, VoiceModeEmptiesTheFieldAndPressToTalkDrivesTheOverlay)
{
    Owner* owner = open(3);
    TSChatToolBar* bar = owner->bar;
    // A draft is typed first, so that the empty field after the switch is a result and not the
    // starting state.
    ui::TestDriver::type(bar->textView()->internalTextView(), "草稿");
    ASSERT_TRUE(ui::TestDriver::tap(bar->switchButton()));
    ui::TestDriver::settle();
    EXPECT_TRUE(bar->textView()->text().isEmpty());
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
    EXPECT_TRUE(bar->textView()->isHiddenView());
    EXPECT_TRUE(bar->sendButton()->isHiddenView());
    EXPECT_FALSE(bar->recordButton()->isHiddenView());
    EXPECT_EQ(bar->recordButton()->titleForState(ui::StateNormal), "按住说话");

    // The held state is caught inside the touch-down action, because longPress returns only after
    // the release, when title and overlay are back at rest. The action is added after the bar was
    // built, and it expects the bar's own change to be in place already.
    QString heldTitle;
    bool overlayShown = false;
    bar->recordButton()->addAction(ui::ControlEvent::TouchDown, [&] {
        heldTitle = bar->recordButton()->titleForState(ui::StateNormal);
        overlayShown = !owner->overlay->isHiddenView();
    });
    ui::TestDriver::longPress(bar->recordButton(), 1.5);
    EXPECT_EQ(heldTitle, "松开发送");
    EXPECT_TRUE(overlayShown);
    EXPECT_EQ(bar->recordButton()->titleForState(ui::StateNormal), "按住说话");
    EXPECT_TRUE(owner->overlay->isHiddenView());
    // The list holds the order as well: the switch to voice, then press and release inside the
    // button, with no "cancel" between.
    EXPECT_EQ(owner->events, (QStringList{"switch", "down", "up"}));

    ASSERT_TRUE(ui::TestDriver::tap(bar->switchButton())); // back to the keys
    ui::TestDriver::settle();
    EXPECT_FALSE(bar->textView()->isHiddenView());
    EXPECT_TRUE(bar->recordButton()->isHiddenView());
    testsupport::sideDoor("no control asks for text while text shows: the switch button toggles",
                          [&] { bar->switchToText(); }); // already there: nothing
    // The two events are the tap into voice mode and the tap out of it; switchToText while text
    // already shows must not add a third.
    EXPECT_EQ(owner->events.count("switch"), 2);
}

TEST_F(ChatToolBarTest, SendAndReturnHandTheTextOverAndTheFieldGrowsUpwards)
{
    Owner* owner = open(3);
    TSChatToolBar* bar = owner->bar;
    ui::TestDriver::type(bar->textView()->internalTextView(), "你好");
    ui::TestDriver::settle(); // the keys and the bar over them have come up
    ASSERT_TRUE(ui::TestDriver::tap(bar->sendButton()));
    ui::TestDriver::type(bar->textView()->internalTextView(), "明天见\n");
    EXPECT_EQ(owner->sent, (QStringList{"你好", "明天见"}));
    EXPECT_TRUE(bar->textView()->text().isEmpty()); // no new line left behind

    ui::TestDriver::settle();
    // Bottom and height are read with the keys up and one empty line in the field, so the checks
    // below compare with the lifted bar. Growth has to move the top edge while this bottom stays.
    const double bottom = bar->frame().bottom();
    const double oneLine = bar->height();
    ui::TextView* keys = bar->textView()->internalTextView();
    ASSERT_TRUE(ui::TestDriver::tap(keys));
    testsupport::pasteInto(keys, "1\n2\n3"); // a paste: Return alone would send
    ASSERT_EQ(bar->textView()->text(), "1\n2\n3");
    EXPECT_GT(bar->height(), oneLine);
    EXPECT_EQ(bar->frame().bottom(), bottom);
    // The bar grows by just what the field gains over its least height, so the margins around the
    // field stay the same.
    EXPECT_EQ(bar->height() - oneLine, bar->textView()->height() - bar->textView()->minHeight());
    testsupport::pasteInto(keys, "\n4\n5\n6\n7\n8");
    ASSERT_EQ(bar->textView()->text(), "1\n2\n3\n4\n5\n6\n7\n8");
    // Eight lines are in the field, yet its height stops at the limit, while the assertion before
    // shows that the text itself is kept whole.
    EXPECT_EQ(bar->textView()->height(), bar->textView()->maxHeight()); // five lines at most
    EXPECT_EQ(bar->frame().bottom(), bottom);
    testsupport::emptyByKeys(keys);
    EXPECT_EQ(bar->height(), oneLine);
}

} // namespace
