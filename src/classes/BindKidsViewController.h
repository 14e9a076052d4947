/*
 * Declares the screen that takes a parent through binding a child, and the interface it uses to
 * report success. The screen implements the delegate interfaces of its three pages, so their
 * selections arrive here as calls. A caller sets the public inputs before the view loads, because
 * viewDidLoad reads them.
 */
#pragma once

#include "classes/BindKidsViews.h"
#include "foundation/screens/BaseViewControllers.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

//! Told after a successful bind (the spelling is the protocol's own).
class BindKidsViewControllerDeleagte {
public:
    virtual ~BindKidsViewControllerDeleagte() = default;
    // Called just before the screen pops itself; not called when enterFormAddClass is set.
    virtual void bindKidsFinished() = 0;
};

//! "绑定子女": class, student, identity-card check, bind.
class BindKidsViewController : public QKBaseViewController,
                               public BindKidsClassViewDelegate,
                               public BindKidsStudentViewDelegate,
                               public BindKidsBindViewDelegate {
    Q_OBJECT
public:
    BindKidsViewController();

    // The ungrouped class entries; the class page does the grouping by school.
    QVariantList m_array;
    QVariantMap currentClassDic;
    // When true, currentClassDic must already hold the class, since its "classid" is requested at
    // load.
    bool enterFormAddClass = false;
    //! Not owned; `lifetime` (when given) tells whether it is still there.
    void setDelegate(BindKidsViewControllerDeleagte* delegate, QObject* lifetime = nullptr);

    BindKidsClassView* m_classesView = nullptr;
    BindKidsStudentsView* m_studentsView = nullptr;
    BindKidsBindView* m_bindView = nullptr;
    QVariantMap m_currentStudentDic;

    void initNavigationBar();
    void initTableView();
    void backBtnClicked();
    void bindOneChild();

    void selectClass(const QVariantMap& entry) override;
    void selectStudent(const QVariantMap& student) override;
    void bindStudent(const QString& text) override;

protected:
    void viewDidLoad() override;

private:
    BindKidsViewControllerDeleagte* delegate_ = nullptr;
    QPointer<QObject> delegateLifetime_;
    // Records that a lifetime object was given, even after that object has gone.
    bool delegateTracked_ = false;
};
