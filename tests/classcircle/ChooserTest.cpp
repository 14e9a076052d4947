/*
 * Drives the class chooser and two pop-up views through taps, with the server's replies prepared
 * by the tests. The chooser asks for the classes, puts them in one table section per school and
 * hands the ticked ones to its callback when 确定 is tapped. Publishing keeps a single tick, while
 * filtering allows several and refuses none. The pop-up test needs no server and checks sizes,
 * callbacks and closing.
 */
#include "ClassCircleTest.h"

#include "classcircle/ClassCircleMemberViewController.h"
#include "classcircle/ClassCircleViews.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace classcircle;

namespace classcircletest {
namespace {

class ChooserTest : public ClassCircleTest {
protected:
    // Fills in the mode, role, earlier choice and callback before the screen is opened, since the
    // request sent on opening carries the role. It returns once that request has been seen.
    ClassCircleMemberViewController* openChooser(bool publish, const QList<ClassListInfo>& before = {})
    {
        auto* chooser = new ClassCircleMemberViewController;
        chooser->isPublish = publish;
        chooser->roleId = publish ? QStringLiteral("TEACHER_NoManager") : QString();
        chooser->mClassAry = before;
        chooser->classSelectCallBack = [this](const QList<ClassListInfo>& classes) { handed = classes; };
        open(chooser);
        EXPECT_TRUE(untilRequests(QStringLiteral("getblogclasslistbyuid")));
        return chooser;
    }
    // The grade is the same for all classes, so class 1 shows as "一年级 1班".
    static QJsonObject cls(int id, const char* name, int school, const char* schoolName)
    {
        return QJsonObject{{"id", id}, {"name", name}, {"gradename", "一年级"}, {"schoolid", school}, {"schoolname", schoolName}};
    }
    // Filled by the chooser's callback; it stays empty as long as no choice has been handed over.
    QList<ClassListInfo> handed;
};

TEST_F(ChooserTest, GroupsBySchoolAndTicksOneClassToPublishTo)
{
    server().setReply(QStringLiteral("getblogclasslistbyuid"),
                      QJsonObject{{"code", "0"},
                                  {"classlist", QJsonArray{cls(1, "1班", 301, "实验小学"), cls(2, "2班", 302, "阳光小学"),
                                                           cls(3, "3班", 301, "实验小学")}}});
    // Only the id is set, so the earlier choice has to be matched by id alone.
    ClassListInfo earlier;
    earlier.classid = "2";
    ClassCircleMemberViewController* chooser = openChooser(true, {earlier});
    EXPECT_EQ(lastValue(QStringLiteral("getblogclasslistbyuid"), "roleid"), "TEACHER_NoManager");
    // Class 3 is listed after school 302's class but still joins school 301, which gives two
    // sections and not three.
    EXPECT_EQ(chooser->mKey, (QStringList{"301", "302"}));
    EXPECT_EQ(chooser->titleLabel()->text(), "发布动态");
    ASSERT_EQ(chooser->mDic.value("301").size(), 2);
    EXPECT_EQ(chooser->mDic.value("301")[1].name, "3班");
    EXPECT_TRUE(chooser->mDic.value("302")[0].selected); // the earlier choice
    EXPECT_EQ(ui::TestDriver::rowTexts(chooser->tableView(), 0).value(0).trimmed(), "一年级 1班");
    screenshot("classcircle-class-chooser");

    // The arguments are row, then section: row 0 of section 1 is class 2 of school 302. Tapping it
    // again must not leave the chooser without a choice.
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser->tableView(), 0, 1)); // the ticked one: stays
    EXPECT_TRUE(chooser->mDic.value("302")[0].selected);
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser->tableView(), 1, 0)); // the tick moves
    ASSERT_EQ(chooser->tickedClasses().size(), 1);
    EXPECT_EQ(chooser->tickedClasses()[0].classid, "3");
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("确定")));
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].classid, "3");
    EXPECT_TRUE(handed[0].selected);
}

TEST_F(ChooserTest, FilterTicksManyAndRefusesNone)
{
    // No reply is set here, so the classes come from what the server already answers: two schools,
    // with 501 and 502 in the first and 601 in the second.
    ClassCircleMemberViewController* chooser = openChooser(false);
    EXPECT_EQ(lastValue(QStringLiteral("getblogclasslistbyuid"), "roleid"), "");
    ASSERT_EQ(chooser->mKey.size(), 2);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("确定")));
    EXPECT_EQ(overlayText(), "请选择班级！");
    EXPECT_TRUE(handed.isEmpty());
    // Ticked in the order 601, 502, 501, but handed over as 501, 502, 601: the result follows the
    // table, not the taps.
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser->tableView(), 0, 1));
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser->tableView(), 1, 0));
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser->tableView(), 0, 0));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("确定")));
    ASSERT_EQ(handed.size(), 3);
    EXPECT_EQ(handed[0].classid, "501");
    EXPECT_EQ(handed[1].classid, "502");
    EXPECT_EQ(handed[2].classid, "601");
}

TEST_F(ChooserTest, ARefusedReplySaysWhy)
{
    server().setReply(QStringLiteral("getblogclasslistbyuid"), QJsonObject{{"code", "5"}, {"msg", "没有可发布的班级"}});
    ClassCircleMemberViewController* chooser = openChooser(false);
    // A code other than "0" shows the server's own msg, and no sections are made.
    EXPECT_EQ(overlayText(), "没有可发布的班级");
    EXPECT_TRUE(chooser->mKey.isEmpty());
}

class PopUpTest : public testsupport::BlankScreenTest {};

TEST_F(PopUpTest, ActionPanelsAndTheRoleList)
{
    // One given view: 83 high, no line; two: 123, a line under the first.
    for (int n : {1, 2}) {
        QList<ui::View*> views;
        for (int i = 0; i < n; ++i)
            views.append(actionButton(QStringLiteral("按钮"), orangeTitle(), Qt::white, {}));
        auto* sheet = new ClassActionView(views, true);
        // Each button adds 40 to a fixed 43: 40 + 43 = 83 for one and 80 + 43 = 123 for two.
        EXPECT_DOUBLE_EQ(sheet->panel()->height(), 40.0 * n + 43);
        // The line is a direct child of the button above it, so the first button has more than one
        // child only when another button follows.
        EXPECT_EQ(views[0]->findChildren<ui::View*>(QString(), Qt::FindDirectChildrenOnly).size() > 1, n > 1);
        int cancels = 0;
        sheet->cancelActionCallBack = [&] { ++cancels; };
        sheet->showinView(nullptr);
        ui::TestDriver::settle();
        ASSERT_TRUE(ui::TestDriver::tap(sheet->cancelButton()));
        EXPECT_EQ(cancels, 1);
        // Cancelling calls the callback but leaves the sheet alive, so the test deletes it before
        // the next round.
        delete sheet;
    }
    // Without a backdrop only the panel covers the screen's bottom.
    ClassActionView bare({actionButton(QStringLiteral("删除"), orangeTitle(), Qt::white, {})}, false);
    // The screen is 568 high, so a panel of 83 starts at 568 - 83 = 485.
    EXPECT_DOUBLE_EQ(bare.frame().y(), 568 - 83);

    int picked = -1;
    auto* list = new DataItemSelectView({QStringLiteral("班主任"), QStringLiteral("任课教师"), QStringLiteral("家长")}, 1);
    list->dataItemSelectCallBack = [&](int row) { picked = row; };
    list->show();
    // Three rows share the 90, which is 30 for each.
    EXPECT_DOUBLE_EQ(list->tableView()->height(), 90);
    EXPECT_DOUBLE_EQ(list->tableView()->width(), 280);
    EXPECT_EQ(ui::TestDriver::rowTexts(list->tableView()).size(), 3);
    screenshotForReview("classcircle-role-list");
    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView(), 2));
    EXPECT_EQ(picked, 2);

    // A tap beside the list closes it and calls nothing.
    picked = -1;
    // A QPointer turns null when its object is deleted, so the check at the end can read it safely
    // whether closing deletes the list or only detaches it.
    QPointer<DataItemSelectView> other = new DataItemSelectView({QStringLiteral("班主任")}, 5);
    other->dataItemSelectCallBack = [&](int row) { picked = row; };
    other->show();
    ui::TestDriver::tapAt({160, 60});
    drain();
    EXPECT_EQ(picked, -1);
    EXPECT_TRUE(other.isNull() || other->parent() == nullptr);
}

} // namespace
} // namespace classcircletest
