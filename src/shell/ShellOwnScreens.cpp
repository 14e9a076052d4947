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
    const std::pair<const char*, ShellScreens::Maker> named[] = {
        {"个人设置", [] { return new MyProfileViewController; }},
        {"黑名单", [] { return new BlackListViewController; }},
        {"调试", [] { return new DebugViewController; }},
        {"推送设置", [] { return new PushNotificationViewController; }},
        {"注册", [] { return new RegisterViewController; }},
        {"注册成功", [] { return new RegisterSuccessViewController; }},
        {"联系我们", [] { return new ContactUSViewController; }},
        {"推荐给好友", [] { return new ContactUS_NewViewController; }},
    };
    for (const auto& [name, maker] : named) {
        const QString key = QString::fromUtf8(name);
        if (!s.hasScreen(key))
            s.registerScreen(key, maker);
    }
    // Presented in a navigation controller of their own, as the profile, the
    // push banner and the login page open them (their back dismisses).
    const std::pair<const char*, ShellScreens::Maker> presented[] = {
        {"修改密码", [] { return new ChangePwdViewController; }},
        {"消息", [] { return new MyNoticeViewController; }},
        {"忘记密码", [] { return new ResetPwdViewController; }},
        {"设置新密码", [] { return new SetPwdViewController; }},
    };
    for (const auto& [name, maker] : presented) {
        const QString key = QString::fromUtf8(name);
        if (!s.hasScreen(key))
            s.registerPresentedScreen(key, maker);
    }
}

} // namespace shell
