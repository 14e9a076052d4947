#pragma once
// The last step of creating a vote: the recipient classes (chosen school by
// school, grade by grade) and saving or publishing.

#include "models/reply/VoteCreateInfo.h"
#include "platform/ui/lists/TableView.h"
#include "votes/VoteScreen.h"

#include <QMap>

#include <memory>

namespace ui {
class Button;
class Label;
}

class CreateNewVoteMemberViewController : public votes::VoteScreen,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit CreateNewVoteMemberViewController(QObject* parent = nullptr);

    std::shared_ptr<VoteCreateInfo> mCreateInfo;
    //! The recipient classes, then the prompt row.
    QList<VoteCreateInfo::Member> memberList;
    QList<QImage> toBeupdateImageAry;
    int isToPublish = 0;

    static inline const QString kPrompt = QStringLiteral("选择发布对象");

    void saveAction() { addvote(0); }
    void openAction() { addvote(1); }
    void addvote(int publish);
    void addvoteWithVote();
    void memberSelect();
    //! The classes ticked on the class screen, merged in without repeats.
    void selectInfoCallBack(const QList<ClassListInfo>& classes);
    //! Uploads waiting pictures one by one, then saves (nothing fills the list today).
    void uploadImage();
    QString rowText(int row) const;
    ui::TableView* tableView() const { return table_; }

    int numberOfRows(ui::TableView&, int) override { return int(memberList.size()); }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 30; }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void rowButton(int row);
    ui::TableView* table_ = nullptr;
};

//! The schools among the classes a vote may be addressed to.
class SelectSchoolViewController : public votes::VoteScreen,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit SelectSchoolViewController(QObject* parent = nullptr);
    QList<std::shared_ptr<ClassListInfo>> mAlldata;
    //! One class standing for each school, in order of first appearance.
    QList<std::shared_ptr<ClassListInfo>> schoolArray;
    int selectRow = -1;
    ui::TableView* tableView() const { return table_; }

    int numberOfRows(ui::TableView&, int) override { return int(schoolArray.size()); }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    ui::TableView* table_ = nullptr;
};

//! One school's classes by grade: a tick per class, a mark per grade, select all.
class VoteMemberSelectViewController : public votes::VoteScreen,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit VoteMemberSelectViewController(QObject* parent = nullptr);

    //! The school's classes: the school screen's own records, so ticks stay on them.
    QList<std::shared_ptr<ClassListInfo>> gradeArray;
    std::function<void(const QList<ClassListInfo>&)> memberSelectCallBack;
    //! Grades in display order, by grade id.
    QStringList m_Key;
    QMap<QString, QList<std::shared_ptr<ClassListInfo>>> m_contentDic;
    QMap<QString, bool> m_OpenDic;
    QMap<QString, bool> m_SelectDic;
    QMap<QString, QString> m_gradeNames;
    bool isAllSelect = false;
    ui::Button* selectALlBtn = nullptr;
    ui::TableView* tableView() const { return table_; }

    void selectAllAction();
    void sureAction();
    void cancelAction();
    void gradeSelectAction(int section);
    void openOrColse(int section);
    //! The ticked classes, grade by grade, class by class.
    QList<ClassListInfo> tickedClasses() const;

    int numberOfSections(ui::TableView&) override { return int(m_Key.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 30; }
    double heightForHeader(ui::TableView&, int) override { return 30; }
    ui::View* viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    ui::TableView* table_ = nullptr;
};
