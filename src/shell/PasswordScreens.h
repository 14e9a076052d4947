#pragma once

#include "platform/ui/screens/ViewController.h"

#include <QPointer>

#include <memory>

namespace ui {
class Button;
class Label;
class Switch;
class TextField;
}

namespace shell {

class CodeCountdown;

//! The password rules of the account screens.
namespace passwordRules {
//! Every character an ASCII letter or digit (the empty text passes).
bool onlyLettersAndNumbers(const QString& text);
//! The first rule a new password breaks, as the message the screens show
//! ("新密码不能少于8位！" ...), or a null text when it keeps them all.
QString problemWithNewPassword(const QString& password);
}

//! Gives a modally shown account screen's bar the app's look ("titleBar").
void styleModalBar(ui::ViewController* screen, bool tinted);

//! "修改密码": the old password, the new one twice, checked here and sent to
//! the server; on success the saved password follows and the screen closes
//! a second later.
class ChangePwdViewController : public ui::ViewController {
    Q_OBJECT
public:
    ChangePwdViewController();
    void resetPwd();
    void backPage();
    void keyTap();

    ui::TextField* old_pwd = nullptr;
    ui::TextField* pwd = nullptr;
    ui::TextField* reNew_Pwd = nullptr;
    ui::Button* configerBtn = nullptr;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

//! "忘记密码", first step: the mobile number, a verification code sent to it,
//! and the hand-over of both to the new-password step.
class ResetPwdViewController : public ui::ViewController {
    Q_OBJECT
public:
    ResetPwdViewController();
    ~ResetPwdViewController() override;
    void getDentify();
    void resetPwd();
    void backPage();
    void keyTap();

    ui::TextField* userName = nullptr;
    ui::TextField* dentify = nullptr;
    ui::TextField* theNewPwd = nullptr;
    ui::TextField* reNewPwd = nullptr;
    ui::Switch* isTearch = nullptr;
    ui::Label* getVCode = nullptr;
    ui::Button* nextBtn = nullptr;
    //! The number the last code was sent to.
    QString phone() const { return phone_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    QString phone_;
    std::unique_ptr<CodeCountdown> countdown_;
};

//! "忘记密码", second step: the new password twice, sent with the mobile
//! number and the code of the first step.
class SetPwdViewController : public ui::ViewController {
    Q_OBJECT
public:
    SetPwdViewController();
    void resetPwd();
    void backPage();
    void keyTap();

    ui::TextField* userName = nullptr; //!< the new password
    ui::TextField* dentify = nullptr;  //!< the new password again
    ui::TextField* theNewPwd = nullptr;
    ui::TextField* reNewPwd = nullptr;
    ui::Switch* isTearch = nullptr;
    ui::Button* okBtn = nullptr;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString vCode_;
    QString phone_;
};

} // namespace shell
