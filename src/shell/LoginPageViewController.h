#pragma once

#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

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
    ui::Label* label_bottom() const { return label_bottom_; }

    //! Longest text of either field.
    static constexpr int kMaxLength = 30;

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
    bool shouldChange(ui::TextField* field, int position, int length, const QString& replacement);
    void storeSession(const serverclient::OAuthToken_new& reply);
    static void showAlert(const QString& title, const QString& message, const QString& button,
                          ui::AlertViewDelegate* delegate = nullptr);
    static void postLoginStateChange();

    ui::TextField* userName_ = nullptr;
    ui::TextField* pwd_ = nullptr;
    ui::Label* label_bottom_ = nullptr;
    ui::ImageView* top_bg_ = nullptr;
    ui::Button* loginButton_ = nullptr;
    QString deleteName_;
};

} // namespace shell
