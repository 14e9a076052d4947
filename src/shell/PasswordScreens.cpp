/*
 * Runs three modal password forms: the change for a signed-in user, and a reset in two steps. Each
 * form checks its fields locally, shows the first problem found and stops, and calls on the server
 * or the next step when nothing is wrong. The first reset step obtains a code and passes it with
 * the phone number to the second through the user defaults; the second sends both with the new
 * password, clears them on success and presents the login page. Replies may arrive after a form is
 * gone, so they hold it through a guarded pointer. The change and the second reset step share the
 * rules in passwordRules.
 */
#include "shell/PasswordScreens.h"

#include "foundation/screens/LeaveAfterSuccess.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/UserClient.h"
#include "shell/AccountForms.h"
#include "shell/LoginPageViewController.h"
#include "shell/LoginState.h"
#include "shell/MainViewController.h"
#include "shell/SessionBridge.h"

#include <QPointer>

namespace shell {

namespace {
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

//! Told once when the device could not keep a password the server took.
constexpr const char* kPasswordNotSaved = "新密码未能保存在本机，下次打开时请重新输入密码登录";

//! The return key walks the fields in order ("下一项"); the last one closes
//! the keyboard, titled "前往" as the login page's password is.
void chainReturnKeys(std::initializer_list<ui::TextField*> fields)
{
    // An initializer_list has no indexing, which the look at the following field needs.
    const std::vector<ui::TextField*> list(fields);
    for (size_t i = 0; i < list.size(); ++i) {
        // For the three fields of the change form, the first two get Next and lead on, and the
        // third gets Go and closes the keyboard.
        ui::TextField* next = i + 1 < list.size() ? list[i + 1] : nullptr;
        ui::TextField* self = list[i];
        self->returnKeyType = next ? ui::ReturnKeyType::Next : ui::ReturnKeyType::Go;
        // The raw pointers are captured, so the fields of one chain must live equally long, as the
        // fields of one form do.
        self->shouldReturn = [self, next] {
            if (next)
                next->becomeFirstResponder();
            else
                self->resignFirstResponder();
            return false;
        };
        self->shouldEndEditingHook = [] { return true; };
    }
}

//! The reset form's further fields and its switch ("是"/"否", on): hidden, read by no step.
void addUnreadFields(ui::View* view, ui::TextField*& first, ui::TextField*& second, ui::Switch*& toggle)
{
    // Fills the caller's own pointers, so this has to run before these fields are passed to
    // chainReturnKeys.
    first = addFormField(view, 0, QString(), true);
    second = addFormField(view, 0, QString(), true);
    first->setHidden(true);
    second->setHidden(true);
    toggle = new ui::Switch(ui::Rect(0, 0, 51, 31), view);
    toggle->setOnText(QStringLiteral("是"));
    toggle->setOffText(QStringLiteral("否"));
    toggle->setOn(true);
    toggle->setHidden(true);
}

void addBackgroundTap(ui::View* view, std::function<void()> action)
{
    auto* tap = new ui::TapGestureRecognizer([action](ui::GestureRecognizer&) { action(); });
    // Lets the touch through to the control under it; otherwise a tap on the form's button could
    // be taken by the recognizer.
    tap->setCancelsTouchesInView(false);
    view->addGestureRecognizer(tap);
}
} // namespace

// --- password rules ---------------------------------------------------------------

bool passwordRules::onlyLettersAndNumbers(const QString& text)
{
    // Compares against the ASCII ranges on purpose: QChar's own letter and digit tests would also
    // accept Chinese characters and full-width digits. An empty text passes, so the length has to
    // be checked separately.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!ok)
            return false;
    }
    return true;
}

// Returns the first broken rule as text for the user. "abc123" stops at the length, "abcd_1234" at
// the character check, and "abcdefgh" gets as far as the test for a mix of letters and digits.
// Lengths 8 and 20 are both accepted.
QString passwordRules::problemWithNewPassword(const QString& password)
{
    if (password.size() < 8)
        return QStringLiteral("新密码不能少于8位！");
    if (password.size() > 20)
        return QStringLiteral("新密码不能超过20位！");
    if (!onlyLettersAndNumbers(password))
        return QStringLiteral("新密码只能是字母和数字！");
    if (!CommonFunc::haveLettersAndNumbers(password))
        return QStringLiteral("新密码必须是数字与字母的组合！");
    // A null string means no problem; the callers test with isNull, so a success must not be
    // turned into a merely empty string.
    return QString();
}

// Gives a presented screen's bar the app's look; the tint is added for the reset screens. A screen
// without a navigation controller is left as it is.
void styleModalBar(ui::ViewController* screen, bool tinted)
{
    ui::NavigationController* nav = screen->navigationController();
    if (!nav)
        return;
    if (tinted)
        nav->navigationBar()->setBarTintColor(accountColors::kAccent);
    ui::NavigationBar* bar = nav->navigationBar();
    bar->setBackgroundImage(ui::Image::named(QStringLiteral("titleBar")).stretchable(1, 20));
    // White on the orange picture, as on every other bar of the app.
    bar->setTitleTextAttributes(bar->titleLabel()->font(), Qt::white);
}

// --- password change ----------------------------------------------------------------

ChangePwdViewController::ChangePwdViewController() = default;

void ChangePwdViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("修改密码"));
    view()->setBackgroundColor(QColor(234, 234, 234));
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(makeBackButton([this] { backPage(); })));
    old_pwd = addFormField(view(), 20, QStringLiteral("请输入旧密码"), true);
    pwd = addFormField(view(), 74, QStringLiteral("请输入新密码（8-20位字母和数字）"), true);
    reNew_Pwd = addFormField(view(), 128, QStringLiteral("请再次输入新密码"), true);
    configerBtn = addFormButton(view(), 192, QStringLiteral("确定"), [this] { resetPwd(); });
    chainReturnKeys({old_pwd, pwd, reNew_Pwd});
    addBackgroundTap(view(), [this] { keyTap(); });
}

void ChangePwdViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The change form asks for no tint, unlike the two reset screens.
    styleModalBar(this, false);
}

void ChangePwdViewController::backPage() { dismissViewController(true); }

void ChangePwdViewController::keyTap() { view()->endEditing(true); }

void ChangePwdViewController::resetPwd()
{
    view()->endEditing(true);
    const QString oldText = old_pwd->text();
    const QString newText = pwd->text();
    const QString again = reNew_Pwd->text();
    // Stays null as long as no check fails. The empty fields are reported first, then a mismatch,
    // and the password rules come last, so they judge a text that was typed the same way twice.
    QString problem;
    if (oldText.isEmpty())
        problem = QStringLiteral("旧密码不能为空！");
    else if (newText.isEmpty())
        problem = QStringLiteral("新密码不能为空！");
    else if (again.isEmpty())
        problem = QStringLiteral("确认新密码不能为空");
    else if (newText != again)
        problem = QStringLiteral("2次输入新密码不一致！");
    else
        problem = passwordRules::problemWithNewPassword(newText);
    if (!problem.isNull()) {
        bridge::showContent(problem);
        return;
    }
    bridge::showLoading(QStringLiteral("正在获取..."));
    // The account is taken from the stored login, not from a field of the form.
    const QString userid = defaults().stringForKey(QString::fromLatin1(LoginState::kUserId));
    QPointer<ChangePwdViewController> self(this);
    serverclient::OAuthClient::sharedClient().editPassword(
        userid, oldText, newText,
        [self, newText](const serverclient::ResultMsg& reply) {
            // The loading hint is not part of this screen, so it is taken down whether or not the
            // screen still exists.
            bridge::hideLoading();
            if (reply.codeText() != QLatin1String("0")) {
                // The server's own explanation is preferred; the fixed text stands in when it
                // sends none.
                bridge::showContent(reply.msg.isEmpty() ? QStringLiteral("修改密码失败") : reply.msg);
                return;
            }
            // The server has the new password, whatever this device keeps:
            // one that the disk cannot keep serves this run, and the person
            // is told once that the next launch asks for it.
            if (LoginState::setSavedPassword(newText)) {
                bridge::showContent(QStringLiteral("修改密码成功!"));
            } else {
                // One alert says both: a hint drawn under it would go unseen.
                LoginState::keepPasswordForThisRun(newText);
                (new ui::AlertView(QStringLiteral("修改密码成功!"), QString::fromUtf8(kPasswordNotSaved), nullptr,
                                   QStringLiteral("确定")))
                    ->show();
            }
            leaveAfterSuccess(self, 1.0, [self] { self->dismissViewController(true); });
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            bridge::hideLoading();
            bridge::showContent(QStringLiteral("通讯失败"));
        });
}

// --- reset, first step ---------------------------------------------------------------

ResetPwdViewController::ResetPwdViewController() = default;
// Defined here, where CodeCountdown is a complete type, because destroying countdown_ requires
// that.
ResetPwdViewController::~ResetPwdViewController() = default;

void ResetPwdViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("忘记密码"));
    view()->setBackgroundColor(QColor(234, 234, 234));
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(makeBackButton([this] { backPage(); })));
    phone_ = QString("");
    userName = addFormField(view(), 20, QStringLiteral("请输入手机号"));
    dentify = addFormField(view(), 74, QStringLiteral("请输入验证码"));
    // Narrows the field to make room for the code link on the same line. On a view 320 wide the
    // field runs from 10 to 200 and the link from 205 to 310, which leaves 5 between them and 10
    // at the right edge.
    dentify->setFrame(ui::Rect(10, 74, view()->width() - 130, 44));
    getVCode = new ui::Label(QStringLiteral("获取验证码"), ui::Rect(view()->width() - 115, 74, 105, 44), view());
    getVCode->setTextAlignment(ui::TextAlignment::Center);
    getVCode->setTextColor(accountColors::kCodeLink);
    getVCode->setFont(ui::Font::systemFont(14));
    getVCode->setBackgroundColor(Qt::white);
    getVCode->setCornerRadius(5);
    // The label works as a button, so it has to accept touches.
    getVCode->setUserInteractionEnabled(true);
    getVCode->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { getDentify(); }));
    // The two password fields and the switch belong to the form, as on the
    // phone; this step reads neither.
    addUnreadFields(view(), theNewPwd, reNewPwd, isTearch);
    nextBtn = addFormButton(view(), 140, QStringLiteral("下一步"), [this] { resetPwd(); });
    chainReturnKeys({userName, dentify, theNewPwd, reNewPwd});
    addBackgroundTap(view(), [this] { keyTap(); });
    // Made after getVCode, the label it is given. getDentify starts it.
    countdown_ = std::make_unique<CodeCountdown>(getVCode, QStringLiteral("重新获取%d秒"), QStringLiteral("重新获取"));
}

void ResetPwdViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    styleModalBar(this, true);
}

void ResetPwdViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Checked at each appearance: a stored "0" closes this step, while the "1" that a successful
    // reset stores does not.
    if (defaults().stringForKey(QStringLiteral("resetpwd")) == QLatin1String("0"))
        dismissViewController(true);
}

void ResetPwdViewController::backPage() { dismissViewController(true); }

void ResetPwdViewController::keyTap() { view()->endEditing(true); }

void ResetPwdViewController::getDentify()
{
    view()->endEditing(true);
    const QString mobile = userName->text();
    if (mobile.isEmpty()) {
        bridge::showContent(QStringLiteral("手机号不能为空！"));
        return;
    }
    // The request may outlast the screen, so the reply checks this pointer before it touches the
    // countdown or phone_.
    QPointer<ResetPwdViewController> self(this);
    serverclient::UserClient::sharedClient().getdentify(
        mobile,
        [self, mobile](const serverclient::VCodeResultMsg& reply) {
            if (reply.codeText() != QLatin1String("0")) {
                bridge::showContent(reply.msg.isEmpty() ? QStringLiteral("获取验证码失败") : reply.msg);
                return;
            }
            if (!self)
                return;
            // Starts after a successful reply, so a refused request does not begin a wait before
            // the next try.
            self->countdown_->start();
            // The number the code went to (the field may have changed since).
            self->phone_ = mobile;
            bridge::showContent(QStringLiteral("获取验证码成功!"));
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            bridge::showContent(QStringLiteral("通讯失败"));
        });
}

// Sends nothing itself. It checks that both fields are filled and that the number is the one the
// code was requested for, then hands over to the next screen; the server gets the code together
// with the new password in send_pwd.
void ResetPwdViewController::resetPwd()
{
    view()->endEditing(true);
    const QString mobile = userName->text();
    const QString code = dentify->text();
    if (mobile.isEmpty()) {
        bridge::showContent(QStringLiteral("手机号不能为空！"));
        return;
    }
    if (code.isEmpty()) {
        bridge::showContent(QStringLiteral("验证码不能为空！"));
        return;
    }
    // phone_ takes its number from the successful reply in getDentify. If the code went to one
    // number and the field was then edited to another, the step stops here.
    if (mobile != phone_) {
        bridge::showContent(QStringLiteral("验证码不正确！"));
        return;
    }
    // SetPwdViewController reads both values in its viewDidLoad, so they must be stored before it
    // is presented.
    defaults().setString(code, QStringLiteral("reset_vCode"));
    defaults().setString(phone_, QStringLiteral("reset_phone"));
    defaults().synchronize();
    presentViewController(new ui::NavigationController(new SetPwdViewController), true);
}

// --- reset, new password ----------------------------------------------------------------

SetPwdViewController::SetPwdViewController() = default;

void SetPwdViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("忘记密码"));
    view()->setBackgroundColor(QColor(234, 234, 234));
    // Copied into members while the form loads, so the request sent later does not depend on what
    // the store holds by then.
    vCode_ = defaults().stringForKey(QStringLiteral("reset_vCode"));
    phone_ = defaults().stringForKey(QStringLiteral("reset_phone"));
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(makeBackButton([this] { backPage(); })));
    // The member names mislead on this screen: userName holds the new password and dentify its
    // repetition, not a number and a code.
    userName = addFormField(view(), 20, QStringLiteral("请输入新密码（8-20位字母和数字）"), true);
    dentify = addFormField(view(), 74, QStringLiteral("请再次输入新密码"), true);
    addUnreadFields(view(), theNewPwd, reNewPwd, isTearch);
    okBtn = addFormButton(view(), 140, QStringLiteral("确定"), [this] { resetPwd(); });
    chainReturnKeys({userName, dentify, theNewPwd, reNewPwd});
    addBackgroundTap(view(), [this] { keyTap(); });
}

void SetPwdViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    styleModalBar(this, true);
}

void SetPwdViewController::backPage() { dismissViewController(true); }

void SetPwdViewController::keyTap() { view()->endEditing(true); }

void SetPwdViewController::resetPwd()
{
    view()->endEditing(true);
    const QString first = userName->text();
    const QString second = dentify->text();
    // Null means that no check has failed. The mismatch is reported before the password rules, as
    // in the change form, and an empty repetition counts as a mismatch.
    QString problem;
    if (first.isEmpty())
        problem = QStringLiteral("新密码不能为空！");
    else if (first != second)
        problem = QStringLiteral("两次输入密码不一致！");
    else
        problem = passwordRules::problemWithNewPassword(first);
    if (!problem.isNull()) {
        bridge::showContent(problem);
        return;
    }
    bridge::showLoading(QStringLiteral("正在获取..."));
    QPointer<SetPwdViewController> self(this);
    // Sends the number and code taken over from the first step along with the new password.
    serverclient::UserClient::sharedClient().send_pwd(
        phone_, vCode_, first,
        [self](const serverclient::ResultMsg& reply) {
            bridge::hideLoading();
            if (reply.codeText() == QLatin1String("0")) {
                // The flags are stored and the used values removed even when the screen is gone;
                // just the presentation of the login page needs it alive.
                defaults().setString(QStringLiteral("1"), QStringLiteral("resetpwd"));
                defaults().setString(QStringLiteral("YES"), QStringLiteral("ReSetPWDSucessFlag"));
                // The code and the number did their work: they leave the store.
                defaults().removeObjectForKey(QStringLiteral("reset_vCode"));
                defaults().removeObjectForKey(QStringLiteral("reset_phone"));
                defaults().synchronize();
                if (self)
                    self->presentViewController(new ui::NavigationController(new LoginPageViewController), true);
                return;
            }
            // A refusal is shown in the server's words, with no text of its own to fall back on.
            const QString msg = reply.msg;
            bridge::showContent(msg);
            // A message containing "过期" (expired) closes this form, since the code it holds cannot
            // be used again; the step below can request a new one. After other refusals the form
            // stays open for another try.
            if (self && msg.contains(QStringLiteral("过期")))
                self->dismissViewController(true);
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            // A failed connection sets the flag to "NO"; a refusal by the server leaves the flag
            // as it was.
            defaults().setString(QStringLiteral("NO"), QStringLiteral("ReSetPWDSucessFlag"));
            bridge::hideLoading();
            bridge::showContent(QStringLiteral("通讯失败"));
        });
}

} // namespace shell
