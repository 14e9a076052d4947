/*
 * Drives table cells, the search bar and its results, the placeholder text view, the paging
 * banner, keyboard accessories and emoji text, checking frames and state after each step. Views
 * that need touch or focus are first put in a window through a view controller, then tapped, typed
 * into or swiped by the test driver. Animations and timers move only as far as advance() takes
 * them, so end positions are checked after it. Calls that the app's own screens do not make go
 * through sideDoor with a stated reason.
 */
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "foundation/KeyboardAccessories.h"
#include "foundation/cells/BaseTableViewCell.h"
#include "foundation/cells/FileItemTableCell.h"
#include "foundation/cells/InterfaceCells.h"
#include "foundation/internal/FoundationImages.h"
#include "foundation/search/TSSearch.h"
#include "foundation/views/WHScrollAndPageView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"

#include <QRegularExpression>
#include <QTextCursor>

namespace {

using testsupport::ScreenTest;

// Loads the expected picture by name, so cells are compared by pixels and not by file name.
QImage foundation_image(const QString& name) { return foundation::imageNamed(name).qimage(); }

// The tolerance is for sizes built from thirds, such as 50 / 3, which need not come out bit for
// bit equal.
void expectRect(const ui::Rect& actual, const ui::Rect& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01);
    EXPECT_NEAR(actual.y(), expected.y(), 0.01);
    EXPECT_NEAR(actual.width(), expected.width(), 0.01);
    EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

TEST_F(ScreenTest, BaseCellAvatarAndBottomLineFollowTheRow)
{
    BaseTableViewCell cell;
    cell.setFrame(ui::Rect(0, 0, 320, 50));
    cell.imageView()->setImage(ui::Image::filled(Qt::red, ui::Size(120, 80)));
    cell.textLabel()->setText(QStringLiteral("张三"));
    cell.layoutIfNeeded();
    // The cell is laid out at 50 and again at 70. The avatar must keep its 34 by 34 frame, while
    // the bottom line has to move with the new height.
    cell.setFrame(ui::Rect(0, 0, 320, 70));
    cell.layoutIfNeeded();
    EXPECT_EQ(cell.imageView()->frame(), ui::Rect(10, 8, 34, 34));
    // Avatar left 10 + width 34 + a gap of 10 gives 54.
    EXPECT_EQ(cell.textLabel()->x(), 54);
    const ui::Rect line = cell.bottomLineView()->frame();
    EXPECT_EQ(line.y(), cell.contentView()->height() - 1);
    EXPECT_EQ(line.height(), 1);
}

TEST_F(ScreenTest, RemarkTileCaptionIsPlacedFromTheAvatarSize)
{
    TSRemarkImageView big(ui::Rect(0, 0, 60, 60));
    // The avatar is 5/6 of the tile: 60 gives 50, and 48 gives 40 below. The rest is split evenly
    // at the sides and lies wholly above the picture.
    expectRect(big.image_arv()->frame(), ui::Rect(5, 10, 50, 50));
    // The caption takes a third of the avatar's height: 50 - 16.67 + 10 puts its top at 43.33 and
    // its bottom at 60.
    expectRect(big.remarkLabel()->frame(), ui::Rect(5, 50 - 50.0 / 3 + 10, 50, 50.0 / 3));
    TSRemarkImageView small(ui::Rect(0, 0, 48, 48));
    expectRect(small.image_arv()->frame(), ui::Rect(4, 8, 40, 40));
    // The caption's left 5 and its added 10 are fixed and do not shrink with the tile. Here the
    // avatar starts at x 4 but the caption at 5, with its top at 40 - 13.33 + 10 = 36.67.
    expectRect(small.remarkLabel()->frame(), ui::Rect(5, 40 - 40.0 / 3 + 10, 40, 40.0 / 3));
    small.setRemark(QStringLiteral("群主"));
    EXPECT_EQ(small.remarkLabel()->text(), QStringLiteral("群主"));
}

TEST_F(ScreenTest, SelectionCellSlidesTheCheckInOnceAndForgetsTheTick)
{
    FileItemTableCell cell;
    cell.setFrame(ui::Rect(0, 0, 320, 44));
    cell.setChecked(true); // before editing: only the flag
    EXPECT_EQ(cell.checkImageView(), nullptr);
    cell.setEditing(true, false);
    // The check view is made on entering editing, and it picks up the flag set earlier, so the
    // selected picture shows at once.
    ASSERT_TRUE(cell.checkImageView());
    EXPECT_EQ(cell.checkImageView()->image().qimage(), foundation_image(QStringLiteral("Selected.png")));
    // 22 is half of the 44-high row, so the mark is centred vertically.
    EXPECT_EQ(cell.checkImageView()->center(), ui::Point(20.5, 22));
    EXPECT_EQ(cell.checkImageView()->alpha(), 1);
    cell.setEditing(true, true); // same state: nothing
    EXPECT_FALSE(cell.checkImageView()->isAnimating());
    // Leaving editing clears the tick, fades the mark out and parks it beyond the left edge, ready
    // for the next slide.
    cell.setEditing(false, false);
    EXPECT_FALSE(cell.isChecked());
    EXPECT_EQ(cell.checkImageView()->alpha(), 0);
    EXPECT_LT(cell.checkImageView()->center().x(), 0);
    cell.setEditing(true, true);
    // Half a second is enough for the slide to finish. The mark then shows the unselected picture,
    // because the earlier tick was dropped.
    advance(0.5);
    EXPECT_EQ(cell.checkImageView()->image().qimage(), foundation_image(QStringLiteral("Unselected.png")));
    EXPECT_EQ(cell.checkImageView()->center(), ui::Point(20.5, 22));
}

TEST_F(ScreenTest, LetterClassCellsShowTheirImagesReversedAndKeepHiddenLabelText)
{
    FileItem_CheckTableCell_TwoPara cell;
    cell.setFrame(ui::Rect(0, 0, 320, 48));
    cell.setEditing(true, false);
    cell.setChecked(true);
    // In this cell the checked state pairs with the picture whose name ends in un. The test pins
    // that pairing, so swapping the files or the condition would show here.
    EXPECT_EQ(cell.checkImageView()->image().qimage(), foundation_image(QStringLiteral("letter_class_un.png")));
    cell.HideChecked(true);
    EXPECT_TRUE(cell.checkImageView()->isHiddenView());
    // The first argument controls visibility only; the text and frame are set even when the label
    // is hidden.
    cell.setShow_one(false, QStringLiteral("张老师"));
    EXPECT_TRUE(cell.m_label_one->isHiddenView());
    EXPECT_EQ(cell.m_label_one->text(), QStringLiteral("张老师"));
    EXPECT_EQ(cell.m_label_one->frame(), ui::Rect(48, 10, 85, 28));
    cell.setShow_two(true, QStringLiteral("语文"));
    EXPECT_EQ(cell.m_label_two->numberOfLines(), 0);
    FileItem_CheckTableCell_ThreePara three;
    testsupport::sideDoor("no list of the app lays out the three-label cell yet",
                          [&] { three.setShow_three(true, QStringLiteral("x")); });
    EXPECT_EQ(three.m_label_three->frame(), ui::Rect(205, 10, 135, 28));
    // This cell never enters editing, so it has no check view until HideChecked creates one.
    FileItem_CheckTableCell plain;
    plain.HideChecked(false); // made at the cell's corner
    EXPECT_EQ(plain.checkImageView()->frame().topLeft(), ui::Point(0, 0));
}

TEST_F(ScreenTest, InterfaceCellsHaveTheirOutlets)
{
    GroupInfoCell group;
    EXPECT_EQ(group.reuseIdentifier(), QStringLiteral("GroupInfoCellID"));
    // The corner radius of 18 shapes the picture only if the view also clips its content.
    EXPECT_TRUE(group.group_avator->clipsToBounds());
    EXPECT_EQ(group.group_avator->cornerRadius(), 18);
    NoticeInfoCell notice;
    EXPECT_EQ(notice.reuseIdentifier(), QStringLiteral("NoticeInfoCellID"));
    EXPECT_TRUE(notice.sms_content && notice.send_time && notice.sp_line);
    SendSMSBoxCell sent;
    // The id stays null until a message is bound to the cell.
    EXPECT_TRUE(sent.deleteSMS && sent.sms_id.isNull());
}

// Search -------------------------------------------------------------------------------

TEST_F(ScreenTest, SearchDisplayWithoutBlocksShowsPlainRows)
{
    auto* screen = new ui::ViewController();
    ui::TestDriver::showInWindow(screen);
    auto* bar = new TSSearchBar(ui::Rect(0, 64, 320, 44), screen->view());
    // The field is inset by 8 on each side: 320 - 16 = 304 and 44 - 16 = 28.
    EXPECT_EQ(bar->textField()->frame(), ui::Rect(8, 8, 304, 28));
    EXPECT_EQ(bar->textField()->cornerRadius(), 6);
    TSSearchDisplayController search(bar, screen);
    EXPECT_EQ(search.editingStyle, 1);
    EXPECT_EQ(search.searchResultsTitle(), QStringLiteral("搜索结果"));
    // The rows are supplied before activation, and with no cell or height block set the controller
    // falls back to its own cell class and a height of 50.
    search.resultsSource = {QStringLiteral("a"), QStringLiteral("b")};
    search.setActive(true);
    ui::TableView* table = search.searchResultsTableView();
    EXPECT_EQ(table->numberOfRows(0), 2);
    EXPECT_EQ(search.heightForRow(*table, {0, 0}), 50);
    {
        // The inner braces end the life of noDelete, so the expected miss covers this one swipe
        // and not the row selection later.
        ui::TestDriver::ExpectMiss noDelete; // a swipe offers no delete
        EXPECT_FALSE(ui::TestDriver::swipeDelete(table, 0));
    }
    EXPECT_TRUE(qobject_cast<BaseTableViewCell*>(table->cellForRow({0, 0})));
    QList<int> selected;
    // Assigned after the table is already showing, and still honoured when a row is picked.
    search.didSelectRowAtIndexPathCompletion = [&](ui::TableView&, const ui::IndexPath& ip) { selected << ip.row; };
    ASSERT_TRUE(ui::TestDriver::selectRow(table, 1));
    EXPECT_EQ(selected, QList<int>{1});
    bar->setCancelButtonTitle(QStringLiteral("关闭"));
    EXPECT_EQ(bar->cancelButton()->titleForState(ui::StateNormal), QStringLiteral("关闭"));
    search.setActive(false);
    // Deactivating takes the table out of the view tree but does not destroy it, so the pointer
    // can still be read.
    EXPECT_EQ(table->superview(), nullptr);
}

TEST_F(ScreenTest, PlaceholderTextViewAnswersEmptyWhilePlaceholderShows)
{
    auto* screen = new ui::ViewController();
    ui::TestDriver::showInWindow(screen);
    auto* view = new TSTextView(ui::Rect(10, 80, 300, 100), screen->view());
    view->setPlaceholder(QStringLiteral("群描述"));
    // The placeholder is visible on screen, yet text() has to answer empty so that it is not taken
    // for the user's input.
    EXPECT_TRUE(view->isPlaceholderShown());
    EXPECT_EQ(view->text(), QStringLiteral(""));
    view->becomeFirstResponder();
    EXPECT_TRUE(view->editing);
    // The base class is asked directly, because the override also answers empty while the
    // placeholder shows. This proves that focus really removed it from the field.
    EXPECT_EQ(view->ui::TextView::text(), QStringLiteral(""));
    // The typed words equal the placeholder on purpose. They must count as content, so the view
    // cannot decide by comparing the two strings.
    ui::TestDriver::type(view, QStringLiteral("群描述"));
    view->resignFirstResponder();
    EXPECT_EQ(view->shownTextColor(), view->contentColor);
    EXPECT_EQ(view->text(), QStringLiteral("群描述"));
    // The owner's setText is what is under test here: no key clears that way.
    testsupport::sideDoor("the owner's own setText(\"\") is under test", [&] { view->setText(QStringLiteral("")); });
    // Setting empty text leaves the earlier content in place.
    EXPECT_EQ(view->text(), QStringLiteral("群描述"));
}

TEST_F(ScreenTest, SearchBarAndPlaceholderTextViewAreOneFieldEach)
{
    auto* screen = new ui::ViewController();
    ui::TestDriver::showInWindow(screen);
    auto* bar = new TSSearchBar(ui::Rect(0, 64, 320, 44), screen->view());
    bar->setPlaceholder(QStringLiteral("搜索"));
    // The cancel button is shown so that it appears in the accessibility tree.
    bar->cancelButton()->setHidden(false);
    auto* view = new TSTextView(ui::Rect(10, 120, 300, 100), screen->view());
    view->setPlaceholder(QStringLiteral("群描述"));
    const QStringList tree = ui::TestDriver::accessibilityTree(screen->view());
    // Two entries for two controls: neither exposes its inner field a second time.
    EXPECT_EQ(tree.filter(QRegularExpression(QStringLiteral("^EditableText"))).size(), 2) << tree.join(" | ").toStdString();
    // Exact equality also rules out a separate entry for the button's own title.
    EXPECT_EQ(tree.filter(QStringLiteral("取消")), QStringList{QStringLiteral("Button 取消")});
}

// Banner ---------------------------------------------------------------------------------

class Clicks : public WHScrollAndPageViewDelegate {
public:
    // Records each reported page in order, so a test can see both the number and how often the
    // banner called.
    QList<qint64> pages;
    void didClickPage(WHScrollAndPageView&, qint64 index) override { pages << index; }
};

TEST_F(ScreenTest, BannerKeepsThreeViewsAroundTheCurrentPage)
{
    auto* screen = new ui::ViewController();
    ui::TestDriver::showInWindow(screen);
    auto* banner = new WHScrollAndPageView(ui::Rect(0, 64, 320, 150), screen->view());
    banner->show();
    auto* a = new ui::View(), *b = new ui::View(), *c = new ui::View();
    const char* owner = "no screen of the app hands the banner its pages or steps it yet";
    testsupport::sideDoor(owner, [&] { banner->setImageViewAry({a, b, c}); });
    // On page 0 the previous view wraps round to the last one, c. The slots hold previous, current
    // and next.
    EXPECT_EQ(banner->firstView(), c);
    EXPECT_EQ(banner->middleView(), a);
    EXPECT_EQ(banner->lastView(), b);
    // One page width to the right, so the middle slot is the one in sight.
    EXPECT_EQ(banner->scrollView()->contentOffset(), ui::Point(320, 0));
    testsupport::sideDoor(owner, [&] { banner->autoShowNextImage(); });
    EXPECT_EQ(banner->firstView(), a);
    EXPECT_EQ(banner->middleView(), b);
    testsupport::sideDoor(owner, [&] { banner->autoShowNextImage(); });
    // On page 2 the next slot wraps to the first view, giving b, c, a.
    EXPECT_EQ(banner->firstView(), b);
    EXPECT_EQ(banner->middleView(), c);
    EXPECT_EQ(banner->lastView(), a);
    // The third step goes from page 2 back to 0.
    testsupport::sideDoor(owner, [&] { banner->autoShowNextImage(); });
    EXPECT_EQ(banner->currentPage, 0);
    Clicks clicks;
    banner->delegate = &clicks;
    ASSERT_TRUE(ui::TestDriver::tap(banner));
    // The delegate gets page numbers counted from 1, so currentPage 0 is reported as 1.
    EXPECT_EQ(clicks.pages, QList<qint64>{1});
    testsupport::sideDoor(owner, [&] {
        // Switched on twice in a row to show that the second call does not start another timer.
        banner->shouldAutoShow(true);
        banner->shouldAutoShow(true);
    });
    // Time for exactly one automatic step. A second timer would have moved the page on to 2.
    advance(8.1);
    EXPECT_EQ(banner->currentPage, 1); // one timer, one step
    testsupport::sideDoor(owner, [&] { banner->shouldAutoShow(false); });
    // A long wait with the timer off must leave the page where it was.
    advance(20);
    EXPECT_EQ(banner->currentPage, 1);
    // clicks lives on this test's stack while the banner belongs to the screen, so the banner must
    // let go of it before the test returns.
    banner->delegate = nullptr;
}

TEST_F(ScreenTest, SinglePageBannerDoesNotScroll)
{
    WHScrollAndPageView banner(ui::Rect(0, 0, 320, 150));
    auto* only = new ui::View();
    testsupport::sideDoor("no screen of the app hands the banner its pages yet", [&] { banner.setImageViewAry({only}); });
    // A lone page goes into the first slot and the middle one stays null, so code that handles the
    // current view cannot count on middleView() here.
    EXPECT_EQ(banner.firstView(), only);
    EXPECT_FALSE(banner.scrollView()->isScrollEnabled());
    EXPECT_EQ(banner.middleView(), nullptr);
    const ui::Image shot = UIViewSnapshot::screenshot(&banner);
    EXPECT_FALSE(shot.isNull());
}

// Keyboard accessories and emoji text ---------------------------------------------------------

TEST_F(ScreenTest, KeyboardBarWithAndWithoutAnAction)
{
    auto* screen = new ui::ViewController();
    ui::TestDriver::showInWindow(screen);
    auto& field = *new ui::TextField(ui::Rect(10, 80, 100, 30), screen->view());
    int closed = 0;
    KeyboardAccessoryView::addKeyboardAccessoryViewWithTarget(&field, [&] { ++closed; });
    ui::View* bar = field.inputAccessoryView();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 44);
    // The bar holds nothing but its close button, which is why the first subview can be cast and
    // tapped below.
    ASSERT_EQ(bar->subviews().size(), 1);
    // Focusing the field brings up the keyboard with its bar; the button can be tapped only after
    // that has settled.
    ASSERT_TRUE(ui::TestDriver::tap(&field));
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::tap(qobject_cast<ui::Button*>(bar->subviews().first())));
    EXPECT_EQ(closed, 1);
    // An empty action still installs a bar, but without a button. The old bar is afterwards only
    // compared by address, never read.
    KeyboardAccessoryView::addKeyboardAccessoryViewWithTarget(&field, {});
    EXPECT_NE(field.inputAccessoryView(), bar);
    EXPECT_TRUE(field.inputAccessoryView()->subviews().isEmpty());
}

TEST_F(ScreenTest, PlainStringPutsEmojiTagsInPlaceOfTheirImages)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    EmojiTextAttachment smile;
    smile.emojiTag = QStringLiteral("[微笑]");
    smile.emojiSize = 16;
    smile.image = ui::Image::filled(Qt::yellow, ui::Size(40, 20));
    // The emoji size sets the width, and the height follows the picture: 16 * 20 / 40 = 8.
    EXPECT_EQ(smile.attachmentBounds(), ui::Rect(0, 0, 16, 8));
    // A copy with the same picture and size, so only the tag tells the two apart.
    EmojiTextAttachment cry = smile;
    cry.emojiTag = QStringLiteral("[哭]");
    cursor.insertText(QStringLiteral("a"));
    smile.insertInto(cursor);
    // Placed directly after the first image with no text between, so each must still yield its own
    // tag in the right order.
    cry.insertInto(cursor);
    cursor.insertText(QStringLiteral("b"));
    EXPECT_EQ(NSAttributedStringEmojiExtension::getPlainString(doc), QStringLiteral("a[微笑][哭]b"));
    QTextDocument plain(QStringLiteral("just text"));
    EXPECT_EQ(NSAttributedStringEmojiExtension::getPlainString(plain), QStringLiteral("just text"));
}

} // namespace

namespace {

using testsupport::ScreenTest;

TEST_F(ScreenTest, TapAnywhereDismissesTheKeyboardWhileItIsUp)
{
    auto* screen = new ui::ViewController();
    ui::TestDriver::showInWindow(screen);
    auto* field = new ui::TextField(ui::Rect(10, 80, 300, 30), screen->view());
    auto* blank = new ui::View(ui::Rect(10, 200, 300, 100), screen->view());
    UIViewControllerDismissKeyboard::setupForDismissKeyboard(screen);
    // The recogniser is added only while the keyboard is up, so ordinary taps on the screen are
    // not intercepted before that.
    EXPECT_TRUE(screen->view()->gestureRecognizers().isEmpty());
    field->becomeFirstResponder();
    EXPECT_EQ(screen->view()->gestureRecognizers().size(), 1);
    // The tap lands on a plain view beside the field, and that alone must end the editing.
    ui::TestDriver::tap(blank);
    EXPECT_FALSE(field->isFirstResponder());
    // The recogniser's removal is checked only after the drain, so it need not be gone as soon as
    // the tap returns.
    drain();
    EXPECT_TRUE(screen->view()->gestureRecognizers().isEmpty());
}

} // namespace
