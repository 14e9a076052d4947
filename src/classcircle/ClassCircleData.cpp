/*
 * Measures one post for the class circle lists and prepares its comment lines and likers text,
 * with the name ranges inside them. forPost fixes the left offset, on which the widths depend,
 * then fills the height fields one by one. The comment measures share one pair of lists, so what
 * stays prepared is the work of whichever ran last. dropTexts and restoreTexts let a record shed
 * those strings and regain them from the post without measuring again.
 */
#include "classcircle/ClassCircleData.h"

#include "classcircle/KFTextView.h"
#include "platform/core/Bundle.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"

#include <algorithm>
#include <cmath>

namespace classcircle {

double ClassCircleData::screenWidth()
{
    return platform::Device::screenSize().width();
}

QString ClassCircleData::commentLine(const commentInfo& comment)
{
    // A missing name or text shows as nothing, never as "(null)".
    return comment.addgroupmembername + QLatin1Char(':') + comment.contents;
}

double ClassCircleData::oneImageWidth() const
{
    // On a 320 point screen with an offset of 55 this is (320 - 110 - 6) / 3 - 1 = 67.
    return (screenWidth() - 2 * orign_X - 6) / 3 - 1;
}

float ClassCircleData::heightForContent(const QString& text, double width, int fontSize)
{
    if (text.isEmpty())
        return 0;
    const ui::Size size = ui::Text::sizeWithFont(text, ui::Font::systemFont(fontSize), ui::Size(width, 1024),
                                                 ui::LineBreakMode::CharWrap, 0);
    return float(std::ceil(std::min(size.height(), 1024.0)));
}

double ClassCircleData::contentHeightWithInfo(const BlogInfo& post) const
{
    const float height = heightForContent(post.contents, screenWidth() - orign_X - 20, 14) + 4.0f;
    return double(height);
}

double ClassCircleData::imageHeightWithInfo(const BlogInfo& post) const
{
    const qsizetype n = post.piclist.size();
    // Rounds up to whole rows of three: 4 pictures make 2 rows, so with a side of 67 the block is
    // (67 + 3) * 2 = 140 high.
    const qsizetype rows = n / 3 + (n % 3 ? 1 : 0);
    return (oneImageWidth() + 3) * double(rows);
}

void ClassCircleData::prepareLine(const commentInfo& comment)
{
    // The two lists grow together, one entry per comment. The range starts at 0 because
    // commentLine puts the name first.
    replayStringAry.append(commentLine(comment));
    attributedReplayData.append({NameRange{0, int(comment.addgroupmembername.size()), comment.addgroupmembername}});
}

float ClassCircleData::prepareComment(const commentInfo& comment, bool fold)
{
    prepareLine(comment);
    return float(KFTextView::measure(replayStringAry.last(), screenWidth() - orign_X - 20, fold));
}

double ClassCircleData::calculateReplyHeight(const BlogInfo& post)
{
    // The lists are rebuilt from here, so a count left by dropTexts must go, or restoreTexts would
    // append the lines a second time.
    droppedLines_ = -1;
    replayStringAry.clear();
    attributedReplayData.clear();
    float sum = 0;
    for (const commentInfo& comment : post.commentlist)
        sum += prepareComment(comment, false) + 5.0f;
    // A sum of 69 stays 69, while 70 becomes 90. The extra 20 cannot change what isNeedFold later
    // says of the stored height.
    if (isNeedFold(sum))
        sum += 20;
    return sum;
}

double ClassCircleData::foldHeight(const BlogInfo& post)
{
    droppedLines_ = -1;
    replayStringAry.clear();
    attributedReplayData.clear();
    float sum = 0;
    for (const commentInfo& comment : post.commentlist) {
        sum += prepareComment(comment, true) + 5.0f;
        // Stops at the comment that reaches 69, so later comments are not prepared. The result is
        // at most 89 either way.
        if (sum >= 69)
            return 89;
    }
    return sum + 20;
}

double ClassCircleData::alculateFavourHeight(const BlogInfo& post)
{
    if (post.praiselist.isEmpty())
        return 0;
    prepareLikers(post);
    return KFTextView::measure(favmatchString, screenWidth() - orign_X - 40, false) + 5;
}

void ClassCircleData::prepareLikers(const BlogInfo& post)
{
    likersDropped_ = false;
    QStringList names;
    for (const PraiseInfo& like : post.praiselist)
        names.append(like.groupmembername);
    attributedFavData.clear();
    favmatchString = names.join(QLatin1Char(','));
    int location = 0;
    for (const QString& name : names) {
        attributedFavData.append({location, int(name.size()), name});
        // The extra 1 steps over the comma: "Ann,Bo" gives ranges (0, 3) and (4, 2).
        location += int(name.size()) + 1;
    }
}

void ClassCircleData::dropTexts()
{
    // A second drop without a restore between finds empty lists; keeping the first count stops it
    // being overwritten with 0.
    if (droppedLines_ < 0)
        droppedLines_ = int(replayStringAry.size());
    likersDropped_ = likersDropped_ || !favmatchString.isNull();
    replayStringAry = QStringList();
    attributedReplayData = QList<QList<NameRange>>();
    favmatchString = QString();
    attributedFavData = QList<NameRange>();
}

void ClassCircleData::restoreTexts(const BlogInfo& post)
{
    if (droppedLines_ >= 0) {
        // The post may hold fewer comments than were measured, so the count is capped.
        const qsizetype lines = std::min<qsizetype>(droppedLines_, post.commentlist.size());
        for (qsizetype j = 0; j < lines; ++j)
            prepareLine(post.commentlist[j]);
        droppedLines_ = -1;
    }
    if (likersDropped_ && !post.praiselist.isEmpty())
        prepareLikers(post);
    likersDropped_ = false;
}

ClassCircleData ClassCircleData::forPost(const BlogInfo& post, double orignX)
{
    ClassCircleData data;
    data.orign_X = orignX;
    data.contentHeight = data.contentHeightWithInfo(post);
    data.imageHeight = data.imageHeightWithInfo(post);
    data.replyHeight = data.calculateReplyHeight(post);
    data.favHeight = data.alculateFavourHeight(post);
    data.isCanFold = isNeedFold(data.replyHeight);
    data.isFold = data.isCanFold;
    data.foldheight = data.foldHeight(post);
    return data;
}

void ClassCircleData::remeasureComments(const BlogInfo& post)
{
    replyHeight = calculateReplyHeight(post);
    isCanFold = isNeedFold(replyHeight);
    isFold = isCanFold;
    foldheight = foldHeight(post);
}

} // namespace classcircle
