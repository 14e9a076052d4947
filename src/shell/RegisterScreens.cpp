/*
 * Runs a three-screen sign-up. The first screen collects name, gender, number and password,
 * validates them locally, then asks the server about the number; an accepted answer pushes the
 * second, which requests a text-message code, compares what was typed with it and sends the
 * registration. Success pushes a closing screen that leads back to the root of the navigation
 * stack. Two static values, the state of the number check and the last code received, are shared
 * by all instances and written from server replies, so those replies need no live screen. Code
 * that touches a screen after a reply goes through a QPointer first.
 */
#include "shell/RegisterScreens.h"

#include "foundation/KeyboardAccessories.h"
#include "models/crypto/XXTEncrypt.h"
#include "platform/core/ActionHold.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthToken_new.h"
#include "serverclient/QKHttpTool.h"
#include "shell/AccountForms.h"
#include "shell/MainViewController.h"
#include "shell/PasswordScreens.h"
#include "shell/SessionBridge.h"

#include <QPointer>

namespace shell {

// Starts as unreachable, so an answer must arrive and be accepted before step 1 can move on.
int RegisterViewController::phoneNumCheck = RegisterViewController::CheckUnreachable;
// Empty until a code request succeeds; nextButtonClick() of step 2 takes empty as "no code was
// sent".
QString RegisterCodeViewController::codeStr;

namespace {
// The caption keeps 14 units free on both sides, so a 320 wide parent gives a label 292 wide.
ui::Label* addCaption(ui::View* parent, double y, const QString& text)
{
    auto* label = new ui::Label(text, ui::Rect(14, y, parent->width() - 28, 20), parent);
    label->setFont(ui::Font::systemFont(13));
    label->setTextColor(QColor(110, 110, 110));
    return label;
}
//! The registration screens lay their forms out from the top of their
//! view: it starts below an opaque bar (under a translucent one the first
//! field lay beneath the bar, where no finger reaches it).
void startBelowTheBar(ui::ViewController* screen)
{
    // The bar belongs to the navigation controller, and nothing here turns translucency back on,
    // so the setting outlasts this screen. Without a navigation controller there is no bar to
    // clear and the call does nothing.
    if (ui::NavigationController* nav = screen->navigationController())
        nav->navigationBar()->setTranslucent(false);
}
// True only when "code" could be read as a number and that number is 0. The comparison runs first
// and fills `ok`; `ok` is tested after it, so a value that fails to convert is not mistaken for
// success. Swapping the two operands would read `ok` while it is still false.
bool codeIsZero(const QVariantMap& reply)
{
    bool ok = false;
    return serverclient::integerValue(reply.value(QStringLiteral("code")), &ok) == 0 && ok;
}
} // namespace

// --- step 1 ---------------------------------------------------------------------------

RegisterViewController::RegisterViewController() = default;

// The rules run in order and the first broken one wins: "abc1234" has 7 characters and stops at
// the length rule, while "abcd-1234" has 9, passes both length rules and stops at the character
// rule.
QString RegisterViewController::passwordProblem(const QString& password)
{
    if (password.size() < 8)
        return QStringLiteral("密码不小于8位");
    if (password.size() > 20)
        return QStringLiteral("密码不超过20位");
    if (!passwordRules::onlyLettersAndNumbers(password))
        return QStringLiteral("新密码只能是字母和数字！");
    if (!CommonFunc::haveLettersAndNumbers(password))
        return QStringLiteral("新密码必须是数字与字母的组合！");
    // The null string, not just an empty message, is the sign for "no problem" that
    // nextButtonClick() tests with isNull().
    return QString();
}

// Builds the form at fixed heights, each caption 22 above its field (12 and 34, 124 and 146, 198
// and 220). Moving a field means moving its caption and everything beneath it.
void RegisterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("注册"));
    view()->setBackgroundColor(QColor(234, 234, 234));
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    startBelowTheBar(this);
    // Has to agree with the pictures set below, where the male button starts with Selected.png;
    // the click handlers swap pictures only when the flag changes.
    isMale = true;
    addCaption(view(), 12, QStringLiteral("姓名"));
    nameField = addFormField(view(), 34, QStringLiteral("请输入真实姓名"));
    const double w = view()->width();
    // The two gender buttons split the width left between margins of 10: at 320 each is 150 wide,
    // one from 10 to 160 and the other from 160 to 310.
    maleButton = new ui::Button(ui::Rect(10, 86, (w - 20) / 2, 30), view());
    maleButton->setTitle(QStringLiteral(" 男"));
    maleButton->setTitleColor(QColor(60, 60, 60));
    maleButton->setImageNamed(QStringLiteral("Selected.png"));
    maleButton->addAction(ui::ControlEvent::TouchUpInside, [this] { maleButtonClick(); });
    femaleButton = new ui::Button(ui::Rect(10 + (w - 20) / 2, 86, (w - 20) / 2, 30), view());
    femaleButton->setTitle(QStringLiteral(" 女"));
    femaleButton->setTitleColor(QColor(60, 60, 60));
    femaleButton->setImageNamed(QStringLiteral("Unselected.png"));
    femaleButton->addAction(ui::ControlEvent::TouchUpInside, [this] { femaleButtonClick(); });
    addCaption(view(), 124, QStringLiteral("手机号"));
    phoneNumField = addFormField(view(), 146, QStringLiteral("请输入11位手机号"));
    addCaption(view(), 198, QStringLiteral("密码"));
    passwordField = addFormField(view(), 220, QStringLiteral("8-20位字母和数字的组合"), true);
    nextButton = addFormButton(view(), 286, QStringLiteral("下一步"), [this] { nextButtonClick(); });
    for (ui::TextField* field : {nameField, phoneNumField, passwordField})
        KeyboardAccessoryView::addKeyboardAccessoryViewWithTarget(field, [this] { backgroundClick(); });
    // Leaving the number field starts a check at once, so the user hears about a refused number
    // before pressing "next".
    phoneNumField->didEndEditingHook = [this] { checkMobile(); };
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { backgroundClick(); });
    // Lets a touch that closes the keyboard still reach the button or field under the finger;
    // otherwise the recognizer would swallow taps meant for them.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
}

// Flag and both pictures change together, which makes the two buttons act as one choice; a tap on
// the side already chosen changes nothing.
void RegisterViewController::maleButtonClick()
{
    if (isMale)
        return;
    isMale = true;
    maleButton->setImageNamed(QStringLiteral("Selected.png"));
    femaleButton->setImageNamed(QStringLiteral("Unselected.png"));
}

void RegisterViewController::femaleButtonClick()
{
    if (!isMale)
        return;
    isMale = false;
    maleButton->setImageNamed(QStringLiteral("Unselected.png"));
    femaleButton->setImageNamed(QStringLiteral("Selected.png"));
}

// Giving up focus also ends editing, so if the number field was active this leads on to
// checkMobile().
void RegisterViewController::backgroundClick()
{
    nameField->resignFirstResponder();
    phoneNumField->resignFirstResponder();
    passwordField->resignFirstResponder();
}

// Reads the number from the field again rather than relying on phoneNum_, as checkMobile() can
// call it before "next" has stored anything. A number of the wrong length only shows a message: no
// request goes out, `then` is not called and the shared state keeps its value.
bool RegisterViewController::runCheck(std::function<void()> then)
{
    phoneNum_ = phoneNumField->text().trimmed();
    if (phoneNum_.size() != 11) {
        bridge::showContent(QStringLiteral("手机号不正确"));
        return false;
    }
    // Replaces the result of an earlier number, so an old acceptance does not count while this
    // request is open.
    phoneNumCheck = CheckRunning;
    serverclient::QKHttpTool::sharedTool().checkMobileByMobile(
        phoneNum_,
        [then](serverclient::JSONReplyOperation*, const QVariantMap& reply) {
            bridge::showContent(reply.value(QStringLiteral("msg")).toString());
            // The state is written before `then` runs because the continuation in
            // nextButtonClick() decides by reading it. The lambda captures `then` and no screen,
            // so it can finish after the screen is gone.
            phoneNumCheck = codeIsZero(reply) ? CheckAccepted : CheckRefused;
            if (then)
                then();
        },
        [then](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            bridge::showContent(QStringLiteral("网络链接错误"));
            // Kept apart from CheckRefused: here the server gave no verdict on the number.
            phoneNumCheck = CheckUnreachable;
            if (then)
                then();
        });
    return true;
}

void RegisterViewController::checkMobile()
{
    // While "next" waits for its own check (its tap holds it), the field's
    // end of editing adds none.
    if (!platform::ActionHold::isHeld(nextButton))
        runCheck({});
}

// Stores trimmed copies of the fields and validates those, so spaces around a password are neither
// counted nor sent. Name, number and password are tested in that order, and only the first problem
// is shown.
void RegisterViewController::nextButtonClick()
{
    name_ = nameField->text().trimmed();
    phoneNum_ = phoneNumField->text().trimmed();
    password_ = passwordField->text().trimmed();
    QString problem;
    if (name_.isEmpty())
        problem = QStringLiteral("姓名不能为空");
    else if (phoneNum_.size() != 11)
        problem = QStringLiteral("手机号不正确");
    else
        problem = passwordProblem(password_);
    // `problem` stays null unless a branch assigns a message, and passwordProblem() returns null
    // for a good password.
    if (!problem.isNull()) {
        bridge::showContent(problem);
        return;
    }
    // The screen stays responsive while the check runs; the step goes on
    // when the answer comes. The check holds "next" until then.
    QPointer<RegisterViewController> self(this);
    runCheck([self] {
        if (!self)
            return;
        // A refusal or network error has already been shown by runCheck(), so this only stays on
        // the screen.
        if (phoneNumCheck != CheckAccepted)
            return;
        // Step 2 gets the stored values, not the fields' present text, which the user may have
        // edited while the check ran.
        auto* next = new RegisterCodeViewController(self->name_, self->isMale, self->phoneNum_, self->password_);
        // Without a navigation controller nobody takes over the new screen, so it is deleted here.
        if (auto* nav = self->navigationController())
            nav->pushViewController(next, true);
        else
            delete next;
    });
}

// --- step 2 ---------------------------------------------------------------------------------

RegisterCodeViewController::RegisterCodeViewController(const QString& name, bool isMale, const QString& phoneNum,
                                                       const QString& password)
    : name_(name), isMale_(isMale), phoneNum_(phoneNum), password_(password)
{
}

// Defined here rather than in the header, where CodeCountdown is only declared: the unique_ptr
// needs the complete type to destroy it.
RegisterCodeViewController::~RegisterCodeViewController() = default;

void RegisterCodeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("验证手机"));
    startBelowTheBar(this);
    view()->setBackgroundColor(QColor(234, 234, 234));
    const double w = view()->width();
    phoneNumLabel = new ui::Label(QStringLiteral("已发送验证短信到：") + phoneNum_, ui::Rect(14, 16, w - 28, 24), view());
    phoneNumLabel->setFont(ui::Font::systemFont(14));
    codeField = addFormField(view(), 46, QStringLiteral("请输入验证码"));
    resendCodeLabel = new ui::Label(QStringLiteral("重新获取验证短信"), ui::Rect(14, 96, w - 28, 30), view());
    resendCodeLabel->setTextAlignment(ui::TextAlignment::Right);
    resendCodeLabel->setFont(ui::Font::systemFont(14));
    resendCodeLabel->setTextColor(accountColors::kCodeLink);
    resendCodeLabel->setUserInteractionEnabled(true);
    resendCodeLabel->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { reSendCodeTap(); }));
    KeyboardAccessoryView::addKeyboardAccessoryViewWithTarget(codeField, [this] { backgroundClick(); });
    nextButton = addFormButton(view(), 140, QStringLiteral("注册"), [this] { nextButtonClick(); });
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { backgroundClick(); });
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
    // Takes resendCodeLabel, so the label must be built first, and must itself exist before
    // viewDidAppear() leads to sendCode(), which uses it unchecked.
    countdown_ = std::make_unique<CodeCountdown>(resendCodeLabel, QStringLiteral("重新获取验证码 %d 秒"),
                                                 QStringLiteral("重新获取验证短信"));
    bFirstLoad_ = true;
}

// The first code goes out when the screen appears, without a tap. sendCode() clears the flag, so
// coming back to this screen does not send another text message.
void RegisterCodeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (bFirstLoad_)
        sendCode();
}

void RegisterCodeViewController::backgroundClick() { codeField->resignFirstResponder(); }

void RegisterCodeViewController::sendCode()
{
    bFirstLoad_ = false;
    // The countdown starts with the request, not with its answer, so it also runs when sending
    // fails.
    countdown_->start();
    serverclient::QKHttpTool::sharedTool().sendvCodeWithPhoneNum(
        phoneNum_,
        [](serverclient::JSONReplyOperation*, const QVariantMap& reply) {
            if (!codeIsZero(reply)) {
                bridge::showContent(QStringLiteral("发送失败，点击按钮重新发送"));
                return;
            }
            // A missing "vcodeinfo" or "vcode" gives an empty string, which step 2 then reports as
            // a failed sending. A refused or failed request leaves the earlier code in place.
            codeStr = reply.value(QStringLiteral("vcodeinfo")).toMap().value(QStringLiteral("vcode")).toString();
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            bridge::showContent(QStringLiteral("请求出错"));
        });
}

// Registers only after three local tests: something typed, a code received, and the two equal.
// With "4821" received, " 4821 " passes because it is trimmed, while "4812" shows the wrong-code
// message and sends nothing.
void RegisterCodeViewController::nextButtonClick()
{
    const QString typed = codeField->text().trimmed();
    if (typed.isEmpty()) {
        bridge::showContent(QStringLiteral("请输入验证码"));
        return;
    }
    if (codeStr.isEmpty()) {
        bridge::showContent(QStringLiteral("发送失败，点击按钮重新发送"));
        return;
    }
    if (typed != codeStr) {
        bridge::showContent(QStringLiteral("验证码错误或已过期，请重新输入或获取新验证码"));
        return;
    }
    QPointer<RegisterCodeViewController> self(this);
    // The password leaves in the form XXTmd5 gives it, not as typed.
    serverclient::QKHttpTool::sharedTool().registerWithName(
        name_, phoneNum_, XXTEncrypt::XXTmd5(password_), codeStr, QStringLiteral("IOS"),
        [self](serverclient::JSONReplyOperation*, const QVariantMap& reply) {
            const QString msg = reply.value(QStringLiteral("msg")).toString();
            if (!codeIsZero(reply)) {
                bridge::showContent(msg);
                return;
            }
            bridge::showContent(msg);
            // The account exists by now even if the screen is gone, so the message above is shown
            // either way and only the steps on the screen are skipped.
            if (!self)
                return;
            // This screen stays in the stack under the pushed one, so its countdown is ended
            // explicitly.
            self->countdown_->finish();
            if (auto* nav = self->navigationController())
                nav->pushViewController(new RegisterSuccessViewController, true);
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            bridge::showContent(QStringLiteral("请求出错"));
        });
}

// --- step 3 -------------------------------------------------------------------------------------

RegisterSuccessViewController::RegisterSuccessViewController() = default;

// The back button is hidden because the registration is done and going back would reopen the code
// form; "去登录" is the way on.
void RegisterSuccessViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("注册成功"));
    startBelowTheBar(this);
    view()->setBackgroundColor(QColor(234, 234, 234));
    navigationItem()->setHidesBackButton(true);
    const double w = view()->width();
    auto* mark = new ui::ImageView(ui::Rect((w - 72) / 2, 46, 72, 72), view());
    mark->setImageNamed(QStringLiteral("success.png"));
    auto* text = new ui::Label(QStringLiteral("恭喜您，注册成功！"), ui::Rect(20, 132, w - 40, 30), view());
    text->setTextAlignment(ui::TextAlignment::Center);
    text->setFont(ui::Font::boldSystemFont(18));
    auto* hint = new ui::Label(QStringLiteral("请使用手机号和密码登录"), ui::Rect(20, 164, w - 40, 22), view());
    hint->setTextAlignment(ui::TextAlignment::Center);
    hint->setTextColor(QColor(110, 110, 110));
    enterButton = addFormButton(view(), 216, QStringLiteral("去登录"), [this] { enterButtonClick(); });
}

void RegisterSuccessViewController::enterButtonClick()
{
    // Removes all the registration steps from the stack in one go.
    if (auto* nav = navigationController())
        nav->popToRootViewController(true);
}

} // namespace shell

#include "platform/core/ResetRegistry.h"

namespace {
// Tests put the registration's shared state back to its launch values.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Shell, "registration", [] {
    // Both values must match the definitions at the top; change them together, or tests start from
    // a state the program does not launch with.
    shell::RegisterViewController::phoneNumCheck = shell::RegisterViewController::CheckUnreachable;
    shell::RegisterCodeViewController::codeStr.clear();
});
} // namespace
