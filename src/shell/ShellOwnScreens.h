#pragma once

namespace shell {

//! Puts the shell's own screens into `ShellScreens`: the settings tab, the
//! registration, the password reset and change, and by name the screens no
//! tab reaches ("个人设置", "修改密码", "消息", "黑名单", "调试", "推送设置",
//! "注册", "注册成功", "忘记密码", "设置新密码", "联系我们", "推荐给好友").
//! A maker a feature folder has set already stays.
void registerScreens();

} // namespace shell
