/*
 * Runs the binding of a child to the account as three pages inside one screen. The pages report
 * back through their delegate calls: selectClass fetches the students of a class, selectStudent
 * fills the identity-card page, and bindStudent has the typed characters checked before
 * bindOneChild sends the bind itself. currentClassDic and m_currentStudentDic carry the choices
 * from one page to the next. The reply handlers hold the screen through a QPointer, since it may
 * be closed before a reply arrives.
 */
#include "classes/BindKidsViewController.h"

#include "classes/ClassesLogic.h"
#include "classes/ClassesUi.h"
#include "classes/ManageKidsViewController.h"
#include "foundation/screens/LeaveAfterSuccess.h"
#include "platform/ui/navigation/BarItemLabel.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "serverclient/QKHttpTool.h"

using classes::rgb;
using serverclient::JSONReplyOperation;
using serverclient::QKHttpTool;

using classes::requestFailed;

BindKidsViewController::BindKidsViewController() { classes::loadResources(); }

void BindKidsViewController::setDelegate(BindKidsViewControllerDeleagte* delegate, QObject* lifetime)
{
    delegate_ = delegate;
    delegateLifetime_ = lifetime;
    // A null delegateLifetime_ could mean "never given" or "already destroyed"; this flag keeps
    // the two apart, so that an untracked delegate is still called and a destroyed one is not.
    delegateTracked_ = lifetime != nullptr;
}

void BindKidsViewController::viewDidLoad()
{
    QKBaseViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    initNavigationBar();
    initTableView();
    // With a class already chosen the flow starts at the student list. This has to follow
    // initTableView, because the reply handler fills m_studentsView.
    if (enterFormAddClass)
        selectClass(currentClassDic);
}

void BindKidsViewController::initNavigationBar()
{
    setTitle(QStringLiteral("绑定子女"));
    auto* back = ui::BarButtonItem::withImage(QStringLiteral("back.png"), [this] { backBtnClicked(); });
    ui::setBarItemAccessibilityLabel(back, QStringLiteral("返回"));
    navigationItem()->setLeftBarButtonItem(back);
}

void BindKidsViewController::initTableView()
{
    // The top offset is taken off the height again, so the pages end at the bottom of the view: a
    // top of 64 in a view 600 high leaves 536.
    const double top = contentTop(this);
    const ui::Rect frame(0, top, view()->bounds().width(), view()->bounds().height() - top);
    m_classesView = new BindKidsClassView(frame, view());
    m_classesView->setBackgroundColor(Qt::white);
    m_classesView->delegate = this;
    m_classesView->reloadView(m_array);
    // The three pages share one frame and are created in the order of the flow. Later steps unhide
    // their page without hiding the one before, so they rely on a later page covering an earlier
    // one.
    m_studentsView = new BindKidsStudentsView(frame, view());
    m_studentsView->setBackgroundColor(Qt::white);
    m_studentsView->delegate = this;
    m_studentsView->setHidden(true);
    m_bindView = new BindKidsBindView(frame, view());
    m_bindView->setBackgroundColor(rgb(245, 245, 245));
    m_bindView->delegate = this;
    m_bindView->setHidden(true);
}

void BindKidsViewController::backBtnClicked()
{
    // Leaves the whole screen whichever page is showing; there is no step back from the students
    // to the classes.
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

void BindKidsViewController::selectClass(const QVariantMap& entry)
{
    currentClassDic = entry;
    classes::showLoading();
    QPointer<BindKidsViewController> self(this);
    QKHttpTool::sharedTool().getstuListByClassId(
        entry.value(QStringLiteral("classid")).toString(), QStringLiteral("STUDENT"), QStringLiteral("NO"),
        [self](JSONReplyOperation*, const QVariantMap& reply) {
            // Comes before the check of `self`, so the loading indicator goes away even when the
            // screen has been closed.
            classes::hideLoading();
            if (!classes::succeeded(reply)) {
                classes::showContent(classes::messageOf(reply));
                return;
            }
            if (!self)
                return;
            self->m_studentsView->setHidden(false);
            self->m_studentsView->reloadView(reply.value(QStringLiteral("memberlist")).toList());
        },
        requestFailed);
}

void BindKidsViewController::selectStudent(const QVariantMap& student)
{
    // Kept on the controller as well as on the page, because both requests that follow read
    // "userid" from it.
    m_currentStudentDic = student;
    m_bindView->setHidden(false);
    // Both maps must be set before reloadView, which builds its texts from them.
    m_bindView->classDic = currentClassDic;
    m_bindView->stuDic = student;
    m_bindView->reloadView();
}

void BindKidsViewController::bindStudent(const QString& text)
{
    classes::showLoading();
    QPointer<BindKidsViewController> self(this);
    QKHttpTool::sharedTool().checkStuIdCardByStuId(
        m_currentStudentDic.value(QStringLiteral("userid")).toString(), text,
        [self](JSONReplyOperation*, const QVariantMap& reply) {
            // The indicator is hidden here only on failure. On success it stays up across the
            // second request, and the reply in bindOneChild hides it.
            if (!classes::succeeded(reply)) {
                classes::hideLoading();
                classes::showContent(classes::messageOf(reply));
                return;
            }
            if (self)
                self->bindOneChild();
            else
                classes::hideLoading(); // the screen closed meanwhile: no bind
        },
        requestFailed);
}

void BindKidsViewController::bindOneChild()
{
    QPointer<BindKidsViewController> self(this);
    QKHttpTool::sharedTool().bindByStudentId(
        m_currentStudentDic.value(QStringLiteral("userid")).toString(),
        [self](JSONReplyOperation*, const QVariantMap& reply) {
            classes::hideLoading();
            if (!classes::succeeded(reply)) {
                classes::showContent(classes::messageOf(reply));
                return;
            }
            classes::showContent(QStringLiteral("绑定成功!"));
            // The closure uses `self` without a check of its own, so it counts on
            // leaveAfterSuccess to run it only while the screen exists.
            leaveAfterSuccess(self, 2.0, [self] {
                ui::NavigationController* nav = self->navigationController();
                // Coming from the add-class flow, the screen goes forward to
                // ManageKidsViewController and returns early, so bindKidsFinished is not sent on
                // this path.
                if (self->enterFormAddClass) {
                    if (nav)
                        nav->pushViewController(new ManageKidsViewController, true);
                    return;
                }
                // The delegate is told before the pop, while this screen is still on the
                // navigation stack.
                if (self->delegate_ && (!self->delegateTracked_ || self->delegateLifetime_))
                    self->delegate_->bindKidsFinished();
                if (nav)
                    nav->popViewController(true);
            });
        },
        requestFailed);
}
