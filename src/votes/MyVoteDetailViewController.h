#pragma once
// One vote: answered by a voter (one or several options, once) or published by
// its creator, with the results as the vote allows and, for the creator, a
// summary box. The page is rebuilt whole from the screen's state after every
// reply and recipient tap.

#include "models/reply/VoteModels.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/TableView.h"
#include "votes/VoteScreen.h"

#include <QMap>

#include <optional>

namespace ui {
class Button;
class ScrollView;
class View;
}

class MyVoteDetailViewController : public votes::VoteScreen,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
    Q_OBJECT
public:
    explicit MyVoteDetailViewController(QObject* parent = nullptr);

    std::optional<VotesInfo> mVotesInfo;
    QString voteId;
    QString usergroupid;
    bool isCanvote = false;
    QList<VotesrptInfo> votesrptlist;
    QMap<QString, bool> voteSelectAry;
    QList<VotesreceiversInfo> votesreceiverslist;
    bool isOpenRecevier = false;

    ui::ScrollView* mScrollerView = nullptr;
    ui::View* voteBgView = nullptr;
    ui::Button* voteBtn = nullptr;

    void loadData();
    //! The chosen options' ids joined with ",".
    QString getSelectItemID() const;
    void DoneAction();
    //! Throws the page away and builds it again from the state.
    void initScrollView();

    // The page's parts, for the screen's users and tests.
    ui::TableView* optionsTable() const { return options_; }
    ui::TableView* recipientsTable() const { return recipients_; }
    ui::CollectionView* pictureGrid() const { return pictures_; }
    ui::View* headerBlock() const { return header_; }
    ui::View* summaryBox() const { return summary_; }
    //! The options table's footer line (voters only).
    QString footerText() const;

    static constexpr int kOptionsTag = 101;
    static constexpr int kRecipientsTag = 102;

    int numberOfRows(ui::TableView& table, int) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    int numberOfItems(ui::CollectionView&, int) override;
    ui::CollectionViewCell* cellForItem(ui::CollectionView& grid, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& grid, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void optionTapped(int row);
    double optionRowHeight(int row) const;
    //! A ballot or a publish on its way; a ballot that was taken.
    bool voted_ = false;
    //! The voter's look once the ballot is in: no button, the footer says so.
    void showVoted(const VotesInfo& vote);
    ui::TableView* options_ = nullptr;
    ui::TableView* recipients_ = nullptr;
    ui::CollectionView* pictures_ = nullptr;
    ui::View* header_ = nullptr;
    ui::View* summary_ = nullptr;
    ui::Label* footer_ = nullptr;
    QList<double> rowHeights_;
    ui::Label* titleLab_ = nullptr;
    ui::Label* textLab_ = nullptr;
    ui::Label* kindLab_ = nullptr;
    ui::View* line_ = nullptr;
};

//! After a ballot: the vote's title and the way back to the vote list (which
//! then reloads) or, opened some other way, to the root screen.
class VoteSucessViewController : public votes::VoteScreen {
    Q_OBJECT
public:
    explicit VoteSucessViewController(QObject* parent = nullptr);
    QString titles;
    ui::Label* titleLab = nullptr;
    ui::Button* backButton = nullptr;
    void backToRootAction();

protected:
    void viewDidLoad() override;
};
