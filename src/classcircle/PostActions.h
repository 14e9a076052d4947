#pragma once
// The actions on one post of a list of posts, without the list: delete,
// favourite, like, report, and adding or deleting a comment. Each sends its
// request, changes the post as the reply says and tells the list which post
// changed how; the overlay shows "加载中...." while it runs and the reply's
// message after.

#include "classcircle/BlogModels.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace classcircle {

//! What the post actions ask of the list that shows the posts.
class PostActionsView {
public:
    virtual ~PostActionsView() = default;
    //! The post of that id in the list now (the list's posts change when it
    //! reloads), else null.
    virtual BlogInfoPtr postWithId(const QString& blogid) const = 0;
    //! The server deleted the post of that id.
    virtual void postDeleted(const QString& blogid) = 0;
    //! The post's favourite mark and count changed.
    virtual void favouriteChanged(const BlogInfoPtr& post) = 0;
    //! The post's likers and their count changed.
    virtual void likersChanged(const BlogInfoPtr& post) = 0;
    //! A comment was added to the post.
    virtual void commentAdded(const BlogInfoPtr& post) = 0;
    //! A comment of the post was deleted.
    virtual void commentDeleted(const BlogInfoPtr& post) = 0;
};

//! The actions on posts. A reply changes the post it was sent for while that
//! post lives, and tells the list only while the actions live; posts are
//! held weakly meanwhile.
class PostActions {
public:
    explicit PostActions(PostActionsView* view) : view_(view) {}
    PostActions(const PostActions&) = delete;
    PostActions& operator=(const PostActions&) = delete;

    //! Deletes the post ("删除成功").
    void remove(const BlogInfoPtr& post);
    //! Marks the post a favourite, unless it is one already ("您已收藏过该条动态").
    void favourite(const BlogInfoPtr& post);
    //! Likes or unlikes the post, as the reply's "praiseflag" says; the
    //! user's own entry is added to the likers once, or taken away.
    void like(const BlogInfoPtr& post);
    void report(const BlogInfoPtr& post);
    //! Adds a comment to the post: the reply's "comment".
    void comment(const BlogInfoPtr& post, const QString& text);
    //! Deletes a comment, both found by id; nothing when either is gone from the list.
    void deleteComment(const QString& blogid, const QString& commentId);

private:
    using Change = std::function<void(const BlogInfoPtr& post, const QVariant& reply)>;
    //! The success of a request for `post`: an accepted reply is handed to
    //! `change` while the post and the actions live.
    std::function<void(const QVariantMap&)> whenAccepted(const BlogInfoPtr& post, Change change) const;

    PostActionsView* view_;
    //! Replies check it: the overlay's part of a reply runs always, the
    //! list hears of it only while the actions live.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

//! The index of the comment of that id in the post, else -1.
int commentIndex(const BlogInfo& post, const QString& id);

//! "加载中...." and the message rules of the class circle's actions.
void showActionLoading();
void hideActionLoading();
void showActionMessage(const QString& text);
//! The reply's "msg" when it is a refusal, for the overlay.
QString replyMessage(const QVariant& reply);
QString storedUserId();
//! Hides the overlay; true for a successful reply, else shows its message.
bool acceptReply(const QVariant& reply);

} // namespace classcircle
