#include "classcircle/PostListController.h"

#include "classcircle/ClassCircleViews.h"
#include "classcircle/PersonCircleViewController.h"
#include "classcircle/PostCell.h"
#include "classcircle/PublishNewBlogViewController.h"
#include "foundation/hud/LoadingClass.h"
#include "models/reply/ReplyModel.h"
#include "models/session/LoginCache.h"
#include "platform/core/Bundle.h"
#include "platform/core/FreeMemory.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Image.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/text/TextLayout.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/ReplyRule.h"

namespace classcircle {

namespace {

const QString kNetworkFailed = QStringLiteral("网络接口异常");

double screenWidth() { return platform::Device::screenSize().width(); }

QString replyValue(const QVariant& reply, const char* key)
{
    return models::fill::toText(models::fill::value(models::fill::dictOf(reply), QString::fromLatin1(key)));
}

int findPost(const QList<BlogInfoPtr>& posts, const QString& blogid)
{
    for (int i = 0; i < posts.size(); ++i) {
        if (posts[i]->blogid == blogid)
            return i;
    }
    return -1;
}

int findComment(const BlogInfo& post, const QString& id)
{
    for (int i = 0; i < post.commentlist.size(); ++i) {
        if (post.commentlist[i].Id == id)
            return i;
    }
    return -1;
}

} // namespace

void showActionLoading() { LoadingClass::shared().showLoading(QStringLiteral("加载中....")); }
void hideActionLoading() { LoadingClass::shared().hideLoading(); }
void showActionMessage(const QString& text) { LoadingClass::shared().showContent(text); }

QString replyMessage(const QVariant& reply)
{
    const QString msg = replyValue(reply, "msg");
    // A refusal without a message (or a body that is no JSON object) still
    // tells the user something went wrong.
    return msg.isEmpty() ? kNetworkFailed : msg;
}

bool acceptReply(const QVariant& reply)
{
    hideActionLoading();
    if (serverclient::replySucceeded(reply))
        return true;
    showActionMessage(replyMessage(reply));
    return false;
}

QString storedUserId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }



PostListController::PostListController() = default;

PostListController::~PostListController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (actionView_)
        actionView_->removeFromSuperviewAndDelete();
    // A long feed leaves thousands of freed posts in the pool; once its views
    // are gone too, the pages they held go back to the system. The kit's
    // remembered measurements go first: made while the posts were laid out,
    // their blocks lie between the posts' and would keep those pages.
    const bool large = mDataArray.size() > 100;
    mDataArray.clear();
    mCellDataArray.clear();
    if (large) {
        ui::TextLayout::clearMeasureCache();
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

    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("RefleshClassCircle"), [this](const platform::Notification&) { setRefleshFlag(); });
}

void PostListController::viewWillAppear(bool)
{
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    navgationBar_->setBackgroundColor(QColor(74, 174, 204));
}

void PostListController::viewDidAppear(bool)
{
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
    mOffset = 0;
    loadData();
}

void PostListController::refleshFooter()
{
    mOffset = mDataArray.size();
    loadData();
}

void PostListController::loadData()
{
    const QString anchor = mOffset > 0 && !mDataArray.isEmpty() ? mDataArray.last()->blogid : QString();
    QPointer<PostListController> self(this);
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
            self->responseList(BlogInfoList::fromDict(reply).bloglist);
            endRefreshing();
        },
        endRefreshing);
}

void PostListController::responseList(const QList<BlogInfoPtr>& page)
{
    if (mOffset < 1) {
        mCellDataArray.clear();
        mDataArray = page;
    } else {
        mDataArray.append(page);
    }
    if (page.size() >= 10) {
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
    appendLayout(page);
    pageArrived(page);
    placeholderEnabled_ = true;
    mTableView->reloadData();
    updatePlaceholder();
}

void PostListController::showFooterView(bool show)
{
    if (show && !mDataArray.isEmpty()) {
        auto* label = new ui::Label(QStringLiteral("暂无更多消息"), ui::Rect(0, 0, mTableView->width(), 25));
        label->setBackgroundColor(Qt::transparent);
        label->setFont(ui::Font::systemFont(13));
        label->setTextColor(Qt::black);
        label->setTextAlignment(ui::TextAlignment::Center);
        mTableView->setTableFooterView(label);
    } else {
        mTableView->setTableFooterView(new ui::View(ui::Rect()));
    }
}

void PostListController::updatePlaceholder()
{
    const bool show = placeholderEnabled_ && mDataArray.isEmpty();
    placeholder_->setHidden(!show);
    if (show) {
        placeholder_->setFrame(
            ui::Rect(0, mTableView->height() / 2 + placeholderOffset() - 15, mTableView->width(), 30));
        placeholder_->raise();
    }
}

QString PostListController::placeholderText() const
{
    return placeholder_ && !placeholder_->isHidden() ? placeholder_->text() : QString();
}

void PostListController::appendLayout(const QList<BlogInfoPtr>& page)
{
    const double x = orignX();
    if (mCellDataArray.isEmpty())
        mCellDataArray.reserve(page.size()); // a first page of thousands takes no more than it needs
    for (const BlogInfoPtr& post : page) {
        post->isSelect = false;
        mCellDataArray.append(ClassCircleData::forPost(*post, x));
        mCellDataArray.last().dropTexts();
    }
}

void PostListController::rebuildLayout()
{
    mCellDataArray.clear();
    appendLayout(mDataArray);
}

ClassCircleData PostListController::drawnRecord(int row) const
{
    ClassCircleData record = mCellDataArray[row];
    record.restoreTexts(*mDataArray[row]);
    return record;
}

int PostListController::indexOfPost(const BlogInfoPtr& post) const { return int(mDataArray.indexOf(post)); }

void PostListController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= mDataArray.size())
        return;
    BlogInfo& post = *mDataArray[indexPath.row];
    post.isSelect = !post.isSelect;
    table.reloadData();
}

// --- cells -------------------------------------------------------------------------------------

void PostListController::connectCell(PostCellBase* cell)
{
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

void PostListController::foldAction(bool fold, const BlogInfoPtr& post)
{
    const int index = indexOfPost(post);
    if (index < 0 || index >= mCellDataArray.size())
        return;
    ClassCircleData& data = mCellDataArray[index];
    data.replyHeight = data.calculateReplyHeight(*post);
    data.dropTexts();
    data.isFold = fold;
    mTableView->reloadData();
}

void PostListController::browserPicture(int index, const QList<BlogPicInfo>& pictures)
{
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
    if (!actionsEnabled() || !post)
        return;
    auto& client = serverclient::OAuthClient::sharedClient();
    QPointer<PostListController> self(this);
    std::weak_ptr<BlogInfo> weakPost = post;
    auto failure = [](auto*, const auto&) {
        hideActionLoading();
        showActionMessage(kNetworkFailed);
    };
    switch (code) {
    case ClassCircleActionDelete: {
        beDeleteBloginfo = post;
        const QString blogid = post->blogid;
        showActionLoading();
        client.delblogByblogId(
            blogid,
            [self, blogid](const QVariant& reply) {
                if (!acceptReply(reply))
                    return;
                showActionMessage(QStringLiteral("删除成功"));
                if (!self)
                    return;
                const int index = findPost(self->mDataArray, blogid);
                if (index >= 0) {
                    self->mDataArray.removeAt(index);
                    if (index < self->mCellDataArray.size())
                        self->mCellDataArray.removeAt(index);
                }
                self->mTableView->reloadData();
                self->updatePlaceholder();
            },
            failure);
        break;
    }
    case ClassCircleActionFavourite:
        if (intValueOf(post->isexistfavourate) == 1) {
            showActionMessage(QStringLiteral("您已收藏过该条动态"));
            return;
        }
        showActionLoading();
        client.setblogsfavoriteByblogId(
            post->blogid,
            [self, weakPost](const QVariant& reply) {
                if (!acceptReply(reply))
                    return;
                BlogInfoPtr blog = weakPost.lock();
                if (!self || !blog)
                    return;
                blog->isexistfavourate = replyValue(reply, "favoriteflag");
                if (intValueOf(blog->isexistfavourate) == 1) {
                    showActionMessage(QStringLiteral("收藏成功"));
                    blog->favcount = QString::number(intValueOf(blog->favcount) + 1);
                } else {
                    blog->favcount = QString::number(std::max(0, intValueOf(blog->favcount) - 1));
                }
                self->mTableView->reloadData();
            },
            failure);
        break;
    case ClassCircleActionComment: {
        if (replyView_)
            return;
        ui::View* root = view();
        auto* bar = new LQReplyInputView(ui::Rect(0, root->height() - 44, screenWidth(), 44), root);
        bar->delegate = this;
        bar->replyTag = indexOfPost(post);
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
        showActionLoading();
        client.setblogspraiseByblogId(
            post->blogid,
            [self, weakPost](const QVariant& reply) {
                if (!acceptReply(reply))
                    return;
                BlogInfoPtr blog = weakPost.lock();
                if (!self || !blog)
                    return;
                const QString me = storedUserId();
                blog->isexistpraise = replyValue(reply, "praiseflag");
                if (intValueOf(blog->isexistpraise) == 1) {
                    blog->prisecount = QString::number(intValueOf(blog->prisecount) + 1);
                    const bool already = std::any_of(blog->praiselist.begin(), blog->praiselist.end(),
                                                     [&](const PraiseInfo& like) { return like.userid == me; });
                    if (!already) {
                        PraiseInfo like;
                        like.userid = me;
                        like.username = platform::UserDefaults::standard().stringForKey(QStringLiteral("userName"));
                        const QVariantList praises = models::fill::toEntries(
                            models::fill::value(models::fill::dictOf(reply), QStringLiteral("blogspraise")));
                        if (!praises.isEmpty())
                            like.groupmembername = replyValue(praises.first(), "groupmembername");
                        blog->praiselist.append(like);
                    }
                } else {
                    blog->prisecount = QString::number(std::max(0, intValueOf(blog->prisecount) - 1));
                    for (int i = 0; i < blog->praiselist.size(); ++i) {
                        if (blog->praiselist[i].userid == me) {
                            blog->praiselist.removeAt(i);
                            break;
                        }
                    }
                }
                const int index = self->indexOfPost(blog);
                if (index >= 0 && index < self->mCellDataArray.size()) {
                    ClassCircleData& data = self->mCellDataArray[index];
                    data.favHeight = data.alculateFavourHeight(*blog);
                    data.dropTexts();
                }
                self->mTableView->reloadData();
            },
            failure);
        break;
    case ClassCircleActionAuthor:
        openPersonCircle(post->userid, post->uheadurl, post->groupmembername, post->spaceimage);
        break;
    case ClassCircleActionReport:
        showActionLoading();
        client.reportblogsByblogId(
            post->blogid,
            [](const QVariant& reply) {
                hideActionLoading();
                showActionMessage(serverclient::replySucceeded(reply) ? QStringLiteral("操作成功")
                                                                      : replyMessage(reply));
            },
            failure);
        break;
    default:
        break;
    }
}

void PostListController::replayNameClick(int row, int comment)
{
    if (!actionsEnabled() || row < 0 || row >= mDataArray.size())
        return;
    const BlogInfo& post = *mDataArray[row];
    if (comment < 0 || comment >= post.commentlist.size())
        return;
    const commentInfo& c = post.commentlist[comment];
    openPersonCircle(c.adduserid, c.adduheadurl, c.addgroupmembername, post.spaceimage);
}

void PostListController::favouriteNameClick(int row, int liker)
{
    if (!actionsEnabled() || row < 0 || row >= mDataArray.size())
        return;
    const BlogInfo& post = *mDataArray[row];
    if (liker < 0 || liker >= post.praiselist.size())
        return;
    const PraiseInfo& like = post.praiselist[liker];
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
    const BlogInfo& post = *mDataArray[row];
    if (comment < 0 || comment >= post.commentlist.size())
        return;
    const commentInfo& c = post.commentlist[comment];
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
    const QString blogid = deleteBlogId_;
    const QString commentId = deleteCommentId_;
    closeActionView();
    const int row = findPost(mDataArray, blogid);
    if (row < 0 || findComment(*mDataArray[row], commentId) < 0)
        return; // the comment is gone from the list
    showActionLoading();
    QPointer<PostListController> self(this);
    serverclient::OAuthClient::sharedClient().delblogscommentsByblogId(
        commentId,
        [self, blogid, commentId](const QVariant& reply) {
            if (!acceptReply(reply))
                return;
            showActionMessage(QStringLiteral("删除成功"));
            if (!self)
                return;
            const int index = findPost(self->mDataArray, blogid);
            if (index < 0)
                return;
            BlogInfo& post = *self->mDataArray[index];
            const int at = findComment(post, commentId);
            if (at >= 0)
                post.commentlist.removeAt(at);
            if (index < self->mCellDataArray.size()) {
                self->mCellDataArray[index].remeasureComments(post);
                self->mCellDataArray[index].dropTexts();
            }
            self->mTableView->reloadData();
        },
        [](auto*, const auto&) { hideActionLoading(); });
}

void PostListController::LQReplyInputWithReply(const QString& text, qint64)
{
    if (testsEmoji() && LoginCache::isContainEmoji(text)) {
        showActionMessage(QStringLiteral("不支持输入表情符号"));
        return;
    }
    // The bar writes to the post it was opened for, found again by identity:
    // rows move when the list reloads.
    BlogInfoPtr post = replyPost_.lock();
    if (!post || indexOfPost(post) < 0) {
        const int index = post ? findPost(mDataArray, post->blogid) : -1;
        if (index < 0)
            return;
        post = mDataArray[index];
    }
    std::weak_ptr<BlogInfo> weakPost = post;
    QPointer<PostListController> self(this);
    showActionLoading();
    serverclient::OAuthClient::sharedClient().addblogscommentsByblogId(
        post->blogid, text,
        [self, weakPost](const QVariant& reply) {
            if (!acceptReply(reply))
                return;
            BlogInfoPtr blog = weakPost.lock();
            if (!blog)
                return;
            blog->commentlist.append(
                commentInfo::fromDict(models::fill::value(models::fill::dictOf(reply), QStringLiteral("comment"))));
            if (!self)
                return;
            const int index = self->indexOfPost(blog);
            if (index >= 0 && index < self->mCellDataArray.size()) {
                ClassCircleData& data = self->mCellDataArray[index];
                data.replyHeight = data.calculateReplyHeight(*blog);
                data.dropTexts();
            }
            self->mTableView->reloadData();
        },
        [](auto*, const auto&) {
            hideActionLoading();
            showActionMessage(kNetworkFailed);
        });
}

void PostListController::destorySelf()
{
    if (replyView_)
        replyView_->removeFromSuperviewAndDelete();
    replyView_ = nullptr;
}

} // namespace classcircle
