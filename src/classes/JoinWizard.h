#pragma once

#include "classes/ClassesLogic.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

//! The page on show of "我的班级".
enum JoinClassStep { StepJoined = 0, StepSchoolType, StepSchool, StepClass, StepRole, StepCourse, StepForm };

namespace classes {

//! What the join wizard asks of the screen that draws it.
class JoinWizardView {
public:
    virtual ~JoinWizardView() = default;
    //! `step` is the one on show now: its page comes to the front (with its
    //! rows, when they came with the step).
    virtual void wizardMovedTo(int step) = 0;
    //! The rows of `step` came, its page already on show.
    virtual void wizardReloaded(int step) = 0;
    //! The server took the join; `asTeacher` when the user joined as a teacher.
    virtual void wizardJoined(bool asTeacher, const QVariantMap& handOver) = 0;
};

//! A choice in a list of sections.
struct RowChoice {
    int section = -1;
    int row = -1;
};

//! The join-a-class wizard without its pages: school type, school, class, a
//! teacher's role and course, then the form; the choices of each step, the
//! lists the server gives for them and the join itself. A reply that comes
//! after the wizard is gone changes nothing.
class JoinWizard {
public:
    explicit JoinWizard(JoinWizardView* view) : view_(view) {}
    JoinWizard(const JoinWizard&) = delete;
    JoinWizard& operator=(const JoinWizard&) = delete;

    int step = StepJoined;
    //! The user's role is "P_TEACHER": the school is asked whether they teach there.
    bool isTeacher = false;

    QVariantList schoolTypes;
    int selectSchoolType = -1;
    QList<LetterGroup> schools;
    //! The letters of the last school load, shared by every wizard.
    static QStringList& schoolFirstLetters();
    RowChoice selectSchool;
    //! The name of the school whose classes were asked for last.
    QString markSchoolName;
    QList<QVariantList> classes;
    RowChoice selectClass;
    //! The user teaches at the chosen school.
    bool isLocalTeacher = false;
    //! ... and joins as "PARENT".
    bool isLocalTeacherButParent = false;
    QVariantList roles;
    int selectRole = -1;
    QVariantList courses;
    int selectCourse = -1;

    void clearChoices();
    QVariantMap chosenSchool() const;
    QVariantMap chosenClass() const;
    //! The chosen class asks for its password ("passwordapply" "YES").
    bool needsPassword() const;
    //! A teacher of the school joining as a teacher: the form asks nothing.
    bool joinsAsTeacher() const { return isLocalTeacher && !isLocalTeacherButParent; }

    //! A row of `step`'s list was chosen.
    void choose(int step, int section, int row);
    //! Opens on the school types.
    void start();
    //! The next button of `step`: a hint when its choice is missing, else the
    //! request that leads on.
    void next(int step);
    //! One step back, its choice dropped; the step now on show.
    int back();
    //! Sends the join with what the form holds, unless a hint says what is missing.
    void join(const QString& typedPassword, const QString& typedRemark);

private:
    void loadSchools();
    void loadClasses();
    void askWhetherTeacher();
    void checkNotJoined();
    void loadRoles();
    void loadCourses();
    //! A step whose rows are one list of the reply: refused or empty replies
    //! leave the step as it is, else it is the step on show.
    void showListStep(const QVariantMap& reply, const QString& listKey, QVariantList& rows, int next);

    JoinWizardView* view_;
    //! Replies check it: the overlay's part of a reply runs always, the rest
    //! only while the wizard lives.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace classes
