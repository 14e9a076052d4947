#pragma once

#include "classes/ClassesLogic.h"
#include "classes/EditClassPasswordViewController.h"
#include "foundation/screens/BaseViewControllers.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
class View;
}

//! One row of the joined-class list.
class JoinedClassCell : public ui::TableViewCell {
    Q_OBJECT
public:
    JoinedClassCell(ui::CellStyle style, const QString& reuseIdentifier, double width);
    void reloadData(const QVariantMap& entry);
    void hideBottomView(bool hide);

    ui::Label* schoolInfoLabel = nullptr;
    ui::Label* classInfoLabel = nullptr;
    ui::Label* typeInfoLabel = nullptr;
    ui::Label* remarkInfoLabel = nullptr;
    ui::Label* remarkLabel = nullptr;
    ui::Button* exitBtn = nullptr;
    ui::Button* modifyBtn = nullptr;
    ui::View* strip() const { return strip_; }

private:
    ui::View* strip_ = nullptr;
    double width_ = 0;
};

//! The page on show of "我的班级".
enum JoinClassStep { StepJoined = 0, StepSchoolType, StepSchool, StepClass, StepRole, StepCourse, StepForm };

//! "我的班级": the joined classes, and the join-a-class wizard with its form
//! as further pages of the same screen.
class AddClassViewController : public QKBaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::AlertViewDelegate,
                               public EditClassPasswordViewControllerDelegate {
    Q_OBJECT
public:
    AddClassViewController();

    bool pushStyle = false;
    bool showJoinedClass = true;
    bool showLoadingView = true;
    int currentType = StepJoined;
    bool isTeacher = false;
    QVariantList joinedClasses;
    int m_markIndex = -1;
    ui::Label* m_noClassLabel = nullptr;

    // Wizard state.
    QVariantList schoolTypes;
    int selectSchoolType = -1;
    QList<classes::LetterGroup> schools;
    //! The letters of the last school load, shared by every instance.
    static QStringList& schoolFirstLetters();
    ui::IndexPath selectSchool{-1, -1};
    QString markSchoolName;
    QList<QVariantList> classes;
    ui::IndexPath selectClass{-1, -1};
    bool isLocalTeacher = false;
    bool isLocalTeacherButParent = false;
    QVariantList roles;
    int selectRole = -1;
    QVariantList courses;
    int selectCourse = -1;

    // Pages and controls.
    ui::View* joinedClassesView = nullptr;
    ui::TableView* joinedClassesTableView = nullptr;
    ui::Button* firstJoinClassButton = nullptr;
    ui::View* schoolTypeView = nullptr;
    ui::TableView* schoolTypeTableView = nullptr;
    ui::View* schoolsView = nullptr;
    ui::TableView* schoolsTableView = nullptr;
    ui::View* classesView = nullptr;
    ui::TableView* classesTableView = nullptr;
    ui::View* rolesView = nullptr;
    ui::TableView* rolesTableView = nullptr;
    ui::View* coursesView = nullptr;
    ui::TableView* coursesTableView = nullptr;
    ui::Button* nextButton = nullptr;
    ui::View* joinClassView = nullptr;
    ui::View* classInfoView = nullptr;
    ui::Label* schoolLabel = nullptr;
    ui::Label* gradeClassLabel = nullptr;
    ui::View* joinCodeView = nullptr;
    ui::TextField* joinCodeField = nullptr;
    ui::View* commentsView = nullptr;
    ui::TextField* commentsField = nullptr;
    ui::Button* joinClassButton = nullptr;
    ui::View* schoolTypeHeaderView = nullptr;

    // The joined list.
    void joinedClassesHandle();
    void hideNoClassLabel(bool hide);
    void bringPageToFront(ui::View* page);
    void exitBtnClicked(ui::Button* sender);
    void modifyBtnClicked(ui::Button* sender);
    void sendRequestToModifyRemarkInfo(const QVariantMap& entry, const QString& text);
    static bool isContainsEmoji(const QString& text) { return classes::isContainsEmoji(text); }
    void classPwdChanged() override;
    void modifyRemarkOrPassword(int row, const QString& text);
    void firstJoinClassesButtonClick(QObject* sender);
    void ontap();
    void backAction(QObject* sender);

    // The wizard.
    void schoolTypesHandle();
    void schoolListBytypeHandle();
    void classesListBySchoolIdHandle();
    void confrontingTeacherHandle();
    void hasJoinedTheClassHadle();
    void teacherRoleTypeHandle();
    void teacherCourseHandle();
    void schoolTypeNextButtonClick(QObject* sender);
    void schoolsNextButtonClick(QObject* sender);
    void classesNextButtonClick(QObject* sender);
    void rolesNextButtonClick(QObject* sender);
    void coursesNextButtonClick(QObject* sender);
    void schoolTypeHeaderViewTap(double x);
    static QString firstLetterOfString(const QString& text) { return classes::firstLetterOfString(text); }

    // The join form.
    void joinClassViewShow();
    void joinClassButtonClick(QObject* sender);
    void joinClassHandle();
    void backgroundClick();
    bool commentsShouldChange(int position, int length, const QString& replacement);

    QVariantMap chosenSchool() const;
    QVariantMap chosenClass() const;
    ui::TableView* tableForStep(int step) const;

    // Tables.
    int numberOfSections(ui::TableView& table) override;
    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    QString titleForHeader(ui::TableView& table, int section) override;
    QStringList sectionIndexTitles(ui::TableView& table) override;
    double heightForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForHeader(ui::TableView& table, int section) override;
    ui::View* viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;

private:
    ui::View* makePage();
    ui::TableView* makeTable(ui::View* page, int tag, double top = 0);
    void clearChoices();
    void afterLoad(ui::TableView* table);
    //! A wizard step whose rows are one list of the reply: refused or empty
    //! replies leave the step as it is, else the step's page comes to the front.
    void showListStep(const QVariantMap& reply, const QString& listKey, QVariantList& rows, int step, ui::View* page,
                      ui::TableView* table);
    void chooseRow(ui::TableView& table, const ui::IndexPath& ip);
    void stepBackTo(int step, ui::View* page, ui::TableView* table);
    bool isLocalTeacherJoiningAsTeacher() const { return isLocalTeacher && !isLocalTeacherButParent; }
};
