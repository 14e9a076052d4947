/*
 * Lets the user switch a class's join password on or off, draw a new one and save the result.
 * viewDidLoad builds the page in the "no" state and then switches it to "yes" if the class entry
 * carries a password. The two radio buttons hold the state, and select() keeps them and the
 * password area in step. Nothing reaches the server until saveBtnClicked, which reads the state
 * from the controls, tells the delegate on success and leaves the page. dic must be filled before
 * the view loads, since the texts are taken from it then.
 */
#include "classes/EditClassPasswordViewController.h"

#include "classes/ClassesLogic.h"
#include "classes/ClassesUi.h"
#include "foundation/screens/LeaveAfterSuccess.h"
#include "platform/ui/navigation/BarItemLabel.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "serverclient/QKHttpTool.h"

using classes::rgb;

// The radio buttons built in initView name their images, so the resources are registered before
// the view can load.
EditClassPasswordViewController::EditClassPasswordViewController() { classes::loadResources(); }

void EditClassPasswordViewController::setDelegate(EditClassPasswordViewControllerDelegate* delegate, QObject* lifetime)
{
    delegate_ = delegate;
    delegateLifetime_ = lifetime;
    // A QPointer is null both when no lifetime object was given and when that object has died.
    // This flag tells the two apart: an untracked delegate is still called, a tracked one only
    // while its object lives.
    delegateTracked_ = lifetime != nullptr;
}

void EditClassPasswordViewController::viewDidLoad()
{
    QKBaseViewController::viewDidLoad();
    view()->setBackgroundColor(rgb(244, 245, 246));
    initNavigationBar();
    initView();
    // "无" marks a class without a password. Otherwise the toggle in yesBtnClicked turns the "no"
    // state left by initView into "yes", and the stored password replaces the random one drawn
    // while building the page. This must run after initView, which creates the controls.
    if (dic.value(QStringLiteral("classpwd")).toString() != QStringLiteral("无")) {
        yesBtnClicked();
        pwdLabel->setText(dic.value(QStringLiteral("classpwd")).toString());
    }
}

void EditClassPasswordViewController::initNavigationBar()
{
    setTitle(QStringLiteral("班级口令"));
    auto* back = ui::BarButtonItem::withImage(QStringLiteral("back.png"), [this] { backBtnClicked(); });
    ui::setBarItemAccessibilityLabel(back, QStringLiteral("返回"));
    navigationItem()->setLeftBarButtonItem(back);
}

void EditClassPasswordViewController::initView()
{
    const double w = view()->bounds().width();
    const double top = contentTop(this);
    // Frames below are relative to this view, which starts under the top area: with a height of
    // 800 and a top of 64 it is 736 high.
    auto* content = new ui::View(ui::Rect(0, top, w, view()->bounds().height() - top), view());
    const QColor grey = rgb(136, 136, 136);
    auto* school = classes::label(ui::Rect(0, 5, w, 50), dic.value(QStringLiteral("schoolname")).toString(),
                                  ui::Font::boldSystemFont(18), Qt::black, content);
    school->setTextAlignment(ui::TextAlignment::Center);
    auto* cls = classes::label(ui::Rect(0, 50, w, 25),
                               dic.value(QStringLiteral("gradename")).toString() + dic.value(QStringLiteral("classname")).toString(),
                               ui::Font::boldSystemFont(16), grey, content);
    cls->setTextAlignment(ui::TextAlignment::Center);
    const QFont small = ui::Font::boldSystemFont(11);
    classes::label(ui::Rect(10, 100, w, 20), QStringLiteral("开启口令: "), small, Qt::black, content);
    auto radio = [&](double y, auto action) {
        auto* b = new ui::Button(ui::Rect(70, y, 20, 20), content);
        b->setBackgroundImageNamed(QStringLiteral("addClass_unselected"), ui::StateNormal);
        b->setBackgroundImageNamed(QStringLiteral("addClass_selected"), ui::StateSelected);
        b->addAction(ui::ControlEvent::TouchUpInside, action);
        return b;
    };
    yesButton = radio(100, [this] { yesBtnClicked(); });
    yesButton->setAccessibilityLabel(QStringLiteral("是"));
    classes::label(ui::Rect(92, 100, w, 20), QStringLiteral("是"), small, Qt::black, content);
    classes::label(ui::Rect(100, 100, w, 20), QStringLiteral("（家长加入班级时需要输入正确的班级口令）"), small, grey, content);
    noButton = radio(130, [this] { noBtnClicked(); });
    noButton->setAccessibilityLabel(QStringLiteral("否"));
    classes::label(ui::Rect(92, 130, w, 20), QStringLiteral("否"), small, Qt::black, content);
    classes::label(ui::Rect(100, 130, w, 20), QStringLiteral("（用户可直接加入班级，无需验证）"), small, grey, content);
    passwordBackView = new ui::View(ui::Rect(0, 170, w, 60), content);
    // Needs passwordBackView, which becomes the parent of everything it creates.
    initPasswordBackView();
    saveButton = new ui::Button(ui::Rect(20, 260, w - 40, 45), content);
    saveButton->setTitle(QStringLiteral("保存"), ui::StateNormal);
    saveButton->setBackgroundColor(rgb(74, 174, 204));
    saveButton->addAction(ui::ControlEvent::TouchUpInside, [this] { saveBtnClicked(); });
    // The starting state is set last, once both buttons and the password area exist; the toggle in
    // viewDidLoad counts on "yes" being unselected here.
    yesButton->setSelected(false);
    noButton->setSelected(true);
    passwordBackView->setHidden(true);
}

void EditClassPasswordViewController::initPasswordBackView()
{
    const double w = view()->bounds().width();
    const QFont small = ui::Font::boldSystemFont(11);
    classes::label(ui::Rect(10, 0, w, 20), QStringLiteral("班级口令: "), small, Qt::black, passwordBackView);
    // A password is drawn at once, so switching from "no" to "yes" shows one without a further
    // tap.
    pwdLabel = classes::label(ui::Rect(80, 0, w, 20), getPwd(), small, Qt::black, passwordBackView);
    changeButton = new ui::Button(ui::Rect(130, 1, 60, 18), passwordBackView);
    changeButton->setTitle(QStringLiteral("变更口令"), ui::StateNormal);
    changeButton->setFont(ui::Font::systemFont(11));
    changeButton->setBackgroundColor(rgb(28, 165, 226));
    changeButton->addAction(ui::ControlEvent::TouchUpInside, [this] { changeBtnClicked(); });
    classes::label(ui::Rect(10, 30, w, 20), QStringLiteral("（请将六位数字口令告诉学生家长）"), small,
                   rgb(136, 136, 136), passwordBackView);
}

QString EditClassPasswordViewController::getPwd() { return classes::newClassPassword(); }

// The two buttons are always set to opposite states, and the password area is visible exactly
// while "yes" is selected.
void EditClassPasswordViewController::select(bool yes)
{
    yesButton->setSelected(yes);
    noButton->setSelected(!yes);
    passwordBackView->setHidden(!yes);
}

// Toggles rather than sets: tapping "yes" while it is selected switches to "no".
void EditClassPasswordViewController::yesBtnClicked() { select(!yesButton->isSelected()); }

// Also a toggle. With "no" selected, isSelected() is true and select(true) switches to "yes"; with
// "yes" selected it is false and the state becomes "no".
void EditClassPasswordViewController::noBtnClicked() { select(noButton->isSelected()); }

// Changes the label only; the new password takes effect for the class when it is saved.
void EditClassPasswordViewController::changeBtnClicked() { pwdLabel->setText(getPwd()); }

void EditClassPasswordViewController::backBtnClicked()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

void EditClassPasswordViewController::saveBtnClicked()
{
    QString classpwd(QLatin1String(""));
    QString needpwd = QStringLiteral("NO");
    // The label is read only in the "yes" state, because it holds a drawn password even while its
    // area is hidden.
    if (yesButton->isSelected()) {
        needpwd = QStringLiteral("YES");
        classpwd = pwdLabel->text();
    }
    // The reply can arrive after the screen was deleted. The message is shown either way, but
    // members are touched only while this pointer is set.
    QPointer<EditClassPasswordViewController> self(this);
    serverclient::QKHttpTool::sharedTool().setClasspwdWithClassId(
        dic.value(QStringLiteral("classid")).toString(), classpwd, needpwd,
        [self](serverclient::JSONReplyOperation*, const QVariantMap& reply) {
            // A refusal leaves the page and its choices as they are, so the user can save again.
            if (!classes::succeeded(reply)) {
                classes::showContent(classes::messageOf(reply));
                return;
            }
            classes::showContent(QStringLiteral("班级口令修改成功！"));
            if (!self)
                return;
            // The delegate is told before the page is scheduled to leave, so it hears of the
            // change without waiting for the pop.
            if (self->delegate_ && (!self->delegateTracked_ || self->delegateLifetime_))
                self->delegate_->classPwdChanged();
            leaveAfterSuccess(self, 2.0, [self] {
                if (ui::NavigationController* nav = self->navigationController())
                    nav->popViewController(true);
            });
        },
        [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            // This request put up no loading overlay, so only the message is needed, not
            // requestFailed with its hiding step.
            classes::showRequestFailed();
        });
}
