/*
 * Takes the vote form through its whole chain against a local test server: typing, pictures,
 * preview, choosing recipients and saving. The screens of the chain share one `mCreateInfo`, so
 * what one of them writes the next one reads, and a test may fill that object directly to start
 * further along. Tests act through taps, typing and wheel turns, and go through `sideDoor` where a
 * person could not bring about the state. Overlay messages cover buttons for a while, which is why
 * many steps settle before the next tap.
 */
#include "PickerSteps.h"
#include "VotesTest.h"

#include "support/SideDoor.h"

#include "platform/core/RunLoop.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "votes/CreateNewVoteMemberViewController.h"
#include "votes/CreateNewVoteViewController.h"
#include "votes/VoteListViewControllers.h"
#include "votes/VotePreviewViewController.h"
#include "votes/cells/CreateVoteCells.h"
#include "votes/cells/MemberSelectCell.h"
#include "votes/cells/VoteCells.h"
#include "votes/picker/PKRImagePickerController.h"

#include <QDir>
#include <QJsonArray>

using namespace ui;
using namespace votestest;

namespace {

// Holds the form under test and the screens below it. `openForm` must run first, since the other
// helpers work on `form_`.
class VoteFormTest : public VotesTest {
protected:
    //! The form over the own votes, or (`withOwnVotes` false) straight over
    //! the root, as a direct open of the form puts it.
    CreateNewVoteViewController* openForm(bool withOwnVotes = true)
    {
        root_ = new ViewController();
        showRoot(root_);
        nav_->setNavigationBarHidden(true);
        if (withOwnVotes) {
            // `mine` stays null when the form is opened without the own votes; tests compare it
            // with the top screen after publishing.
            mine = new MyVoteViewController();
            push(mine);
        }
        form_ = new CreateNewVoteViewController();
        push(form_);
        return form_;
    }
    //! Option `row`'s cell, the form wheeled until it is on screen.
    CreateVoteOptionCell* option(int row)
    {
        TableView* table = form_->tableView();
        // The options are section 2 of the form.
        const IndexPath ip = IndexPath::forRow(row, 2);
        // The search makes at most 60 turns: 20 down, then 40 up. The upward turns first undo the
        // 20 and leave 20 more for a row above the starting point.
        const Rect shown = TestDriver::screenFrame(table);
        // Down first, then back up when the row lay above.
        for (int turn = 0; turn < 60 && !table->cellForRow(ip); ++turn)
            TestDriver::scrollWheel(shown.center(), turn < 20 ? -1 : 1);
        auto* cell = static_cast<CreateVoteOptionCell*>(table->cellForRow(ip));
        if (cell)
            TestDriver::scrollTo(cell->textField);
        // Null when the row never got a cell, so a caller that cannot be sure of the row has to
        // check.
        return cell;
    }
    //! A drag of the form, as a person ends typing (the keyboard goes down).
    void endEditing()
    {
        // Without a keyboard there is nothing to end, and the drag would just move the form.
        const Rect keys = TestDriver::keyboardFrame();
        if (keys.isEmpty())
            return;
        const double x = TestDriver::screenFrame(form_->tableView()).center().x();
        // Starts 20 points above the keys, on the form and not on the keyboard, and moves 120
        // points up.
        TestDriver::drag(Point(x, keys.top() - 20), Point(x, keys.top() - 140));
        settle();
    }
    //! Wheels the form back to its top.
    void wheelToTop()
    {
        // Forty turns are meant to outrun the form's length; positive turns go up.
        TestDriver::scrollWheel(TestDriver::screenFrame(form_->tableView()).center(), 40);
        settle();
    }
    //! Empties `field` and types (or pastes) `text` in its place, then ends editing.
    void retype(TextField* field, const QString& text, bool pasted = false)
    {
        ASSERT_TRUE(TestDriver::scrollTo(field));
        // Typing adds to what is there, so the field is emptied first. An empty `text` therefore
        // leaves it empty.
        TestDriver::clear(field);
        if (!text.isEmpty())
            pasted ? TestDriver::paste(field, text) : TestDriver::type(field, text);
        // The keyboard has to go down again, or it would cover the lower part of the form for the
        // next step.
        endEditing();
    }
    // Adds to the option's text without clearing it; `retype` is the helper that replaces.
    void typeOption(int row, const QString& text)
    {
        CreateVoteOptionCell* cell = option(row);
        ASSERT_NE(cell, nullptr);
        TestDriver::type(cell->textField, text);
        endEditing();
    }
    //! Brings the handle row's button on screen, as a person scrolls to it, and taps it.
    bool pressOnForm(Button* button, TestDriver::Where where = TestDriver::Where::current())
    {
        // If the button cannot be brought on screen, no tap is tried and the result is false.
        return TestDriver::scrollTo(button, where) && TestDriver::tap(button, where);
    }
    bool pressNext(TestDriver::Where where = TestDriver::Where::current())
    {
        return pressOnForm(form_->handleCell()->nextButton, where);
    }
    //! The recipients screen of a vote that passes every check, one class chosen.
    CreateNewVoteMemberViewController* recipientsOfAValidVote()
    {
        // A reference into the form's own vote: the fields are set directly, without typing and
        // without the checks of the next step.
        auto& info = *form_->mCreateInfo;
        info.titles = "春游";
        info.itemvalueArray = {"公园", "科技馆"};
        info.endTime = "2026-12-20 23:59:59";
        auto* recipients = new CreateNewVoteMemberViewController();
        // The recipients screen gets the same vote object, so the classes chosen there belong to
        // this vote.
        recipients->mCreateInfo = form_->mCreateInfo;
        push(recipients);
        chooseOneClass(recipients);
        return recipients;
    }
    //! A vote that passes every check.
    void fillValid()
    {
        // A test may have left the form scrolled down, and the title is the first thing typed.
        wheelToTop();
        TestDriver::type(form_->titleCell()->mTitleField, QStringLiteral("春游地点"));
        endEditing();
        ASSERT_TRUE(TestDriver::scrollTo(form_->contentCell()->mContentTextView));
        // Typing goes after any text already there, so a description typed earlier in a test stays
        // in front.
        TestDriver::type(form_->contentCell()->mContentTextView, QStringLiteral("请选择"));
        endEditing();
        typeOption(0, QStringLiteral("公园"));
        typeOption(1, QStringLiteral("科技馆"));
        settle(); // the keyboard has slid away
    }
    //! On the recipients screen: "选择发布对象", the first school, its grade
    //! 四年级 opened and its first class ticked, "确定".
    void chooseOneClass(CreateNewVoteMemberViewController* recipients)
    {
        ASSERT_TRUE(TestDriver::selectRow(recipients->tableView(), 0));
        settle();
        auto* schools = topAs<SelectSchoolViewController>();
        ASSERT_NE(schools, nullptr);
        // The schools come from the server after the screen is up, so the rows are not there at
        // once.
        ASSERT_TRUE(until([&] { return schools->schoolArray.size() == 2; }));
        settle();
        ASSERT_TRUE(TestDriver::selectRow(schools->tableView(), 0));
        settle();
        auto* classes = topAs<VoteMemberSelectViewController>();
        ASSERT_NE(classes, nullptr);
        // Grades start closed and have no rows, so the grade has to be opened before its class can
        // be tapped. Index 1 is the second grade and also the section used in the next line.
        ASSERT_TRUE(TestDriver::tapText(classes->m_gradeNames.value(classes->m_Key.value(1)), classes->view()));
        ASSERT_TRUE(TestDriver::selectRow(classes->tableView(), 0, 1));
        ASSERT_TRUE(TestDriver::tapText(QStringLiteral("确定"), classes->view()));
        settle();
        ASSERT_EQ(top(), recipients);
    }
    ViewController* root_ = nullptr;
    MyVoteViewController* mine = nullptr;
    CreateNewVoteViewController* form_ = nullptr;
};

TEST_F(VoteFormTest, TheNextStepChecksInOrderThenOpensThePreview)
{
    openForm();
    // A new vote runs to the end of the current day on the test's clock; the button shows the same
    // time without its seconds.
    EXPECT_EQ(form_->mCreateInfo->endTime, "2026-12-15 23:59:59");
    EXPECT_EQ(form_->handleCell()->endTimeLab->currentTitle(), "2026-12-15 23:59");

    // Nothing touched, even with a description.
    TestDriver::type(form_->contentCell()->mContentTextView, QStringLiteral("说明"));
    // A description alone does not count as having begun: title and options are still empty.
    ASSERT_TRUE(pressNext());
    EXPECT_EQ(overlayText(), "投票内容不能为空");
    settle(3.0);

    fillValid();
    auto& info = *form_->mCreateInfo;
    TextField* title = form_->titleCell()->mTitleField;
    // One fault at a time: `spoil` breaks a valid vote, `message` is what the next step must then
    // say, and `mend` makes the vote valid again for the following case.
    struct Case {
        const char* message;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    // Exactly the longest title allowed. The first case adds a 41st character to be refused and
    // then mends back to these 40.
    const QString forty(40, QChar(u'字'));
    // Puts the two options straight back into the vote, as the case that uses it took one out the
    // same way.
    const auto restoreOptions = [&] {
        testsupport::sideDoor("the first two options have no delete button: no person can leave fewer than two",
                              [&] { info.itemvalueArray = {"公园", "科技馆"}; });
    };
    // The emoji are pasted in these cases, so they get into the field and the check at the next
    // step is the one to find them.
    const Case cases[] = {
        {"投票标题长度不能超过40", [&] { retype(title, forty + "多"); }, [&] { retype(title, forty); }},
        {"请至少输入两个选项",
         [&] {
             testsupport::sideDoor("the first two options have no delete button: no person can leave fewer than two",
                                   [&] { info.itemvalueArray = {"公园"}; });
         },
         restoreOptions},
        {"不支持输入表情符号", [&] { retype(title, QStringLiteral("春游😀"), true); }, [&] { retype(title, "春游"); }},
        {"请填完所有选项的内容", [&] { retype(option(1)->textField, QString()); },
         [&] { retype(option(1)->textField, "科技馆"); }},
        {"不支持输入表情符号", [&] { retype(option(1)->textField, QStringLiteral("🎡"), true); },
         [&] { retype(option(1)->textField, "科技馆"); }},
    };
    // Relies on each `mend`: a fault left behind could bring up its own message in place of the
    // expected one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        c.spoil();
        ASSERT_TRUE(pressNext());
        EXPECT_EQ(overlayText(), QString::fromUtf8(c.message));
        settle(3.0); // the message lies over "下一步" until it goes
        c.mend();
    }
    ASSERT_TRUE(pressNext());
    settle();
    auto* preview = topAs<VotePreviewViewController>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->mCreateInfo, form_->mCreateInfo); // one vote for the whole chain
    EXPECT_EQ(info.titles, forty.left(0) + "春游");
    // "说明" was typed before `fillValid` added "请选择" after it, so the description holds both.
    EXPECT_EQ(info.comm, "说明请选择");

    // The form left open past its deadline (today 23:59:59).
    goBack();
    ASSERT_EQ(top(), form_);
    // Fourteen hours carry the clock past midnight, while the vote keeps the deadline it was given
    // when the form opened.
    advance(14 * 3600);
    ASSERT_TRUE(pressNext());
    EXPECT_EQ(overlayText(), "截止时间不能小于当前时间！");
    settle(3.0);
}

TEST_F(VoteFormTest, OptionsKeepWhatIsTypedAndRefuseTheSeparatorAndTheFortyFirstCharacter)
{
    openForm();
    // Rows 0 and 1 cannot be deleted; the add row shows the add button.
    EXPECT_TRUE(option(0)->addOrDeleteBtn->isHiddenView());
    EXPECT_TRUE(option(1)->addOrDeleteBtn->isHiddenView());
    EXPECT_FALSE(option(2)->addOrDeleteBtn->isHiddenView());
    // With two options in the vote, row 2 is the add row.
    EXPECT_EQ(option(2)->addOrDeleteBtn->currentImage().name(), "add_vote.png");

    // Typing in an option and tapping add keeps the typed text.
    TestDriver::type(option(0)->textField, QStringLiteral("公园"));
    ASSERT_TRUE(TestDriver::tap(option(2)->addOrDeleteBtn));
    settle();
    // The tap does two things: it takes over the text still being edited and appends an empty
    // option.
    EXPECT_EQ(form_->mCreateInfo->itemvalueArray, (QStringList{"公园", "", ""}));
    EXPECT_FALSE(option(2)->addOrDeleteBtn->isHiddenView());
    // Row 2 is now an option itself, so its button deletes instead of adding.
    EXPECT_EQ(option(2)->addOrDeleteBtn->currentImage().name(), "vote_delete_option.png");

    // The delete button of an option being edited only ends the editing.
    TestDriver::type(option(2)->textField, QStringLiteral("动物园"));
    // It takes two taps to delete while typing: this one keeps "动物园" and ends the editing, the
    // next one removes the row.
    ASSERT_TRUE(TestDriver::tap(option(2)->addOrDeleteBtn));
    EXPECT_EQ(form_->mCreateInfo->itemvalueArray.size(), 3);
    EXPECT_EQ(form_->mCreateInfo->itemvalueArray[2], "动物园");
    settle(); // the keyboard slides away
    ASSERT_TRUE(TestDriver::tap(option(2)->addOrDeleteBtn));
    settle();
    EXPECT_EQ(form_->mCreateInfo->itemvalueArray, (QStringList{"公园", ""}));

    // "|" splits options on the server: refused, typed or pasted.
    TextField* field = option(1)->textField;
    TestDriver::type(field, QStringLiteral("甲|乙"));
    // Just the separator is dropped; the characters on both sides of it stay.
    EXPECT_EQ(field->text(), "甲乙");
    EXPECT_EQ(overlayText(), "选项内容不能包含字符“|”");

    // Forty characters at most, cut at once on a latin keyboard...
    TestDriver::clear(field);
    TestDriver::type(field, QString(60, QChar('x')));
    // Of the 60 characters typed, the first 40 remain.
    EXPECT_EQ(field->text(), QString(40, QChar('x')));
    EXPECT_EQ(overlayText(), "不能超过40个字符");
    // ...and once the composition ends with pinyin.
    TestDriver::clear(field);
    // One short of the limit, so that the two characters committed below go over it by one.
    TestDriver::type(field, QString(39, QChar('y')));
    Keyboard::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    TestDriver::compose(field, QStringLiteral("gongyuan"));
    // An unfinished composition may go over the limit: 39 characters and the 8 letters of
    // "gongyuan". Cutting here would break the pinyin while it is being typed.
    EXPECT_GT(field->text().size(), 40);
    TestDriver::commitComposition(field, QStringLiteral("公园"));
    // Committing makes 39 + 2 = 41 characters, so the last one is cut and "公" stays as the 40th.
    EXPECT_EQ(field->text(), QString(39, QChar('y')) + "公");
    // The keyboard's language is shared and not part of the form, so it is put back at the end.
    Keyboard::setPrimaryLanguage(QString());
}

TEST_F(VoteFormTest, TitleAndDescriptionRefuseTheEmojiKeyboard)
{
    openForm();
    // The globe key turns the emoji keys on for the field that edits.
    ASSERT_TRUE(TestDriver::tap(form_->titleCell()->mTitleField));
    settle();
    TestDriver::tapAt(Keyboard::globeKeyFrame().center());
    TestDriver::type(form_->titleCell()->mTitleField, QStringLiteral("😀"));
    EXPECT_EQ(form_->titleCell()->mTitleField->text(), "");
    EXPECT_EQ(overlayText(), "不支持输入表情符号");
    // The second field is a text view and not a text field, so the refusal is checked there too.
    ASSERT_TRUE(TestDriver::tap(form_->contentCell()->mContentTextView));
    settle();
    TestDriver::tapAt(Keyboard::globeKeyFrame().center());
    TestDriver::type(form_->contentCell()->mContentTextView, QStringLiteral("😀"));
    EXPECT_EQ(form_->contentCell()->mContentTextView->text(), "");
}

TEST_F(VoteFormTest, HandleRowSetsTheThreeFlags)
{
    openForm();
    auto& info = *form_->mCreateInfo;
    CreateVoteHandleCell* h = form_->handleCell();
    int calls = 0;
    // The form's own callback is wrapped, not replaced: the calls are counted and then passed on,
    // so the vote still changes.
    auto previous = h->singerCallBack;
    h->singerCallBack = [&](bool single) {
        ++calls;
        previous(single);
    };
    ASSERT_TRUE(pressOnForm(h->singerButton)); // already single: nothing
    // Pressing the choice that is already set makes no call.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(pressOnForm(h->doubleButton));
    // 1 stands for several choices, 0 for a single one.
    EXPECT_EQ(info.checkflag, 1);
    ASSERT_TRUE(pressOnForm(h->singerButton));
    EXPECT_EQ(info.checkflag, 0);
    ASSERT_TRUE(pressOnForm(h->hiddenNameButton));
    EXPECT_EQ(info.anonymousflag, 1);
    ASSERT_TRUE(pressOnForm(h->publicButton));
    // A new vote starts out public with 1, so the first press turns it off and the second turns it
    // on again.
    EXPECT_EQ(info.openflag, 0);
    ASSERT_TRUE(pressOnForm(h->publicButton));
    EXPECT_EQ(info.openflag, 1);
}

// --- pictures ------------------------------------------------------------------------------

class VotePicturesTest : public VoteFormTest {
protected:
    // Fills one album: items 0 to 2 are wide pictures, item 3 a narrow one and item 4 a movie. The
    // tests choose by these positions.
    void writeLibrary()
    {
        const QString dir = platform::media::PhotoLibrary::folder() + QStringLiteral("/班级活动");
        QDir().mkpath(dir);
        for (int i = 0; i < 3; ++i) {
            // 640 wide and 480, 520 or 560 high, so after scaling a picture can still be told by
            // its height.
            QImage img(640, 480 + 40 * i, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 90, 200, 220));
            img.save(dir + QStringLiteral("/%1.jpg").arg(i));
        }
        // Narrower than the 320 points to which pictures are redrawn, so this one has to grow.
        QImage narrow(200, 100, QImage::Format_RGB32);
        narrow.fill(Qt::darkCyan);
        narrow.save(dir + QStringLiteral("/3.jpg"));
        // An empty file; its ending is enough for the picker to offer it as an item.
        QFile(dir + QStringLiteral("/4.mp4")).open(QIODevice::WriteOnly);
    }
    // Goes through the photo button and the sheet to a loaded picker. It uses EXPECT because
    // GoogleTest's ASSERT works only in functions without a return value, so a failure here may
    // still return null.
    PKRImagePickerController* openPicker()
    {
        EXPECT_TRUE(TestDriver::scrollTo(form_->contentCell()->addPhotoBtn));
        EXPECT_TRUE(TestDriver::tap(form_->contentCell()->addPhotoBtn));
        settle();
        EXPECT_TRUE(TestDriver::tapText(QStringLiteral("从相册上传")));
        settle();
        TestDriver::waitForMedia();
        auto* picker = qobject_cast<PKRImagePickerController*>(nav_->presentedViewController());
        EXPECT_NE(picker, nullptr);
        return picker;
    }
    PKRAssetTablePicker* openAlbum(PKRImagePickerController* picker) { return openAlbumNamed(picker, QStringLiteral("班级活动")); }
    // Taps in the order of the list, which is also the order in which the pictures are handed
    // back.
    void choose(PKRAssetTablePicker* grid, const QList<int>& items)
    {
        for (int i : items)
            tapPicture(grid, i);
    }
};

TEST_F(VotePicturesTest, AlbumPicturesAreRedrawn320WideAndUploadedAsOneBatch)
{
    writeLibrary();
    openForm();
    auto* picker = openPicker();
    EXPECT_EQ(picker->maximumImagesCount, 9);
    auto* grid = openAlbum(picker);
    ASSERT_NE(grid, nullptr);
    // Item 3 before item 0, so the order of choice differs from the order in the grid.
    choose(grid, {3, 0});
    ASSERT_TRUE(votestest::finishPicking(grid));
    ASSERT_TRUE(waitFor("uploadbatchpicture"));
    const auto request = server().requestsTo("uploadbatchpicture").last();
    ASSERT_EQ(request.parts.size(), 4); // token, userid, two pictures
    EXPECT_EQ(request.parts[2].name, "file0");
    EXPECT_EQ(request.parts[2].fileName, "pic0.jpg");
    EXPECT_EQ(request.parts[3].name, "file1");
    // The request has reached the server by now, but the pictures enter the vote with its reply.
    ASSERT_TRUE(until([&] { return form_->mCreateInfo->imageArray.size() == 2; }));
    // The width becomes 320 and the proportions stay: 200 by 100 gives 320 by 160, and 640 by 480
    // gives 320 by 240.
    const auto& pics = form_->mCreateInfo->imageArray;
    // The narrow picture was chosen first and enlarged; the other halved.
    EXPECT_EQ(pics[0].image.size(), QSize(320, 160));
    EXPECT_EQ(pics[1].image.size(), QSize(320, 240));
    EXPECT_EQ(pics[0].srvfilename, "up1.jpg");
    // Nothing is left waiting, since each picture got a complete record in the reply.
    EXPECT_TRUE(form_->toBeupdateImageAry.isEmpty());
    EXPECT_EQ(overlayText(), "上传成功");
    EXPECT_DOUBLE_EQ(form_->tableView()->rectForRow(IndexPath::forRow(0, 1)).height(), 111 + 64);
    screenshotForReview("vote_form_pictures");

    // The picker allows what is left of nine.
    auto* again = openPicker();
    // Nine less the two already in the vote.
    EXPECT_EQ(again->maximumImagesCount, 7);
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("取消")));
    settle();
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
}

TEST_F(VotePicturesTest, FailedUploadsWaitAndCountTowardsTheNine)
{
    writeLibrary();
    openForm();
    // Status 500 with a body that is not JSON stands for a failing server, so the message is the
    // form's own and not one from a reply.
    server().setFixture("uploadbatchpicture", QJsonObject{{"loopback", QJsonObject{{"status", 500}, {"rawBody", "x"}}}});
    auto* grid = openAlbum(openPicker());
    choose(grid, {0});
    ASSERT_TRUE(votestest::finishPicking(grid));
    ASSERT_TRUE(waitFor("uploadbatchpicture"));
    ASSERT_TRUE(until([&] { return overlayText() == "网络异常,上传失败"; }));
    // A picture that could not be sent is kept for the next upload and does not enter the vote.
    EXPECT_EQ(form_->toBeupdateImageAry.size(), 1);
    EXPECT_TRUE(form_->mCreateInfo->imageArray.isEmpty());
    // The waiting picture counts: eight left.
    auto* picker = openPicker();
    // Nine less the one waiting picture, though the vote itself has none yet.
    EXPECT_EQ(picker->maximumImagesCount, 8);

    // A refusal shows the server's words; the next pictures picked go with the
    // waiting one, and nine in all stops the sheet.
    server().setReply("uploadbatchpicture", QJsonObject{{"code", "9"}, {"msg", "图片太大"}});
    // Uses the picker already opened for the check of the limit.
    grid = openAlbum(picker);
    choose(grid, {1});
    ASSERT_TRUE(votestest::finishPicking(grid));
    ASSERT_TRUE(until([&] { return overlayText() == "图片太大"; }));
    settle(3.0);
    EXPECT_EQ(form_->toBeupdateImageAry.size(), 2);
    // Two pictures wait already; 4 more make 6 and 3 more make 9.
    for (const QList<int>& more : {QList<int>{0, 1, 2, 3}, QList<int>{0, 1, 2}}) {
        grid = openAlbum(openPicker());
        choose(grid, more);
        ASSERT_TRUE(votestest::finishPicking(grid));
        ASSERT_TRUE(until([&] { return overlayText() == "图片太大"; }));
        // The same message is expected in each round, so the old one has to be gone first or the
        // next wait would end at once.
        settle(3.0);
    }
    ASSERT_EQ(form_->toBeupdateImageAry.size(), 9);
    ASSERT_TRUE(TestDriver::scrollTo(form_->contentCell()->addPhotoBtn));
    ASSERT_TRUE(TestDriver::tap(form_->contentCell()->addPhotoBtn));
    // At nine the button gives this message and the sheet with the sources does not open.
    EXPECT_EQ(overlayText(), "最大上传数量不能超过九张！");
    EXPECT_EQ(TestDriver::currentActionSheet(), nullptr);
}

TEST_F(VotePicturesTest, ARecordWithoutItsFileNamesIsNotShownAndItsPictureWaits)
{
    openForm();
    // Builds one entry of the server's answer: address, original file name and the name on the
    // server.
    const auto record = [](const QString& url, const QString& org, const QString& srv) {
        return QJsonObject{{"picurl", url}, {"orgfilename", org}, {"srvfilename", srv}};
    };
    // Three answers for three pictures: the first is complete, the second has no original name and
    // the third no address. A picture enters the vote only with a complete record.
    server().setReply("uploadbatchpicture",
                      QJsonObject{{"code", "0"},
                                  {"picinfolist", QJsonArray{record("http://p/1.jpg", "a.jpg", "s1.jpg"),
                                                             record("http://p/2.jpg", "", "s2.jpg"),
                                                             record("", "c.jpg", "s3.jpg")}}});
    writeLibrary();
    auto* grid = openAlbum(openPicker());
    choose(grid, {0, 1, 2}); // 640 wide, 480, 520 and 560 high
    ASSERT_TRUE(votestest::finishPicking(grid));
    // Item 1 is 640 by 520 and so 320 by 260 once redrawn, which tells it apart in the list of
    // waiting pictures.
    const QSize second(320, 260);
    ASSERT_TRUE(until([&] { return overlayText() == "网络异常,上传失败"; }));
    // The form shows the one picture the vote will carry; the two others wait, in order.
    ASSERT_EQ(form_->mCreateInfo->imageArray.size(), 1);
    EXPECT_EQ(form_->mCreateInfo->imageArray[0].srvfilename, "s1.jpg");
    ASSERT_EQ(form_->toBeupdateImageAry.size(), 2);
    EXPECT_EQ(form_->toBeupdateImageAry[0].size(), second);
    settle();
    auto* pictures = form_->contentCell()->mCollectionView;
    EXPECT_EQ(pictures->numberOfItems(0), 1);
    // Builds the joined text lists from the pictures in the vote, so the waiting ones must not
    // appear in them.
    form_->mCreateInfo->joinPictureTexts();
    EXPECT_EQ(form_->mCreateInfo->srvfilenames, "s1.jpg");
}

TEST_F(VotePicturesTest, OnlyMoviesChosenCloseThePickerWithoutUploading)
{
    writeLibrary();
    openForm();
    auto* grid = openAlbum(openPicker());
    // Item 4 is the movie, so the choice holds no picture to upload.
    choose(grid, {4});
    ASSERT_TRUE(votestest::finishPicking(grid));
    settle();
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
    EXPECT_EQ(requestsTo("uploadbatchpicture"), 0);
    // No message either: the picker simply closes.
    EXPECT_EQ(overlayText(), "");
}

TEST_F(VotePicturesTest, NoCameraSaysSo)
{
    openForm();
    ASSERT_TRUE(TestDriver::scrollTo(form_->contentCell()->addPhotoBtn));
    ASSERT_TRUE(TestDriver::tap(form_->contentCell()->addPhotoBtn));
    settle();
    ActionSheet* sheet = TestDriver::currentActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "上传图片");
    // The button is looked up by its title, so the test does not depend on the order of the sheet.
    int camera = -1;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        if (sheet->buttonTitleAtIndex(i) == "拍照")
            camera = i;
    TestDriver::tapActionSheetButton(camera);
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->message(), "该设备不支持拍照功能");
}

// --- preview, recipients, saving ---------------------------------------------------------------

TEST_F(VoteFormTest, ThePreviewShowsTheVoteAsVotersWillSeeIt)
{
    openForm();
    // The vote is filled in directly and the preview pushed by hand, so the checks of the next
    // step do not run and a deadline in the past does no harm.
    auto& info = *form_->mCreateInfo;
    info.titles = "春游";
    info.comm = "请选择";
    info.itemvalueArray = {"公园", "科技馆", "动物园"};
    info.checkflag = 1;
    info.endTime = "2016-05-01 23:59:59";
    for (int i = 0; i < 4; ++i) {
        VotePictureInfo p;
        p.image = QImage(320, 200, QImage::Format_RGB32);
        p.image.fill(QColor::fromHsv(i * 80, 180, 230));
        info.imageArray.append(p);
    }
    auto* preview = new VotePreviewViewController();
    preview->mCreateInfo = form_->mCreateInfo;
    push(preview);
    ASSERT_NE(preview->pictureGrid(), nullptr);
    // Four pictures take the same 280 points here as in the detail screen.
    EXPECT_DOUBLE_EQ(preview->pictureGrid()->frame().height(), 280);
    EXPECT_EQ(qobject_cast<Label*>(preview->optionsTable()->tableHeaderView())->text(), "   以下为多选项");
    auto* row = static_cast<VoteDataSelectCell*>(preview->optionsTable()->cellForRow(IndexPath::forRow(2, 0)));
    // Options are lettered by position, so row 2 is "C".
    EXPECT_EQ(row->indexLab->text(), "C");
    EXPECT_EQ(row->selectBtn->imageForState(StateNormal).name(), "letter_class_check.png");
    // A preview has no results, so the count stays hidden.
    EXPECT_TRUE(row->countLab->isHiddenView());
    EXPECT_TRUE(TestDriver::showsText("[预览]春游", preview->view()));
    screenshotForReview("vote_preview");
    // The deadline stands below the pictures, further down the screen.
    Label* deadline = TestDriver::find<Label>(preview->view(), [](Label* l) { return l->text().startsWith("投票截止"); });
    ASSERT_NE(deadline, nullptr);
    ASSERT_TRUE(TestDriver::scrollTo(deadline));
    // The vote holds 23:59:59; the seconds are left off on screen.
    EXPECT_TRUE(TestDriver::showsText("投票截止:2016-05-01 23:59", preview->view()));
}

TEST_F(VoteFormTest, RecipientsMergeWithoutRepeatsAndTheVoteIsSavedWithTheExactForm)
{
    openForm();
    auto& info = *form_->mCreateInfo;
    info.titles = "春游";
    info.comm = "请选择";
    info.itemvalueArray = {"公园", "科技馆"};
    info.endTime = "2026-12-20 23:59:59";
    // Makes a picture that counts as uploaded, with its three texts and no image.
    auto pic = [](const QString& url, const QString& org, const QString& srv) {
        VotePictureInfo p;
        p.picurl = url;
        p.orgfilename = org;
        p.srvfilename = srv;
        return p;
    };
    // The middle picture lacks its original name. It is there to show that it drops out of the
    // saved lists as a whole.
    info.imageArray = {pic("u1", "o1", "s1"), pic("u2", "", "s2"), pic("u3", "o3", "s3")};
    auto* recipients = new CreateNewVoteMemberViewController();
    recipients->mCreateInfo = form_->mCreateInfo;
    push(recipients);
    EXPECT_EQ(TestDriver::rowTexts(recipients->tableView()), (QStringList{"选择发布对象"}));
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("保存"), recipients->view()));
    // Saving needs recipients too, not just publishing.
    EXPECT_EQ(overlayText(), "请选择发布对象！");

    // Both the grade and the school are the same for these classes, so they differ by id and name
    // alone.
    auto cls = [](const QString& id, const QString& name) {
        ClassListInfo c;
        c.classid = id;
        c.name = name;
        c.gradename = "三年级";
        c.schoolName = "实验小学";
        return c;
    };
    // What the class chooser hands back (chosen on screen in SchoolsAndGradesChooseClassesForTheRecipients);
    // a repeat within one choice and across two no person can make there.
    testsupport::sideDoor("a class twice within one answer of the chooser no person can pick there", [&] {
        recipients->selectInfoCallBack({cls("11", "1班"), cls("12", "2班")});
        recipients->selectInfoCallBack({cls("11", "1班"), cls("13", "3班"), cls("13", "3班")});
    });
    // The answers 11, 12 and then 11, 13, 13 merge into 11, 12, 13 in the order of first choice,
    // and the last row now offers to add more.
    EXPECT_EQ(TestDriver::rowTexts(recipients->tableView()),
              (QStringList{"实验小学 三年级 1班", "实验小学 三年级 2班", "实验小学 三年级 3班", "新增发布对象"}));
    screenshotForReview("vote_recipients");

    settle(3); // the toast at the bottom lies over the buttons until it fades
    // Read from the platform's clock just before the tap, because the start date sent is compared
    // to the second.
    const QString now = platform::Clock::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("发布"), recipients->view()));
    ASSERT_TRUE(waitFor("addvote"));
    const auto r = server().requestsTo("addvote").last();
    EXPECT_EQ(r.formValue("title"), "春游");
    EXPECT_EQ(r.formValue("comm"), "请选择");
    EXPECT_EQ(r.formValue("votestype"), "VOTE");
    EXPECT_EQ(r.formValue("openflag"), "1");
    EXPECT_EQ(r.formValue("checkflag"), "0");
    EXPECT_EQ(r.formValue("anonymousflag"), "0");
    // "发布" sends the vote as published at once.
    EXPECT_EQ(r.formValue("publishflag"), "1");
    EXPECT_EQ(r.formValue("startdate"), now);
    EXPECT_EQ(r.formValue("enddate"), "2026-12-20 23:59:59");
    // The option names are letters by position, joined with the "|" that an option's own text may
    // not contain.
    EXPECT_EQ(r.formValue("itemname"), "A|B");
    EXPECT_EQ(r.formValue("itemvalue"), "公园|科技馆");
    // One type for each option, so this list is as long as the two before it.
    EXPECT_EQ(r.formValue("itemtype"), "0|0");
    EXPECT_EQ(r.formValue("tovalue"), "11|12|13");
    EXPECT_EQ(r.formValue("totype"), "Classes");
    EXPECT_EQ(r.formValue("torole"), "PARENT");
    // A picture is in all three lists or none.
    EXPECT_EQ(r.formValue("votespicurls"), "u1|u3");
    EXPECT_EQ(r.formValue("orgfilenames"), "o1|o3");
    EXPECT_EQ(r.formValue("srvfilenames"), "s1|s3");
    // The order numbers go up in tens and are given after the incomplete picture is dropped: 10
    // and 20, not 10 and 30.
    EXPECT_EQ(r.formValue("picordernos"), "10|20");
    ASSERT_TRUE(until([&] { return top() == mine; }));
    EXPECT_EQ(overlayText(), "投票发布成功");
}

TEST_F(VoteFormTest, TwoQuickTapsOnASlowPublishSaveTheVoteOnce)
{
    openForm();
    auto* recipients = recipientsOfAValidVote();
    // The reply is held back for 1.5 seconds, so the second tap at 0.4 seconds comes while the
    // first save is still running.
    server().setFixture("addvote", QJsonObject{{"loopback", QJsonObject{{"delayMs", 1500},
                                                                        {"body", QJsonObject{{"code", "0"}, {"msg", ""}}}}}});
    // The button is found once and kept, so both taps aim at the same one.
    auto* publish = TestDriver::find<Button>(recipients->view(), [](Button* b) { return b->currentTitle() == "发布"; });
    ASSERT_NE(publish, nullptr);
    ASSERT_TRUE(TestDriver::tap(publish));
    advance(0.4);
    EXPECT_FALSE(TestDriver::tryTap(publish)) << "the loading overlay lies over it";
    ASSERT_TRUE(until([&] { return top() == mine; }));
    // Counted after the screens have gone back, when a second save would have been sent.
    EXPECT_EQ(requestsTo("addvote"), 1);
}

// Without the own votes under the form, a published vote goes back to the
// screen that opened the form.
TEST_F(VoteFormTest, APublishedVoteReturnsToTheFormsOpenerWithoutTheOwnVotes)
{
    openForm(false);
    // Sets the vote up beyond the form, so what is tested is the way back and not the form's
    // checks.
    auto* recipients = recipientsOfAValidVote();
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("发布"), recipients->view()));
    ASSERT_TRUE(waitFor("addvote"));
    ASSERT_TRUE(until([&] { return top() == root_; })) << "the recipients stayed up";
    EXPECT_EQ(overlayText(), "投票发布成功");
}

TEST_F(VoteFormTest, SchoolsAndGradesChooseClassesForTheRecipients)
{
    openForm();
    auto* recipients = new CreateNewVoteMemberViewController();
    recipients->mCreateInfo = form_->mCreateInfo;
    push(recipients);
    ASSERT_TRUE(TestDriver::selectRow(recipients->tableView(), 0)); // "选择发布对象"
    settle();
    auto* schools = topAs<SelectSchoolViewController>();
    ASSERT_NE(schools, nullptr);
    // The list is filled by a reply from the server, so the screen may be up before its rows.
    ASSERT_TRUE(until([&] { return schools->schoolArray.size() == 2; }));
    settle();
    EXPECT_EQ(schools->schoolArray[0]->schoolName, "实验小学");
    screenshotForReview("vote_schools");
    ASSERT_TRUE(TestDriver::selectRow(schools->tableView(), 0));
    settle();
    auto* classes = topAs<VoteMemberSelectViewController>();
    ASSERT_NE(classes, nullptr);
    // The keys are grade ids and their order gives the sections: g3 is section 0 and g4 is section
    // 1.
    EXPECT_EQ(classes->m_Key, (QStringList{"g3", "g4"}));
    EXPECT_EQ(classes->tableView()->numberOfRows(0), 0); // collapsed
    // A grade's header: its name opens or closes it, the box beside it ticks all its classes.
    const auto header = [&](const QString& label, int section) {
        // Each grade has a box with the same label, so the section number in the tag is needed to
        // tell them apart.
        return TestDriver::find<Button>(classes->view(), [&](Button* b) {
            return b->accessibilityLabel() == label && b->tag() == section;
        });
    };
    const auto openGrade = [&](int section) {
        // A section gives the grade's id, and the id gives the name that is tapped.
        ASSERT_TRUE(TestDriver::tapText(classes->m_gradeNames.value(classes->m_Key.value(section)), classes->view()));
    };
    const auto tickGrade = [&](int section) { ASSERT_TRUE(TestDriver::tap(header(QStringLiteral("选择年级"), section))); };
    const auto tapBar = [&](const QString& text) {
        ASSERT_TRUE(TestDriver::tapText(text, classes->view()));
        settle(0.5); // the button holds its tap a moment
    };

    openGrade(1);
    // Row 0 in section 1; a closed grade has no rows, which is why the grade was opened first.
    ASSERT_TRUE(TestDriver::selectRow(classes->tableView(), 0, 1)); // 四年级 1班
    tickGrade(0);                                                   // 三年级: both
    // One class from section 1 and both from section 0, although section 0 is still closed.
    EXPECT_EQ(classes->tickedClasses().size(), 3);
    openGrade(0);
    settle();
    auto* row = static_cast<MemberSelectCell*>(classes->tableView()->cellForRow(IndexPath::forRow(1, 0)));
    ASSERT_NE(row, nullptr);
    // Ticks made while the grade was closed show once it is opened.
    EXPECT_TRUE(row->checkBtn->isSelected());
    screenshotForReview("vote_classes");
    tickGrade(0);
    // A second press on the box clears both classes of that grade and leaves the one in the other
    // grade.
    EXPECT_EQ(classes->tickedClasses().size(), 1);
    tapBar(QStringLiteral("全选"));
    EXPECT_EQ(classes->tickedClasses().size(), 3);
    EXPECT_EQ(classes->tableView()->numberOfRows(1), 1);
    // With everything ticked, the same button clears the ticks and also closes the grades, so they
    // are opened again below.
    tapBar(QStringLiteral("全选"));
    EXPECT_TRUE(classes->tickedClasses().isEmpty());
    EXPECT_EQ(classes->tableView()->numberOfRows(0), 0);

    openGrade(1);
    // The class of the later grade is ticked first, so the rows at the end show that the order of
    // ticking does not matter.
    ASSERT_TRUE(TestDriver::selectRow(classes->tableView(), 0, 1));
    openGrade(0);
    ASSERT_TRUE(TestDriver::selectRow(classes->tableView(), 1, 0));
    tapBar(QStringLiteral("确定"));
    settle();
    EXPECT_EQ(top(), recipients);
    // Grade order, then class order.
    EXPECT_EQ(TestDriver::rowTexts(recipients->tableView()),
              (QStringList{"实验小学 三年级 2班", "实验小学 四年级 1班", "新增发布对象"}));
}

TEST_F(VoteFormTest, DraggingTheFormEndsEditing)
{
    openForm();
    // From the title, the description and an option: a drag of the form takes the keyboard down.
    const std::function<ResponderView*()> fields[] = {
        [this]() -> ResponderView* { return form_->titleCell()->mTitleField; },
        [this]() -> ResponderView* { return form_->contentCell()->mContentTextView; },
        [this]() -> ResponderView* { return option(0)->textField; },
    };
    // The fields are functions because an option's cell has to be looked up after the form has
    // been wheeled; a pointer taken beforehand might no longer be the cell on screen.
    for (const auto& field : fields) {
        wheelToTop();
        ResponderView* f = field();
        ASSERT_TRUE(TestDriver::tap(f));
        // Makes sure that the field is being edited, or a missing keyboard at the end would prove
        // nothing.
        ASSERT_EQ(Keyboard::firstResponder(), f);
        settle();
        const Rect table = TestDriver::screenFrame(form_->tableView());
        const double x = table.center().x();
        // Twenty points above the keys, so the drag begins on the form and not on the keyboard.
        const double from = Keyboard::frame().top() - 20;
        TestDriver::drag(Point(x, from), Point(x, from - 120));
        settle();
        EXPECT_TRUE(TestDriver::keyboardFrame().isEmpty());
        // The keyboard being out of sight is not enough: no field may still be holding the input.
        EXPECT_EQ(Keyboard::firstResponder(), nullptr);
    }
}

} // namespace
