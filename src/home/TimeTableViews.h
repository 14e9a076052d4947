#pragma once

#include "home/TimeTableModels.h"
#include "models/reply/DirectoryModels.h"
#include "platform/ui/core/View.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ui {
class Button;
class Label;
class TextField;
}

namespace home {

//! The timetable's header: the school and the class on a dark bar, the
//! weekday titles on a light one.
class HCClassHeadView : public ui::View {
    Q_OBJECT
public:
    explicit HCClassHeadView(const ui::Rect& frame, QWidget* parent = nullptr);
    void updateSchoolViewWithModel(const ClassListInfo& info);
    ui::View* schoolView = nullptr;
    ui::Label* schoolLabel = nullptr;
    ui::Label* classLabel = nullptr;
    ui::View* weekView = nullptr;
};

//! The morning and afternoon strip at the timetable's left.
class HCClassLeftView : public ui::View {
    Q_OBJECT
public:
    explicit HCClassLeftView(const ui::Rect& frame, QWidget* parent = nullptr);
};

class HCCourseNameView;
class HCCourseTimeView;

//! One lesson of a weekday column: the course's name, and in edit mode an add
//! or edit button that opens the course chooser and saves the lesson.
class HCLessionUnit : public ui::View {
    Q_OBJECT
public:
    explicit HCLessionUnit(const ui::Rect& frame, QWidget* parent = nullptr);
    ~HCLessionUnit() override;
    void loadLessonTextWithModel(const std::optional<HCClassTimeTableModel>& model);
    void editLessionView(bool afterSave);
    void editDoneLessionView();
    void getcoursebygradeid();
    void loadCourseArrayWithResultObj(const QVariant& reply);
    void showCourseView();
    void dealWithCourseNameView();
    void setLessionUnitWithCourseName(const HCGradeCourseModel& course);
    //! The course's name shown now.
    QString shownName() const;

    ClassListInfo classListInfo;
    ui::Button* defaultImageView = nullptr;
    ui::Button* textBut = nullptr;
    ui::Button* editBut = nullptr;
    std::optional<HCClassTimeTableModel> model;
    QPointer<HCCourseNameView> courseNameView;
    QList<HCGradeCourseModel> courseArray;
    std::optional<HCCourseTimeModel> courseModel;

private:
    bool fetching_ = false;
};

//! The course chooser over the window: the grade's courses three to a row,
//! and a field for a course name of one's own.
class HCCourseNameView : public ui::View {
    Q_OBJECT
public:
    HCCourseNameView(const ui::Rect& frame, const QList<HCGradeCourseModel>& courses, QWidget* parent = nullptr);
    void addHCCourseNameViewBlock(std::function<void(const HCGradeCourseModel&, int tag)> block) { block_ = std::move(block); }
    void addHCCourseNameViewClickBlock(std::function<void(const HCGradeCourseModel&)> block) { click_ = std::move(block); }
    void butClick(int tag);
    void closeView(int tag);

    ui::View* bgView = nullptr;
    ui::View* topView = nullptr;
    ui::Label* titleLabel = nullptr;
    ui::Button* closeBut = nullptr;
    ui::Label* defineLabel = nullptr;
    ui::TextField* textFiled = nullptr;
    ui::Button* commitBut = nullptr;
    QList<HCGradeCourseModel> courseArray;
    QList<ui::Button*> courseButtons;

private:
    std::function<void(const HCGradeCourseModel&, int)> block_;
    std::function<void(const HCGradeCourseModel&)> click_;
};

//! One lesson's time in the left column: its name, its span, and in edit
//! mode the button that opens the time editor and saves the span.
class HCCourseTimeUnitView : public ui::View {
    Q_OBJECT
public:
    explicit HCCourseTimeUnitView(const ui::Rect& frame, QWidget* parent = nullptr);
    ~HCCourseTimeUnitView() override;
    void initUI();
    void loadLessonTextWithModel(const std::optional<HCCourseTimeModel>& model);
    void editCourseTime();
    void dealWithCourseTimeView(int tag, const QString& start, const QString& end);

    ClassListInfo classListInfo;
    ui::Label* textLabel = nullptr;
    ui::Label* timeLabel = nullptr;
    ui::Button* editBut = nullptr;
    QPointer<HCCourseTimeView> courseTimeView;
    std::optional<HCCourseTimeModel> model;
};

//! A two-digit number between a plus and a minus button; hours (tags 1001,
//! 1003) wrap 23 <-> 0, minutes 59 <-> 0.
class HCTimeSelectView : public ui::View {
    Q_OBJECT
public:
    explicit HCTimeSelectView(const ui::Rect& frame, QWidget* parent = nullptr);
    //! A button (1001 plus, 1002 minus) or, with 0, the text typed.
    void changeTime(int button);
    void addHCTimeSelectViewBlock(std::function<void(int tag)> block) { block_ = std::move(block); }
    //! The counter read from the text (as the layout pass does).
    void readCounter();
    bool isHourField() const { return tag() == 1001 || tag() == 1003; }

    ui::TextField* timeField = nullptr;
    ui::Button* addBut = nullptr;
    ui::Button* reduceBut = nullptr;
    qint64 timeCount = 0;

protected:
    void layoutSubviews() override;

private:
    std::function<void(int)> block_;
};

//! The lesson-time editor over the window: start and end hour and minute.
class HCCourseTimeView : public ui::View {
    Q_OBJECT
public:
    HCCourseTimeView(const ui::Rect& frame, const ClassListInfo& info, int tag, const QString& time,
                     QWidget* parent = nullptr);
    void addHCCourseTimeViewBlock(std::function<void(int, const QString&, const QString&)> block) { block_ = std::move(block); }
    void showSelectTime(int tag);
    void buttonClick(int tag);

    ui::View* bgView = nullptr;
    ui::Label* timeShowLabel = nullptr;
    HCTimeSelectView* startTimeHour = nullptr;
    HCTimeSelectView* startTimeMinute = nullptr;
    HCTimeSelectView* endTimeHour = nullptr;
    HCTimeSelectView* endTimeMinute = nullptr;
    ui::Button* confirmButton = nullptr;
    ui::Button* closeButton = nullptr;

private:
    std::function<void(int, const QString&, const QString&)> block_;
};

//! A column of the timetable: the lesson-time column (tag 1000) of
//! HCCourseTimeUnitView rows, or a weekday column (0 to 4) of HCLessionUnit cells.
class HCTimeTabelUnitView : public ui::View {
    Q_OBJECT
public:
    HCTimeTabelUnitView(const ui::Rect& frame, int courseCount, int tag, const ClassListInfo& info,
                        QWidget* parent = nullptr);
    void loadLessionWithModelArray(const QList<HCClassTimeTableModel>& lessons, int courseCount);
    void setCourseTimeArray(const QList<HCCourseTimeModel>& slots);
    void loadCourseTimeViewWithModelArray(const QList<HCCourseTimeModel>& slots);
    void editTimeTabelUnitViewWithTag(int kind, bool hidden);
    void editTimeTabelUnitViewWithHidden();

    ClassListInfo classListInfo;
    int courseCount = 0;
    QList<HCLessionUnit*> viewArray;
    QList<HCCourseTimeUnitView*> timeViewArray;
    int viewTag = 0;

private:
    void initUI();
    void initTimeUI();
    void addLines(ui::View* cell);
};

//! The integer at the start of a text, as the phone reads `code` (no number: 0).
int leadingInt(const QVariant& value);
//! A one-pixel line's thickness in points.
double hairline();

} // namespace home
