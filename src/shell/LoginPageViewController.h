#pragma once

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
}

namespace serverclient {
class OAuthToken_new;
}

namespace shell {

//! The login page: login name and password, the platform login, the session
//! written to the store, then the instant-messaging login (registering the
//! account when the service does not know it) and `loginStateChange`.
class LoginPageViewController : public ui::ViewController, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    LoginPageViewController();

    // Actions.
    void login();
    void registerButtonClick();
    void resetPwd();
    void backtap();

    // Steps of its own.
    void doLogin(const QString& userId);
    void doRegister(const QString& name, const QString& pwd);

    ui::TextField* userName() const { return userName_; }
    ui::TextField* pwd() const { return pwd_; }
    ui::Button* loginButton() const { return loginButton_; }
    ui::Button* registerButton() const { return registerButton_; }
    ui::Button* resetButton() const { return resetButton_; }
    ui::Label* label_bottom() const { return label_bottom_; }

    //! Longest text of either field.
    static constexpr int kMaxLength = 30;
    //! How far the page rises while a field edits (at least; see keyboardLift).
    static constexpr double kKeyboardLift = 130;
    //! Room kept between the lowest button and the keyboard on short screens.
    static constexpr double kKeyboardGap = 10;
    //! The header's titles fade out within this part of the rise, before it
    //! takes them under the status bar.
    static constexpr double kHeaderFade = 0.12;
    //! How far the page rises while `field` edits: kKeyboardLift, or more where
    //! the keyboard would still cover "登录", "注册" or "忘记密码?".
    double keyboardLift(ui::TextField* field) const;

    //! Asks whether to delete the saved account `name` ("删除账号"); on
    //! "确定" its rows go and both fields are emptied. No list of saved
    //! accounts is shown, so nothing on the page opens it yet.
    void confirmDeleteAccount(const QString& name);

    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void textFieldDidChange();
    void raiseForKeyboard(ui::TextField* field);
    void lowerAfterKeyboard();
    bool shouldChange(ui::TextField* field, int position, int length, const QString& replacement);
    //! Steps 1 to 20 of a successful login; false (nothing more done) when the
    //! disk did not take the session.
    bool storeSession(const serverclient::OAuthToken_new& reply);
    static void showAlert(const QString& title, const QString& message, const QString& button,
                          ui::AlertViewDelegate* delegate = nullptr);
    static void postLoginStateChange();

    ui::TextField* userName_ = nullptr;
    ui::TextField* pwd_ = nullptr;
    ui::Label* label_bottom_ = nullptr;
    ui::ImageView* top_bg_ = nullptr;
    QList<ui::Label*> headerTitles_; // "家校通" and "登录" on the header
    ui::Button* loginButton_ = nullptr;
    ui::Button* registerButton_ = nullptr;
    ui::Button* resetButton_ = nullptr;
    QString deleteName_;
};

} // namespace shell
