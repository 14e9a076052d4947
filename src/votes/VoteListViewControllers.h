#pragma once
// The two vote lists: the votes addressed to the user, and the user's own
// votes (delete unpublished ones, create a new one). Both show a date row
// before each vote, page from the server and reload their first page when
// they next come into view after the vote lists were told to.

#include "models/reply/VoteModels.h"
#include "votes/VoteScreen.h"
#include "platform/ui/lists/TableView.h"

#include <variant>

namespace ui {
class EmptyView;
class RefreshFooter;
class RefreshHeader;
}

namespace serverclient {
class JSONReplyOperation;
struct ServerError;
} // namespace serverclient
class VoteCell;

namespace votes {

//! A row: the start date (a text) or the vote.
using VoteRow = std::variant<QString, VotesInfo>;

class VoteListBase : public VoteScreen, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    VoteListBase(const QString& title, bool isFromVoteList, QObject* parent = nullptr);
    ~VoteListBase() override;

    QList<VoteRow> m_array;
    int mOffset = 0;
    bool isNeedReflesh = false;

    void setRefleshFlag() { isNeedReflesh = true; }
    void refleshHeade();
    void refleshFooter();
    void loadData();
    ui::TableView* tableView() const { return table_; }
    ui::RefreshHeader* refreshHeader() const { return header_; }
    //! The load-more footer while the last page was full.
    ui::RefreshFooter* refreshFooter() const { return footer_; }

    int numberOfRows(ui::TableView&, int) override { return int(m_array.size()); }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath& ip) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

    static constexpr int kPageSize = 10;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    //! Asks for a page after the anchor (empty anchors: the first page).
    virtual void requestPage(const QString& lastId, const QString& lastClassId) = 0;
    void pageArrived(const VotesList& page);
    void pageFailed();
    //! The reply and failure callbacks of a page request, holding the screen weakly.
    std::function<void(const VotesList&)> onPage();
    std::function<void(serverclient::JSONReplyOperation*, const serverclient::ServerError&)> onPageFailed();
    virtual void configure(VoteCell* cell) {}
    virtual void pageShown() {}

private:
    bool fromVoteList_;
    ui::TableView* table_ = nullptr;
    ui::RefreshHeader* header_ = nullptr;
    ui::RefreshFooter* footer_ = nullptr;
};

} // namespace votes

//! The votes addressed to the user.
class VotesListViewController : public votes::VoteListBase {
    Q_OBJECT
public:
    explicit VotesListViewController(QObject* parent = nullptr);
    //! Shown when the server grants the right to create votes.
    ui::Button* personInfoBtn = nullptr;
    void MyVoteInfoAction();
    //! Back to the root screen.
    void backAction() override;

protected:
    void viewDidLoad() override;
    void requestPage(const QString& lastId, const QString& lastClassId) override;
};

//! The user's own votes.
class MyVoteViewController : public votes::VoteListBase {
    Q_OBJECT
public:
    explicit MyVoteViewController(QObject* parent = nullptr);
    ui::Button* addNewBtn = nullptr;
    VotesInfo mToBeDeleteInfo;
    void addNewVoteAction();
    //! The delete button of a row: asks first.
    void deleteVote(const VotesInfo& vote);
    ui::EmptyView* emptyView() const { return empty_; }

protected:
    void viewDidLoad() override;
    void requestPage(const QString& lastId, const QString& lastClassId) override;
    void configure(VoteCell* cell) override;
    void pageShown() override;

private:
    void confirmedDelete();
    ui::EmptyView* empty_ = nullptr;
};
