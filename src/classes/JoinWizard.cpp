/*
 * Leads through school type, school and class, for some teachers also role and course, and then a
 * form to the join request. The user's row is recorded with choose(), and next() checks it before
 * it moves the step or asks the server. A reply fills the matching list, and view_ is told to move
 * or reload. back() drops the choice of the step being left, and join() sends the choices with the
 * typed texts. Reply handlers carry a weak copy of alive_ and leave the wizard's members alone
 * once it has expired.
 */
#include "classes/JoinWizard.h"

#include "classes/ClassesUi.h"
#include "platform/core/UserDefaults.h"
#include "serverclient/QKHttpTool.h"

using serverclient::JSONReplyOperation;
using serverclient::QKHttpTool;

namespace classes {

namespace {

const QString kName = QStringLiteral("name");
const QString kId = QStringLiteral("id");

QString text(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); }

// An empty map stands for "nothing chosen", which covers the initial -1 as well as a row beyond
// the end of the list.
QVariantMap choiceIn(const QVariantList& list, const RowChoice& choice)
{
    return choice.row >= 0 && choice.row < list.size() ? list.at(choice.row).toMap() : QVariantMap();
}

} // namespace

// The list is static and so shared by all wizards; each successful school reply replaces it, with
// one letter per section of schools in the same order.
QStringList& JoinWizard::schoolFirstLetters()
{
    static QStringList letters;
    return letters;
}

// Resets the choices only; step, the loaded lists and the teacher flags keep their values.
void JoinWizard::clearChoices()
{
    selectSchoolType = -1;
    selectSchool = RowChoice{};
    selectClass = RowChoice{};
    selectRole = -1;
    selectCourse = -1;
}

QVariantMap JoinWizard::chosenSchool() const
{
    // The section is checked here because choiceIn checks only the row, and at() must not be given
    // an index outside the list.
    if (selectSchool.section < 0 || selectSchool.section >= schools.size())
        return {};
    return choiceIn(schools.at(selectSchool.section).schools, selectSchool);
}

QVariantMap JoinWizard::chosenClass() const
{
    if (selectClass.section < 0 || selectClass.section >= classes.size())
        return {};
    return choiceIn(classes.at(selectClass.section), selectClass);
}

bool JoinWizard::needsPassword() const { return text(chosenClass(), "passwordapply") == QLatin1String("YES"); }

// Stores the row without checking it; next() does the range checks. Only schools and classes come
// in sections, so the other steps ignore section.
void JoinWizard::choose(int on, int section, int row)
{
    switch (on) {
    case StepSchoolType:
        selectSchoolType = row;
        break;
    case StepSchool:
        selectSchool = RowChoice{section, row};
        break;
    case StepClass:
        selectClass = RowChoice{section, row};
        break;
    case StepRole:
        selectRole = row;
        break;
    case StepCourse:
        selectCourse = row;
        break;
    default:
        break;
    }
}

// The steps -------------------------------------------------------------------

void JoinWizard::start()
{
    step = StepSchoolType;
    view_->wizardMovedTo(StepSchoolType);
    showLoading();
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().schoolTypesWithsuccess(
        [this, alive](JSONReplyOperation*, const QVariantMap& reply) {
            // acceptReply stands first so that the overlay goes and a refusal is shown even when
            // the wizard is already gone; the expiry test then guards the members used below.
            if (!acceptReply(reply) || alive.expired())
                return;
            schoolTypes = reply.value(QStringLiteral("schooltypelist")).toList();
            view_->wizardReloaded(StepSchoolType);
        },
        requestFailed);
}

// Works from the step passed in, not from the member step. A missing or out-of-range choice shows
// a message and changes nothing.
void JoinWizard::next(int from)
{
    switch (from) {
    case StepSchoolType:
        if (selectSchoolType < 0 || selectSchoolType >= schoolTypes.size()) {
            showContent(QStringLiteral("请选择学校类型"));
            return;
        }
        loadSchools();
        return;
    case StepSchool:
        if (chosenSchool().isEmpty()) {
            showContent(QStringLiteral("请选择学校"));
            return;
        }
        // The step moves on with the page, once the classes came.
        loadClasses();
        return;
    case StepClass:
        if (chosenClass().isEmpty()) {
            showContent(QStringLiteral("请选择班级"));
            return;
        }
        // Both flags are cleared because an earlier pass may have set them for another class, and
        // back() and join() depend on them.
        isLocalTeacher = false;
        isLocalTeacherButParent = false;
        if (isTeacher)
            askWhetherTeacher();
        else
            checkNotJoined();
        return;
    case StepRole: {
        if (selectRole < 0 || selectRole >= roles.size()) {
            showContent(QStringLiteral("请选择角色"));
            return;
        }
        // A teacher who joins as "PARENT" has no course to pick, so the wizard goes straight to
        // the form. Any other role loads the courses first.
        const QVariant typeId = roles.at(selectRole).toMap().value(QStringLiteral("typeid"));
        if (typeId.isValid() && typeId.toString() == QLatin1String("PARENT")) {
            isLocalTeacherButParent = true;
            step = StepForm;
            view_->wizardMovedTo(StepForm);
        } else {
            isLocalTeacherButParent = false;
            loadCourses();
        }
        return;
    }
    case StepCourse:
        if (selectCourse < 0 || selectCourse >= courses.size()) {
            showContent(QStringLiteral("请选择课程"));
            return;
        }
        step = StepForm;
        view_->wizardMovedTo(StepForm);
        return;
    default:
        return;
    }
}

// Returns the new step without calling view_, so the caller has to show the page. The choice of
// the step being left is cleared, while earlier choices stay.
int JoinWizard::back()
{
    switch (step) {
    case StepSchoolType:
        selectSchoolType = -1;
        step = StepJoined;
        break;
    case StepSchool:
        selectSchool = RowChoice{};
        step = StepSchoolType;
        break;
    case StepClass:
        selectClass = RowChoice{};
        step = StepSchool;
        break;
    case StepRole:
        selectRole = -1;
        step = StepClass;
        break;
    case StepCourse:
        selectCourse = -1;
        step = StepRole;
        break;
    case StepForm:
        // The parent flag is tested first because isLocalTeacher is true as well in that case. A
        // teacher joining as a parent returns to the role, one with a course to the course, and
        // everyone else to the class.
        step = isLocalTeacherButParent ? StepRole : isLocalTeacher ? StepCourse : StepClass;
        break;
    default:
        break;
    }
    return step;
}

// The six lists ---------------------------------------------------------------

void JoinWizard::loadSchools()
{
    // The page opens before its data is there, so the reply only asks for a reload of a page
    // already shown.
    step = StepSchool;
    view_->wizardMovedTo(StepSchool);
    showLoading();
    const QString type = schoolTypes.value(selectSchoolType).toMap().value(kId).toString();
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().schoolListByType(
        type,
        [this, alive](JSONReplyOperation*, const QVariantMap& reply) {
            if (!acceptReply(reply) || alive.expired())
                return;
            schools = groupSchoolsByInitial(reply.value(QStringLiteral("schoollist")).toList());
            QStringList letters;
            for (const LetterGroup& g : schools)
                letters << g.letter;
            schoolFirstLetters() = letters;
            view_->wizardReloaded(StepSchool);
        },
        requestFailed);
}

void JoinWizard::loadClasses()
{
    showLoading();
    const QVariantMap school = chosenSchool();
    // Keeps the school's name for the hand-over that join() builds.
    markSchoolName = school.value(kName).toString();
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().classesListBySchoolId(
        school.value(kId).toString(),
        [this, alive](JSONReplyOperation*, const QVariantMap& reply) {
            if (!acceptReply(reply) || alive.expired())
                return;
            const QList<QVariantList> grouped = parseClasses(reply.value(QStringLiteral("classlist")).toList());
            // Tested before anything is stored, so a school without classes leaves the step and
            // the previous class list untouched.
            if (grouped.isEmpty()) {
                showContent(QStringLiteral("没有班级可选"));
                return;
            }
            classes = grouped;
            step = StepClass;
            view_->wizardMovedTo(StepClass);
        },
        requestFailed);
}

void JoinWizard::askWhetherTeacher()
{
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().confrontingTeacherBySchoolId(
        chosenSchool().value(kId).toString(),
        [this, alive](JSONReplyOperation*, const QVariantMap& reply) {
            logResult(reply);
            if (!succeeded(reply)) {
                showContent(messageOf(reply));
                return;
            }
            if (alive.expired())
                return;
            // Flag 0 takes the way through role and course; any other value goes on like a parent,
            // with the check for an existing membership.
            if (reply.value(QStringLiteral("flag")).toInt() == 0) {
                isLocalTeacher = true;
                loadRoles();
            } else {
                isLocalTeacher = false;
                checkNotJoined();
            }
        },
        requestFailed);
}

void JoinWizard::checkNotJoined()
{
    const QVariantMap school = chosenSchool();
    // Taken when the request starts, so the reply is compared with the class that was asked about
    // even if another is chosen meanwhile.
    const QString classId = chosenClass().value(kId).toString();
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().getCourseClassListBySchoolId(
        school.value(kId).toString(),
        [this, alive, classId](JSONReplyOperation*, const QVariantMap& reply) {
            if (!acceptReply(reply) || alive.expired())
                return;
            for (const QVariant& entry : reply.value(QStringLiteral("classlist")).toList())
                if (entry.toMap().value(kId).toString() == classId) {
                    // A class already joined ends here with the step still on the class page, so
                    // another one can be picked.
                    showContent(QStringLiteral("您已加入本班"));
                    return;
                }
            step = StepForm;
            view_->wizardMovedTo(StepForm);
        },
        requestFailed);
}

void JoinWizard::loadRoles()
{
    showLoading();
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().classMemberTypeListByClassId(
        chosenClass().value(kId).toString(),
        [this, alive](JSONReplyOperation*, const QVariantMap& reply) {
            // acceptReply is not used because showListStep shows the refusal itself; calling both
            // would show it twice.
            hideLoading();
            logResult(reply);
            if (!alive.expired())
                showListStep(reply, QStringLiteral("classmembertypelist"), roles, StepRole);
        },
        requestFailed);
}

void JoinWizard::loadCourses()
{
    showLoading();
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().courseListWithsuccess(
        [this, alive](JSONReplyOperation*, const QVariantMap& reply) {
            hideLoading();
            logResult(reply);
            if (!alive.expired())
                showListStep(reply, QStringLiteral("courselist"), courses, StepCourse);
        },
        requestFailed);
}

// Shared end of the role and course requests. rows refers to a member of the wizard, so callers
// must check alive first. A refused or empty reply keeps the old rows and the step.
void JoinWizard::showListStep(const QVariantMap& reply, const QString& listKey, QVariantList& rows, int next)
{
    if (!succeeded(reply)) {
        showContent(messageOf(reply));
        return;
    }
    const QVariantList list = reply.value(listKey).toList();
    if (list.isEmpty()) {
        showContent(QStringLiteral("没有班级可选"));
        return;
    }
    rows = list;
    step = next;
    view_->wizardMovedTo(next);
}

// The join --------------------------------------------------------------------

void JoinWizard::join(const QString& typedPassword, const QString& typedRemark)
{
    const QVariantMap cls = chosenClass();
    const bool asTeacher = joinsAsTeacher();
    // Starts with the password from the class entry; only someone not joining as a teacher, in a
    // class that requires one, has it replaced by the typed text.
    QString password = text(cls, "classpwd");
    QString membername;
    QString membertypeid = QStringLiteral("PARENT");
    QString courseid;
    if (!asTeacher) {
        if (needsPassword()) {
            password = trimSpacesAndTabs(typedPassword);
            if (password.isEmpty()) {
                // This and the following input checks return before showLoading, so the overlay is
                // never left up without a request to take it down.
                showContent(QStringLiteral("请输入班级验证口令"));
                return;
            }
        }
        membername = trimSpacesAndTabs(typedRemark);
        if (membername.isEmpty()) {
            showContent(QStringLiteral("请输入备注信息"));
            return;
        }
        // size() counts UTF-16 units after trimming: eight common Chinese characters pass and a
        // ninth is refused, while a character stored as a surrogate pair counts as two.
        if (membername.size() > 8) {
            showContent(QStringLiteral("备注信息需小于8个字"));
            return;
        }
        if (isLocalTeacherButParent)
            membertypeid = roles.value(selectRole).toMap().value(QStringLiteral("typeid")).toString();
    } else {
        // A teacher types no remark; the stored user name serves as member name, with "老师" when
        // none is stored.
        membername = platform::UserDefaults::standard().stringForKey(QStringLiteral("username"));
        if (membername.isEmpty())
            membername = QStringLiteral("老师");
        membertypeid = roles.value(selectRole).toMap().value(QStringLiteral("typeid")).toString();
        courseid = courses.value(selectCourse).toMap().value(kId).toString();
    }
    showLoading();
    // Copied before the request, so the view receives the class that was actually joined even if
    // the choices change while the reply is under way.
    const QVariantMap handOver{{QStringLiteral("schoolname"), markSchoolName},
                               {QStringLiteral("classid"), text(cls, "id")},
                               {QStringLiteral("gradename"), text(cls, "gradename")},
                               {QStringLiteral("classname"), text(cls, "name")}};
    std::weak_ptr<char> alive = alive_;
    QKHttpTool::sharedTool().joinclassesWithClassId(
        text(cls, "id"), password, membername, membertypeid, courseid,
        [this, alive, asTeacher, handOver](JSONReplyOperation*, const QVariantMap& reply) {
            hideLoading();
            logResult(reply);
            // The server's message is shown for success and refusal alike; only a success goes on.
            showContent(messageOf(reply));
            if (!succeeded(reply))
                return;
            auto& defaults = platform::UserDefaults::standard();
            // The stored count is raised before the expiry test, because the join is valid even if
            // the wizard has been closed; only the call to view_ depends on it.
            defaults.setInteger(defaults.integerForKey(QStringLiteral("schoolinfolist")) + 1,
                                QStringLiteral("schoolinfolist"));
            if (!alive.expired())
                view_->wizardJoined(asTeacher, handOver);
        },
        requestFailed);
}

} // namespace classes
