/*
 * Fills the shared screen registry with the shell's own screens, in two passes: first the maker
 * slots that are still unset, then the table of screens opened by name. Nothing is constructed
 * here apart from the makers; a screen comes into being when its maker runs. Both passes skip what
 * is already there, so a repeated call changes nothing.
 */
#include "shell/ShellOwnScreens.h"

#include "shell/BlackListViewController.h"
#include "shell/ImOptionScreens.h"
#include "shell/MyNoticeViewController.h"
#include "shell/MyProfileViewController.h"
#include "shell/PasswordScreens.h"
#include "shell/RegisterScreens.h"
#include "shell/SettingViewController.h"
#include "shell/ShellResources.h"
#include "shell/ShellScreens.h"

namespace shell {

void registerScreens()
{
    ensureResources();
    ShellScreens& s = ShellScreens::shared();
    if (!s.settings)
        s.settings = [] { return new SettingViewController; };
    if (!s.registration)
        s.registration = [] { return new RegisterViewController; };
    if (!s.resetPassword)
        s.resetPassword = [] { return new ResetPwdViewController; };
    if (!s.changePassword)
        s.changePassword = [] { return new ChangePwdViewController; };
    // Screens the profile, the push banner and the login page present in a
    // navigation controller of their own (their back dismisses) are opened
    // that way by name too.
    struct Named {
        const char* name;
        ShellScreens::Maker maker;
        bool presented;
    };
    // The last column decides how a name opens: false pushes the screen when the opener has a
    // navigation controller, true presents it even then.
    const Named named[] = {
        {"个人设置", [] { return new MyProfileViewController; }, false},
        {"黑名单", [] { return new BlackListViewController; }, false},
        {"调试", [] { return new DebugViewController; }, false},
        {"推送设置", [] { return new PushNotificationViewController; }, false},
        {"注册", [] { return new RegisterViewController; }, false},
        {"注册成功", [] { return new RegisterSuccessViewController; }, false},
        {"联系我们", [] { return new ContactUSViewController; }, false},
        {"推荐给好友", [] { return new ContactUS_NewViewController; }, false},
        {"修改密码", [] { return new ChangePwdViewController; }, true},
        {"消息", [] { return new MyNoticeViewController; }, true},
        {"忘记密码", [] { return new ResetPwdViewController; }, true},
        {"设置新密码", [] { return new SetPwdViewController; }, true},
    };
    for (const Named& n : named) {
        const QString key = QString::fromUtf8(n.name);
        // Registering overwrites an existing entry, so this check is what keeps an earlier maker.
        // It also finds makers that take an argument: a registered "name:<argument>" screen blocks
        // the plain entry of that name.
        if (s.hasScreen(key))
            continue;
        if (n.presented)
            s.registerPresentedScreen(key, n.maker);
        else
            s.registerScreen(key, n.maker);
    }
}

} // namespace shell
