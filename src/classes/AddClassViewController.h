/*
 * Declares the cell of the joined-class list and the screen that shows that list together with the
 * pages of the join wizard. The screen hands itself to `wizard` as its JoinWizardView, so control
 * runs both ways: the screen drives the wizard, and the wizard reports back through wizardMovedTo,
 * wizardReloaded and wizardJoined. Steps travel between them as plain ints, which pageForStep and
 * tableForStep turn into widgets. The same object is also data source and delegate for several
 * tables, so the table argument is what tells their callbacks apart.
 */
#pragma once

#include "classes/ClassesLogic.h"
#include "classes/EditClassPasswordViewController.h"
#include "classes/JoinWizard.h"
#include "foundation/screens/BaseViewControllers.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace ui {
// What this header names from here appears only as pointers, so forward declarations are enough; a
// source that calls into these controls includes their own headers.
class Button;
class ImageView;
class Label;
class TextField;
class View;
}

//! One row of the joined-class list.
class JoinedClassCell : public ui::TableViewCell {
    Q_OBJECT
public:
    JoinedClassCell(ui::CellStyle style, const QString& reuseIdentifier, double width);
    // The cell carries a reuse identifier, so it can come back for another entry; whatever the
    // previous entry left in the labels and buttons has to be overwritten here.
    void reloadData(const QVariantMap& entry);
    void hideBottomView(bool hide);

    ui::Label* schoolInfoLabel = nullptr;
    ui::Label* classInfoLabel = nullptr;
    ui::Label* typeInfoLabel = nullptr;
    ui::Label* remarkInfoLabel = nullptr;
    ui::Label* remarkLabel = nullptr;
    ui::Button* exitBtn = nullptr;
    ui::Button* modifyBtn = nullptr;
    // Gives access to the view but not to the pointer, so code outside the cell can restyle the
    // strip and cannot replace it.
    ui::View* strip() const { return strip_; }

private:
    ui::View* strip_ = nullptr;
    double width_ = 0;
};

//! "我的班级": the joined classes, and the join-a-class wizard with its form
//! as further pages of the same screen; the wizard's rules are `wizard`'s.
class AddClassViewController : public QKBaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::AlertViewDelegate,
                               public EditClassPasswordViewControllerDelegate,
                               public classes::JoinWizardView {
    Q_OBJECT
public:
    // QKBaseViewController has to stay first in the base list, because Qt's moc expects the
    // QObject base there; the plain interfaces follow it.
    AddClassViewController();

    bool pushStyle = false;
    bool showJoinedClass = true;
    bool showLoadingView = true;
    QVariantList joinedClasses;
    // Starts at -1, outside the range of list indexes, so that 0 stays usable as a real one.
    int m_markIndex = -1;
    ui::Label* m_noClassLabel = nullptr;

    //! The join wizard: its step, choices and lists.
    classes::JoinWizard wizard{this};
    //! The letters the school list's index shows.
    static QStringList& schoolFirstLetters() { return classes::JoinWizard::schoolFirstLetters(); }

    // Pages and controls.
    ui::View* joinedClassesView = nullptr;
    // The page and table pointers are null until the pages are built, and they are initialised
    // after `wizard`; a callback made while the wizard is still being constructed would find them
    // unset.
    ui::TableView* joinedClassesTableView = nullptr;
    ui::Button* firstJoinClassButton = nullptr;
    ui::View* schoolTypeView = nullptr;
    ui::TableView* schoolTypeTableView = nullptr;
    ui::View* schoolsView = nullptr;
    ui::TableView* schoolsTableView = nullptr;
    ui::View* classesView = nullptr;
    ui::TableView* classesTableView = nullptr;
    ui::View* rolesView = nullptr;
    ui::TableView* rolesTableView = nullptr;
    ui::View* coursesView = nullptr;
    ui::TableView* coursesTableView = nullptr;
    ui::Button* nextButton = nullptr;
    // The form page has no table field of its own beside it, unlike the list pages above.
    ui::View* joinClassView = nullptr;
    ui::View* classInfoView = nullptr;
    ui::Label* schoolLabel = nullptr;
    ui::Label* gradeClassLabel = nullptr;
    ui::View* joinCodeView = nullptr;
    ui::TextField* joinCodeField = nullptr;
    ui::View* commentsView = nullptr;
    ui::TextField* commentsField = nullptr;
    ui::Button* joinClassButton = nullptr;
    ui::View* schoolTypeHeaderView = nullptr;

    // The joined list.
    void joinedClassesHandle();
    void hideNoClassLabel(bool hide);
    void bringPageToFront(ui::View* page);
    void exitBtnClicked(ui::Button* sender);
    void modifyBtnClicked(ui::Button* sender);
    void sendRequestToModifyRemarkInfo(const QVariantMap& entry, const QString& text);
    // Forwards to the shared rule in `classes`, which the identity-card page of the bind-kids
    // screen uses too; changing that rule affects both screens.
    static bool isContainsEmoji(const QString& text) { return classes::isContainsEmoji(text); }
    void classPwdChanged() override;
    void modifyRemarkOrPassword(int row, const QString& text);
    void firstJoinClassesButtonClick(QObject* sender);
    void ontap();
    void backAction(QObject* sender);

    // The wizard.
    void wizardMovedTo(int step) override;
    void wizardReloaded(int step) override;
    void wizardJoined(bool asTeacher, const QVariantMap& handOver) override;
    void schoolTypeHeaderViewTap(double x);
    static QString firstLetterOfString(const QString& text) { return classes::firstLetterOfString(text); }

    // The join form.
    void joinClassViewShow();
    void joinClassButtonClick(QObject* sender);
    void backgroundClick();
    // Has the shape of a text field's shouldChangeCharacters hook: position and length give the
    // range about to be replaced, and the field still holds its old text. Position 3, length 2 and
    // "x" on "abcde" stand for a change to "abcx".
    bool commentsShouldChange(int position, int length, const QString& replacement);

    // Takes the same step number that the wizard passes to wizardMovedTo and wizardReloaded, so
    // the numbering here has to follow the wizard's.
    ui::View* pageForStep(int step) const;
    ui::TableView* tableForStep(int step) const;

    // Tables.
    int numberOfSections(ui::TableView& table) override;
    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    QString titleForHeader(ui::TableView& table, int section) override;
    QStringList sectionIndexTitles(ui::TableView& table) override;
    double heightForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForHeader(ui::TableView& table, int section) override;
    ui::View* viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;

private:
    ui::View* makePage();
    ui::TableView* makeTable(ui::View* page, int tag, double top = 0);
    void afterLoad(ui::TableView* table);
    void chooseRow(ui::TableView& table, const ui::IndexPath& ip);
    void stepBackTo(int step);
};
