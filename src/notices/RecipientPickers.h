#pragma once
// The recipient pickers of the send flows: one frame (back and next buttons,
// the list request, check rows, select-all, the hand-over to the composer and
// the flow-flag pop) and nine pickers that each state their own rules.

#include "models/ReplyModels.h"
#include "platform/ui/controls/Button.h"
#include "serverclient/OAuthClient.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>
#include <QStringList>

#include <map>
#include <optional>

class FileItem_CheckTableCell_TwoPara;

namespace notices {

//! One row of a picker: a class, school, group or person.
struct PickerItem {
    bool isChecked = false;
    QString title;
    //! `classid` of a group row, `student_id` of a member row.
    QString id;
    QString count;
    QString order_des;
    QString name;
    QString ckflag;
    QString schoolId;
    QString memberType;
    QString bind;
    QStringList parentlist;
};

//! A titled group of rows (the school of classes or groups; one untitled
//! section in member pickers).
struct PickerSection {
    QString title;
    QList<PickerItem> rows;
};

//! Rows grouped by a name in the order each name first comes; a missing name
//! groups under the empty title.
void addToSection(QList<PickerSection>& sections, const QString& name, const PickerItem& item);

class RecipientPicker : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    QList<PickerSection> sections;
    ui::TableView* tableView = nullptr;
    QPointer<ui::View> tophead;
    int all_check = 0;
    std::optional<ui::IndexPath> selectedIndexPath;
    int selectedSection = -1;
    int count_s = -1;

    //! Member pickers: all rows of their one section.
    QList<PickerItem>& items();
    const PickerItem* itemAt(const ui::IndexPath& ip) const;

    void backPage();
    virtual void loadClassData() {}
    virtual void setSend() = 0;
    //! Chooses every row that can be chosen, or clears them all when they all are.
    void check_all();
    //! Every row that can be chosen is (and there is one): the header's tick.
    bool allChosen() const;
    //! The header's select-all control (null while no header shows).
    ui::Button* selectAllButton() const { return allButton_; }
    //! Texts of what a person sees on the row, as the row shows them.
    virtual bool canChoose(const PickerItem&) const { return true; }

    int numberOfSections(ui::TableView&) override { return int(sections.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    QString titleForHeader(ui::TableView&, int section) override;
    double heightForHeader(ui::TableView&, int section) override;
    ui::View* viewForHeader(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return true; }
    ui::CellEditingStyle editingStyleForRow(ui::TableView&, const ui::IndexPath&) override
    {
        return ui::CellEditingStyle::None;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    enum class Sort { Group, Member };
    struct Frame {
        Sort sort = Sort::Member;
        //! Messages in a text overlay on the picker's own view (else the app-wide one).
        bool ownOverlay = false;
        ui::Size nextButton{55, 55};
        QString background = QStringLiteral("find_pwd_bg.png");
        bool delayedReload = true;
        //! A list header with select-all (member pickers).
        bool selectAll = true;
        QString headerHint;
    };
    explicit RecipientPicker(const Frame& frame);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    virtual QString screenTitle() const = 0;
    //! The flow flag whose "0" closes the picker; empty for none.
    virtual QString watchedFlag() const { return {}; }
    virtual ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item);
    //! Group pickers: a tap on a row.
    virtual void groupTap(const ui::IndexPath& ip) {}
    //! Member pickers: after a row's check flipped.
    virtual void afterMemberTap() {}

    // The frame's steps.
    void showLoading();
    void hideLoading();
    void message(const QString& text);
    //! Code "0" or "获取数据失败"; hides the loading overlay first.
    bool replyOk(const QString& code);
    void transportFailed(const QString& text);
    //! One row chosen at a time (teacher groups, class-teacher classes, the contact teacher).
    void toggleSingle(const ui::IndexPath& ip);
    //! The single row chosen, after toggleSingle.
    PickerItem* chosenSingle();
    //! Selects the only row and taps it, as a person would on a one-row list.
    void autoAdvanceIfSingle();
    //! Writes the hand-over of the chosen rows and opens the composer; false
    //! (nothing written) when none qualifies.
    bool handOver(const std::function<bool(const PickerItem&)>& qualifies, const QString& classId,
                  const QString& emptyText, const std::function<QString(const PickerItem&)>& nameOf = {});
    //! Pushes a screen inside the guard the composer's push runs in.
    void guardedPush(const std::function<ui::ViewController*()>& make);
    void setRows(const QList<PickerItem>& rows);
    //! "下一步" at the right of the bar: sends on.
    void addNextButton(const ui::Size& size);
    //! Member pickers: keeps the reply's list, makes its rows and shows them.
    template <class Info, class ToItem>
    void showMembers(const QList<Info>& list, QList<Info>& tablist, ToItem toItem)
    {
        tablist = list;
        QList<PickerItem> rows;
        for (const Info& info : list)
            rows.append(toItem(info));
        setRows(rows);
        tableView->reloadData();
    }
    //! A list request's transport failure: the loading overlay goes and the
    //! transport message shows, while the picker is still there.
    serverclient::OAuthClient::Failure transportFailure();
    //! The one chosen group when it has members; else null, after saying so
    //! (in the app-wide overlay, or through message()).
    PickerItem* chosenGroupWithMembers(bool appWideMessage);
    //! Hands over the checked rows that can be chosen, or says "no people".
    void handOverChecked(const QString& classId, const std::function<QString(const PickerItem&)>& nameOf = {});
    //! Writes the hand-over of names and ids and opens the composer.
    void handOverTo(const QStringList& names, const QStringList& ids, const QString& classId);
    //! A member row: the name above, the second line beside it, the check.
    static FileItem_CheckTableCell_TwoPara* memberCell(const QString& first, const QString& second, bool checked);
    //! The member pickers that send on as soon as their only row is tapped.
    void sendIfOnlyRow();
    void cellBackground(ui::TableViewCell* cell, const ui::IndexPath& ip, const QString& first, const QString& other);
    //! One-of-many group pickers (teacher groups, class-teacher classes): a row
    //! with title, member count and check; a tap chooses it alone and sends on.
    ui::TableViewCell* singleGroupCell(const ui::IndexPath& ip, const PickerItem& item);
    void singleGroupTap(const ui::IndexPath& ip);

    Frame frame_;
    ui::Button* nextButton_ = nullptr;
    QPointer<ui::Button> allButton_;

private:
    //! The header's tick follows the rows.
    void showAllCheck();
};

//! The parent-group class picker's and others' need of the current system version.
double systemVersion();

// --- the nine pickers -------------------------------------------------------------

class ClassSelectViewController : public RecipientPicker {
    Q_OBJECT
public:
    ClassSelectViewController();
    void loadClassData() override;
    void setSend() override { nextBtnClicked(); }
    void nextBtnClicked();
    void handleData(const QList<ClassListInfo>& list);

protected:
    QString screenTitle() const override { return QStringLiteral("班级通知"); }
    void viewWillAppear(bool animated) override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
    void groupTap(const ui::IndexPath& ip) override;
};

class StudentSelectViewController : public RecipientPicker {
    Q_OBJECT
public:
    StudentSelectViewController();
    QString classId;
    QList<StudentInfo> tablist;
    void loadClassData() override;
    void setSend() override;
    bool canChoose(const PickerItem& item) const override { return !item.id.isEmpty(); }

protected:
    QString screenTitle() const override { return QStringLiteral("班级通知"); }
    QString watchedFlag() const override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
};

class SchoolSelectViewController : public RecipientPicker {
    Q_OBJECT
public:
    SchoolSelectViewController();
    QList<LimitSchoolModel> items;
    std::optional<ui::IndexPath> m_selectIndexPath;
    void setSend() override;

protected:
    void viewDidLoad() override;
    QString screenTitle() const override;
    QString watchedFlag() const override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
    void groupTap(const ui::IndexPath& ip) override;
};

class AllTeacherSelectViewController : public RecipientPicker {
    Q_OBJECT
public:
    AllTeacherSelectViewController();
    LimitSchoolModel schoolModel;
    QList<GetAllTeacherInfo> tablist;
    void loadClassData() override;
    void setSend() override;
    bool canChoose(const PickerItem& item) const override { return item.order_des.size() > 1; }

protected:
    void viewDidLoad() override;
    QString screenTitle() const override { return title(); }
    QString watchedFlag() const override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
    void afterMemberTap() override;
};

class TeacherGroupViewController : public RecipientPicker {
    Q_OBJECT
public:
    TeacherGroupViewController();
    QString flag;
    void loadClassData() override;
    void handleData(const QList<GroupTeacherInfo>& list);
    void setSend() override;

protected:
    QString screenTitle() const override;
    QString watchedFlag() const override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
    void groupTap(const ui::IndexPath& ip) override;
};

class TeacherGroupMemberViewController : public RecipientPicker {
    Q_OBJECT
public:
    TeacherGroupMemberViewController();
    QString flag;
    QList<GroupTeacherMemberInfo> tablist;
    void loadClassData() override;
    void setSend() override;
    //! The second line of a member row.
    QString secondLine(const PickerItem& item) const;

protected:
    void viewDidLoad() override;
    QString screenTitle() const override;
    QString watchedFlag() const override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
    void afterMemberTap() override;
};

class MyClassTeacherViewController : public RecipientPicker {
    Q_OBJECT
public:
    MyClassTeacherViewController();
    QString flag;
    void loadClassData() override;
    void handleData(const QList<ClassListInfo>& list);
    void setSend() override;

protected:
    QString screenTitle() const override;
    QString watchedFlag() const override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
    void groupTap(const ui::IndexPath& ip) override;
};

class MyClassTeacherMemberViewController : public RecipientPicker {
    Q_OBJECT
public:
    MyClassTeacherMemberViewController();
    QString flag;
    QString classId;
    QList<MyClassMemberInfo> tablist;
    void loadClassData() override;
    void setSend() override;
    bool canChoose(const PickerItem& item) const override { return contact() || item.order_des.size() >= 2; }
    bool contact() const { return flag == QLatin1String("linkTeacher"); }

protected:
    void viewDidLoad() override;
    QString screenTitle() const override;
    QString watchedFlag() const override;
    ui::TableViewCell* makeCell(const ui::IndexPath& ip, const PickerItem& item) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
};

//! The parent-group class picker: the classes of one school in collapsible
//! grade sections; single classes, whole grades or everything.
class ChooseTableView : public RecipientPicker {
    Q_OBJECT
public:
    ChooseTableView();
    std::optional<LimitSchoolModel> selectSchool;
    QList<ClassListInfo> tablist;
    QStringList classNameArr;
    std::map<QString, QList<ClassListInfo>> classDict;
    QStringList expendArray;
    //! The selection: the key "grade,class" of each picked class.
    std::map<QString, QString> dic;
    bool allChecked = false;
    ui::Button* selectAllBtn = nullptr;

    void loadClassData() override;
    void handleData(const QList<ClassListInfo>& list);
    void setSend() override;
    void check_all();
    void headerButtonOnClick(int section);
    void headerTap(int section);
    void pickClass(int section, int row);
    static QString selectionKey(int grade, int klass);
    bool gradeSelected(int section) const;

    int numberOfSections(ui::TableView&) override { return int(classNameArr.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    QString titleForHeader(ui::TableView&, int) override { return {}; }
    double heightForHeader(ui::TableView&, int) override { return 44; }
    double heightForFooter(ui::TableView&, int) override { return 2; }
    ui::View* viewForHeader(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return false; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;
    //! Its band and table are placed below the bars when the view loads.
    void viewWillAppear(bool) override {}
    QString screenTitle() const override { return QStringLiteral("群发家长通知"); }
    QString watchedFlag() const override;

private:
    QList<ClassListInfo>& gradeClasses(int section);
};

} // namespace notices
