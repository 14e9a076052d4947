/*
 * Exercises the screen for writing a new post as a user would: typing, picking pictures, choosing
 * role and class, and tapping "发布". The fixture gives the user two roles and supplies the steps
 * shared by the tests, from filling the photo library to ending the editing. Picked pictures are
 * held as pending until the upload's reply turns them into uploaded ones, and the two lists
 * together decide how many more may be added. Publishing checks the form in a fixed order, sends
 * one request, and on success closes the screen and notifies the post lists. Overlay messages
 * linger, so the tests pause about 2.5 seconds before they rely on a new one.
 */
#include "ClassCircleTest.h"

#include "classcircle/ClassCircleMemberViewController.h"
#include "classcircle/ClassCircleViews.h"
#include "classcircle/PublishNewBlogViewController.h"
#include "models/session/LoginCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextView.h"
#include "platform/media/PhotoLibrary.h"
#include "votes/PickerSteps.h"
#include "votes/cells/VoteImageCell.h"

#include <QDir>

#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>

using namespace classcircle;

namespace classcircletest {
namespace {

class PublishTest : public ClassCircleTest {
protected:
    void SetUp() override
    {
        ClassCircleTest::SetUp();
        // A reference, so the assignment changes the shared login data that the screen reads. The
        // order matters: the first role is the one selected on opening and has the notify row, the
        // second has not. It must be in place before a test opens the screen.
        auto& roles = LoginCache::shareInstance().classCircleRoleAry;
        roles = {RoleInfo{"TEACHER_NoManager", "班主任"}, RoleInfo{"TEACHER", "任课教师"}};
    }
    PublishNewBlogViewController* openPublish()
    {
        auto* screen = new PublishNewBlogViewController;
        open(screen);
        return screen;
    }
    //! Nine 640 by 480 pictures in the library's album "班级活动".
    static void writeLibrary()
    {
        const QString dir = platform::media::PhotoLibrary::folder() + QStringLiteral("/班级活动");
        QDir().mkpath(dir);
        for (int i = 0; i < 9; ++i) {
            QImage image(640, 480, QImage::Format_RGB32);
            // Steps of 40 in hue, 0 to 320, give nine clearly different colours.
            image.fill(QColor::fromHsv(i * 40, 200, 220));
            image.save(dir + QStringLiteral("/%1.jpg").arg(i));
        }
    }
    //! "相册", the album, its first `n` pictures, "确定": they go up as one batch.
    void pickPictures(PublishNewBlogViewController* screen, int n)
    {
        // The album is written once and reused by later batches in the same test. Batches start
        // again from its first picture, so a test with several batches uploads some pictures more
        // than once.
        if (!QDir(platform::media::PhotoLibrary::folder() + QStringLiteral("/班级活动")).exists())
            writeLibrary();
        ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("相册"), screen->view()));
        ui::TestDriver::settle();
        ui::TestDriver::waitForMedia();
        // The picker may be presented by the screen itself or by its navigation controller, so
        // both are asked.
        auto* picker = qobject_cast<PKRImagePickerController*>(
            screen->presentedViewController() ? screen->presentedViewController() : nav_->presentedViewController());
        ASSERT_NE(picker, nullptr);
        PKRAssetTablePicker* grid = votestest::openAlbumNamed(picker, QStringLiteral("班级活动"));
        ASSERT_NE(grid, nullptr);
        for (int i = 0; i < n; ++i)
            votestest::tapPicture(grid, i);
        // The batch starts uploading on "确定", but this helper doesn't wait for the reply. Callers
        // wait for the list or message they expect.
        ASSERT_TRUE(votestest::finishPicking(grid));
        ui::TestDriver::settle();
    }
    //! A picture's "删除图片" in the strip, the strip wheeled to it first.
    static void deletePictureAt(PublishNewBlogViewController* screen, int i)
    {
        ui::CollectionView* strip = screen->pictureStrip();
        const ui::Point middle = ui::TestDriver::screenFrame(strip).center();
        // A cell is there just while its item is near the visible part, so the strip is wheeled
        // until it appears: 1 moves toward the top, -1 toward the bottom. Twenty turns are the
        // limit, so a picture that can't be reached fails the assertion below instead of looping
        // forever.
        for (int turn = 0; turn < 20 && !strip->cellForItem({0, i}); ++turn)
            ui::TestDriver::scrollWheel(middle, i == 0 ? 1 : -1);
        auto* cell = qobject_cast<VoteImageCell*>(strip->cellForItem({0, i}));
        ASSERT_NE(cell, nullptr) << i;
        ASSERT_TRUE(ui::TestDriver::scrollTo(cell->deleteBtn)) << i;
        ASSERT_TRUE(ui::TestDriver::tap(cell->deleteBtn)) << i;
        ui::TestDriver::settle();
    }
    //! Empties the text as a person does (a tap into it, the delete key), types
    //! `text`, then taps beside the picture buttons to end editing.
    static void retype(PublishNewBlogViewController* screen, const QString& text)
    {
        ui::TextView* view = screen->textView();
        ASSERT_TRUE(ui::TestDriver::tap(view));
        ui::TestDriver::settle();
        // The tap may put the caret in the middle of the text. Backspace removes what stands
        // before the caret, so it has to go to the very end first or the loop below would not
        // finish.
        ui::TestDriver::key(view->textEdit(), Qt::Key_End, Qt::ControlModifier);
        while (!view->text().isEmpty())
            ui::TestDriver::key(view->textEdit(), Qt::Key_Backspace);
        if (!text.isEmpty()) {
            ASSERT_TRUE(ui::TestDriver::type(view, text));
        }
        // Ending the editing matters as much as the text: the placeholder is decided then, and the
        // keyboard would otherwise cover the rows and take the next tap.
        endEditing(screen);
    }
    static void endEditing(PublishNewBlogViewController* screen)
    {
        const ui::Rect area = ui::TestDriver::screenFrame(screen->textView()->superview());
        // 120 below the top is still inside the white area at its smallest height of 145, so the
        // point works without pictures too.
        ui::TestDriver::tapAt(ui::Point(area.right() - 40, area.top() + 120)); // beside the picture buttons
        ui::TestDriver::settle();
    }
    //! "谁可以看"'s chooser: its first class (1班, 501) ticked, "确定".
    void chooseFirstClass(PublishNewBlogViewController* screen)
    {
        // Counted beforehand because a test may open the chooser more than once. Waiting for one
        // more request than before makes sure that the rows come from this opening.
        const int asked = requestsTo(QStringLiteral("getblogclasslistbyuid"));
        ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), 1));
        ui::TestDriver::settle();
        auto* chooser = qobject_cast<ClassCircleMemberViewController*>(top());
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(untilRequests(QStringLiteral("getblogclasslistbyuid"), asked + 1));
        ASSERT_TRUE(ui::TestDriver::selectRow(chooser->tableView(), 0));
        ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("确定")));
        ui::TestDriver::settle();
        // "确定" must have closed the chooser. Otherwise the caller's next taps would land on the
        // wrong screen.
        ASSERT_EQ(top(), screen);
    }
    static QJsonObject uploaded(int n)
    {
        QJsonArray records;
        // Names are numbered from 0 in reply order, since records are matched to the pictures sent
        // by position.
        for (int i = 0; i < n; ++i)
            records.append(QJsonObject{{"picurl", QStringLiteral("http://a/%1.jpg").arg(i)},
                                       {"srvfilename", QStringLiteral("srv%1.jpg").arg(i)}});
        return QJsonObject{{"code", "0"}, {"picinfolist", records}};
    }
    static ui::Button* publishButton(PublishNewBlogViewController* screen)
    {
        // Gives null when no button in the table carries this title.
        return ui::TestDriver::find<ui::Button>(screen->tableView(),
                                                [](ui::Button* b) { return b->currentTitle() == QStringLiteral("发布"); });
    }
    //! The middle of `view` on the screen.
    static ui::Point middleOf(ui::View* view) { return ui::TestDriver::screenFrame(view).center(); }
    static bool editing(PublishNewBlogViewController* screen)
    {
        // Both are needed: the text view can hold the focus while no keyboard is shown, and the
        // keyboard can belong to another field.
        return screen->textView()->isFirstResponder() && !ui::TestDriver::keyboardFrame().isEmpty();
    }
};

TEST_F(PublishTest, ChecksInOrderThenPostsTheFormAndSignalsTheLists)
{
    PublishNewBlogViewController* screen = openPublish();
    // The role, the class and the notify switch, in rows 0, 1 and 2.
    EXPECT_EQ(ui::TestDriver::rowTexts(screen->tableView()).size(), 3); // head teacher: the notify row
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发布")));
    EXPECT_EQ(overlayText(), "请输入要发布的内容");
    ui::TestDriver::settle(2.5); // the message goes
    retype(screen, QStringLiteral("运动会😀"));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发布")));
    EXPECT_EQ(overlayText(), "不支持输入表情符号");
    ui::TestDriver::settle(2.5);
    // Two spaces count as content. They pass the check for empty text and the one for emoji, so
    // the missing class is the next thing reported, which shows the order of the checks.
    retype(screen, QStringLiteral("  "));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发布")));
    EXPECT_EQ(overlayText(), "请选择班级");
    // Three refused attempts, and the server has not seen one of them.
    EXPECT_EQ(requestsTo(QStringLiteral("addblog")), 0);

    // Two pictures, a class, the switch on.
    ui::TestDriver::settle(2.5);
    pickPictures(screen, 2);
    ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == 2; }));
    // The 640 wide library picture is kept at half its width.
    EXPECT_EQ(screen->updateImageAry[0].image.width(), 320);
    ui::TestDriver::settle(2.5);
    chooseFirstClass(screen);
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), 2));
    EXPECT_TRUE(screen->isSwitchOn);
    retype(screen, QStringLiteral("今天的运动会"));
    screenshot("classcircle-publish");

    int reloads = 0;
    // The observer is registered under `this` and its callback writes to a local variable, so it
    // has to be removed before the test's end, as the last line does.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("RefleshClassCircle"), [&](const platform::Notification&) { ++reloads; });
    // A refusal leaves the screen open and says why.
    server().setReply(QStringLiteral("addblog"), QJsonObject{{"code", "1"}, {"msg", "今日发布已达上限"}});
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发布")));
    ASSERT_TRUE(untilRequests(QStringLiteral("addblog")));
    EXPECT_EQ(overlayText(), "今日发布已达上限");
    EXPECT_EQ(top(), screen);
    // The lists are told to reload after a successful post, not after a refused one.
    EXPECT_EQ(reloads, 0);

    server().setReply(QStringLiteral("addblog"), QJsonObject{{"code", 0}, {"msg", ""}});
    ui::TestDriver::settle(0.5); // a tap again right away is the double tap the button ignores
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发布")));
    // The second request in total, as the refused one counts as the first.
    ASSERT_TRUE(untilRequests(QStringLiteral("addblog"), 2));
    const loopback::RecordedRequest form = lastTo(QStringLiteral("addblog"));
    EXPECT_EQ(form.formValue("contents"), "今天的运动会");
    EXPECT_EQ(form.formValue("classids"), "501");
    EXPECT_EQ(form.formValue("roleid"), "TEACHER_NoManager");
    EXPECT_EQ(form.formValue("noticeflag"), "1");
    // Server file names are joined with "|" in upload order. The picture addresses are joined the
    // same way, so two of them hold a single bar.
    EXPECT_EQ(form.formValue("srvfilenames"), "srv0.jpg|srv1.jpg");
    EXPECT_EQ(form.formValue("picurls").count('|'), 1);
    EXPECT_EQ(overlayText(), "发布成功！");
    EXPECT_EQ(reloads, 1);
    ui::TestDriver::settle();
    // After success the screen closes by itself and the first screen is back on top.
    EXPECT_EQ(top(), root_);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(PublishTest, StripGrowsByRowsAndNineCountPendingPictures)
{
    PublishNewBlogViewController* screen = openPublish();
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), 145);
    // Four pictures stand side by side with three gaps of 10 between them, hence the 30.
    const double side = (screen->pictureStrip()->width() - 30) / 4;
    pickPictures(screen, 5);
    ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == 5; }));
    // Five pictures need two rows, and a row adds its side plus a gap of 10. With a strip 290 wide
    // the side would be (290 - 30) / 4 = 65 and the height 145 + 2 * 75 = 295. Above 300 the area
    // stops growing and the strip scrolls instead.
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), std::min(145 + 2 * (side + 10), 300.0));
    ui::TestDriver::settle(2.5); // "上传成功" goes
    // Deleting from the last to the first keeps the indexes of the remaining pictures valid.
    for (int i = 4; i >= 0; --i)
        deletePictureAt(screen, i);
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), 145);

    // A refused upload keeps its pictures pending; they count toward nine and go with the next batch.
    server().setReply(QStringLiteral("uploadbatchpicture"), QJsonObject{{"code", "1"}, {"msg", "上传失败"}});
    pickPictures(screen, 3);
    ASSERT_TRUE(until([&] { return overlayText() == "上传失败"; }));
    // Refused pictures stay in the pending list instead of being dropped.
    EXPECT_EQ(screen->selectImageAry.size(), 3);
    server().setReply(QStringLiteral("uploadbatchpicture"),
                      QJsonObject{{"code", "0"},
                                  {"picinfolist", QJsonArray{QJsonObject{{"picurl", "http://a/1.jpg"}, {"srvfilename", "1"}},
                                                             QJsonObject{{"picurl", "http://a/2.jpg"}, {"srvfilename", "2"}}}}});
    ui::TestDriver::settle(2.5);
    // The one new picture joins the three pending ones, so four are sent, while the reply set
    // above holds just two records.
    pickPictures(screen, 1);
    // Four sent, two records back: two pair up, nothing runs past the end, and the overlay goes.
    ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == 2; }));
    EXPECT_TRUE(screen->selectImageAry.isEmpty());
    EXPECT_EQ(overlayText(), "上传成功");

    // Seven sent and two refused: nine.
    ui::TestDriver::settle(2.5);
    // Five records for five pictures bring the uploaded ones from two to seven.
    server().setReply(QStringLiteral("uploadbatchpicture"), uploaded(5));
    pickPictures(screen, 5);
    ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == 7; }));
    ui::TestDriver::settle(2.5);
    server().setReply(QStringLiteral("uploadbatchpicture"), QJsonObject{{"code", "1"}, {"msg", "上传失败"}});
    pickPictures(screen, 2);
    ASSERT_TRUE(until([&] { return overlayText() == "上传失败"; }));
    // Seven uploaded and two pending make nine. Counting the uploaded ones alone would still leave
    // room for two more.
    ASSERT_EQ(screen->selectImageAry.size(), 2);
    ui::TestDriver::settle(2.5);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("相册"), screen->view()));
    EXPECT_EQ(overlayText(), "最大上传数量不能超过九张！");
    ui::TestDriver::settle(2.5); // the message goes
    // The limit is checked for the camera button as well, and before the camera itself is tried.
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("拍照"), screen->view()));
    EXPECT_EQ(overlayText(), "最大上传数量不能超过九张！");
}

TEST_F(PublishTest, PickingARoleEmptiesTheClassesAndHidesTheNotifyRow)
{
    PublishNewBlogViewController* screen = openPublish();
    chooseFirstClass(screen);
    // The switch is turned on first, so that the end of the test can show what becomes of it once
    // its row is hidden.
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), 2));
    ASSERT_TRUE(screen->isSwitchOn);
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), 0));
    ui::TestDriver::settle();
    auto* list = ui::TestDriver::find<DataItemSelectView>(nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView(), 1));
    EXPECT_EQ(screen->selectRoleIndex, 1);
    // The chooser asks for classes by role, so those picked under the old role can't be kept.
    EXPECT_TRUE(screen->selectClassAry.isEmpty());
    // The notify row was the last one, so its going leaves the role and class rows at 0 and 1.
    EXPECT_EQ(ui::TestDriver::rowTexts(screen->tableView()).size(), 2);

    // The class row opens the chooser in publishing mode for the chosen role.
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), 1));
    ui::TestDriver::settle();
    auto* chooser = qobject_cast<ClassCircleMemberViewController*>(top());
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isPublish);
    ASSERT_TRUE(untilRequests(QStringLiteral("getblogclasslistbyuid")));
    // The request carries the role chosen a moment ago, not the one the screen started with.
    EXPECT_EQ(lastValue(QStringLiteral("getblogclasslistbyuid"), "roleid"), "TEACHER");
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser->tableView(), 0));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("确定")));
    ui::TestDriver::settle();
    ASSERT_EQ(screen->selectClassAry.size(), 1);
    retype(screen, QStringLiteral("通知"));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("发布")));
    ASSERT_TRUE(untilRequests(QStringLiteral("addblog")));
    // The switch was set under the first role. Its state is still sent after the role change,
    // although the row is no longer shown.
    EXPECT_EQ(lastValue(QStringLiteral("addblog"), "noticeflag"), "1");
    EXPECT_EQ(lastValue(QStringLiteral("addblog"), "roleid"), "TEACHER");
}

TEST_F(PublishTest, TwoQuickTapsOnASlowPublishSendOnePost)
{
    PublishNewBlogViewController* screen = openPublish();
    chooseFirstClass(screen);
    retype(screen, QStringLiteral("今天的运动会"));
    ui::Button* publish = publishButton(screen);
    ASSERT_NE(publish, nullptr);
    // Wraps a reply so that the test server holds it back for 1.5 seconds. The second tap comes
    // after 0.4 seconds and so falls while the first request is still unanswered.
    const auto slow = [](const QJsonObject& body) {
        return QJsonObject{{"loopback", QJsonObject{{"delayMs", 1500}, {"body", body}}}};
    };
    // Refused: the post stays and may be sent again, once more by two taps.
    server().setFixture(QStringLiteral("addblog"), slow(QJsonObject{{"code", "1"}, {"msg", "今日发布已达上限"}}));
    ASSERT_TRUE(ui::TestDriver::tap(publish));
    advance(0.4);
    // The result is not asserted, since a tap without effect is just what is wanted. The number of
    // requests decides.
    ui::TestDriver::tap(publish);
    ASSERT_TRUE(until([&] { return overlayText() == "今日发布已达上限"; }));
    // Counted after the reply has been handled, so a request from the second tap would show up
    // here.
    EXPECT_EQ(requestsTo(QStringLiteral("addblog")), 1);
    ui::TestDriver::settle(2.5);

    server().setFixture(QStringLiteral("addblog"), slow(QJsonObject{{"code", "0"}, {"msg", ""}}));
    ASSERT_TRUE(ui::TestDriver::tap(publish));
    advance(0.4);
    ui::TestDriver::tap(publish);
    ASSERT_TRUE(until([&] { return overlayText() == "发布成功！"; }));
    ui::TestDriver::settle();
    // One refused and one accepted post from four taps. The refusal must have released the button
    // again, or the second round would have sent nothing.
    EXPECT_EQ(requestsTo(QStringLiteral("addblog")), 2);
    EXPECT_EQ(top(), root_);
}

TEST_F(PublishTest, ATapAnywhereOrADragEndsEditingAndTheTextDecidesThePlaceholder)
{
    PublishNewBlogViewController* screen = openPublish();
    ui::Label* placeholder = screen->placeholderLabel();
    EXPECT_FALSE(placeholder->isHiddenView());
    // Text typed hides the placeholder; emptied, it shows again once editing ends.
    retype(screen, QStringLiteral("运动会"));
    EXPECT_TRUE(placeholder->isHiddenView());
    retype(screen, QString());
    EXPECT_FALSE(placeholder->isHiddenView());

    // An ASSERT in here ends the lambda, not the test, so a failure to start editing is reported
    // and the steps after it still run.
    const auto startEditing = [&] {
        ASSERT_TRUE(ui::TestDriver::tap(screen->textView()));
        ui::TestDriver::settle();
        ASSERT_TRUE(editing(screen));
    };
    startEditing();
    // The text is empty at this point, so it is the editing that hides the placeholder. After
    // editing ends, the text alone decides.
    EXPECT_TRUE(placeholder->isHiddenView());
    ASSERT_TRUE(ui::TestDriver::type(screen->textView(), QStringLiteral("今天")));
    // A tap in the text keeps the keyboard.
    ASSERT_TRUE(ui::TestDriver::tap(screen->textView()));
    ui::TestDriver::settle();
    EXPECT_TRUE(editing(screen));
    // A tap on the white area beside the picture buttons ends editing.
    const ui::Rect area = ui::TestDriver::screenFrame(screen->textView()->superview());
    ui::TestDriver::tapAt(ui::Point(area.right() - 40, area.top() + 120));
    ui::TestDriver::settle();
    EXPECT_FALSE(editing(screen));
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
    EXPECT_TRUE(placeholder->isHiddenView()); // the text is there

    // With the keyboard up, the row "谁可以看" first takes the keyboard down; the
    // next tap opens the chooser, above no keyboard.
    startEditing();
    // Tapped by position rather than through selectRow(), so that the touch takes the way a
    // finger's would and the keyboard can claim it first.
    ui::TestDriver::tapAt(middleOf(screen->tableView()->cellForRow({0, 1})));
    ui::TestDriver::settle();
    EXPECT_FALSE(editing(screen));
    EXPECT_EQ(top(), screen);
    ui::TestDriver::tapAt(middleOf(screen->tableView()->cellForRow({0, 1})));
    ui::TestDriver::settle();
    EXPECT_NE(top(), screen);
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
    // The chooser is left by its back button, without a class, so that the test goes on with the
    // publishing screen on top.
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("返回"), top()->view())); // the chooser's drawn back button
    ui::TestDriver::settle();

    // Dragging the option rows (their first row: the keyboard covers the rest),
    // or the text itself, ends editing.
    startEditing();
    const ui::Point rows = middleOf(screen->tableView()->cellForRow({0, 0}));
    // The drag starts on the row that stays visible above the keyboard and moves 60 upward, far
    // enough not to count as a tap.
    ui::TestDriver::drag(rows, rows + ui::Point(0, -60));
    ui::TestDriver::settle();
    EXPECT_FALSE(editing(screen));
    startEditing();
    const ui::Point text = middleOf(screen->textView());
    ui::TestDriver::drag(text, text + ui::Point(0, -40));
    ui::TestDriver::settle();
    EXPECT_FALSE(editing(screen));

    // Emptied by the person, the placeholder is back once editing ends.
    startEditing();
    // Emptied by keys while editing, so the placeholder has to come back through the end of
    // editing and not through a change made by code.
    while (!screen->textView()->text().isEmpty())
        ui::TestDriver::key(screen->textView()->textEdit(), Qt::Key_Backspace);
    ui::TestDriver::tapAt(ui::Point(area.right() - 40, area.top() + 120)); // beside the picture buttons
    ui::TestDriver::settle();
    EXPECT_FALSE(placeholder->isHiddenView());
}

TEST_F(PublishTest, EachOfNinePicturesCanBeScrolledToSeenAndRemoved)
{
    PublishNewBlogViewController* screen = openPublish();
    // Four, three and two make nine. Several batches also show that a new one is added to the
    // pictures already there.
    for (int batch : {4, 3, 2}) {
        const qsizetype before = screen->updateImageAry.size();
        pickPictures(screen, batch);
        // Waits for the uploaded list to grow by the whole batch. The next batch then starts with
        // nothing pending.
        ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == before + batch; }));
        ui::TestDriver::settle(2.5);
    }
    ui::TestDriver::settle(2.5);
    // Nine pictures take three rows, which brings the area to its limit of 300.
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), 300);
    ui::CollectionView* strip = screen->pictureStrip();
    const ui::Rect shown = ui::TestDriver::screenFrame(strip);
    // The third row lies below the strip's bottom until the strip is dragged.
    EXPECT_GT(ui::TestDriver::screenFrame(strip).top() + strip->frameForItem({0, 8}).bottom(), shown.bottom());
    const ui::Point from = shown.center();
    // Dragging up by the strip's full height reaches the end of the content.
    ui::TestDriver::drag(from, from + ui::Point(0, -shown.height()));
    ui::TestDriver::settle();
    auto* ninth = qobject_cast<VoteImageCell*>(strip->cellForItem({0, 8}));
    ASSERT_NE(ninth, nullptr);
    const ui::Rect drawn = ui::TestDriver::screenFrame(ninth);
    // Half a point of tolerance allows for fractional positions after scrolling.
    EXPECT_GE(drawn.top(), shown.top() - 0.5);
    EXPECT_LE(drawn.bottom(), shown.bottom() + 0.5);
    EXPECT_FALSE(ninth->deleteBtn->isHiddenView());
    // A copy taken before the removal. Comparing the images' cache keys with it shows that the
    // ninth picture went and that the others kept their order, which the size alone would not.
    QList<VotePictureInfo> left = screen->updateImageAry;
    left.removeLast();
    ASSERT_TRUE(ui::TestDriver::tap(ninth->deleteBtn));
    ui::TestDriver::settle();
    ASSERT_EQ(screen->updateImageAry.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(screen->updateImageAry[i].image.cacheKey(), left[i].image.cacheKey()) << i;

    // Every other picture can be brought into the strip and removed there, last first.
    for (int i = 7; i >= 0; --i) {
        // Wheeling toward the top is enough, as the strip starts at its end and the index goes
        // down.
        for (int turn = 0; turn < 20 && !strip->cellForItem({0, i}); ++turn)
            ui::TestDriver::scrollWheel(ui::TestDriver::screenFrame(strip).center(), 1);
        auto* cell = qobject_cast<VoteImageCell*>(strip->cellForItem({0, i}));
        ASSERT_NE(cell, nullptr) << i;
        ASSERT_TRUE(ui::TestDriver::scrollTo(cell->deleteBtn)) << i;
        const ui::Rect r = ui::TestDriver::screenFrame(cell->deleteBtn);
        // The strip's frame is read anew each time instead of using `shown`, because the area
        // shrinks as rows disappear.
        EXPECT_GE(r.top(), ui::TestDriver::screenFrame(strip).top() - 0.5) << i;
        EXPECT_LE(r.bottom(), ui::TestDriver::screenFrame(strip).bottom() + 0.5) << i;
        ASSERT_TRUE(ui::TestDriver::tap(cell->deleteBtn)) << i;
        ui::TestDriver::settle();
        // With pictures 0 to i present, removing number i leaves exactly i.
        EXPECT_EQ(screen->updateImageAry.size(), i) << i;
    }
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), 145);
}

} // namespace
} // namespace classcircletest
