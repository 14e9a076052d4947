/*
 * Builds the login page and carries a login through its stages. login() checks the fields and asks
 * the OAuth client; a good reply goes to storeSession, which saves the session, and then to
 * doLogin, which signs the user in to the chat service. An account the chat service does not
 * accept is registered by doRegister, which then calls doLogin again. The outcome is announced
 * through postLoginStateChange. Replies arrive asynchronously, so the callbacks hold the page by
 * QPointer and test it before they call its methods.
 */
#include "shell/LoginPageViewController.h"

#include "platform/core/Format.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/text/KeyboardManager.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/OAuthToken_new.h"
#include "shell/LoginState.h"
#include "shell/SessionBridge.h"
#include "shell/ShellNotifications.h"
#include "shell/ShellScreens.h"

namespace shell {

namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

const QColor kAccent(74, 174, 204);

//! A right password whose login this device cannot store.
constexpr const char* kCannotStoreData = "密码正确，但本机无法保存应用数据，请检查存储空间后重试";

ui::TextField* makeField(const ui::Rect& frame, const QString& placeholder, ui::View* parent)
{
    auto* field = new ui::TextField(frame, parent);
    field->setPlaceholder(placeholder);
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setBackgroundColor(Qt::white);
    field->setFont(ui::Font::systemFont(16));
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    return field;
}

} // namespace

LoginPageViewController::LoginPageViewController() = default;

// Called from network callbacks without an instance, so it must not touch the page's members.
void LoginPageViewController::showAlert(const QString& title, const QString& message, const QString& button,
                                        ui::AlertViewDelegate* delegate)
{
    auto* alert = new ui::AlertView(title, message, delegate, button);
    alert->show();
}

// doLogin sends the same true after several kinds of chat failure, so it tells of the app's
// session and not of the chat connection.
void LoginPageViewController::postLoginStateChange()
{
    platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kLoginStateChangeNotification), true);
}

// The order matters towards the end: fields and hooks must exist before the saved name and
// password are filled in, and both must be filled before the automatic login reads them.
void LoginPageViewController::viewDidLoad()
{
    // 1.
    ui::KeyboardManager::shared().setEnabled(true);

    // 2. The unread counter of friend applications starts again at 0.
    const QString unreadKey = platform::stringWithFormat(QStringLiteral("%@_apply_unread"),
                                                         {defaults().stringForKey(QStringLiteral("userid"))});
    // The key includes the user id, such as 1001_apply_unread for the id 1001; a counter already
    // at 0 is not written again.
    if (defaults().integerForKey(unreadKey) != 0)
        defaults().setInteger(0, unreadKey);

    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);

    // The look.
    ui::View* v = view();
    v->setBackgroundColor(QColor(242, 242, 242));
    // A tap on the background ends editing; the buttons and fields keep their taps.
    v->onTap([this] { backtap(); })->setDelegate(&ui::ControlsKeepTouches::shared());
    top_bg_ = new ui::ImageView(ui::Rect(0, 0, v->width(), 200), v);
    top_bg_->setBackgroundColor(QColor(226, 103, 8));
    top_bg_->setAutoresizesWidth(true);
    auto* title = new ui::Label(QStringLiteral("家校通"), {0, 70, v->width(), 40}, top_bg_);
    title->setFont(ui::Font::boldSystemFont(30));
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Center);
    auto* subtitle = new ui::Label(QStringLiteral("登录"), {0, 120, v->width(), 24}, top_bg_);
    subtitle->setFont(ui::Font::systemFont(16));
    subtitle->setTextColor(Qt::white);
    subtitle->setTextAlignment(ui::TextAlignment::Center);
    headerTitles_ = {title, subtitle};

    const double w = v->width() - 60;
    userName_ = makeField({30, 230, w, 40}, QStringLiteral("请输入用户名"), v);
    pwd_ = makeField({30, 282, w, 40}, QStringLiteral("请输入密码"), v);
    pwd_->setSecureTextEntry(true);
    userName_->returnKeyType = ui::ReturnKeyType::Next;
    pwd_->returnKeyType = ui::ReturnKeyType::Go;

    loginButton_ = new ui::Button({30, 344, w, 44}, v);
    loginButton_->setTitle(QStringLiteral("登录"));
    loginButton_->setTitleColor(Qt::white);
    loginButton_->setBackgroundColor(kAccent);
    loginButton_->setCornerRadius(5);
    loginButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { login(); });

    registerButton_ = new ui::Button({30, 400, 100, 30}, v);
    registerButton_->setTitle(QStringLiteral("注册"));
    registerButton_->setTitleColor(kAccent);
    registerButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { registerButtonClick(); });
    resetButton_ = new ui::Button({v->width() - 130, 400, 100, 30}, v);
    resetButton_->setTitle(QStringLiteral("忘记密码?"));
    resetButton_->setTitleColor(kAccent);
    resetButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { resetPwd(); });

    label_bottom_ = new ui::Label(QStringLiteral("家校互动 · 沟通无限"), {0, 530, v->width(), 20}, v);
    label_bottom_->setFont(ui::Font::systemFont(12));
    label_bottom_->setTextColor(QColor(150, 150, 150));
    label_bottom_->setTextAlignment(ui::TextAlignment::Center);

    // 4. The fields' hooks; changing the login name clears the password.
    // The page rises while either field edits; the keyboard manager, measuring
    // where the page goes, then finds the field clear of the keyboard.
    for (ui::TextField* field : {userName_, pwd_}) {
        field->shouldChangeCharacters = [this, field](int position, int length, const QString& replacement) {
            return shouldChange(field, position, length, replacement);
        };
        field->shouldBeginEditingHook = [this, field] {
            raiseForKeyboard(field);
            return true;
        };
        field->shouldEndEditingHook = [this] {
            lowerAfterKeyboard();
            return true;
        };
    }
    // The password field takes over directly, so lowerAfterKeyboard can see it as the next
    // responder and leave the page up.
    userName_->shouldReturn = [this] {
        pwd_->becomeFirstResponder();
        return true;
    };
    // login() ends editing itself once both fields are filled; resigning here also closes the
    // keyboard when it turned back at an empty field.
    pwd_->shouldReturn = [this] {
        login();
        pwd_->resignFirstResponder();
        return true;
    };
    userName_->addAction(ui::ControlEvent::EditingChanged, [this] { textFieldDidChange(); });

    // 5.
    if (v->height() != 568)
        label_bottom_->setFrame(label_bottom_->frame().translated(0, -88));

    // 6, 7.
    defaults().setString(QString(""), QStringLiteral("studentclassid"));
    // The saved password only beside the name it belongs to: after the
    // settings were lost (a file that could not be read) the name is gone.
    const QString loginName = defaults().stringForKey(QString::fromLatin1(LoginState::kLoginName));
    // Name first, password second: were the name's change reported as an edit, textFieldDidChange
    // would clear a password already filled in.
    userName_->setText(loginName);
    pwd_->setText(loginName.trimmed().isEmpty() ? QString("") : LoginState::savedPassword());

    // 8. Automatic login.
    if (defaults().stringForKey(QString::fromLatin1(LoginState::kLoginAuto)) == QLatin1String("yes") &&
        !defaults().stringForKey(QString::fromLatin1(LoginState::kLoginName)).isEmpty())
        login();

    // 9.
    if (defaults().stringForKey(QString::fromLatin1(LoginState::kCheckUserPasswordModified)) == QLatin1String("YES"))
        bridge::showContent(QStringLiteral("您的密码已被修改，请重新登录"));
}

void LoginPageViewController::viewWillAppear(bool)
{
    setTitle(QStringLiteral("登录"));
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
    // The flag is good for one message: it is set back to NO below, so the next appearance does
    // not repeat it.
    if (defaults().stringForKey(QStringLiteral("ReSetPWDSucessFlag")) == QLatin1String("YES"))
        bridge::showContent(QStringLiteral("密码设置成功!"));
    defaults().setString(QStringLiteral("NO"), QStringLiteral("ReSetPWDSucessFlag"));
}

void LoginPageViewController::textFieldDidChange() { pwd_->setText(QString("")); }

// Takes the larger of two lifts. The links end at 430 in viewDidLoad's layout; with a keyboard top
// at 352 they need 78 plus kKeyboardGap, and kKeyboardLift wins if it is greater. The button
// frames are relative to the page, so a page already raised does not change them.
double LoginPageViewController::keyboardLift(ui::TextField* field) const
{
    // The designed lift; on a short screen as far as it takes for the login
    // button and the two links to clear the keyboard's top.
    const double keyboardTop = ui::Keyboard::frameFor(field).top();
    double lowest = 0;
    for (const ui::View* b : {static_cast<ui::View*>(loginButton_), static_cast<ui::View*>(registerButton_),
                              static_cast<ui::View*>(resetButton_)})
        lowest = qMax(lowest, b->frame().bottom());
    return qMax(kKeyboardLift, lowest + kKeyboardGap - keyboardTop);
}

// Runs before a field starts editing. An equal target means the page is already up, and returning
// spares a second animation; a keyboard of another height can give another target, and the page
// then moves on to it.
void LoginPageViewController::raiseForKeyboard(ui::TextField* field)
{
    ui::View* v = view();
    const ui::Rect raised(v->frame().x(), -keyboardLift(field), v->width(), v->height());
    if (v->frame() == raised)
        return; // moving to the other field: the page stays where it is
    ui::View::animate(0.3, [v, raised] { v->setFrame(raised); });
    // Risen, the header's titles would lie under the status bar, "登录" right
    // under its clock: they are gone before they get there.
    ui::View::animate(kHeaderFade, [this] {
        for (ui::Label* title : headerTitles_)
            title->setAlpha(0);
    });
}

void LoginPageViewController::lowerAfterKeyboard()
{
    // Focus moving to the other field keeps the page up, with no drop between.
    ui::ResponderView* next = ui::Keyboard::takingResponder();
    // With no next responder, or one other than the two fields, the page goes down and the
    // header's titles come back in the same animation.
    if (next && (next == userName_ || next == pwd_))
        return;
    ui::View* v = view();
    const ui::Rect rest(v->frame().x(), 0, v->width(), v->height());
    ui::View::animate(0.03, [this, v, rest] {
        v->setFrame(rest);
        for (ui::Label* title : headerTitles_)
            title->setAlpha(1);
    });
}

// Works out the text as it would be after the edit. If that is too long, the field is given the
// cut text here and the edit is refused, since letting it through would apply it on top. With a
// limit of 30, pasting 5 characters after 28 makes 33 and keeps the first 30.
bool LoginPageViewController::shouldChange(ui::TextField* field, int position, int length,
                                           const QString& replacement)
{
    if (replacement == QLatin1String("\n"))
        return true;
    QString result = field->text();
    result.replace(position, length, replacement);
    if (result.size() <= kMaxLength)
        return true;
    field->setText(result.left(kMaxLength));
    showAlert(QString(), QStringLiteral("超过最大30字数不能输入了"), QStringLiteral("Ok"));
    return false;
}

void LoginPageViewController::backtap() { view()->endEditing(true); }

// A name of spaces counts as empty, but the name is otherwise sent as typed; a password of spaces
// is accepted.
void LoginPageViewController::login()
{
    if (userName_->text().trimmed().isEmpty()) {
        showAlert(QStringLiteral("提示"), QStringLiteral("用户名不能为空。"), QStringLiteral("确定"));
        return;
    }
    if (pwd_->text().isEmpty()) {
        showAlert(QStringLiteral("提示"), QStringLiteral("密码不能为空。"), QStringLiteral("确定"));
        return;
    }
    view()->endEditing(true);
    // Stays up through both stages: after a stored session it is doLogin's reply that takes it
    // down.
    bridge::showLoading(QStringLiteral("正在登录"));
    const QString name = userName_->text();
    const QString password = pwd_->text();
    // The page can be destroyed before the reply; the pointer is then null rather than dangling.
    QPointer<LoginPageViewController> self(this);
    serverclient::OAuthClient::sharedClient().signIn(
        name, password,
        [self, name, password](const serverclient::OAuthToken_new& reply) {
            if (!reply.succeeded()) {
                bridge::hideLoading();
                // A "0" without the user's record is a failed login; its message
                // was written for a success.
                const bool refused = reply.result != 0;
                // A result of 1 with a text shows that text; a result of 0 shows the general
                // message even if a text came with it.
                const QString message = !refused || reply.desc.isEmpty() ? QStringLiteral("登录失败") : reply.desc;
                showAlert(QStringLiteral("登录失败"), message, QStringLiteral("确定"), self.data());
                return;
            }
            if (!self)
                return;
            if (!self->storeSession(reply)) {
                // A session the disk cannot hold is a failed login (the next
                // launch would not know the user), though the password was
                // right: the person is told it is the device's storage.
                bridge::hideLoading();
                showAlert(QStringLiteral("登录失败"), QString::fromUtf8(kCannotStoreData), QStringLiteral("确定"),
                          self.data());
                return;
            }
            // The userid from the reply, not the typed name, is the account name at the chat
            // service.
            self->doLogin(reply.userid);
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            bridge::hideLoading();
            bridge::showContent(QStringLiteral("通讯失败，请检查网络是否正常！"));
        });
}

// Returns false when the login could not be stored, before the two requests are made or the user
// is marked as logged in. markLoggedIn comes last, so this method sets no mark without a stored
// login behind it.
bool LoginPageViewController::storeSession(const serverclient::OAuthToken_new& reply)
{
    const QString name = userName_->text();
    const QString password = pwd_->text();
    userName_->resignFirstResponder();
    pwd_->resignFirstResponder();
    if (!LoginState::storeLogin(reply, name, password))
        return false;

    auto& client = serverclient::OAuthClient::sharedClient();
    client.getTeacherschoolList();
    client.setusereditpasswordlogstatus();

    LoginState::markLoggedIn(reply);
    return true;
}

// Second stage, entered from login() and again from doRegister. Success needs both a filled info
// and no error; an empty info without an error enters the switch as code 0.
void LoginPageViewController::doLogin(const QString& userId)
{
    QPointer<LoginPageViewController> self(this);
    platform::im::Client::shared().asyncLoginWithUsername(
        userId, LoginState::imPassword(userId),
        [self, userId](const platform::im::LoginInfo& info, const platform::im::OptionalError& error) {
            bridge::hideLoading();
            auto& im = platform::im::Client::shared();
            if (!info.isEmpty() && !error) {
                im.setApnsNickname(defaults().stringForKey(QStringLiteral("username")));
                im.setIsAutoLoginEnabled(true);
                if (!im.importDataToNewDatabase())
                    im.loadDataFromDatabase();
                postLoginStateChange();
                return;
            }
            switch (error ? error->errorCode : 0) {
            case platform::im::ErrorCode::UserNotFound:
            case platform::im::ErrorCode::AuthenticationFailure:
                // Both codes lead to a registration under the same id. The return skips the
                // notification, which is left to the doLogin that follows a successful
                // registration.
                if (self)
                    self->doRegister(userId, LoginState::imPassword(userId));
                return;
            case platform::im::ErrorCode::ServerNotReachable:
                showAlert(QString(), QStringLiteral("连接服务器失败!"), QStringLiteral("OK"));
                break;
            case platform::im::ErrorCode::ServerTimeout:
                showAlert(QString(), QStringLiteral("连接服务器超时!"), QStringLiteral("OK"));
                break;
            case platform::im::ErrorCode::AlreadyDone:
                break;
            default:
                showAlert(QString(), QStringLiteral("登录失败"), QStringLiteral("OK"));
                break;
            }
            // Reached after an alert, or silently for AlreadyDone. The session from the first
            // stage is stored by now, so an unreachable chat server does not hold the notification
            // back.
            postLoginStateChange();
        });
}

// Here name is the user id passed on by doLogin. Success goes back to doLogin to sign in with the
// new account; failure undoes the logged-in mark that storeSession made.
void LoginPageViewController::doRegister(const QString& name, const QString& pwd)
{
    QPointer<LoginPageViewController> self(this);
    platform::im::Client::shared().asyncRegisterNewAccount(
        name, pwd, [self, name](const platform::im::OptionalError& error) {
            bridge::hideLoading();
            if (!error) {
                if (self)
                    self->doLogin(name);
                return;
            }
            bridge::hideLoading();
            QString message = QStringLiteral("登录失败");
            switch (error->errorCode) {
            case platform::im::ErrorCode::UserAlreadyExists: message = QStringLiteral("登录失败,请重新登录"); break;
            case platform::im::ErrorCode::ServerTimeout: message = QStringLiteral("连接服务器超时!"); break;
            case platform::im::ErrorCode::ServerNotReachable: message = QStringLiteral("连接服务器失败!"); break;
            default: break;
            }
            showAlert(QString(), message, QStringLiteral("OK"));
            // The page stays, so the stored state must not say logged in:
            // the next launch would otherwise open the main tabs.
            LoginState::resetToLoggedOut();
        });
}

void LoginPageViewController::registerButtonClick()
{
    // The screen comes from a maker held in ShellScreens; if that is empty or returns null, the
    // tap opens nothing.
    if (auto& make = ShellScreens::shared().registration)
        if (ui::ViewController* screen = make())
            navigationController()->pushViewController(screen, true);
}

// The setting is written before the screen is made, so it is already there while the screen is
// built. The screen is presented in a navigation controller of its own, whereas registration is
// pushed on the current one.
void LoginPageViewController::resetPwd()
{
    defaults().setString(QStringLiteral("1"), QStringLiteral("resetpwd"));
    if (auto& make = ShellScreens::shared().resetPassword)
        if (ui::ViewController* screen = make())
            presentViewController(new ui::NavigationController(screen), true);
}

void LoginPageViewController::confirmDeleteAccount(const QString& name)
{
    // Kept as a member because the alert's callback brings only the alert and a button index.
    deleteName_ = name;
    auto* alert = new ui::AlertView(QStringLiteral("删除账号"), QStringLiteral("您确定要删除当前账号吗?"), this,
                                    QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->show();
}

// The page is also the delegate of the login failure alerts, so the title decides which alert was
// answered; it must stay the same as in confirmDeleteAccount. Button 1 is the confirming one,
// after cancel at 0.
void LoginPageViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    if (alert.title() == QStringLiteral("删除账号") && buttonIndex == 1) {
        bridge::deleteAccount(deleteName_);
        userName_->setText(QString(""));
        pwd_->setText(QString(""));
    }
}

} // namespace shell
