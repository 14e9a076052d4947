/*
 * Fills a table with alternating date and vote rows, fetched page by page. Pulling the header or
 * footer sets mOffset and calls loadData, which takes its anchor from the last row and leaves the
 * request to the subclass's requestPage. The reply returns through onPage to pageArrived, which
 * replaces or extends m_array. One subclass lists the votes addressed to the user; the other lists
 * the user's own and adds deletion and an empty view. Server callbacks hold the screen weakly, as
 * they may arrive after it is gone.
 */
#include "votes/VoteListViewControllers.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/EmptyView.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/RefreshControl.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/ReplyRule.h"
#include "votes/CreateNewVoteViewController.h"
#include "votes/MyVoteDetailViewController.h"
#include "votes/VoteReplies.h"
#include "votes/cells/VoteCells.h"

#include <QPointer>

using namespace ui;
using namespace serverclient;

namespace votes {

// isFromVoteList is true for the votes addressed to the user: it adds the class id to the paging
// anchor and becomes isCanvote on the detail screen.
VoteListBase::VoteListBase(const QString& title, bool isFromVoteList, QObject* parent)
    : VoteScreen(title, parent), fromVoteList_(isFromVoteList)
{
}

VoteListBase::~VoteListBase()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void VoteListBase::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    table_ = new TableView(Rect(0, kBarHeight, view()->width(), view()->height() - kBarHeight), TableViewStyle::Plain,
                           view());
    table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table_->setSeparatorStyle(CellSeparatorStyle::None);
    table_->setBackgroundColor(QColor(228, 231, 234));
    table_->registerCell(QString::fromLatin1(VoteCell::kReuseIdentifier), [] { return new VoteCell(); });
    table_->registerCell(QString::fromLatin1(VoteTimeCell::kReuseIdentifier), [] { return new VoteTimeCell(); });
    table_->setDataSource(this);
    table_->setDelegate(this);
    // Each subclass starts the first load at the end of its own viewDidLoad, so the flag starts
    // clear and the first appearance does not ask again.
    isNeedReflesh = false;
    QPointer<VoteListBase> self(this);
    // The notification only raises the flag; the reload waits for viewDidAppear, so several
    // notifications in a row cost one reload.
    platform::NotificationCenter::defaultCenter().addObserver(this, kRefreshVoteList, [self](const auto&) {
        if (self)
            self->setRefleshFlag();
    });
    header_ = new RefreshHeader(table_, QStringLiteral("table"));
    header_->onRefresh = [self] {
        if (self)
            self->refleshHeade();
    };
}

void VoteListBase::viewDidAppear(bool animated)
{
    VoteScreen::viewDidAppear(animated);
    if (!isNeedReflesh)
        return;
    isNeedReflesh = false;
    if (header_) {
        header_->endRefreshing();
        header_->beginRefreshing();
    }
}

void VoteListBase::refleshHeade()
{
    mOffset = 0;
    loadData();
}

void VoteListBase::refleshFooter()
{
    // Counts rows, not votes: one full page of 10 votes gives 20. The number is not sent to the
    // server; only whether it is above zero matters, to pick the anchor and to choose between
    // replacing and appending.
    mOffset = int(m_array.size());
    loadData();
}

void VoteListBase::loadData()
{
    QString id, classId;
    // Each date row is followed by its vote, so the last row is a vote and can serve as the
    // anchor. With an empty list both ids stay empty, which asks for the first page.
    if (mOffset > 0 && !m_array.isEmpty())
        if (const auto* last = std::get_if<VotesInfo>(&m_array.last())) {
            id = last->ID;
            if (fromVoteList_)
                classId = last->classid;
        }
    requestPage(id, classId);
}

void VoteListBase::pageArrived(const VotesList& page)
{
    // A full page suggests there is more: 10 votes keep the footer, 9 remove it. If the total is
    // exactly 20, a third request brings an empty page and the footer goes then.
    if (page.votelist.size() >= kPageSize) {
        if (!footer_) {
            footer_ = new RefreshFooter(table_);
            QPointer<VoteListBase> self(this);
            footer_->onRefresh = [self] {
                if (self)
                    self->refleshFooter();
            };
        }
    } else if (footer_) {
        footer_->free();
        // Cleared along with the footer because the code below and pageFailed test this pointer
        // before using it.
        footer_ = nullptr;
    }
    QList<VoteRow> rows;
    for (const VotesInfo& vote : page.votelist) {
        // Votes that share a start date still get a date row each; confirmedDelete relies on this
        // pairing.
        rows.append(vote.startdate);
        rows.append(vote);
    }
    if (mOffset < 1)
        m_array = rows;
    else
        m_array.append(rows);
    // Runs once m_array is settled, since MyVoteViewController's override judges from it whether
    // the list is empty.
    pageShown();
    table_->reloadData();
    header_->endRefreshing();
    if (footer_)
        footer_->endRefreshing();
}

std::function<void(const VotesList&)> VoteListBase::onPage()
{
    QPointer<VoteListBase> self(this);
    return [self](const VotesList& page) {
        if (self)
            self->pageArrived(page);
    };
}

std::function<void(JSONReplyOperation*, const ServerError&)> VoteListBase::onPageFailed()
{
    QPointer<VoteListBase> self(this);
    return [self](JSONReplyOperation*, const ServerError&) {
        if (self)
            self->pageFailed();
    };
}

// Only the spinners stop; the rows and the footer stay as they were, so the user can pull again.
void VoteListBase::pageFailed()
{
    header_->endRefreshing();
    if (footer_)
        footer_->endRefreshing();
}

TableViewCell* VoteListBase::cellForRow(TableView& table, const IndexPath& ip)
{
    const VoteRow& row = m_array[ip.row];
    if (const auto* date = std::get_if<QString>(&row)) {
        auto* cell = static_cast<VoteTimeCell*>(
            table.dequeueReusableCell(QString::fromLatin1(VoteTimeCell::kReuseIdentifier), ip));
        cell->cellVithTime(*date);
        return cell;
    }
    auto* cell = static_cast<VoteCell*>(table.dequeueReusableCell(QString::fromLatin1(VoteCell::kReuseIdentifier), ip));
    // Cells are reused, so a callback left from an earlier use is dropped first; configure then
    // sets a new one where the list allows deletion.
    cell->deleteVoteCallBack = nullptr;
    cell->cellViewVoteInfo(std::get<VotesInfo>(row), fromVoteList_);
    configure(cell);
    return cell;
}

double VoteListBase::heightForRow(TableView&, const IndexPath& ip)
{
    return std::holds_alternative<QString>(m_array[ip.row]) ? 25 : 155;
}

void VoteListBase::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    // Date rows hold no vote, so a tap on one only clears the selection.
    const auto* vote = std::get_if<VotesInfo>(&m_array[ip.row]);
    if (!vote || !navigationController())
        return;
    auto* detail = new MyVoteDetailViewController();
    // The detail screen gets its own copy, so m_array may be reloaded while it is open. Both
    // fields are set before the push, so they are ready when its view loads.
    detail->mVotesInfo = *vote;
    detail->isCanvote = fromVoteList_;
    navigationController()->pushViewController(detail, true);
}

} // namespace votes

// --- votes addressed to the user ---------------------------------------------------------

VotesListViewController::VotesListViewController(QObject* parent) : VoteListBase(QStringLiteral("投票调查"), true, parent) {}

void VotesListViewController::viewDidLoad()
{
    VoteListBase::viewDidLoad();
    QPointer<VotesListViewController> self(this);
    personInfoBtn = addBarButton(QStringLiteral("我的"), [self] {
        if (self)
            self->MyVoteInfoAction();
    });
    personInfoBtn->setAccessibilityLabel(QStringLiteral("我的投票"));
    // Stays hidden until the server's answer says otherwise, so a failed request leaves it hidden.
    personInfoBtn->setHidden(true);
    OAuthClient::sharedClient().checkvotesaddauthoritySuccess(
        [self](const QVariantMap& reply) {
            // Any other code keeps the button as it is.
            if (!self || !serverclient::replySucceeded(QVariant(reply)))
                return;
            // Going through text lets the number 1 and the string "1" both count; a missing field
            // reads as 0 and hides the button.
            self->personInfoBtn->setHidden(reply.value(QStringLiteral("authority")).toString().toInt() != 1);
        },
        [](JSONReplyOperation*, const ServerError&) {});
    refreshHeader()->beginRefreshing();
}

void VotesListViewController::requestPage(const QString& lastId, const QString& lastClassId)
{
    OAuthClient::sharedClient().getvoteslistbyuseridWithLastId(lastId, lastClassId, kPageSize, onPage(), onPageFailed());
}

void VotesListViewController::backAction()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popToRootViewController(true);
}

void VotesListViewController::MyVoteInfoAction()
{
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(new MyVoteViewController(), true);
}

// --- the user's own votes ----------------------------------------------------------------

MyVoteViewController::MyVoteViewController(QObject* parent) : VoteListBase(QStringLiteral("我的投票"), false, parent) {}

void MyVoteViewController::viewDidLoad()
{
    VoteListBase::viewDidLoad();
    QPointer<MyVoteViewController> self(this);
    addNewBtn = addBarButton(QStringLiteral("新建"), [self] {
        if (self)
            self->addNewVoteAction();
    });
    addNewBtn->setFrame(Rect(view()->width() - 58, 29, 50, 26));
    addNewBtn->setBackgroundColor(QColor(44, 181, 143));
    addNewBtn->setCornerRadius(5);
    addNewBtn->setBorder(0.5, QColor(209, 212, 214));
    addNewBtn->setFont(Font::systemFont(14));
    // Must exist before the refresh below, because pageShown uses it for each page that arrives.
    empty_ = new EmptyView();
    empty_->setImage(Image::named(QStringLiteral("vote_wfb.png")));
    empty_->setVerticalOffset(50);
    empty_->hide();
    refreshHeader()->beginRefreshing();
}

// This list needs no class id. No page size is sent either, so the footer rule in pageArrived
// rests on the server's pages holding kPageSize votes.
void MyVoteViewController::requestPage(const QString& lastId, const QString&)
{
    OAuthClient::sharedClient().getmyvoteslistbyuseridWithLastId(lastId, onPage(), onPageFailed());
}

void MyVoteViewController::pageShown()
{
    if (m_array.isEmpty())
        empty_->showIn(tableView());
    else
        empty_->hide();
}

void MyVoteViewController::configure(VoteCell* cell)
{
    QPointer<MyVoteViewController> self(this);
    cell->deleteVoteCallBack = [self](const VotesInfo& vote) {
        if (self)
            self->deleteVote(vote);
    };
}

void MyVoteViewController::addNewVoteAction()
{
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(new CreateNewVoteViewController(), true);
}

void MyVoteViewController::deleteVote(const VotesInfo& vote)
{
    // Kept as a copy because the list may be reloaded while the alert is open.
    mToBeDeleteInfo = vote;
    auto* alert = new AlertView(QStringLiteral("确定要删除该投票吗？"), QString(), nullptr, QStringLiteral("取消"));
    alert->addButton(QStringLiteral("删除"), this, [this] { confirmedDelete(); });
    alert->show();
}

void MyVoteViewController::confirmedDelete()
{
    votes::showLoading(QStringLiteral("加载中...."));
    // The callback works with this copy of the id, so a later change of mToBeDeleteInfo cannot
    // redirect it.
    const QString id = mToBeDeleteInfo.ID;
    QPointer<MyVoteViewController> self(this);
    OAuthClient::sharedClient().delvoteByvotesid(
        id,
        [self, id](const QVariantMap& reply) {
            // Comes before the test of self: the loading notice has to go even if the screen has
            // been closed meanwhile.
            votes::hideLoading();
            if (!votes::actionSucceeded(reply))
                return;
            votes::showContent(QStringLiteral("删除成功"));
            if (!self)
                return;
            // Searches by id because rows may have moved since the tap. With date A, vote A, date
            // B, vote B, deleting B removes index 3, then its date at index 2.
            for (int i = 0; i < self->m_array.size(); ++i) {
                const auto* v = std::get_if<VotesInfo>(&self->m_array[i]);
                if (!v || v->ID != id)
                    continue;
                self->m_array.removeAt(i);
                if (i > 0 && std::holds_alternative<QString>(self->m_array[i - 1]))
                    self->m_array.removeAt(i - 1);
                // The removals have shifted the indexes, so the loop must not go on.
                break;
            }
            self->pageShown();
            self->tableView()->reloadData();
        },
        [](JSONReplyOperation*, const ServerError&) { votes::hideLoading(); });
}
