/*
 * Shows one vote in detail, either to a voter, who picks options and submits them, or to its
 * creator, who sees the settings and recipients and can publish it. The server replies store their
 * part in shared members (the vote, options, recipients, pictures), and initScrollView lays the
 * page out again from whatever has arrived, so replies may come in any order. The options table
 * and the recipients table are served by the same data source methods and told apart by tag.
 * Choices are kept by option id, apart from the options themselves, and DoneAction reads them when
 * the button is pressed. After an accepted ballot a small thank-you screen is pushed, which leads
 * back to the vote list if that is on the stack.
 */
#include "votes/MyVoteDetailViewController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "serverclient/OAuthClient.h"
#include "votes/BrowserPictureViewController.h"
#include "votes/VoteListViewControllers.h"
#include "votes/VoteReplies.h"
#include "votes/cells/VoteCells.h"
#include "votes/cells/VoteImageCell.h"

#include <QPointer>

#include <cmath>

using namespace ui;
using namespace serverclient;
using votes::heightForContent;
using votes::rgb;

namespace {

// A date that cannot be parsed gives an empty string, so the caller's label shows its caption with
// nothing after it.
QString deadline(const QString& enddate)
{
    const QDateTime d = VotesInfo::dateFromString(enddate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// The parent may be null: the header and footer labels of the options table are made that way and
// then handed to the table.
Label* pageLabel(const Rect& frame, const QString& text, double fontSize, const QColor& colour, QWidget* parent)
{
    auto* l = new Label(text, frame, parent);
    l->setFont(Font::systemFont(fontSize));
    l->setTextColor(colour);
    l->setTextAlignment(TextAlignment::Left);
    return l;
}

} // namespace

MyVoteDetailViewController::MyVoteDetailViewController(QObject* parent) : VoteScreen(QStringLiteral("投票详情"), parent) {}

void MyVoteDetailViewController::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    const double w = view()->width(), h = view()->height();
    mScrollerView = new ScrollView(Rect(0, kBarHeight, w, h - kBarHeight), view());
    mScrollerView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    mScrollerView->setBackgroundColor(rgb(228, 231, 234));
    // The bottom inset equals the 50 pixel height of the button bar laid over the scroll view, so
    // the end of the page can be scrolled clear of it.
    mScrollerView->setContentInset(EdgeInsets{0, 0, 50, 0});
    voteBgView = new View(Rect(0, h - 50, w, 50), view());
    voteBgView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    voteBgView->setBackgroundColor(QColor(245, 245, 245, 235));
    voteBtn = new Button(Rect(10, 5, w - 20, 40), voteBgView);
    voteBtn->setCornerRadius(5);
    voteBtn->setBorder(0.5, rgb(209, 212, 214));
    voteBtn->setBackgroundColor(rgb(44, 181, 143));
    voteBtn->setTitleColor(Qt::white);
    // The pointer turns null when the screen is destroyed, and each callback tests it before use.
    // The tap and the server replies can therefore arrive late without touching a dead object.
    QPointer<MyVoteDetailViewController> self(this);
    voteBtn->addAction(ControlEvent::TouchUpInside, [self] {
        if (self)
            self->DoneAction();
    });
    // Nothing to press until the vote's state is known.
    voteBgView->setHidden(true);
    voteBtn->setHidden(true);
    isOpenRecevier = false;
    // This seeds only the options known before loading. Those fetched later get an entry when they
    // are first chosen; until then lookups pass false as the default, so a missing id counts as
    // not chosen.
    voteSelectAry.clear();
    for (const VotesrptInfo& o : std::as_const(votesrptlist))
        voteSelectAry.insert(o.itemid, false);

    votes::showLoading(QStringLiteral("加载中...."));
    // A vote handed in beforehand is drawn at once. Otherwise it is fetched first, and loadData
    // has to wait for that reply because its requests need the vote's ID.
    if (!mVotesInfo) {
        OAuthClient::sharedClient().getvotesinfobyid(
            voteId, usergroupid,
            [self](const QVariantMap& reply) {
                if (!self)
                    return;
                self->mVotesInfo = VotesRspInfo::fromDict(QVariant(reply)).voteInfo;
                self->initScrollView();
                self->loadData();
            },
            [](JSONReplyOperation*, const ServerError&) { votes::hideLoading(); });
        return;
    }
    initScrollView();
    loadData();
}

// Starts two independent chains: the options, followed by the recipients when the user is not a
// voter, and the pictures. Neither waits for the other, so the page may be built with one part
// still missing and again when it comes.
void MyVoteDetailViewController::loadData()
{
    if (!mVotesInfo)
        return;
    const QString id = mVotesInfo->ID;
    QPointer<MyVoteDetailViewController> self(this);
    // The role is copied so that the reply follows the same path the request was made for, and so
    // that it can be read even when the screen is gone.
    const bool voter = isCanvote;
    OAuthClient::sharedClient().getvotesrptDetailbyid(
        id, voter,
        [self, id, voter](const VotesrptInfoList& results) {
            if (!self) {
                if (voter)
                    votes::hideLoading();
                return;
            }
            // Only the options are replaced here. The choices stay in voteSelectAry under their
            // item ids, so a selection carries over to the new list as long as the ids are the
            // same.
            self->votesrptlist = results.votesrptlist;
            if (voter) {
                votes::hideLoading();
                self->initScrollView();
                return;
            }
            // Recipients are requested only for the creator and only once the options are in.
            // Nothing is redrawn between the two replies: the options just stored appear with the
            // build that follows this request, whether it succeeds or fails.
            OAuthClient::sharedClient().getvotesreceiverslistbyvotesid(
                id,
                [self](const VotesreceiverslistInfo& groups) {
                    if (self) {
                        self->votesreceiverslist = groups.votelist;
                        self->initScrollView();
                    }
                    // Kept outside the test on self, so the loading indicator goes away even if
                    // the screen was closed meanwhile.
                    votes::hideLoading();
                },
                [self](JSONReplyOperation*, const ServerError&) {
                    votes::hideLoading();
                    // A failure here still builds the page, since the options have already
                    // arrived. With no recipients stored, the summary box leaves out that row.
                    if (self)
                        self->initScrollView();
                });
        },
        [self](JSONReplyOperation*, const ServerError&) {
            votes::hideLoading();
            if (self)
                self->initScrollView();
        });
    OAuthClient::sharedClient().getvotespicslistbyvotesid(
        id,
        [self](const QVariantMap& reply) {
            if (!self || !self->mVotesInfo)
                return;
            QList<votespicsInfo> pictures;
            for (const QVariant& entry : reply.value(QStringLiteral("votespicslist")).toList())
                pictures.append(votespicsInfo::fromDict(entry));
            // The pictures are stored in the vote itself, where the grid's item count, its cells
            // and the full-size browser read them. This has to happen before the rebuild, which
            // decides from the list's size whether there is a grid at all.
            self->mVotesInfo->votespicslist = pictures;
            self->initScrollView();
        },
        [](JSONReplyOperation*, const ServerError&) { votes::hideLoading(); });
}

// Joins the chosen ids with commas for the server. The map is walked in ascending string order,
// not in the order on screen: choosing "2" and "10" gives "10,2". No choice gives an empty string,
// which DoneAction uses to refuse the ballot.
QString MyVoteDetailViewController::getSelectItemID() const
{
    QStringList ids;
    for (auto it = voteSelectAry.cbegin(); it != voteSelectAry.cend(); ++it)
        if (it.value())
            ids << it.key();
    return ids.join(QLatin1Char(','));
}

// The footer exists only once a voter's page has been built; before that, and on the creator's
// page, the result is empty.
QString MyVoteDetailViewController::footerText() const
{
    return footer_ ? footer_->text() : QString();
}

double MyVoteDetailViewController::optionRowHeight(int row) const
{
    // Measured once per page build: the table asks again on every reload.
    if (row >= 0 && row < rowHeights_.size())
        return rowHeights_[row];
    // The fallback for a row that has no stored height. It has to use the same width and padding
    // as the loop in initScrollView, or a row would not fit the table height summed there. A row
    // outside the list is measured as a default option instead of failing.
    const double w = mScrollerView ? mScrollerView->width() : 320;
    return heightForContent(votesrptlist.value(row).itemvalue, w - 59, 15) + 16;
}

void MyVoteDetailViewController::initScrollView()
{
    if (!mScrollerView)
        return;
    // The page is a function of the state. The header block, the picture grid and
    // the options table are reconfigured in place (building 20 rows anew on every
    // reply costs more than a frame); the summary box is built again, and the old
    // one goes at the next turn, since its table may be inside its own tap.
    if (summary_) {
        // Hiding and detaching the old box takes it off the page at once, so it is not seen
        // together with the new one before its deletion. The recipients table is a child of the
        // box and goes with it, which is why its pointer is cleared too.
        summary_->hide();
        summary_->setParent(nullptr);
        summary_->deleteLater();
        summary_ = nullptr;
        recipients_ = nullptr;
    }
    if (!mVotesInfo)
        return;
    const VotesInfo& vote = *mVotesInfo;
    const double W = mScrollerView->width();

    const double TH = heightForContent(vote.title, W, 17) + 15;
    // The text block has a floor: a short or empty description still takes 55 + 10 = 65 pixels.
    const double CH = qMax(heightForContent(vote.comm, W, 14), 55.0) + 10;
    const int pictureCount = int(vote.votespicslist.size());
    // Rounds up to whole rows of three. Four pictures give (4 + 2) / 3 = 2 rows and a height of 2
    // * 140 = 280; three pictures give 5 / 3 = 1 row and 140.
    const int rows = (pictureCount + 2) / 3;
    const double PH = pictureCount == 0 ? 0 : rows * (120 + 20);

    if (!header_) {
        header_ = new View();
        mScrollerView->addSubview(header_);
        titleLab_ = pageLabel(Rect(), QString(), 17, Qt::black, header_);
        titleLab_->setNumberOfLines(0);
        line_ = new View(header_);
        line_->setBackgroundColor(rgb(209, 212, 214));
        textLab_ = pageLabel(Rect(), QString(), 14, Qt::darkGray, header_);
        textLab_->setNumberOfLines(0);
    }
    // The parts are stacked, so each offset below is the sum of the heights above it. With a title
    // block of 35, a text block of 65 and one picture row, the header is 35 + 65 + 140 + 10 = 250
    // high and the grid starts at 100.
    header_->setFrame(Rect(0, 0, W, TH + CH + PH + 10));
    titleLab_->setFrame(Rect(0, 5, W, TH));
    titleLab_->setText(vote.title);
    line_->setFrame(Rect(0, TH + 3, W, 0.5));
    textLab_->setFrame(Rect(0, TH + 5, W, CH));
    textLab_->setText(vote.comm);
    if (PH > 0) {
        if (!pictures_) {
            pictures_ = votes::pictureGrid(Rect(0, TH + CH, W, PH), header_, this, this);
        } else {
            pictures_->setFrame(Rect(0, TH + CH, W, PH));
            pictures_->reloadData();
        }
    } else if (pictures_) {
        // The vote no longer has pictures, so the grid is removed. Clearing the pointer lets a
        // later build with pictures make a new one.
        pictures_->hide();
        pictures_->setParent(nullptr);
        pictures_->deleteLater();
        pictures_ = nullptr;
    }

    // Refilled before the table is sized and reloaded, because heightForRow answers from this
    // list. Heights left from an earlier set of options would be used for the wrong rows.
    rowHeights_.clear();
    for (int i = 0; i < votesrptlist.size(); ++i)
        rowHeights_.append(heightForContent(votesrptlist[i].itemvalue, W - 59, 15) + 16);
    double OH = 0;
    for (double h : std::as_const(rowHeights_))
        OH += h;
    // The table does not scroll by itself, so its frame must hold everything: 47 is the 20 pixel
    // header label plus the 27 pixel footer, and the creator's table has no footer. Three rows of
    // 34 come to 102 + 47 = 149 for a voter and 122 for the creator.
    OH += isCanvote ? 47 : 20;
    if (!options_) {
        options_ = new TableView(Rect(), TableViewStyle::Plain);
        options_->setTag(kOptionsTag);
        options_->setScrollEnabled(false);
        votes::handleViewLayer(options_);
        options_->setSeparatorStyle(CellSeparatorStyle::None);
        options_->registerCell(QString::fromLatin1(VoteDataSelectCell::kReuseIdentifier),
                               [] { return new VoteDataSelectCell(); });
        kindLab_ = pageLabel(Rect(10, 0, 80, 20), QString(), 12, rgb(74, 174, 204), nullptr);
        options_->setTableHeaderView(kindLab_);
        mScrollerView->addSubview(options_);
    }
    // Placed from the header's bottom edge, so the header frame has to be set earlier in the same
    // build.
    options_->setFrame(Rect(0, header_->frame().bottom(), W, OH));
    // An empty or non-numeric flag converts to 0, which means single choice both here and in
    // optionTapped.
    kindLab_->setText(vote.checkflag.toInt() == 1 ? QStringLiteral("   以下为多选项") : QStringLiteral("   以下为单选项"));

    const int state = vote.currentVoteType();
    if (isCanvote) {
        if (!footer_) {
            footer_ = pageLabel(Rect(0, 0, W, 27), QString(), 12, Qt::gray, nullptr);
            footer_->setBackgroundColor(rgb(236, 236, 236));
            options_->setTableFooterView(footer_);
        }
        // This is the default text; the voted and closed cases below replace it.
        footer_->setText(QStringLiteral("   投票截止: %1").arg(deadline(vote.enddate)));
        voteBtn->setTitle(vote.titleFromDate());
        switch (state) {
        case VoteStateVoted:
            showVoted(vote);
            break;
        case VoteStateClosed:
            voteBtn->setHidden(true);
            voteBgView->setHidden(true);
            footer_->setText(QStringLiteral("   投票已截止"));
            break;
        case VoteStateOpen:
            voteBtn->setHidden(false);
            voteBgView->setHidden(false);
            voteBtn->setTitle(QStringLiteral("提交"));
            break;
        case VoteStateUnpublished:
            // Voters never publish: only the creator gets "发布".
            voteBtn->setHidden(true);
            voteBgView->setHidden(true);
            break;
        // Any other state leaves the bar as it was, which is hidden unless an earlier build showed
        // it.
        default:
            break;
        }
        mScrollerView->setContentSize(Size(W, options_->frame().bottom()));
    } else {
        summary_ = new View();
        votes::handleViewLayer(summary_);
        double y = 0;
        // Captures y by reference, so each call also moves the next line down by 20. With a
        // deadline the three lines end at y = 60, without one at 40, and what follows starts
        // there.
        auto line12 = [&](const QString& t) {
            pageLabel(Rect(10, y, 200, 20), t, 12, Qt::darkGray, summary_);
            y += 20;
        };
        if (!vote.enddate.isEmpty())
            line12(QStringLiteral("投票截止:%1").arg(deadline(vote.enddate)));
        line12(QStringLiteral("投票结果:%1").arg(vote.openflag.toInt() != 0 ? QStringLiteral("公开") : QStringLiteral("不公开")));
        line12(QStringLiteral("投票类型:%1").arg(vote.anonymousflag.toInt() != 0 ? QStringLiteral("匿名") : QStringLiteral("实名")));
        if (!votesreceiverslist.isEmpty()) {
            pageLabel(Rect(10, y, 200, 20), QStringLiteral("调查范围:"), 12, Qt::darkGray, summary_);
            // Collapsed, the list is one row high; open, it has 20 pixels for each group, so three
            // groups take 60. This must agree with numberOfRows and the fixed row height, since
            // the table cannot scroll.
            const double RH = isOpenRecevier ? 20.0 * votesreceiverslist.size() : 20.0;
            recipients_ = new TableView(Rect(60, y, W - 100, RH), TableViewStyle::Plain, summary_);
            recipients_->setBackgroundColor(rgb(250, 252, 254));
            recipients_->setScrollEnabled(false);
            recipients_->setTag(kRecipientsTag);
            recipients_->setSeparatorStyle(CellSeparatorStyle::None);
            recipients_->registerCell(QString::fromLatin1(VoteTitleCell::kReuseIdentifier),
                                      [] { return new VoteTitleCell(); });
            recipients_->setDataSource(this);
            recipients_->setDelegate(this);
            y += RH;
        }
        auto* status = pageLabel(Rect(0, y, W, 20), QString(), 12, Qt::darkGray, summary_);
        status->setBackgroundColor(rgb(236, 236, 236));
        // The button is shown according to this status text, while DoneAction publishes only if
        // currentVoteType() says unpublished. The two have to agree for the tap to have an effect.
        if (vote.status == QStringLiteral("已发布")) {
            status->setText(QStringLiteral("   已发布,投票结果每五分钟刷新一次"));
            voteBtn->setHidden(true);
            voteBgView->setHidden(true);
        } else {
            status->setText(QStringLiteral("   未发布"));
            status->setTextColor(rgb(74, 174, 204));
            voteBtn->setHidden(false);
            voteBgView->setHidden(false);
            voteBtn->setTitle(QStringLiteral("发布"));
        }
        y += 20;
        summary_->setFrame(Rect(0, options_->frame().bottom() + 10, W, y));
        mScrollerView->addSubview(summary_);
        if (recipients_)
            recipients_->reloadData();
        mScrollerView->setContentSize(Size(W, summary_->frame().bottom()));
    }
    // Done last, when the frames, row heights and flags are final, because the reload asks for
    // rows built from all of them.
    options_->setDataSource(this);
    options_->setDelegate(this);
    options_->reloadData();
}

int MyVoteDetailViewController::numberOfRows(TableView& table, int)
{
    if (table.tag() == kOptionsTag)
        return int(votesrptlist.size());
    // The collapsed list shows its first group only, and no row when there are no groups.
    return isOpenRecevier ? int(votesreceiverslist.size()) : qMin(1, int(votesreceiverslist.size()));
}

double MyVoteDetailViewController::heightForRow(TableView& table, const IndexPath& ip)
{
    return table.tag() == kOptionsTag ? optionRowHeight(ip.row) : 20;
}

TableViewCell* MyVoteDetailViewController::cellForRow(TableView& table, const IndexPath& ip)
{
    if (table.tag() == kOptionsTag) {
        auto* cell = static_cast<VoteDataSelectCell*>(
            table.dequeueReusableCell(QString::fromLatin1(VoteDataSelectCell::kReuseIdentifier), ip));
        cell->setTag(1000 + ip.row);
        cell->setAccessoryType(CellAccessory::None);
        if (ip.row < votesrptlist.size() && mVotesInfo) {
            VotesrptInfo& option = votesrptlist[ip.row];
            cell->cellWithInfo(option, voteSelectAry.value(option.itemid, false), *mVotesInfo, isCanvote);
            // Once published, the creator's rows have nothing to tick, so the button is hidden and
            // the title shifted left. This comes after cellWithInfo so that these values are set
            // last.
            if (!isCanvote && mVotesInfo->status == QStringLiteral("已发布")) {
                cell->selectBtn->setHidden(true);
                cell->titleLabOrignX = -15;
            }
        }
        return cell;
    }
    auto* cell = static_cast<VoteTitleCell*>(table.dequeueReusableCell(QString::fromLatin1(VoteTitleCell::kReuseIdentifier), ip));
    // value() yields a default group for a row beyond the list, so the label gets blank names and
    // there is no access out of range.
    const VotesreceiversInfo group = votesreceiverslist.value(ip.row);
    cell->titleLab->setText(QStringLiteral("%1 %2 %3").arg(group.schoolname, group.gradename, group.usergroupname));
    // The arrow appears only where a tap reveals something: on the first row, and only with more
    // than one group. The first row is also the one didSelectRow reacts to.
    cell->arrowImage->setHidden(votesreceiverslist.size() <= 1 || ip.row != 0);
    cell->arrowImage->setImage(
        Image::named(isOpenRecevier ? QStringLiteral("login_arrow_up") : QStringLiteral("login_arrow_down")));
    return cell;
}

void MyVoteDetailViewController::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    if (table.tag() == kOptionsTag) {
        optionTapped(ip.row);
        return;
    }
    // The rebuild is needed because opening the list changes the height of the box and of the
    // page. It throws away the very table that was tapped, so it comes last and the table is not
    // used after it.
    if (ip.row == 0) {
        isOpenRecevier = !isOpenRecevier;
        initScrollView();
    }
}

// Toggles an option for a voter whose vote is neither taken nor closed. In a single-choice vote
// with A chosen, tapping B clears A and sets B, and both rows are redrawn; tapping A again leaves
// nothing chosen. In a multiple-choice vote only the tapped option changes.
void MyVoteDetailViewController::optionTapped(int row)
{
    if (!isCanvote || !mVotesInfo || row < 0 || row >= votesrptlist.size())
        return;
    const int state = mVotesInfo->currentVoteType();
    if (state == VoteStateVoted || state == VoteStateClosed)
        return;
    const QString id = votesrptlist[row].itemid;
    // Read before the loop below clears the map. Afterwards it would be false in a single-choice
    // vote, and tapping the chosen option could no longer deselect it.
    const bool chosen = voteSelectAry.value(id, false);
    // A snapshot to compare with after the change. Clearing and inserting touch several entries,
    // and the difference tells which rows really look different.
    const QMap<QString, bool> before = voteSelectAry;
    if (mVotesInfo->checkflag.toInt() == 0)
        for (auto it = voteSelectAry.begin(); it != voteSelectAry.end(); ++it)
            it.value() = false;
    voteSelectAry.insert(id, !chosen);
    // Only the rows whose choice changed are drawn again.
    QList<IndexPath> changed;
    for (int i = 0; i < votesrptlist.size(); ++i) {
        const QString& item = votesrptlist[i].itemid;
        if (before.value(item, false) != voteSelectAry.value(item, false))
            changed.append(IndexPath::forRow(i, 0));
    }
    if (!changed.isEmpty())
        options_->reloadRows(changed, RowAnimation::None);
}

int MyVoteDetailViewController::numberOfItems(CollectionView&, int)
{
    return mVotesInfo ? int(mVotesInfo->votespicslist.size()) : 0;
}

CollectionViewCell* MyVoteDetailViewController::cellForItem(CollectionView& grid, const IndexPath& ip)
{
    auto* cell = static_cast<VoteImageCell*>(grid.dequeueReusableCell(QString::fromLatin1(VoteImageCell::kReuseIdentifier), ip));
    cell->setTag(ip.row);
    cell->setAccessibilityLabel(QStringLiteral("图片%1").arg(ip.row + 1)); // a picture only: a reader hears which
    if (!mVotesInfo || ip.row >= mVotesInfo->votespicslist.size())
        return cell;
    cell->imageView->setBackgroundColor(rgb(234, 234, 234));
    // Set before the request starts, so that the callback, whenever it comes, is the one that ends
    // the loading state.
    cell->setLoading(true);
    // The image may arrive after the cell has been destroyed, so the callback holds a guarded
    // pointer instead of the cell itself.
    QPointer<VoteImageCell> c(cell);
    cell->imageView->setImageWithURL(QUrl(mVotesInfo->votespicslist[ip.row].filepath), Image(),
                                     [c](const Image&, const QString&) {
                                         if (c)
                                             c->setLoading(false);
                                     });
    return cell;
}

void MyVoteDetailViewController::didSelectItem(CollectionView&, const IndexPath& ip)
{
    if (!mVotesInfo || !navigationController())
        return;
    auto* browser = new BrowserPictureViewController();
    browser->index = ip.row;
    QStringList addresses;
    // The addresses keep the order of the grid, so the tapped row is also the browser's starting
    // index.
    for (const votespicsInfo& p : mVotesInfo->votespicslist)
        addresses << p.filepath;
    browser->imageArray = BrowserPictureViewController::items(addresses);
    navigationController()->pushViewController(browser, true);
}

// Used both when a page is built for a vote already cast and right after a ballot is accepted, so
// both end with the same look.
void MyVoteDetailViewController::showVoted(const VotesInfo& vote)
{
    voteBtn->setHidden(true);
    voteBgView->setHidden(true);
    if (footer_)
        footer_->setText(vote.openflag.toInt() == 1 ? QStringLiteral("   您已投过票,投票结果每五分钟刷新一次")
                                                    : QStringLiteral("   您已投过票"));
}

// The one button serves two jobs: it publishes for a creator whose vote is unpublished and submits
// the ballot for a voter. A creator whose vote is in another state falls through both and nothing
// is sent.
void MyVoteDetailViewController::DoneAction()
{
    // One person votes once: a tap after the ballot was taken does nothing
    // (one on its way holds the button).
    if (!mVotesInfo || voted_)
        return;
    // A copy, so the values sent stay the same even if the vote held by the screen is replaced.
    const VotesInfo vote = *mVotesInfo;
    QPointer<MyVoteDetailViewController> self(this);
    if (!isCanvote && vote.currentVoteType() == VoteStateUnpublished) {
        votes::showLoading(QStringLiteral("加载中...."));
        const QDateTime end = VotesInfo::dateFromString(vote.enddate);
        // Only a deadline that can be read and has passed stops the publishing. One that is empty
        // or malformed is not valid and does not block it.
        if (end.isValid() && end < platform::Clock::currentDateTime()) {
            votes::showContent(QStringLiteral("该投票已过期"));
            return;
        }
        OAuthClient::sharedClient().publishvoteByvotesid(
            vote.ID,
            [self](const QVariantMap& reply) {
                votes::hideLoading();
                if (!votes::actionSucceeded(reply))
                    return;
                votes::showContent(QStringLiteral("发布成功"));
                // Message and notification do not depend on the screen, so listeners learn of the
                // publication even if it was closed while waiting. Only the pop needs it alive.
                platform::NotificationCenter::defaultCenter().postNotificationName(votes::kRefreshVoteList);
                if (self && self->navigationController())
                    self->navigationController()->popViewController(true);
            },
            [](JSONReplyOperation*, const ServerError&) { votes::hideLoading(); });
        return;
    }
    if (!isCanvote)
        return;
    const QString items = getSelectItemID();
    if (items.isEmpty()) {
        votes::showContent(QStringLiteral("请至少选择一项之后再提交！"));
        return;
    }
    OAuthClient::sharedClient().adduservotes(
        vote.ID, items, vote.classid, vote.schoolid, vote.gradeid,
        [self, title = vote.title](const QVariantMap& reply) {
            votes::hideLoading();
            if (!votes::actionSucceeded(reply))
                return;
            if (!self)
                return;
            // Set before the thank-you screen is pushed. This screen stays beneath it on the
            // stack, and on return the flag stops a second ballot although the stored vote has not
            // been fetched again.
            self->voted_ = true;
            if (self->mVotesInfo)
                self->showVoted(*self->mVotesInfo);
            if (!self->navigationController())
                return;
            auto* thanks = new VoteSucessViewController();
            thanks->titles = title;
            self->navigationController()->pushViewController(thanks, true);
        },
        [](JSONReplyOperation*, const ServerError&) { votes::hideLoading(); });
}

// --- the thank-you screen ------------------------------------------------------------------

VoteSucessViewController::VoteSucessViewController(QObject* parent) : VoteScreen(QStringLiteral("投票成功"), parent) {}

// The vote title is read once, while the labels are built, so titles has to be set before the
// screen is pushed, as DoneAction does.
void VoteSucessViewController::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    const double w = view()->width();
    view()->setBackgroundColor(rgb(250, 252, 254));
    auto* thanks = new Label(QStringLiteral("感谢您的参与！"), Rect(20, 110, w - 40, 30), view());
    thanks->setFont(Font::boldSystemFont(20));
    thanks->setTextColor(rgb(44, 181, 143));
    thanks->setTextAlignment(TextAlignment::Center);
    titleLab = new Label(titles, Rect(20, 150, w - 40, 60), view());
    titleLab->setFont(Font::systemFont(15));
    titleLab->setNumberOfLines(0);
    titleLab->setTextAlignment(TextAlignment::Center);
    backButton = new Button(Rect(40, 240, w - 80, 40), view());
    backButton->setBackgroundColor(rgb(74, 174, 204));
    backButton->setCornerRadius(5);
    backButton->setTitleColor(Qt::white);
    // Uses the same stack lookup as backToRootAction, so the caption matches where the button
    // leads: back to the vote list if there is one, otherwise just closing.
    backButton->setTitle(votes::firstOnStack<VotesListViewController>(this) ? QStringLiteral("返回投票首页")
                                                                         : QStringLiteral("关闭"));
    QPointer<VoteSucessViewController> self(this);
    backButton->addAction(ControlEvent::TouchUpInside, [self] {
        if (self)
            self->backToRootAction();
    });
}

// Goes back to the vote list if it is on the stack and then asks for a refresh, so that it
// reflects the new ballot. Without a list, for example when the vote was opened from elsewhere, it
// returns to the root screen.
void VoteSucessViewController::backToRootAction()
{
    // Held in a local because popping takes this screen off the stack; no member is used after
    // that.
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    if (auto* list = votes::firstOnStack<VotesListViewController>(this)) {
        nav->popToViewController(list, true);
        platform::NotificationCenter::defaultCenter().postNotificationName(votes::kRefreshVoteList);
        return;
    }
    nav->popToRootViewController(true);
}
