/*
 * Runs a table of posts: it fetches pages, keeps the posts with their measured layout records, and
 * carries out what the cells report. mDataArray and mCellDataArray run in parallel, so an add or
 * removal in one must be matched at the same index in the other. A page goes from loadData through
 * requestPage to responseList, which appends to both lists and reloads the table. Taps come in
 * through the callbacks set by connectCell, and the methods for a changed post mend its record
 * before they reload. Records are stored without their texts, which drawnRecord puts back for
 * drawing.
 */
#include "classcircle/PostListController.h"

#include "classcircle/ClassCircleViews.h"
#include "classcircle/PersonCircleViewController.h"
#include "classcircle/PostCell.h"
#include "classcircle/PublishNewBlogViewController.h"
#include "models/session/LoginCache.h"
#include "platform/core/Bundle.h"
#include "platform/core/FreeMemory.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/text/TextLayout.h"

namespace classcircle {

namespace {

double screenWidth() { return platform::Device::screenSize().width(); }

// Finds a post by its id, where indexOfPost looks for the given post object. The id still matches
// after a reload has put new objects in the list. A negative result means not found.
int findPost(const PostRows& posts, const QString& blogid) { return int(posts.indexOfId(blogid)); }

//! Rows unpacked before they are packed again: a few screens of them.
constexpr qsizetype kUnpackedRows = 32;

} // namespace

PostListController::PostListController() = default;

PostListController::~PostListController()
{
    // The observer's block holds a plain this, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (actionView_)
        actionView_->removeFromSuperviewAndDelete();
    // A long feed leaves thousands of freed posts in the pool; once its views
    // are gone too, the pages they held go back to the system. The kit's
    // remembered measurements go first: made while the posts were laid out,
    // their blocks lie between the posts' and would keep those pages.
    const bool large = mDataArray.size() > 100;
    // The size was read above, because after this line it is 0.
    mDataArray.clear();
    mCellDataArray.clear();
    if (large) {
        ui::TextLayout::clearMeasureCache();
        // Queued and not called directly, so that it runs after this destructor has returned. The
        // block captures nothing of the controller.
        platform::MainQueue::async([] { platform::returnFreeMemory(); });
    }
}

void PostListController::viewDidLoad()
{
    ui::View* root = view();
    const double W = root->width();
    root->setBackgroundColor(QColor(239, 239, 239));

    mTableView = new ui::TableView(ui::Rect(0, 64, W, root->height() - 64), ui::TableViewStyle::Plain, root);
    mTableView->setBackgroundColor(Qt::white);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mTableView->setTableFooterView(new ui::View(ui::Rect()));

    placeholder_ = new ui::Label(ui::Rect(0, 0, W, 30), mTableView);
    placeholder_->setTextAlignment(ui::TextAlignment::Center);
    placeholder_->setTextColor(QColor(150, 150, 150));
    placeholder_->setFont(ui::Font::systemFont(15));
    placeholder_->setText(QStringLiteral("暂无更多消息"));
    placeholder_->setHidden(true);

    navgationBar_ = circleTitleBar(root, QString(), &titleLabel_, [this] { backAction(); });

    header_ = new ui::RefreshHeader(mTableView, QStringLiteral("table"));
    header_->onRefresh = [this] { refleshHeade(); };

    // A notice only raises the flag, as it can arrive while another screen is on top; the loading
    // waits for viewDidAppear.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("RefleshClassCircle"), [this](const platform::Notification&) { setRefleshFlag(); });
}

void PostListController::viewWillAppear(bool)
{
    // The screen has a title bar of its own, so the navigation controller's bar would be a second
    // one.
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    navgationBar_->setBackgroundColor(QColor(74, 174, 204));
}

void PostListController::viewDidAppear(bool)
{
    // The flag is cleared before the refresh starts, so several notices received while the screen
    // was away lead to one load.
    if (isNeedReflesh) {
        isNeedReflesh = false;
        header_->beginRefreshing();
    }
}

void PostListController::backAction()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

// Opens the editor only when the stored number is above 0; otherwise the user just gets a message.
void PostListController::publishNewMessage()
{
    if (platform::UserDefaults::standard().integerForKey(QStringLiteral("schoolinfolist")) > 0) {
        if (navigationController())
            navigationController()->pushViewController(new PublishNewBlogViewController, true);
    } else {
        showActionMessage(QStringLiteral("您还没有加入班级"));
    }
}

// --- paging ------------------------------------------------------------------------------------

void PostListController::refleshHeade()
{
    // Offset 0 marks a fresh start: loadData then sends no anchor, and responseList empties the
    // lists.
    mOffset = 0;
    loadData();
}

void PostListController::refleshFooter()
{
    // With 20 posts held the offset becomes 20, and loadData sends the id of the twentieth as
    // anchor. On an empty list it is 0, which is the same as a refresh.
    mOffset = mDataArray.size();
    loadData();
}

void PostListController::loadData()
{
    const QString anchor = mOffset > 0 && !mDataArray.isEmpty() ? mDataArray.blogidAt(mDataArray.size() - 1) : QString();
    QPointer<PostListController> self(this);
    // Used for success and failure alike, so the indicators stop in both cases. The controller may
    // have been closed while the request ran, hence the guarded pointer.
    auto endRefreshing = [self] {
        if (!self)
            return;
        self->header_->endRefreshing();
        if (self->footer_)
            self->footer_->endRefreshing();
    };
    requestPage(
        anchor,
        [self, endRefreshing](const QVariant& reply) {
            if (!self)
                return;
            // Runs before endRefreshing because it may create or free the footer; the footer is
            // checked only after that.
            self->responseList(reply);
            endRefreshing();
        },
        endRefreshing);
}

void PostListController::responseList(const QVariant& reply)
{
    // The old posts go only now that a reply is here, so a refresh that fails leaves the list as
    // it was.
    if (mOffset < 1) {
        mCellDataArray.clear();
        mDataArray.clear();
    }
    const QVariantList entries = BlogInfoList::entriesOf(reply);
    if (mDataArray.isEmpty()) {
        // A first page of thousands takes no more than it needs.
        mDataArray.reserve(entries.size());
        mCellDataArray.reserve(entries.size());
    }
    // Post by post: built, measured, packed, and its full form let go
    // before the next is built; a page of thousands is never whole.
    qsizetype count = 0;
    for (const QVariant& entry : entries) {
        BlogInfoPtr post = BlogInfoList::postOf(entry);
        // An entry that gives no post is skipped and not counted, so it takes no place in either
        // list.
        if (!post)
            continue;
        ++count;
        // Must come before the append below, which moves the pointer away and leaves it null.
        appendLayout(*post);
        mDataArray.append(std::move(post));
    }
    // Ten or more posts in this reply mean there may be another page, so the footer for loading
    // more stays or is made. With nine the end is reached: the footer is freed and the closing
    // label shown.
    if (count >= 10) {
        showFooterView(false);
        if (!footer_) {
            footer_ = new ui::RefreshFooter(mTableView);
            footer_->onRefresh = [this] { refleshFooter(); };
        }
    } else {
        showFooterView(true);
        if (footer_) {
            footer_->free();
            footer_ = nullptr;
        }
    }
    // Set once the first reply is in, so the list doesn't claim to be empty while it is still
    // loading.
    placeholderEnabled_ = true;
    mTableView->reloadData();
    updatePlaceholder();
}

void PostListController::showFooterView(bool show)
{
    // An empty list gets no closing label, because the placeholder already shows the same words.
    if (show && !mDataArray.isEmpty()) {
        auto* label = new ui::Label(QStringLiteral("暂无更多消息"), ui::Rect(0, 0, mTableView->width(), 25));
        label->setBackgroundColor(Qt::transparent);
        label->setFont(ui::Font::systemFont(13));
        label->setTextColor(Qt::black);
        label->setTextAlignment(ui::TextAlignment::Center);
        mTableView->setTableFooterView(label);
    } else {
        // An empty view takes the place of a label left from an earlier page.
        mTableView->setTableFooterView(new ui::View(ui::Rect()));
    }
}

void PostListController::updatePlaceholder()
{
    const bool show = placeholderEnabled_ && mDataArray.isEmpty();
    placeholder_->setHidden(!show);
    if (show) {
        // Centres the 30 point label: in a table 504 high with an offset of 0 it starts at 237,
        // with its middle at 252. It is raised so that the rows don't cover it.
        placeholder_->setFrame(
            ui::Rect(0, mTableView->height() / 2 + placeholderOffset() - 15, mTableView->width(), 30));
        placeholder_->raise();
    }
}

// Gives an empty string while the placeholder is hidden or not yet made.
QString PostListController::placeholderText() const
{
    return placeholder_ && !placeholder_->isHidden() ? placeholder_->text() : QString();
}

// Measures the post for the text column at orignX() and keeps the record without its texts. It
// only adds the record; the caller has to see that the post stands at the same index.
void PostListController::appendLayout(BlogInfo& post)
{
    post.isSelect = false;
    mCellDataArray.append(ClassCircleData::forPost(post, orignX()));
    mCellDataArray.last().dropTexts();
}

// Measures all posts again in list order, which keeps both lists in step. Any selection is lost on
// the way.
void PostListController::rebuildLayout()
{
    mCellDataArray.clear();
    mCellDataArray.reserve(mDataArray.size());
    for (qsizetype i = 0; i < mDataArray.size(); ++i) {
        mDataArray.setSelectAt(i, false);
        appendLayout(*mDataArray.peek(i));
    }
}

// Works on a copy, so the restored texts live only as long as the drawn row needs them and the
// stored record stays small. The row isn't checked and must be within both lists.
ClassCircleData PostListController::drawnRecord(int row) const
{
    ClassCircleData record = mCellDataArray[row];
    record.restoreTexts(*mDataArray[row]);
    return record;
}

int PostListController::indexOfPost(const BlogInfoPtr& post) const { return int(mDataArray.indexOf(post)); }

void PostListController::packRowsAway()
{
    // Up to 32 unpacked rows are left alone; the 33rd sets off the packing. This saves packing
    // again at every small scroll.
    if (mDataArray.unpackedCount() > kUnpackedRows)
        mDataArray.packAway();
}

void PostListController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= mDataArray.size())
        return;
    // A tap switches the mark, so a second tap on the row takes it away. The state is kept with
    // the list and not in the cell, which is reused for other rows.
    mDataArray.setSelectAt(indexPath.row, !mDataArray.isSelectAt(indexPath.row));
    table.reloadData();
}

// --- cells -------------------------------------------------------------------------------------

void PostListController::connectCell(PostCellBase* cell)
{
    // Each callback checks a guarded pointer, so a cell that outlives the controller calls
    // nothing. Connecting a reused cell again simply replaces its callbacks.
    QPointer<PostListController> self(this);
    cell->foldActionCallBack = [self](bool fold, const BlogInfoPtr& post) {
        if (self)
            self->foldAction(fold, post);
    };
    cell->browserPictureCallBack = [self](int index, const QList<BlogPicInfo>& pictures) {
        if (self)
            self->browserPicture(index, pictures);
    };
    cell->classCircleTypeCallBack = [self](int code, const BlogInfoPtr& post) {
        if (self)
            self->classCircleType(code, post);
    };
    cell->replayNameClickCallBack = [self](int row, int comment) {
        if (self)
            self->replayNameClick(row, comment);
    };
    cell->replayTextClickCallBack = [self](int row, int comment) {
        if (self)
            self->replayTextClick(row, comment);
    };
    cell->favouriteNameClickCallBack = [self](int row, int liker) {
        if (self)
            self->favouriteNameClick(row, liker);
    };
}

// Stores the new state in the post's record, from which each later fill takes it, so it outlasts
// scrolling and cell reuse. A post that has left the list is ignored.
void PostListController::foldAction(bool fold, const BlogInfoPtr& post)
{
    const int index = indexOfPost(post);
    if (index < 0 || index >= mCellDataArray.size())
        return;
    ClassCircleData& data = mCellDataArray[index];
    data.replyHeight = data.calculateReplyHeight(*post);
    // The height calculation is followed by dropTexts here as in the other updates, so a stored
    // record keeps only its measurements.
    data.dropTexts();
    data.isFold = fold;
    mTableView->reloadData();
}

void PostListController::browserPicture(int index, const QList<BlogPicInfo>& pictures)
{
    // Tested first, so that no browser is made that nothing would show.
    if (!navigationController())
        return;
    auto* browser = new ui::PictureBrowserViewController;
    browser->index = index;
    for (const BlogPicInfo& picture : pictures)
        browser->pictures.append(ui::BrowserPicture(picture.picurl));
    navigationController()->pushViewController(browser, true);
}

void PostListController::openPersonCircle(const QString& userId, const QString& headUrl, const QString& name,
                                          const QString& spaceimage)
{
    if (!navigationController())
        return;
    auto* screen = new PersonCircleViewController;
    screen->isFavourite = false;
    screen->toUserId = userId;
    screen->headUrl = headUrl;
    screen->toUserName = name;
    screen->spaceimage = spaceimage;
    navigationController()->pushViewController(screen, true);
}

void PostListController::classCircleType(int code, const BlogInfoPtr& post)
{
    // While actions are switched off, every code from a cell is ignored.
    if (!actionsEnabled() || !post)
        return;
    mDataArray.keepUnpacked(post);
    switch (code) {
    case ClassCircleActionDelete:
        beDeleteBloginfo = post;
        // The row stays for now; it leaves the list in postDeleted.
        actions_.remove(post);
        break;
    case ClassCircleActionFavourite:
        actions_.favourite(post);
        break;
    case ClassCircleActionComment: {
        // One reply bar at a time: a tap on another post leaves the open bar with the post it was
        // opened for.
        if (replyView_)
            return;
        ui::View* root = view();
        auto* bar = new LQReplyInputView(ui::Rect(0, root->height() - 44, screenWidth(), 44), root);
        bar->delegate = this;
        bar->replyTag = indexOfPost(post);
        // Held as a weak pointer, so the open bar doesn't keep a post alive that the list has let
        // go.
        replyPost_ = post;
        root->addSubview(bar);
        bar->raise();
        // Made off the window, its text view could not take the keyboard
        // yet: shown again now that it stands on the screen.
        bar->showCommentView();
        replyView_ = bar;
        break;
    }
    case ClassCircleActionLike:
        actions_.like(post);
        break;
    case ClassCircleActionAuthor:
        openPersonCircle(post->userid, post->uheadurl, post->groupmembername, post->spaceimage);
        break;
    case ClassCircleActionReport:
        actions_.report(post);
        break;
    default:
        break;
    }
}

BlogInfoPtr PostListController::postWithId(const QString& blogid) const
{
    const int index = findPost(mDataArray, blogid);
    return index >= 0 ? mDataArray[index] : nullptr;
}

// Removes the post and its record at the same index. An unknown id removes nothing. The
// placeholder is checked afterwards, since the last post may have gone.
void PostListController::postDeleted(const QString& blogid)
{
    const int index = findPost(mDataArray, blogid);
    if (index >= 0) {
        mDataArray.removeAt(index);
        if (index < mCellDataArray.size())
            mCellDataArray.removeAt(index);
    }
    mTableView->reloadData();
    updatePlaceholder();
}

// Favourites change only the icon and count in a bar of fixed height, so no measurement has to be
// redone.
void PostListController::favouriteChanged(const BlogInfoPtr&) { mTableView->reloadData(); }

void PostListController::likersChanged(const BlogInfoPtr& post)
{
    const int index = indexOfPost(post);
    if (index >= 0 && index < mCellDataArray.size()) {
        ClassCircleData& data = mCellDataArray[index];
        // The likers' text can grow or shrink by a line, so its height is measured again; the
        // comments' height is not affected.
        data.favHeight = data.alculateFavourHeight(*post);
        data.dropTexts();
    }
    mTableView->reloadData();
}

// Measures the comments again, as the row would otherwise keep the height it had without the new
// one.
void PostListController::commentAdded(const BlogInfoPtr& post)
{
    const int index = indexOfPost(post);
    if (index >= 0 && index < mCellDataArray.size()) {
        ClassCircleData& data = mCellDataArray[index];
        data.replyHeight = data.calculateReplyHeight(*post);
        data.dropTexts();
    }
    mTableView->reloadData();
}

void PostListController::commentDeleted(const BlogInfoPtr& post)
{
    // Looks the row up by id, so the record is found even when the list now holds another object
    // for the same post.
    const int index = findPost(mDataArray, post->blogid);
    if (index >= 0 && index < mCellDataArray.size()) {
        mCellDataArray[index].remeasureComments(*post);
        mCellDataArray[index].dropTexts();
    }
    mTableView->reloadData();
}

void PostListController::replayNameClick(int row, int comment)
{
    // Row and comment are the numbers the cell was filled with, and the list may have changed
    // since, so both are checked.
    if (!actionsEnabled() || row < 0 || row >= mDataArray.size())
        return;
    // Holds the post while the references below point into it.
    const BlogInfoPtr held = mDataArray[row];
    const BlogInfo& post = *held;
    if (comment < 0 || comment >= post.commentlist.size())
        return;
    const commentInfo& c = post.commentlist[comment];
    openPersonCircle(c.adduserid, c.adduheadurl, c.addgroupmembername, post.spaceimage);
}

void PostListController::favouriteNameClick(int row, int liker)
{
    if (!actionsEnabled() || row < 0 || row >= mDataArray.size())
        return;
    const BlogInfoPtr held = mDataArray[row];
    const BlogInfo& post = *held;
    if (liker < 0 || liker >= post.praiselist.size())
        return;
    const PraiseInfo& like = post.praiselist[liker];
    // The head picture's address is passed empty; only the liker's id and name go along, with the
    // post's space image.
    openPersonCircle(like.userid, QString(), like.groupmembername, post.spaceimage);
}

void PostListController::closeActionView()
{
    if (actionView_)
        actionView_->removeFromSuperviewAndDelete();
    actionView_ = nullptr;
}

void PostListController::showActionView(ClassActionView* sheet, ui::View* inView)
{
    // The former sheet is deleted first, as actionView_ can follow only one.
    closeActionView();
    QPointer<PostListController> self(this);
    sheet->cancelActionCallBack = [self] {
        if (self)
            self->closeActionView();
    };
    actionView_ = sheet;
    sheet->showinView(inView);
}

void PostListController::replayTextClick(int row, int comment)
{
    if (!actionsEnabled())
        return;
    deleterowIndex = row;
    deletecommentIndex = comment;
    if (row < 0 || row >= mDataArray.size())
        return;
    const BlogInfoPtr held = mDataArray[row];
    const BlogInfo& post = *held;
    if (comment < 0 || comment >= post.commentlist.size())
        return;
    const commentInfo& c = post.commentlist[comment];
    // Only the user's own comments can be deleted; a tap on another member's comment ends here.
    if (c.adduserid != storedUserId())
        return;
    // The sheet keeps the post's and the comment's ids: the list may reload
    // while it is open.
    deleteBlogId_ = post.blogid;
    deleteCommentId_ = c.Id;
    QPointer<PostListController> self(this);
    auto* button = actionButton(QStringLiteral("删除"), orangeTitle(), Qt::white, [self] {
        if (self)
            self->deleteReplayTextAction();
    });
    showActionView(new ClassActionView({button}, true), nullptr);
}

void PostListController::deleteReplayTextAction()
{
    // Copied before the sheet closes, so the request doesn't depend on what happens to the fields
    // after that.
    const QString blogid = deleteBlogId_;
    const QString commentId = deleteCommentId_;
    closeActionView();
    actions_.deleteComment(blogid, commentId);
}

void PostListController::LQReplyInputWithReply(const QString& text, qint64)
{
    // A text with an emoji is refused as a whole and not sent, but only where testsEmoji() asks
    // for it.
    if (testsEmoji() && LoginCache::isContainEmoji(text)) {
        showActionMessage(QStringLiteral("不支持输入表情符号"));
        return;
    }
    // The bar writes to the post it was opened for, found again by identity:
    // rows move when the list reloads.
    BlogInfoPtr post = replyPost_.lock();
    // If a reload has replaced the post, the new object with the same id takes the comment. If the
    // post is gone altogether, the text isn't sent.
    if (!post || indexOfPost(post) < 0) {
        const int index = post ? findPost(mDataArray, post->blogid) : -1;
        if (index < 0)
            return;
        post = mDataArray[index];
    }
    actions_.comment(post, text);
}

// Clearing the pointer lets the next comment tap open a new bar, since classCircleType refuses one
// while it is set.
void PostListController::destorySelf()
{
    if (replyView_)
        replyView_->removeFromSuperviewAndDelete();
    replyView_ = nullptr;
}

} // namespace classcircle
