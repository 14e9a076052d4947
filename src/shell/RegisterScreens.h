#pragma once

#include "platform/ui/screens/ViewController.h"

#include <memory>

namespace ui {
class Button;
class Label;
class TextField;
}

namespace shell {

class CodeCountdown;

//! Registration step 1: name, gender, mobile number and password; the server
//! says whether the number may register before step 2 opens.
class RegisterViewController : public ui::ViewController {
    Q_OBJECT
public:
    RegisterViewController();

    //! State of the last mobile-number check (shared by every step-1 screen).
    enum CheckState { CheckUnreachable = 0, CheckAccepted = 1, CheckRefused = 2, CheckRunning = 3 };
    static int phoneNumCheck;

    void maleButtonClick();
    void femaleButtonClick();
    void checkMobile();
    void nextButtonClick();
    void backgroundClick();

    ui::TextField* nameField = nullptr;
    ui::Button* maleButton = nullptr;
    ui::Button* femaleButton = nullptr;
    ui::TextField* phoneNumField = nullptr;
    ui::TextField* passwordField = nullptr;
    ui::Button* nextButton = nullptr;
    bool isMale = true;

    //! The first rule a registration password breaks, as its message, or null.
    static QString passwordProblem(const QString& password);

protected:
    void viewDidLoad() override;

private:
    //! Checks the number; `then` runs with the outcome when the server answered
    //! (or could not be reached). False when the number is not 11 characters.
    bool runCheck(std::function<void()> then);
    QString name_;
    QString phoneNum_;
    QString password_;
};

//! Registration step 2: the code sent by text message, its 300-second
//! countdown, and the registration itself.
class RegisterCodeViewController : public ui::ViewController {
    Q_OBJECT
public:
    RegisterCodeViewController(const QString& name, bool isMale, const QString& phoneNum, const QString& password);
    ~RegisterCodeViewController() override;

    //! The code of the last successful code request (shared by every step-2 screen).
    static QString codeStr;

    void sendCode();
    void reSendCodeTap() { sendCode(); }
    void nextButtonClick();
    void backgroundClick();

    ui::Label* phoneNumLabel = nullptr;
    ui::TextField* codeField = nullptr;
    ui::Label* resendCodeLabel = nullptr;
    ui::Button* nextButton = nullptr;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    QString name_;
    bool isMale_;
    QString phoneNum_;
    QString password_;
    bool bFirstLoad_ = true;
    std::unique_ptr<CodeCountdown> countdown_;
};

//! Registration step 3: the confirmation, and back to the login page.
class RegisterSuccessViewController : public ui::ViewController {
    Q_OBJECT
public:
    RegisterSuccessViewController();
    void enterButtonClick();
    ui::Button* enterButton = nullptr;

protected:
    void viewDidLoad() override;
};

} // namespace shell
