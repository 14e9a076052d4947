#include "ClassCircleTest.h"

#include "classcircle/ClassCircleMemberViewController.h"
#include "classcircle/ClassCircleViews.h"
#include "classcircle/PublishNewBlogViewController.h"
#include "models/session/LoginCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace classcircle;

namespace classcircletest {
namespace {

class PublishTest : public ClassCircleTest {
protected:
    void SetUp() override
    {
        ClassCircleTest::SetUp();
        auto& roles = LoginCache::shareInstance().classCircleRoleAry;
        roles = {RoleInfo{"TEACHER_NoManager", "班主任"}, RoleInfo{"TEACHER", "任课教师"}};
    }
    PublishNewBlogViewController* openPublish()
    {
        auto* screen = new PublishNewBlogViewController;
        open(screen);
        return screen;
    }
    static QList<QImage> pictures(int n)
    {
        QList<QImage> list;
        for (int i = 0; i < n; ++i) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 40, 200, 220));
            list.append(image);
        }
        return list;
    }
    static ClassListInfo chosenClass(const QString& id)
    {
        ClassListInfo c;
        c.classid = id;
        c.gradename = "一年级";
        c.name = "1班";
        c.selected = true;
        return c;
    }
};

TEST_F(PublishTest, ChecksInOrderThenPostsTheFormAndSignalsTheLists)
{
    PublishNewBlogViewController* screen = openPublish();
    EXPECT_EQ(ui::TestDriver::rowTexts(screen->tableView()).size(), 3); // head teacher: the notify row
    screen->publishAction();
    EXPECT_EQ(overlayText(), "请输入要发布的内容");
    screen->textView()->setText(QStringLiteral("运动会😀"));
    screen->publishAction();
    EXPECT_EQ(overlayText(), "不支持输入表情符号");
    screen->textView()->setText(QStringLiteral("  "));
    screen->publishAction();
    EXPECT_EQ(overlayText(), "请选择班级");
    EXPECT_EQ(requestsTo(QStringLiteral("addblog")), 0);

    // Two pictures, a class, the switch on.
    screen->addPickedPictures(pictures(2));
    ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == 2; }));
    EXPECT_EQ(screen->updateImageAry[0].image.width(), 320);
    screen->selectClassAry = {chosenClass("501")};
    screen->didSelectRow(*screen->tableView(), {0, 2});
    EXPECT_TRUE(screen->isSwitchOn);
    screen->textView()->setText(QStringLiteral("今天的运动会"));
    screenshot("classcircle-publish");

    int reloads = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("RefleshClassCircle"), [&](const platform::Notification&) { ++reloads; });
    // A refusal leaves the screen open and says why.
    server().setReply(QStringLiteral("addblog"), QJsonObject{{"code", "1"}, {"msg", "今日发布已达上限"}});
    screen->publishAction();
    ASSERT_TRUE(untilRequests(QStringLiteral("addblog")));
    EXPECT_EQ(overlayText(), "今日发布已达上限");
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(reloads, 0);

    server().setReply(QStringLiteral("addblog"), QJsonObject{{"code", 0}, {"msg", ""}});
    screen->publishAction();
    ASSERT_TRUE(untilRequests(QStringLiteral("addblog"), 2));
    const loopback::RecordedRequest form = lastTo(QStringLiteral("addblog"));
    EXPECT_EQ(form.formValue("contents"), "今天的运动会");
    EXPECT_EQ(form.formValue("classids"), "501");
    EXPECT_EQ(form.formValue("roleid"), "TEACHER_NoManager");
    EXPECT_EQ(form.formValue("noticeflag"), "1");
    EXPECT_EQ(form.formValue("srvfilenames"), "srv0.jpg|srv1.jpg");
    EXPECT_EQ(form.formValue("picurls").count('|'), 1);
    EXPECT_EQ(overlayText(), "发布成功！");
    EXPECT_EQ(reloads, 1);
    ui::TestDriver::settle();
    EXPECT_EQ(top(), root_);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(PublishTest, StripGrowsByRowsAndNineCountPendingPictures)
{
    PublishNewBlogViewController* screen = openPublish();
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), 145);
    const double side = (screen->pictureStrip()->width() - 30) / 4;
    screen->addPickedPictures(pictures(5));
    ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == 5; }));
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), std::min(145 + 2 * (side + 10), 300.0));
    for (int i = 4; i >= 0; --i)
        screen->deletePicture(i);
    EXPECT_DOUBLE_EQ(screen->contentViewheight(), 145);

    // A refused upload keeps its pictures pending; they count toward nine and go with the next batch.
    server().setReply(QStringLiteral("uploadbatchpicture"), QJsonObject{{"code", "1"}, {"msg", "上传失败"}});
    screen->addPickedPictures(pictures(3));
    ASSERT_TRUE(until([&] { return overlayText() == "上传失败"; }));
    EXPECT_EQ(screen->selectImageAry.size(), 3);
    server().setReply(QStringLiteral("uploadbatchpicture"),
                      QJsonObject{{"code", "0"},
                                  {"picinfolist", QJsonArray{QJsonObject{{"picurl", "http://a/1.jpg"}, {"srvfilename", "1"}},
                                                             QJsonObject{{"picurl", "http://a/2.jpg"}, {"srvfilename", "2"}}}}});
    screen->addPickedPictures(pictures(1));
    // Four sent, two records back: two pair up, nothing runs past the end, and the overlay goes.
    ASSERT_TRUE(until([&] { return screen->updateImageAry.size() == 2; }));
    EXPECT_TRUE(screen->selectImageAry.isEmpty());
    EXPECT_EQ(overlayText(), "上传成功");

    screen->updateImageAry.clear();
    for (int i = 0; i < 7; ++i)
        screen->updateImageAry.append(VotePictureInfo());
    screen->selectImageAry = pictures(2);
    screen->takePictureAction();
    EXPECT_EQ(overlayText(), "最大上传数量不能超过九张！");
    screen->takePhotoAction();
    EXPECT_EQ(overlayText(), "最大上传数量不能超过九张！");
}

TEST_F(PublishTest, PickingARoleEmptiesTheClassesAndHidesTheNotifyRow)
{
    PublishNewBlogViewController* screen = openPublish();
    screen->selectClassAry = {chosenClass("501")};
    screen->isSwitchOn = true;
    screen->didSelectRow(*screen->tableView(), {0, 0});
    auto* list = ui::TestDriver::find<DataItemSelectView>(nullptr);
    ASSERT_NE(list, nullptr);
    list->didSelectRow(*list->tableView(), {0, 1});
    EXPECT_EQ(screen->selectRoleIndex, 1);
    EXPECT_TRUE(screen->selectClassAry.isEmpty());
    EXPECT_EQ(ui::TestDriver::rowTexts(screen->tableView()).size(), 2);

    // The class row opens the chooser in publishing mode for the chosen role.
    screen->didSelectRow(*screen->tableView(), {0, 1});
    ui::TestDriver::settle();
    auto* chooser = qobject_cast<ClassCircleMemberViewController*>(top());
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isPublish);
    ASSERT_TRUE(untilRequests(QStringLiteral("getblogclasslistbyuid")));
    EXPECT_EQ(lastValue(QStringLiteral("getblogclasslistbyuid"), "roleid"), "TEACHER");
    chooser->didSelectRow(*chooser->tableView(), {0, 0});
    chooser->doneAction();
    ui::TestDriver::settle();
    ASSERT_EQ(screen->selectClassAry.size(), 1);
    screen->textView()->setText(QStringLiteral("通知"));
    screen->publishAction();
    ASSERT_TRUE(untilRequests(QStringLiteral("addblog")));
    EXPECT_EQ(lastValue(QStringLiteral("addblog"), "noticeflag"), "1");
    EXPECT_EQ(lastValue(QStringLiteral("addblog"), "roleid"), "TEACHER");
}

} // namespace
} // namespace classcircletest
