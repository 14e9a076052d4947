#pragma once
// The post cells of the class circle. Both lists show a post's body the same
// way (text, picture grid, action bar, likers and comments with a fold
// button); PostCellBase lays it out from the stored metrics, and the two cells
// add their own head (avatar, name and date in the feed; the date column in a
// personal circle).

#include "classcircle/BlogModels.h"
#include "classcircle/ClassCircleData.h"
#include "classcircle/ClassCircleViews.h"
#include "platform/ui/lists/TableView.h"

#include <QPointer>

#include <functional>

namespace ui {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
}

namespace classcircle {

class ClassActionView;
class KFTextView;

//! The action codes a post cell reports.
enum ClassCircleAction {
    ClassCircleActionDelete = 0,
    ClassCircleActionFavourite = 1,
    ClassCircleActionComment = 2,
    ClassCircleActionLike = 3,
    ClassCircleActionAuthor = 4,
    ClassCircleActionReport = 5,
};

//! One picture of a post's grid: the picture and its loading indicator.
class ClassCircleImageCell : public ui::View {
    Q_OBJECT
public:
    explicit ClassCircleImageCell(QWidget* parent = nullptr);
    void setPictureURL(const QString& url);
    ui::ImageView* mImageView = nullptr;
    ui::ActivityIndicator* mLoadingView = nullptr;
};

class PostCellBase : public ui::TableViewCell {
    Q_OBJECT
public:
    PostCellBase(const QString& reuseIdentifier, double bodyTop);

    int rowIndex = 0;
    bool isFold = false;
    BlogInfoPtr mBlogInfo;
    ClassCircleData mCellInfo;

    std::function<void(int code, const BlogInfoPtr& post)> classCircleTypeCallBack;
    std::function<void(int index, const QList<BlogPicInfo>& pictures)> browserPictureCallBack;
    std::function<void(bool fold, const BlogInfoPtr& post)> foldActionCallBack;
    std::function<void(int row, int comment)> replayNameClickCallBack;
    std::function<void(int row, int comment)> replayTextClickCallBack;
    std::function<void(int row, int liker)> favouriteNameClickCallBack;

    // The body's views.
    ui::ImageView* headImage = nullptr;
    ui::Label* contentLab = nullptr;
    ui::View* toolView = nullptr;
    ui::Button* favBtn = nullptr;
    ui::Button* replayBtn = nullptr;
    ui::Button* goodBtn = nullptr;
    ui::Label* favNumlab = nullptr;
    ui::Label* replayNumLab = nullptr;
    ui::Label* goodNumLab = nullptr;
    ui::Button* mDeleteBtn = nullptr;
    ui::Button* showDetailBtn = nullptr;
    ui::ImageView* replayImage = nullptr;
    ui::Button* foldBtn = nullptr;
    ui::View* mCollectionView = nullptr;

    //! The likers and comment views of the last fill, in order (likers icon,
    //! likers text, separator, comments).
    QList<ui::View*> ymTextArray() const;
    //! The comment text views of the last fill.
    QList<KFTextView*> commentViews() const;
    KFTextView* likersView() const;
    QList<ClassCircleImageCell*> pictureCells() const;
    ClassActionView* actionView() const { return actionView_; }

    // Actions of the body's buttons.
    void deleteAction() { report(ClassCircleActionDelete); }
    void favAction() { report(ClassCircleActionFavourite); }
    void repayAction() { report(ClassCircleActionComment); }
    void goodAction() { report(ClassCircleActionLike); }
    void showDetailAction();
    void foldAction();
    //! The more sheet's buttons.
    void sheetFavAction();
    void reportAction();

protected:
    //! Lays the body out from the post and its metrics. `showComments` false
    //! (the favourites list) stops after the picture grid.
    void fillBody(const BlogInfoPtr& post, const ClassCircleData& data, bool showComments);
    void report(int code);
    double bodyTop_;

private:
    void setFoldLook();
    void closeSheet();
    void layoutPictures();
    QList<QPointer<ui::View>> added_;
    QList<ClassCircleImageCell*> pictures_;
    QPointer<ClassActionView> actionView_;
};

//! The feed's post cell, in its three list modes.
class ClassCircleListCell : public PostCellBase {
    Q_OBJECT
public:
    ClassCircleListCell();
    static QString identifier() { return QStringLiteral("ClassCircleListCell"); }

    void classCircleWithInfo(const BlogInfoPtr& post, const ClassCircleData& data, int type);
    void tapHead() { report(ClassCircleActionAuthor); }

    ui::Label* nameLab = nullptr;
    ui::Label* timeLab = nullptr;
    ui::Button* checkBtn = nullptr;
};

//! A personal circle's post cell: a date column instead of the author's head.
class PersonCircleCell : public PostCellBase {
    Q_OBJECT
public:
    PersonCircleCell();
    static QString identifier() { return QStringLiteral("PersonCircleCell"); }

    void classCircleWithInfo(const BlogInfoPtr& post, const ClassCircleData& data);
    static QString getmontn(int month);

    ui::Label* mTimeLabel = nullptr;
    ui::Label* monthLab = nullptr;
    ui::Label* schoolLab = nullptr;
};

} // namespace classcircle
