/*
 * Declares the pages of the bind-kids flow, their list cells and one small delegate interface per
 * page. A page receives its data through reloadView or public maps and reports the user's choice
 * through its delegate, so the pages know nothing of each other or of the server. The controller
 * implements all three interfaces and moves the flow along.
 */
#pragma once

#include "platform/ui/lists/TableView.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace ui {
class Button;
class Label;
class TextField;
}

class BindKidsClassViewDelegate {
public:
    virtual ~BindKidsClassViewDelegate() = default;
    // Receives the map of the tapped row, as it stands in the grouped list.
    virtual void selectClass(const QVariantMap& entry) = 0;
};
class BindKidsStudentViewDelegate {
public:
    virtual ~BindKidsStudentViewDelegate() = default;
    virtual void selectStudent(const QVariantMap& student) = 0;
};
class BindKidsBindViewDelegate {
public:
    virtual ~BindKidsBindViewDelegate() = default;
    // Called with text that has passed the length and emoji checks; whether it matches the child
    // is for the receiver to find out.
    virtual void bindStudent(const QString& text) = 0;
};

class BindKidsClassListTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    BindKidsClassListTableViewCell();
    // Does not react to taps itself; the row does.
    ui::Button* statusBtn = nullptr;
    ui::Label* gradeLabel = nullptr;
    ui::Label* classLabel = nullptr;
};

class BindKidsStudentListTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    BindKidsStudentListTableViewCell();
    ui::Button* statusBtn = nullptr;
    ui::Label* studentLabel = nullptr;
};

//! Step 1: the parent's classes by school.
class BindKidsClassView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit BindKidsClassView(const ui::Rect& frame, QWidget* parent = nullptr);
    void reloadView(const QVariantList& classes);
    // Gives the section index of a school, or -1.
    int findSchoolName(const QString& name) const;

    // Not owned, and may stay null: a tap then just deselects the row.
    BindKidsClassViewDelegate* delegate = nullptr;
    // One map per school with "name" and "array", not the flat list that reloadView takes.
    QVariantList m_array;
    ui::TableView* m_tableView = nullptr;

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 44; }
    // Has to agree with the height of the view that viewForHeader builds.
    double heightForHeader(ui::TableView&, int) override { return 44; }
    ui::View* viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
};

//! Step 2: the class's students in A to Z sections, with a 27-button index bar.
class BindKidsStudentsView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit BindKidsStudentsView(const ui::Rect& frame, QWidget* parent = nullptr);
    void reloadView(const QVariantList& students);
    void alphaBtnClicked(ui::Button* button);

    BindKidsStudentViewDelegate* delegate = nullptr;
    // One map per section, with the heading under "letter" and the students under "array".
    QVariantList m_array;
    ui::TableView* m_tableView = nullptr;
    // Holds the letter buttons, whose tags run from 10 to 36.
    ui::View* m_buttonView = nullptr;

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 44; }
    double heightForHeader(ui::TableView&, int) override { return 20; }
    double heightForFooter(ui::TableView&, int) override { return 0.1; }
    ui::View* viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    void scrollToSection(int section);
};

//! Step 3: the last six characters of the child's identity card.
class BindKidsBindView : public ui::View {
    Q_OBJECT
public:
    explicit BindKidsBindView(const ui::Rect& frame, QWidget* parent = nullptr);
    // Reads classDic and stuDic, so call it again after changing either; setting the maps alone
    // does not update the labels.
    void reloadView();
    void bindBtnClicked();
    // Works on the text before the edit and changes nothing in the field itself.
    bool shouldChangeCharacters(int position, int length, const QString& replacement);

    BindKidsBindViewDelegate* delegate = nullptr;
    QVariantMap classDic;
    QVariantMap stuDic;
    ui::Label* m_schoolLabel = nullptr;
    ui::Label* m_classLabel = nullptr;
    ui::Label* m_studentLabel = nullptr;
    ui::TextField* m_textField = nullptr;
    ui::Button* bindButton = nullptr;
};
