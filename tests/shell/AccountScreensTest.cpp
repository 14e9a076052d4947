// The password change, both steps of the password reset and the three
// registration steps: the local rules, what reaches the server, the countdown
// and where each road ends.
#include "ShellTest.h"
#include "serverclient/http/JSONReplyOperation.h"

#include "shell/AppDelegate.h"

#include "models/crypto/XXTEncrypt.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextField.h"
#include "shell/LoginPageViewController.h"
#include "shell/LoginState.h"
#include "shell/PasswordScreens.h"
#include "shell/RegisterScreens.h"
#include "support/SmallDisk.h"

#include "platform/core/AppHome.h"
#include "platform/core/CredentialStore.h"

#include <QFile>
#include <QFileInfo>

using namespace shelltest;
using namespace shell;

namespace {

// Drives the account forms with simulated taps and typing against a scripted server, then checks
// hints, sent form values and the controller stack. Replies are set before the action that needs
// them, and for the code step before it is shown, since it asks for its code unprompted. The two
// reset steps share state through the user defaults (`reset_phone`, `reset_vCode`, `resetpwd`),
// while registration keeps the received code and the number check's outcome in static members.
// Local rules are read straight after the tap; anything that depends on a reply is waited for with
// `until`, and countdowns move only through `advance`.
class AccountScreensTest : public ShellTest {
protected:
    platform::UserDefaults& d() { return platform::UserDefaults::standard(); }
    //! Shows `screen` as the root of a navigation controller over a blank root.
    template <typename T>
    T* present(T* screen)
    {
        // The blank base gives the screen something to be dismissed to, and the screen's own
        // navigation controller is what gets presented. That is why tests watch
        // `navigationController()->presentingViewController()` to see a form close.
        auto* base = new ui::ViewController;
        show(new ui::NavigationController(base));
        base->presentViewController(new ui::NavigationController(screen), false);
        ui::TestDriver::settle();
        return screen;
    }
    // Pushes `screen` above a blank root, so the stack starts at two controllers. The registration
    // tests count from there: 2 on step one, 3 once the code step is pushed, 1 when everything has
    // been popped back to the root.
    template <typename T>
    T* pushOnNavigation(T* screen, ui::NavigationController** navOut = nullptr)
    {
        auto* root = new ui::ViewController;
        auto* nav = new ui::NavigationController(root);
        show(nav);
        nav->pushViewController(screen, false);
        ui::TestDriver::settle();
        if (navOut)
            *navOut = nav;
        return screen;
    }
    //! Types `text` into the field of `screen` as a person does (what it
    //! held wiped first), then taps the screen's background, which puts the
    //! keyboard away from over the form's buttons.
    void fill(ui::ViewController* screen, ui::TextField* f, const QString& text)
    {
        // A failed ASSERT in this helper returns from `fill` only, not from the calling test,
        // which carries on with its next line.
        if (!f->text().isEmpty()) {
            ASSERT_TRUE(ui::TestDriver::clear(f));
        }
        if (!text.isEmpty()) {
            ASSERT_TRUE(ui::TestDriver::type(f, text));
        } else {
            // An empty entry still taps the field, so editing starts and ends there just as it
            // does after typing.
            ASSERT_TRUE(ui::TestDriver::tap(f));
        }
        ui::TestDriver::settle();
        tapBackground(screen);
        // What the field's end asked of the server (the number's check) holds
        // the screen's taps until it is answered, as a person waits for it.
        EXPECT_TRUE(until([] { return serverclient::JSONReplyOperation::outstanding() == 0; }));
    }
    //! Taps the bare background of `screen` (its own view, at the left edge
    //! above the keyboard) and lets the keyboard slide away.
    static void tapBackground(ui::ViewController* screen)
    {
        const ui::Rect keys = ui::TestDriver::keyboardFrame();
        // With no keyboard up its frame is empty, so the whole screen height may be searched.
        const double bottom = keys.isEmpty() ? ui::PhoneWindow::shared().screenSize().height() : keys.top();
        // Walks down the left edge in steps of 4 and stops short of the keys. With the keyboard's
        // top at 400, it tries y = 2, 6 and so on up to 394.
        for (double y = 2; y < bottom - 2; y += 4) {
            const QPoint at(4, int(y));
            // Only a point whose topmost widget is the screen's own view counts. A hit on a label,
            // field or bar is passed over, because tapping it could do something other than end
            // the editing.
            if (ui::PhoneWindow::shared().childAt(at) == screen->view()) {
                ui::TestDriver::tapAt(ui::Point(at));
                ui::TestDriver::settle();
                ASSERT_TRUE(ui::TestDriver::keyboardFrame().isEmpty())
                    << "a tap on the background at (4, " << at.y() << ") leaves the keyboard up";
                return;
            }
        }
        // Reached only when no point matched, since a successful tap returns from inside the loop.
        FAIL() << "no bare background above the keyboard";
    }
};

TEST_F(AccountScreensTest, ChangePasswordRulesInOrder)
{
    auto* s = present(new ChangePwdViewController);
    // Each row passes the rules of the rows before it and breaks the next, which pins the order of
    // the checks. "abc" against "abd" is both too short and different, and the difference is
    // reported first. "abc1234" has 7 characters and "abcdefghij1234567890x" has 21, one outside
    // each end of the allowed 8 to 20.
    const struct {
        const char* old;
        const char* pw;
        const char* again;
        const char* message;
    } cases[] = {
        {"", "abc12345", "abc12345", "旧密码不能为空！"},
        {"x", "", "", "新密码不能为空！"},
        {"x", "abc12345", "", "确认新密码不能为空"},
        {"x", "abc", "abd", "2次输入新密码不一致！"},
        {"x", "abc1234", "abc1234", "新密码不能少于8位！"},
        {"x", "abcdefghij1234567890x", "abcdefghij1234567890x", "新密码不能超过20位！"},
        {"x", "abc_12345", "abc_12345", "新密码只能是字母和数字！"},
        {"x", "abc 12345", "abc 12345", "新密码只能是字母和数字！"},
        {"x", "abc中12345", "abc中12345", "新密码只能是字母和数字！"},
        {"x", "abcdefgh", "abcdefgh", "新密码必须是数字与字母的组合！"},
    };
    for (const auto& c : cases) {
        // One screen serves all the rows, so `fill` has to wipe what the previous row left in each
        // field.
        fill(s, s->old_pwd, QString::fromUtf8(c.old));
        fill(s, s->pwd, QString::fromUtf8(c.pw));
        fill(s, s->reNew_Pwd, QString::fromUtf8(c.again));
        ASSERT_TRUE(ui::TestDriver::tap(s->configerBtn)); // "确定"
        EXPECT_EQ(overlayText(), QString::fromUtf8(c.message)) << c.pw;
    }
    // Counted after all the rows: none of the refused entries was sent.
    EXPECT_EQ(requestsTo("editpassword"), 0);
    screenshotForReview("change_password");
}

TEST_F(AccountScreensTest, ChangePasswordReturnKeyWalksTheFieldsAndTheLastSaysGo)
{
    auto* s = present(new ChangePwdViewController);
    ASSERT_TRUE(ui::TestDriver::tap(s->old_pwd));
    ui::TestDriver::settle();
    // Each pass expects the focus to have been moved by the previous pass's return key; only the
    // first field was tapped by hand.
    for (ui::TextField* f : {s->old_pwd, s->pwd, s->reNew_Pwd}) {
        ASSERT_TRUE(f->isFirstResponder());
        EXPECT_EQ(ui::Keyboard::returnKeyTitle(), f == s->reNew_Pwd ? "前往" : "下一项");
        // Presses whatever title the key shows at the moment, so a wrong title fails the check
        // above without also stopping the walk.
        ASSERT_TRUE(ui::TestDriver::tapKeyboardKey(ui::Keyboard::returnKeyTitle()));
        ui::TestDriver::settle();
    }
    EXPECT_EQ(ui::Keyboard::firstResponder(), nullptr) << "the last field's return closes the keyboard";
}

TEST_F(AccountScreensTest, ChangePasswordSuccessKeepsTheNewPasswordAndCloses)
{
    // The stored password differs from the three spaces typed below as the old one. The form does
    // not compare the two itself; it sends what was typed and leaves the verdict to the server.
    storeLoggedInUser("old12345");
    server().setReply("editpassword", QJsonObject{{"code", "0"}, {"msg", "ok"}});
    auto* s = present(new ChangePwdViewController);
    // Taken before submitting, because the dismissal may delete the controller. The QPointer then
    // turns null, and the last check accepts that as closed.
    QPointer<ui::ViewController> presented = s->navigationController();
    fill(s, s->old_pwd, "   ");
    fill(s, s->pwd, "abcdefg1");
    fill(s, s->reNew_Pwd, "abcdefg1");
    ASSERT_TRUE(ui::TestDriver::tap(s->configerBtn)); // "确定"
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("修改密码成功!"); }));
    const auto r = server().requestsTo("editpassword").first();
    // Passwords travel as MD5 digests, so the expected form values are hashed in the same way.
    EXPECT_EQ(r.formValue("oldpwd"), XXTEncrypt::XXTmd5("   ")) << "spaces count as a password";
    EXPECT_EQ(r.formValue("newpwd"), XXTEncrypt::XXTmd5("abcdefg1"));
    EXPECT_EQ(LoginState::savedPassword(), "abcdefg1");
    // The form is still up when the success hint appears and closes only after the clock has moved
    // on, leaving time to read it.
    ASSERT_NE(presented->presentingViewController(), nullptr);
    advance(1.0);
    ui::TestDriver::settle();
    EXPECT_TRUE(!presented || presented->presentingViewController() == nullptr);
}

TEST_F(AccountScreensTest, APasswordChangeTheDiskCannotKeepSucceedsForThisRunAndSaysSoOnce)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    // Both shared stores are reset after the small disk is mounted and before anything is saved,
    // so that neither carries on with state from before the mount.
    platform::UserDefaults::resetStandard();
    platform::CredentialStore::resetShared();
    storeLoggedInUser("old12345");
    // The logged-in state has to reach the disk while there is still room; otherwise the failure
    // would come from this set-up and not from the password change.
    ASSERT_TRUE(d().synchronize());
    server().setReply("editpassword", QJsonObject{{"code", "0"}, {"msg", "ok"}});
    auto* s = present(new ChangePwdViewController);
    QPointer<ui::ViewController> presented = s->navigationController();
    ASSERT_TRUE(ui::TestDriver::type(s->old_pwd, "old12345"));
    ASSERT_TRUE(ui::TestDriver::type(s->pwd, "abcdefg1"));
    ASSERT_TRUE(ui::TestDriver::type(s->reNew_Pwd, "abcdefg1"));
    // The disk is filled last, just before submitting, so the first save to run out of room is the
    // one the password change causes.
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(ui::TestDriver::tap(s->configerBtn));

    // The server took it: the person is told so, and once that this device
    // could not keep it, in one alert (a hint under it would not be seen).
    ASSERT_TRUE(until([&] { return ui::TestDriver::currentAlert() != nullptr; }));
    EXPECT_EQ(requestsTo("editpassword"), 1);
    ui::AlertView* alert = ui::TestDriver::currentAlert();
    EXPECT_EQ(alert->title(), QStringLiteral("修改密码成功!"));
    EXPECT_TRUE(alert->message().contains(QStringLiteral("未能保存在本机")));
    EXPECT_TRUE(overlayText().isEmpty()) << "no hint hidden under the alert";
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    EXPECT_EQ(ui::TestDriver::currentAlert(), nullptr) << "said once";
    // This run goes on with the new password; the next launch starts logged
    // out, with no saved password to offer.
    EXPECT_EQ(LoginState::savedPassword(), "abcdefg1");
    EXPECT_TRUE(QFileInfo::exists(LoginState::loggedOutMarkPath()));
    advance(1.5);
    ui::TestDriver::settle();
    EXPECT_TRUE(!presented || presented->presentingViewController() == nullptr) << "the screen closes as after any success";
}

TEST_F(AccountScreensTest, ChangePasswordRefusalShowsTheServersReason)
{
    // A `code` other than "0" is a refusal here, and the reply's `msg` is shown word for word.
    server().setReply("editpassword", QJsonObject{{"code", "1"}, {"msg", "旧密码错误"}});
    auto* s = present(new ChangePwdViewController);
    fill(s, s->old_pwd, "wrong");
    fill(s, s->pwd, "abcdefg1");
    fill(s, s->reNew_Pwd, "abcdefg1");
    ASSERT_TRUE(ui::TestDriver::tap(s->configerBtn)); // "确定"
    EXPECT_TRUE(until([&] { return overlayText() == QStringLiteral("旧密码错误"); }));
}

TEST_F(AccountScreensTest, PasswordScreensTitleTheirBarInWhiteAboveTheForm)
{
    // The ASSERTs inside return from the lambda only, so a screen that fails does not keep the
    // next ones from being checked.
    auto check = [&](ui::ViewController* screen, ui::TextField* first, const QString& title) {
        // The same lines run for three screens; the trace puts the expected title into a failure
        // message.
        SCOPED_TRACE(title.toStdString());
        ui::NavigationController* nav = screen->navigationController();
        ASSERT_EQ(ui::TestDriver::navigationTitle(nav), title);
        ui::Label* drawn = ui::TestDriver::navigationTitleLabel(nav);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->textColor(), QColor(Qt::white));
        // The form starts 20 points below the bar.
        EXPECT_EQ(ui::TestDriver::screenFrame(first).top() - ui::TestDriver::screenFrame(nav->navigationBar()).bottom(), 20);
    };
    d().setString("1", "resetpwd");
    auto* reset = present(new ResetPwdViewController);
    check(reset, reset->userName, QStringLiteral("忘记密码"));
    auto* change = present(new ChangePwdViewController);
    check(change, change->old_pwd, QStringLiteral("修改密码"));
    auto* set = present(new SetPwdViewController);
    check(set, set->userName, QStringLiteral("忘记密码"));
}

TEST_F(AccountScreensTest, ResetFirstStepSendsTheCodeAndHandsOver)
{
    server().setReply("sendvcode", QJsonObject{{"code", "0"}, {"msg", "ok"}});
    d().setString("1", "resetpwd");
    auto* s = present(new ResetPwdViewController);
    // The number is still empty, so the tap is answered locally and no code is requested.
    ASSERT_TRUE(ui::TestDriver::tap(s->getVCode));
    EXPECT_EQ(overlayText(), QStringLiteral("手机号不能为空！"));
    EXPECT_EQ(requestsTo("sendvcode"), 0);

    fill(s, s->userName, "13800000000");
    fill(s, s->dentify, "1234");
    // The step keeps track of whether a code was sent, and none was yet, so any entry is refused.
    ASSERT_TRUE(ui::TestDriver::tap(s->nextBtn)); // "下一步"
    EXPECT_EQ(overlayText(), QStringLiteral("验证码不正确！")) << "no code was asked for";

    // The reply to this request carries no code, so this step cannot tell whether "1234" is right.
    // It only requires that a code was sent to the number now in the field; the server judges the
    // code itself when the new password is set.
    ui::TestDriver::tap(s->getVCode);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("获取验证码成功!"); }));
    EXPECT_EQ(server().requestsTo("sendvcode").first().formValue("vcodetype"), "RESETPWD");
    EXPECT_EQ(s->getVCode->text(), QStringLiteral("重新获取300秒"));
    EXPECT_FALSE(s->getVCode->isUserInteractionEnabled());
    screenshotForReview("reset_password_step1");
    // The countdown starts at 300, so 299 seconds later it reads 1. One more second drops the
    // number from the label and makes it tappable again.
    advance(299);
    EXPECT_EQ(s->getVCode->text(), QStringLiteral("重新获取1秒"));
    advance(1);
    EXPECT_EQ(s->getVCode->text(), QStringLiteral("重新获取"));
    EXPECT_TRUE(s->getVCode->isUserInteractionEnabled());

    fill(s, s->userName, "13900000000");
    ASSERT_TRUE(ui::TestDriver::tap(s->nextBtn)); // "下一步"
    EXPECT_EQ(overlayText(), QStringLiteral("验证码不正确！")) << "the number changed after the code was sent";
    // Putting back the number the code was sent to is enough to go on, even though the countdown
    // has run out: it limits asking again, not using the code.
    fill(s, s->userName, "13800000000");
    ASSERT_TRUE(ui::TestDriver::tap(s->nextBtn)); // "下一步"
    ui::TestDriver::settle();
    // The number and the code are handed over through the user defaults, from which the second
    // step sends them.
    EXPECT_EQ(d().stringForKey("reset_phone"), "13800000000");
    EXPECT_EQ(d().stringForKey("reset_vCode"), "1234");
    auto* next = qobject_cast<ui::NavigationController*>(s->navigationController()->presentedViewController());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(qobject_cast<SetPwdViewController*>(next->topViewController()), nullptr);
}

TEST_F(AccountScreensTest, NewPasswordStepRulesAndOutcomes)
{
    // Planted the way the first step leaves them, so the second step can be tested alone.
    d().setString("13800000000", "reset_phone");
    d().setString("4321", "reset_vCode");
    auto* s = present(new SetPwdViewController);
    // On this screen `userName` takes the new password and `dentify` its repetition. Nothing is
    // trimmed: the trailing space in "abc12345 " is refused as a character that is neither letter
    // nor digit. "abc" against "abd" shows that the comparison comes before the length rule.
    const struct {
        const char* a;
        const char* b;
        const char* message;
    } cases[] = {
        {"", "", "新密码不能为空！"},
        {"abc", "abd", "两次输入密码不一致！"},
        {"abcdefgh", "abcdefgh", "新密码必须是数字与字母的组合！"},
        {"abc12345 ", "abc12345 ", "新密码只能是字母和数字！"},
    };
    for (const auto& c : cases) {
        fill(s, s->userName, c.a);
        fill(s, s->dentify, c.b);
        ASSERT_TRUE(ui::TestDriver::tap(s->okBtn)); // "确定"
        EXPECT_EQ(overlayText(), QString::fromUtf8(c.message)) << c.a;
    }
    screenshotForReview("reset_password_step2");

    server().setReply("setnewpwd", QJsonObject{{"code", "1"}, {"msg", "验证码已过期"}});
    fill(s, s->userName, "abc12345");
    fill(s, s->dentify, "abc12345");
    QPointer<ui::ViewController> nav = s->navigationController();
    ASSERT_TRUE(ui::TestDriver::tap(s->okBtn)); // "确定"
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("验证码已过期"); }));
    ui::TestDriver::settle();
    EXPECT_TRUE(!nav || nav->presentingViewController() == nullptr) << "an expired code goes back to the first step";
    const auto r = server().requestsTo("setnewpwd").first();
    // Neither value was typed on this screen; both come from the defaults set at the start.
    EXPECT_EQ(r.formValue("mobile"), "13800000000");
    EXPECT_EQ(r.formValue("vcode"), "4321");
}

TEST_F(AccountScreensTest, NewPasswordSuccessForgetsTheCodeAndOffersTheLogin)
{
    d().setString("13800000000", "reset_phone");
    d().setString("4321", "reset_vCode");
    server().setReply("setnewpwd", QJsonObject{{"code", "0"}, {"msg", "ok"}});
    auto* s = present(new SetPwdViewController);
    fill(s, s->userName, "abc12345");
    fill(s, s->dentify, "abc12345");
    ASSERT_TRUE(ui::TestDriver::tap(s->okBtn)); // "确定"
    // After a success the login page is presented on top of this form, so the form's controller
    // stays valid and can be asked for it below.
    ASSERT_TRUE(until([&] { return s->navigationController()->presentedViewController() != nullptr; }));
    // The login page on top tells of the new password once (and takes the flag down).
    EXPECT_TRUE(until([&] { return overlayText() == QStringLiteral("密码设置成功!"); }));
    EXPECT_EQ(d().stringForKey("resetpwd"), "1");
    // Code and number are removed together, so a later reset cannot pick up a code that has been
    // used.
    EXPECT_FALSE(d().contains("reset_vCode"));
    EXPECT_FALSE(d().contains("reset_phone"));
    auto* login = qobject_cast<ui::NavigationController*>(s->navigationController()->presentedViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_NE(qobject_cast<LoginPageViewController*>(login->topViewController()), nullptr);
}

// Needs no fixture, as `passwordProblem` is a static function of the text alone.
TEST(RegisterRules, PasswordProblems)
{
    // A null message marks an acceptable password and is compared as an empty QString. The length
    // rows sit one outside the limits: 21 characters and 7.
    const struct {
        const char* pw;
        const char* message;
    } cases[] = {
        {"abcdefg1", nullptr},
        {"abcdefgh", "新密码必须是数字与字母的组合！"},
        {"abc-12345", "新密码只能是字母和数字！"},
        {"abcdefghij1234567890a", "密码不超过20位"},
        {"abc1234", "密码不小于8位"},
        {"abc中12345", "新密码只能是字母和数字！"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegisterViewController::passwordProblem(QString::fromUtf8(c.pw)),
                  c.message ? QString::fromUtf8(c.message) : QString())
            << c.pw;
}

TEST_F(AccountScreensTest, RegistrationRoadFromStepOneToTheLoginPage)
{
    server().setReply("checkmobile", QJsonObject{{"code", "0"}, {"msg", "可以注册"}});
    // Unlike the password reset, this reply carries the code itself, and the code step compares
    // the entry with it before anything is sent.
    server().setReply("sendvcode", QJsonObject{{"code", "0"}, {"vcodeinfo", QJsonObject{{"vcode", "8765"}}}});
    server().setReply("register", QJsonObject{{"code", "0"}, {"msg", "注册成功"}});
    ui::NavigationController* nav = nullptr;
    auto* step1 = pushOnNavigation(new RegisterViewController, &nav);
    screenshotForReview("register_step1");
    // Two spaces count as an empty name, because the name is trimmed before it is checked.
    fill(step1, step1->nameField, "  ");
    ASSERT_TRUE(ui::TestDriver::tap(step1->nextButton));
    EXPECT_EQ(overlayText(), QStringLiteral("姓名不能为空"));
    fill(step1, step1->nameField, " 王五 ");
    // Ten digits, one too few. Leaving the field with it asks the server nothing, which is why the
    // count of `checkmobile` below is still 1 after the full number has been entered.
    fill(step1, step1->phoneNumField, "1380000000");
    ASSERT_TRUE(ui::TestDriver::tap(step1->nextButton));
    EXPECT_EQ(overlayText(), QStringLiteral("手机号不正确"));
    fill(step1, step1->phoneNumField, "13800000000");
    fill(step1, step1->passwordField, " abc12345 ");
    ASSERT_TRUE(ui::TestDriver::tap(step1->femaleButton));
    EXPECT_FALSE(step1->isMale);

    // Leaving the number's field checked it once; "下一步" checks again. A
    // second tap while that check runs neither checks again nor pushes twice.
    EXPECT_EQ(requestsTo("checkmobile"), 1);
    ASSERT_TRUE(ui::TestDriver::tap(step1->nextButton));
    ASSERT_TRUE(ui::TestDriver::tap(step1->nextButton));
    // Three controllers: the blank root, step one and the code step.
    ASSERT_TRUE(until([&] { return nav->viewControllers().size() == 3; }));
    // Lets whatever the second tap might have started finish, so that an extra request or push
    // would show in the counts below.
    drain();
    EXPECT_EQ(requestsTo("checkmobile"), 2);
    EXPECT_EQ(nav->viewControllers().size(), 3);
    auto* step2 = qobject_cast<RegisterCodeViewController*>(nav->topViewController());
    ASSERT_NE(step2, nullptr);
    ui::TestDriver::settle();
    // No button was tapped for this: the code step requests the code on its own, and the reply's
    // "8765" ends up in the static `codeStr`.
    ASSERT_TRUE(until([&] { return RegisterCodeViewController::codeStr == "8765"; }));
    EXPECT_EQ(step2->phoneNumLabel->text(), QStringLiteral("已发送验证短信到：13800000000"));
    EXPECT_EQ(step2->resendCodeLabel->text(), QStringLiteral("重新获取验证码 300 秒"));
    screenshotForReview("register_step2");

    fill(step2, step2->codeField, "1111");
    ASSERT_TRUE(ui::TestDriver::tap(step2->nextButton));
    EXPECT_EQ(overlayText(), QStringLiteral("验证码错误或已过期，请重新输入或获取新验证码"));
    EXPECT_EQ(requestsTo("register"), 0) << "a wrong code never reaches the server";

    // Runs the full 300 seconds down, after which the label loses its count and can be tapped to
    // ask again.
    advance(300);
    EXPECT_EQ(step2->resendCodeLabel->text(), QStringLiteral("重新获取验证短信"));
    EXPECT_TRUE(step2->resendCodeLabel->isUserInteractionEnabled());

    // The code received earlier is still accepted after the countdown has ended, as no new one was
    // requested in between.
    fill(step2, step2->codeField, "8765");
    ASSERT_TRUE(ui::TestDriver::tap(step2->nextButton));
    ASSERT_TRUE(until([&] { return qobject_cast<RegisterSuccessViewController*>(nav->topViewController()) != nullptr; }));
    const auto r = server().requestsTo("register").first();
    EXPECT_EQ(r.formValue("vcode"), "8765");
    EXPECT_EQ(r.formValue("mobile"), "13800000000");
    EXPECT_EQ(r.formValue("userpwd"), XXTEncrypt::XXTmd5("abc12345")) << "sent without the spaces";
    ui::TestDriver::settle();
    screenshotForReview("register_done");
    ASSERT_TRUE(ui::TestDriver::tap(qobject_cast<RegisterSuccessViewController*>(nav->topViewController())->enterButton));
    ui::TestDriver::settle();
    // The button pops the whole registration, leaving only the blank root.
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(AccountScreensTest, RegistrationDoneShowsNoKeyboardLeftFromTheCodeStep)
{
    server().setReply("sendvcode", QJsonObject{{"code", "0"}, {"vcodeinfo", QJsonObject{{"vcode", "8765"}}}});
    server().setReply("register", QJsonObject{{"code", "0"}, {"msg", "注册成功"}});
    ui::NavigationController* nav = nullptr;
    auto* step2 = pushOnNavigation(new RegisterCodeViewController("王五", true, "13800000000", "abc12345"), &nav);
    ASSERT_TRUE(until([&] { return RegisterCodeViewController::codeStr == "8765"; }));
    // Typed directly and not through `fill`, which would put the keyboard away; this test needs it
    // up when the step is left.
    ASSERT_TRUE(ui::TestDriver::type(step2->codeField, "8765"));
    ui::TestDriver::settle(); // the keys slide in
    ASSERT_FALSE(ui::TestDriver::keyboardFrame().isEmpty());
    ASSERT_TRUE(ui::TestDriver::tap(step2->nextButton));
    // The success page appears only after the server's reply, so the top controller is polled
    // until it has changed.
    ASSERT_TRUE(until([&] { return qobject_cast<RegisterSuccessViewController*>(nav->topViewController()) != nullptr; }));
    ui::TestDriver::settle();
    auto* done = qobject_cast<RegisterSuccessViewController*>(nav->topViewController());
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav), QStringLiteral("注册成功"));
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
    EXPECT_EQ(ui::Keyboard::firstResponder(), nullptr);
    screenshotForReview("register_done_keyboard");
    EXPECT_TRUE(ui::TestDriver::tap(done->enterButton));
    ui::TestDriver::settle();
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

// Each registration field brings the keyboard with its toolbar, whose close
// button puts the keyboard away, so "下一步" and "注册" can be reached.
TEST_F(AccountScreensTest, RegistrationFieldsCloseTheKeyboardFromItsToolbar)
{
    server().setReply("sendvcode", QJsonObject{{"code", "0"}, {"vcodeinfo", QJsonObject{{"vcode", "8765"}}}});
    ui::NavigationController* nav = nullptr;
    auto* step1 = pushOnNavigation(new RegisterViewController, &nav);
    // Searches from the window, as the keyboard's toolbar does not belong to the form's view, and
    // takes only a button that is on screen. It runs anew for each tap, since the keyboard comes
    // and goes between fields.
    auto closeButton = [] {
        return ui::TestDriver::find<ui::Button>(&ui::PhoneWindow::shared(), [](ui::Button* b) {
            return b->accessibilityLabel() == QStringLiteral("收起键盘") && ui::TestDriver::isOnScreen(b);
        });
    };
    for (ui::TextField* field : {step1->nameField, step1->phoneNumField, step1->passwordField}) {
        // A single character is enough to bring up the keyboard; these entries are never
        // submitted.
        ASSERT_TRUE(ui::TestDriver::type(field, "1"));
        ui::TestDriver::settle();
        ASSERT_FALSE(ui::TestDriver::keyboardFrame().isEmpty());
        ASSERT_TRUE(ui::TestDriver::tap(closeButton())) << "the keyboard's toolbar has no close button";
        ui::TestDriver::settle();
        EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
        EXPECT_EQ(ui::Keyboard::firstResponder(), nullptr);
    }
    EXPECT_TRUE(ui::TestDriver::isOnScreen(step1->nextButton));

    // Shows the code step in a fresh navigation controller, built with its values directly so that
    // step one need not be completed first.
    auto* step2 = pushOnNavigation(new RegisterCodeViewController("王五", true, "13800000000", "abc12345"), &nav);
    ASSERT_TRUE(ui::TestDriver::type(step2->codeField, "8765"));
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::tap(closeButton()));
    ui::TestDriver::settle();
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
}

TEST_F(AccountScreensTest, RegistrationStopsWhenTheServerRefusesTheNumber)
{
    server().setReply("checkmobile", QJsonObject{{"code", "3"}, {"msg", "该手机号已注册"}});
    ui::NavigationController* nav = nullptr;
    auto* step1 = pushOnNavigation(new RegisterViewController, &nav);
    fill(step1, step1->nameField, "王五");
    // Leaving this field already sends a first check, and `fill` waits for its answer, so the
    // refusal is known before the button is tapped.
    fill(step1, step1->phoneNumField, "13800000000");
    fill(step1, step1->passwordField, "abc12345");
    ASSERT_TRUE(ui::TestDriver::tap(step1->nextButton));
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("该手机号已注册"); }));
    // Waits out any remaining work before counting, so that a late push would be noticed. The
    // stack must stay at two: the blank root and step one.
    drain();
    EXPECT_EQ(nav->viewControllers().size(), 2);
    // The outcome is kept in a static member, so it is read through the class and not through the
    // screen.
    EXPECT_EQ(RegisterViewController::phoneNumCheck, RegisterViewController::CheckRefused);
}

} // namespace
