#pragma once
// What the feed and a personal circle share: their own title bar, the paged
// post list with its layout metrics, and the handler of the post cells'
// actions (delete, favourite, comment, like, author, report, names, pictures,
// folding, own comment delete), with per-screen rules.

#include "classcircle/BlogModels.h"
#include "classcircle/ClassCircleData.h"
#include "classcircle/ClassCircleViews.h"
#include "classcircle/LQReplyInputView.h"
#include "classcircle/PostActions.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>

namespace ui {
class Button;
class Label;
class RefreshFooter;
class RefreshHeader;
}

namespace classcircle {

class ClassActionView;
class PostCellBase;

class PostListController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public InputDelegate,
                           public PostActionsView {
    Q_OBJECT
public:
    PostListController();
    ~PostListController() override;

    PostRows mDataArray;
    QList<ClassCircleData> mCellDataArray;
    qint64 mOffset = 0;
    bool isNeedReflesh = false;
    BlogInfoPtr beDeleteBloginfo;

    ui::TableView* tableView() const { return mTableView; }
    ui::View* navgationBar() const { return navgationBar_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    LQReplyInputView* replyView() const { return replyView_; }
    ClassActionView* actionView() const { return actionView_; }
    ui::RefreshHeader* refreshHeader() const { return header_; }
    ui::RefreshFooter* refreshFooter() const { return footer_; }
    //! The empty-list placeholder's text when it shows, else empty.
    QString placeholderText() const;
    ui::Label* placeholderLabel() const { return placeholder_; }

    void refleshHeade();
    void refleshFooter();
    void setRefleshFlag() { isNeedReflesh = true; }
    void publishNewMessage();
    void backAction();

    // The cells' callbacks.
    void foldAction(bool fold, const BlogInfoPtr& post);
    void browserPicture(int index, const QList<BlogPicInfo>& pictures);
    void classCircleType(int code, const BlogInfoPtr& post);
    void replayNameClick(int row, int comment);
    void favouriteNameClick(int row, int liker);
    void replayTextClick(int row, int comment);
    void deleteReplayTextAction();

    // The comment bar.
    void LQReplyInputWithReply(const QString& text, qint64 tag) override;
    void destorySelf() override;

    int numberOfRows(ui::TableView&, int) override { return int(mDataArray.size()); }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;


protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    //! Per-screen rules.
    virtual bool actionsEnabled() const { return true; }
    virtual bool testsEmoji() const { return true; }
    virtual double orignX() const { return 55; }
    //! The request of one page with the anchor id.
    virtual void requestPage(const QString& anchor, std::function<void(const QVariant&)> success,
                             std::function<void()> failure) = 0;
    //! The placeholder's vertical offset from the list's centre.
    virtual double placeholderOffset() const { return 120; }

    void loadData();
    //! A page arrived: its posts, from the reply's post list.
    void responseList(const QVariant& reply);
    void showFooterView(bool show);
    //! Rebuilds the layout data of every post (edit mode in and out).
    void rebuildLayout();
    //! Appends the layout data of a post (its selection cleared).
    void appendLayout(BlogInfo& post);
    //! Fills the body callbacks of a post cell.
    void connectCell(PostCellBase* cell);
    //! The layout record of a row as its cell draws it: the stored numbers
    //! with the comment lines and likers text made again from the post.
    ClassCircleData drawnRecord(int row) const;
    int indexOfPost(const BlogInfoPtr& post) const;
    //! After a cell took its post: the rows unpacked away from the screen
    //! are packed again once there are more than a few screens of them.
    void packRowsAway();
    void openPersonCircle(const QString& userId, const QString& headUrl, const QString& name,
                          const QString& spaceimage);
    void closeActionView();
    void showActionView(ClassActionView* view, ui::View* inView);

    ui::View* navgationBar_ = nullptr;
    ui::Label* titleLabel_ = nullptr;
    ui::TableView* mTableView = nullptr;
    ui::RefreshHeader* header_ = nullptr;
    ui::RefreshFooter* footer_ = nullptr;
    ui::Label* placeholder_ = nullptr;
    bool placeholderEnabled_ = false;
    QPointer<LQReplyInputView> replyView_;
    QPointer<ClassActionView> actionView_;
    //! The comment offered for deletion, by ids: rows move when the list reloads.
    QString deleteBlogId_;
    QString deleteCommentId_;
    int deleterowIndex = -1;
    int deletecommentIndex = -1;
    //! The post the open comment bar writes to.
    std::weak_ptr<BlogInfo> replyPost_;
    //! The requests of the post actions and the rules of their replies.
    PostActions actions_{this};

private:
    void updatePlaceholder();

    // What the post actions change.
    BlogInfoPtr postWithId(const QString& blogid) const override;
    void postDeleted(const QString& blogid) override;
    void favouriteChanged(const BlogInfoPtr& post) override;
    void likersChanged(const BlogInfoPtr& post) override;
    void commentAdded(const BlogInfoPtr& post) override;
    void commentDeleted(const BlogInfoPtr& post) override;
};

} // namespace classcircle
