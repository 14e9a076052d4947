#pragma once

#include "foundation/screens/BaseViewControllers.h"

#include <QPointer>
#include <QVariantMap>

namespace ui {
class Button;
class Label;
class View;
}

//! Told after a class password was saved.
class EditClassPasswordViewControllerDelegate {
public:
    virtual ~EditClassPasswordViewControllerDelegate() = default;
    virtual void classPwdChanged() = 0;
};

//! "班级口令": a head or deputy head teacher switches the class's join
//! password on or off and draws a new six-digit one.
class EditClassPasswordViewController : public QKBaseViewController {
    Q_OBJECT
public:
    EditClassPasswordViewController();

    //! The class's joined-list entry ("schoolname", "gradename", "classname", "classid", "classpwd").
    QVariantMap dic;
    //! Not owned; a QObject-based delegate that goes away is not called.
    void setDelegate(EditClassPasswordViewControllerDelegate* delegate, QObject* lifetime = nullptr);

    void initNavigationBar();
    void initView();
    void initPasswordBackView();
    void backBtnClicked();
    void yesBtnClicked();
    void noBtnClicked();
    void changeBtnClicked();
    void saveBtnClicked();
    static QString getPwd();

    ui::Button* yesButton = nullptr;
    ui::Button* noButton = nullptr;
    ui::View* passwordBackView = nullptr;
    ui::Label* pwdLabel = nullptr;
    ui::Button* saveButton = nullptr;
    ui::Button* changeButton = nullptr;

protected:
    void viewDidLoad() override;

private:
    void select(bool yes);
    EditClassPasswordViewControllerDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateLifetime_;
    bool delegateTracked_ = false;
};
