#pragma once
// Layout metrics of one class-circle post, computed once when its page
// arrives; row heights are sums of these stored fields.

#include "classcircle/BlogModels.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace classcircle {

//! A tappable name inside a comment or likers text: its character range
//! (UTF-16 code units) and the name found there.
struct NameRange {
    int location = 0;
    int length = 0;
    QString name;
    bool operator==(const NameRange&) const = default;
};

class ClassCircleData {
public:
    double orign_X = 55;
    double contentHeight = 0;
    double imageHeight = 0;
    double replyHeight = 0;
    double favHeight = 0;
    double foldheight = 0;
    bool isCanFold = false;
    bool isFold = false;
    QStringList replayStringAry;
    QList<QList<NameRange>> attributedReplayData;
    QString favmatchString;
    QList<NameRange> attributedFavData;

    //! The side of one square picture of the grid.
    double oneImageWidth() const;
    //! Height of `text` in the system font of `fontSize` at `width`, wrapped
    //! at characters, at most 1024, raised to the next whole point.
    static float heightForContent(const QString& text, double width, int fontSize);
    double contentHeightWithInfo(const BlogInfo& post) const;
    double imageHeightWithInfo(const BlogInfo& post) const;
    //! Every comment at full length; prepares all comments.
    double calculateReplyHeight(const BlogInfo& post);
    static bool isNeedFold(double height) { return height > 69; }
    //! The comments cut to three lines each, up to the comment that completes
    //! the folded block; prepares those comments.
    double foldHeight(const BlogInfo& post);
    //! The likers line; with no likers 0 and nothing changes.
    double alculateFavourHeight(const BlogInfo& post);

    //! The eight steps the lists run for each post of a page.
    static ClassCircleData forPost(const BlogInfo& post, double orignX);
    //! After a comment was deleted: the whole comment block again, folding it
    //! whenever it can fold.
    void remeasureComments(const BlogInfo& post);

    //! A list keeps only the numbers of its posts' records: the comment
    //! lines and the likers text are dropped once measured (they copy the
    //! post's texts) and made again from the post for a row being drawn.
    //! The comments made again are as many as the last measure prepared.
    void dropTexts();
    void restoreTexts(const BlogInfo& post);

    //! Width of the screen the metrics are taken for.
    static double screenWidth();
    //! The comment line "%@:%@" of a comment.
    static QString commentLine(const commentInfo& comment);

private:
    //! Appends the comment's line and name range; answers its height.
    float prepareComment(const commentInfo& comment, bool fold);
    void prepareLine(const commentInfo& comment);
    void prepareLikers(const BlogInfo& post);
    //! Comment lines prepared by the last measure, while they are dropped.
    int droppedLines_ = -1;
    bool likersDropped_ = false;
};

} // namespace classcircle
