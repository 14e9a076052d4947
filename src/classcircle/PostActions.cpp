/*
 * Turns a user's action on a post into a server request and applies the reply to the post and the
 * list. Each request puts up the shared overlay first, and its success and failure handlers take
 * it down again. Success handlers then change the BlogInfo where needed and report to the
 * PostActionsView. Replies may come after the post or this object has gone, so handlers hold weak
 * pointers and test alive_ before they use `this` or view_. The view is a plain pointer and must
 * therefore stay valid as long as the PostActions object does.
 */
#include "classcircle/PostActions.h"

#include "foundation/hud/LoadingClass.h"
#include "models/reply/ReplyModel.h"
#include "platform/core/UserDefaults.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/ReplyRule.h"

#include <algorithm>

namespace classcircle {

namespace {

// Serves both for requests that failed outright and for refusals that carry no message of their
// own.
const QString kNetworkFailed = QStringLiteral("网络接口异常");

// Reads one field of a reply as text. A reply without that field gives an empty text, which
// replyMessage relies on.
QString replyValue(const QVariant& reply, const char* key)
{
    return models::fill::toText(models::fill::value(models::fill::dictOf(reply), QString::fromLatin1(key)));
}

// The common failure handler. It touches no PostActions member, so it can run after the object is
// gone. Hiding comes before the message because both go through the same shared overlay.
void failed(serverclient::JSONReplyOperation*, const serverclient::ServerError&)
{
    hideActionLoading();
    showActionMessage(kNetworkFailed);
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

// Must run first in a success handler: it ends the loading overlay for accepted and refused
// replies alike, and a caller that gets false has nothing left to show.
bool acceptReply(const QVariant& reply)
{
    hideActionLoading();
    if (serverclient::replySucceeded(reply))
        return true;
    showActionMessage(replyMessage(reply));
    return false;
}

// Read from the defaults at each call and not cached, so a changed user id takes effect at once.
QString storedUserId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }

int commentIndex(const BlogInfo& post, const QString& id)
{
    for (int i = 0; i < post.commentlist.size(); ++i) {
        if (post.commentlist[i].Id == id)
            return i;
    }
    return -1;
}

// Wraps `change` for favourite and like. The overlay is dealt with whatever has happened
// meanwhile, but `change` runs only if both the post and the actions still exist. That is why
// those callers may capture a bare `this` in it.
std::function<void(const QVariantMap&)> PostActions::whenAccepted(const BlogInfoPtr& post, Change change) const
{
    std::weak_ptr<char> alive = alive_;
    // Held weakly, so a pending request does not keep alive a post that the list has dropped.
    std::weak_ptr<BlogInfo> weakPost = post;
    return [alive, weakPost, change = std::move(change)](const QVariantMap& reply) {
        if (!acceptReply(reply))
            return;
        BlogInfoPtr blog = weakPost.lock();
        if (alive.expired() || !blog)
            return;
        change(blog, reply);
    };
}

void PostActions::remove(const BlogInfoPtr& post)
{
    // The id is copied because the handler needs nothing else from the post, which may be gone
    // when the reply comes.
    const QString blogid = post->blogid;
    showActionLoading();
    std::weak_ptr<char> alive = alive_;
    serverclient::OAuthClient::sharedClient().delblogByblogId(
        blogid,
        [this, alive, blogid](const QVariant& reply) {
            if (!acceptReply(reply))
                return;
            showActionMessage(QStringLiteral("删除成功"));
            // The success message is shown in any case, as the server has deleted the post; view_
            // may be used only while the actions live.
            if (!alive.expired())
                view_->postDeleted(blogid);
        },
        failed);
}

void PostActions::favourite(const BlogInfoPtr& post)
{
    if (intValueOf(post->isexistfavourate) == 1) {
        showActionMessage(QStringLiteral("您已收藏过该条动态"));
        return;
    }
    auto change = [this](const BlogInfoPtr& blog, const QVariant& reply) {
        // The server's flag decides the new state, not the state before the request. The count
        // then moves by one to match, and max keeps it from falling below zero.
        blog->isexistfavourate = replyValue(reply, "favoriteflag");
        if (intValueOf(blog->isexistfavourate) == 1) {
            showActionMessage(QStringLiteral("收藏成功"));
            blog->favcount = QString::number(intValueOf(blog->favcount) + 1);
        } else {
            blog->favcount = QString::number(std::max(0, intValueOf(blog->favcount) - 1));
        }
        // Called after the mark and the count are both set, so the list redraws from finished
        // values.
        view_->favouriteChanged(blog);
    };
    showActionLoading();
    serverclient::OAuthClient::sharedClient().setblogsfavoriteByblogId(post->blogid, whenAccepted(post, change),
                                                                       failed);
}

// Works as a toggle: the request is the same for liking and unliking, and the reply's flag tells
// which one took place.
void PostActions::like(const BlogInfoPtr& post)
{
    auto change = [this](const BlogInfoPtr& blog, const QVariant& reply) {
        const QString me = storedUserId();
        blog->isexistpraise = replyValue(reply, "praiseflag");
        if (intValueOf(blog->isexistpraise) == 1) {
            blog->prisecount = QString::number(intValueOf(blog->prisecount) + 1);
            // The list may already hold the user's entry, for example after a reload; a second one
            // would show the name twice.
            const bool already = std::any_of(blog->praiselist.begin(), blog->praiselist.end(),
                                             [&](const PraiseInfo& like) { return like.userid == me; });
            if (!already) {
                PraiseInfo like;
                like.userid = me;
                like.username = platform::UserDefaults::standard().stringForKey(QStringLiteral("userName"));
                // The name within the group comes from the reply's first "blogspraise" entry.
                // Without such an entry it stays unset and the like is still added.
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
                    // The loop stops right after the removal, since the later items have moved
                    // down by one.
                    blog->praiselist.removeAt(i);
                    break;
                }
            }
        }
        view_->likersChanged(blog);
    };
    showActionLoading();
    serverclient::OAuthClient::sharedClient().setblogspraiseByblogId(post->blogid, whenAccepted(post, change), failed);
}

// Changes neither the post nor the list, so its handler captures nothing and needs no check that
// the actions live.
void PostActions::report(const BlogInfoPtr& post)
{
    showActionLoading();
    serverclient::OAuthClient::sharedClient().reportblogsByblogId(
        post->blogid,
        [](const QVariant& reply) {
            hideActionLoading();
            showActionMessage(serverclient::replySucceeded(reply) ? QStringLiteral("操作成功") : replyMessage(reply));
        },
        failed);
}

void PostActions::comment(const BlogInfoPtr& post, const QString& text)
{
    std::weak_ptr<char> alive = alive_;
    std::weak_ptr<BlogInfo> weakPost = post;
    showActionLoading();
    serverclient::OAuthClient::sharedClient().addblogscommentsByblogId(
        post->blogid, text,
        [this, alive, weakPost](const QVariant& reply) {
            if (!acceptReply(reply))
                return;
            BlogInfoPtr blog = weakPost.lock();
            if (!blog)
                return;
            // Appended even when the actions have gone, because another holder may still show this
            // post. Only the call to the list below depends on alive_.
            blog->commentlist.append(
                commentInfo::fromDict(models::fill::value(models::fill::dictOf(reply), QStringLiteral("comment"))));
            if (!alive.expired())
                view_->commentAdded(blog);
        },
        failed);
}

// Starts from ids, not from a post pointer, because the list may replace its posts while the
// request runs.
void PostActions::deleteComment(const QString& blogid, const QString& commentId)
{
    const BlogInfoPtr post = view_->postWithId(blogid);
    if (!post || commentIndex(*post, commentId) < 0)
        return; // the comment is gone from the list
    showActionLoading();
    std::weak_ptr<char> alive = alive_;
    serverclient::OAuthClient::sharedClient().delblogscommentsByblogId(
        commentId,
        [this, alive, blogid, commentId](const QVariant& reply) {
            if (!acceptReply(reply))
                return;
            showActionMessage(QStringLiteral("删除成功"));
            if (alive.expired())
                return;
            // Post and comment are both looked up again: a reload or another deletion during the
            // request can have changed the list, and the index found earlier may now point to a
            // different comment.
            const BlogInfoPtr blog = view_->postWithId(blogid);
            if (!blog)
                return;
            const int at = commentIndex(*blog, commentId);
            if (at >= 0)
                blog->commentlist.removeAt(at);
            // Told even if the comment was already missing, so the list can redraw the post.
            view_->commentDeleted(blog);
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) { hideActionLoading(); });
}

} // namespace classcircle
