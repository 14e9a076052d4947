#pragma once

#include "foundation/screens/BaseViewControllers.h"
#include "home/TimeTableModels.h"
#include "models/reply/DirectoryModels.h"

#include <QList>
#include <QVariantMap>

namespace ui {
class Label;
}

namespace home {

class HCClassHeadView;
class HCClassLeftView;
class HCTimeTabelUnitView;

//! "课程表": one class's week, Monday to Friday, a row per lesson, the lesson
//! times at the left and who changed it last at the bottom. "编辑" asks the
//! server's lock and switches the grid to edit mode; each lesson and lesson
//! time is saved by its own editor as it is changed.
class HCTimeTableVC : public BaseViewController {
    Q_OBJECT
public:
    HCTimeTableVC() = default;

    ClassListInfo classListInfo;
    int courseCount = 8;
    HCClassHeadView* headView = nullptr;
    HCClassLeftView* leftView = nullptr;
    HCTimeTabelUnitView* perCourseTimeView = nullptr;
    QList<HCTimeTabelUnitView*> viewArray;
    ui::Label* bottomLabel = nullptr;
    QList<HCCourseTimeModel> courseTimelist;
    QList<QList<HCClassTimeTableModel>> modelArray;
    bool isEditing() const { return editing_; }

    //! Lessons a day for a grade id: "L" 6, "J" 8, "H" 10, else 8.
    static int courseCountFor(const QString& gradeid);
    void getCourseCount() { courseCount = courseCountFor(classListInfo.gradeid); }
    void initUI();
    void gettimetablebyclassid();
    void gettimetableedituser();
    void getcoursetimebyclassid();
    void getcoursetablelock();
    void editClassLession();
    void doneClassLession();
    void loadModelWithResultObj(const QVariantMap& reply);
    void updateInfo(const QVariantMap& reply);
    void loadCourseTimes(const QVariant& reply);
    void ReloadView();
    //! How a "locked" value reads as a flag.
    static bool lockedValue(const QVariant& value);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void setEditButton(bool editing);
    bool editing_ = false;
};

} // namespace home
