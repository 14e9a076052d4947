/*
 * Draws one post of the class circle as a table cell. The constructors build the lasting views
 * once with empty frames, and each classCircleWithInfo call then sets the head and hands the post
 * and its metrics to fillBody, which places text, pictures, action bar, likers and comments.
 * Heights come from the ClassCircleData record, so record and post must belong together. Picture
 * cells are reused between fills, while liker and comment views are deleted and built anew. Taps
 * leave through the callbacks, with the post of the last fill, its pictures or row numbers.
 */
#include "classcircle/PostCell.h"

#include "classcircle/ClassCircleViews.h"
#include "classcircle/KFTextView.h"
#include "models/session/LoginCache.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <cmath>

namespace classcircle {

namespace {

const QColor kNameColor(63, 79, 143);

ui::Label* makeLabel(ui::View* parent, const QFont& font, const QColor& color)
{
    auto* label = new ui::Label(ui::Rect(), parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

ui::Button* barButton(ui::View* parent, const QString& image, const QString& spoken, std::function<void()> action)
{
    auto* button = new ui::Button(ui::Rect(), parent);
    button->setImageNamed(image);
    button->setAccessibilityLabel(spoken);
    button->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return button;
}

// Read from the defaults at each call, so a changed login takes effect at the next fill.
QString storedUserId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }

} // namespace

ClassCircleImageCell::ClassCircleImageCell(QWidget* parent)
    : ui::View(parent)
{
    mImageView = new ui::ImageView(ui::Rect(), this);
    mImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // An aspect fill lets a picture that is not square run over its frame, so the overhang has to
    // be clipped.
    mImageView->setClipsToBounds(true);
    mImageView->setBackgroundColor(QColor(234, 234, 234));
    mLoadingView = new ui::ActivityIndicator(ui::ActivityIndicatorStyle::Gray, this);
}

void ClassCircleImageCell::setPictureURL(const QString& url)
{
    // Both frames are taken from the cell's present size, so the cell must have its own frame
    // before this call. In a cell 80 wide and high the spinner stands at 30, 30.
    mImageView->setFrame(bounds());
    mLoadingView->setFrame(ui::Rect(width() / 2 - 10, height() / 2 - 10, 20, 20));
    mLoadingView->setHidden(false);
    mLoadingView->startAnimating();
    // The load may finish after layoutPictures has deleted this cell, so the callback holds a
    // guarded pointer to the spinner.
    QPointer<ui::ActivityIndicator> spinner(mLoadingView);
    // The callback looks at neither argument: whatever result it is given, the spinner stops.
    mImageView->setImageWithURL(QUrl(url), {}, [spinner](const ui::Image&, const QString&) {
        if (spinner) {
            spinner->stopAnimating();
            spinner->setHidden(true);
        }
    });
}

// ---------------------------------------------------------------------------------------------

PostCellBase::PostCellBase(const QString& reuseIdentifier, double bodyTop)
    : ui::TableViewCell(ui::CellStyle::Default, reuseIdentifier)
    , bodyTop_(bodyTop)
{
    ui::View* content = contentView();
    headImage = new ui::ImageView(ui::Rect(), content);
    headImage->setAccessibilityLabel(QStringLiteral("头像"));
    headImage->setBackgroundColor(QColor(211, 211, 211));
    headImage->setClipsToBounds(true);
    contentLab = makeLabel(content, ui::Font::systemFont(14), Qt::black);
    contentLab->setNumberOfLines(0);
    contentLab->setLineBreakMode(ui::LineBreakMode::CharWrap);

    replayImage = new ui::ImageView(ui::Rect(), content);
    // Stretchable, because the background's height follows the likers and comments of each post.
    replayImage->setImage(ui::Image::named(QStringLiteral("classcircle_replayBg.png")).stretchable(30, 10));

    mCollectionView = new ui::View(ui::Rect(), content);
    mCollectionView->setBackgroundColor(Qt::transparent);

    // The favourite, comment and like buttons and their counts are children of this bar: they are
    // placed in its coordinates and hidden with it. The delete and more buttons sit in the content
    // view, so they need content coordinates and are hidden on their own.
    toolView = new ui::View(ui::Rect(), content);
    toolView->setBackgroundColor(Qt::transparent);
    mDeleteBtn = new ui::Button(ui::Rect(), content);
    mDeleteBtn->setTitle(QStringLiteral("删除"));
    mDeleteBtn->setTitleColor(kNameColor);
    mDeleteBtn->setFont(ui::Font::systemFont(13));
    mDeleteBtn->addAction(ui::ControlEvent::TouchUpInside, [this] { deleteAction(); });
    showDetailBtn = barButton(content, QStringLiteral("classcircle_more.png"), QStringLiteral("更多"), [this] { showDetailAction(); });
    favBtn = barButton(toolView, QStringLiteral("ClassCircle_fav.png"), QStringLiteral("收藏"), [this] { favAction(); });
    replayBtn = barButton(toolView, QStringLiteral("ClassCircle_replay.png"), QStringLiteral("评论"), [this] { repayAction(); });
    goodBtn = barButton(toolView, QStringLiteral("ClassCircle_zan.png"), QStringLiteral("赞"), [this] { goodAction(); });
    const QFont countFont = ui::Font::systemFont(12);
    favNumlab = makeLabel(toolView, countFont, QColor(120, 120, 120));
    replayNumLab = makeLabel(toolView, countFont, QColor(120, 120, 120));
    goodNumLab = makeLabel(toolView, countFont, QColor(120, 120, 120));

    foldBtn = new ui::Button(ui::Rect(), content);
    foldBtn->setTitleColor(kNameColor);
    foldBtn->setFont(ui::Font::systemFont(13));
    foldBtn->addAction(ui::ControlEvent::TouchUpInside, [this] { foldAction(); });
    setSelectionStyle(ui::CellSelectionStyle::None);
}

// The list holds guarded pointers, so views deleted elsewhere drop out and the result can be
// shorter than what the fill added.
QList<ui::View*> PostCellBase::ymTextArray() const
{
    QList<ui::View*> views;
    for (const QPointer<ui::View>& view : added_) {
        if (view)
            views.append(view);
    }
    return views;
}

// The cast leaves out the likers icon and the separator, and isFavView leaves out the likers text.
// In a folded post this is shorter than the comment list, as fillBody stops after the third line.
QList<KFTextView*> PostCellBase::commentViews() const
{
    QList<KFTextView*> views;
    for (ui::View* view : ymTextArray()) {
        if (auto* text = qobject_cast<KFTextView*>(view); text && !text->isFavView)
            views.append(text);
    }
    return views;
}

// Null when the post has no likers or was filled without its comments part, because fillBody
// builds the view in neither case.
KFTextView* PostCellBase::likersView() const
{
    for (ui::View* view : ymTextArray()) {
        if (auto* text = qobject_cast<KFTextView*>(view); text && text->isFavView)
            return text;
    }
    return nullptr;
}

QList<ClassCircleImageCell*> PostCellBase::pictureCells() const { return pictures_; }

// Does nothing before the first fill, when there is no post yet, or when no listener is set.
void PostCellBase::report(int code)
{
    if (classCircleTypeCallBack && mBlogInfo)
        classCircleTypeCallBack(code, mBlogInfo);
}

// One button serves both states, so each branch also clears what the other one set: the dots go
// with an empty image, the arrow with an empty title.
void PostCellBase::setFoldLook()
{
    if (isFold) {
        foldBtn->setImage(ui::Image());
        foldBtn->setTitle(QStringLiteral("......"));
        foldBtn->setAccessibilityLabel(QStringLiteral("展开"));
    } else {
        foldBtn->setImageNamed(QStringLiteral("classcircle_upp"));
        foldBtn->setImageEdgeInsets(ui::EdgeInsets{0, 100, 0, 0});
        foldBtn->setTitle(QString());
        foldBtn->setAccessibilityLabel(QStringLiteral("收起"));
    }
}

// The state flips before the callback, which therefore gets the new value: a tap on a folded post
// passes false. The listener has to store it in the post's record, since the next fill overwrites
// isFold from there.
void PostCellBase::foldAction()
{
    isFold = !isFold;
    setFoldLook();
    if (foldActionCallBack && mBlogInfo)
        foldActionCallBack(isFold, mBlogInfo);
}

void PostCellBase::showDetailAction()
{
    // A sheet still open from an earlier tap goes first, so the cell has at most one.
    closeSheet();
    // The sheet's callbacks use a guarded pointer, as the cell can be deleted while its sheet is
    // open.
    QPointer<PostCellBase> self(this);
    auto* fav = actionButton(QStringLiteral("收藏"), orangeTitle(), Qt::white, [self] {
        if (self)
            self->sheetFavAction();
    });
    auto* reportButton = actionButton(QStringLiteral("举报"), darkGreyTitle(), Qt::white, [self] {
        if (self)
            self->reportAction();
    });
    auto* sheet = new ClassActionView({fav, reportButton}, true);
    sheet->cancelActionCallBack = [self] {
        if (self)
            self->closeSheet();
    };
    actionView_ = sheet;
    sheet->showinView(nullptr);
}

// Can be called with no sheet open; the guarded pointer is also null if the sheet was deleted
// elsewhere.
void PostCellBase::closeSheet()
{
    if (actionView_)
        actionView_->removeFromSuperviewAndDelete();
    actionView_ = nullptr;
}

// Sends the same code as the bar's favourite button, so the listener handles both alike.
void PostCellBase::sheetFavAction()
{
    report(ClassCircleActionFavourite);
    closeSheet();
}

void PostCellBase::reportAction()
{
    report(ClassCircleActionReport);
    closeSheet();
}

// Matches the number of picture cells to the post, then places and loads them. Going from nine
// pictures to four deletes the last five cells; going from four to six adds two. It reads
// mBlogInfo, mCellInfo and the grid's width, so fillBody sets those first.
void PostCellBase::layoutPictures()
{
    const QList<BlogPicInfo>& pictures = mBlogInfo->piclist;
    while (pictures_.size() > pictures.size())
        pictures_.takeLast()->removeFromSuperviewAndDelete();
    while (pictures_.size() < pictures.size()) {
        auto* cell = new ClassCircleImageCell(mCollectionView);
        cell->setUserInteractionEnabled(true);
        cell->addGestureRecognizer(new ui::TapGestureRecognizer([this, cell](ui::GestureRecognizer&) {
            // The position is looked up at the time of the tap, and a cell that is no longer in
            // the list gives -1 and opens nothing.
            const int index = int(pictures_.indexOf(cell));
            if (index >= 0 && browserPictureCallBack && mBlogInfo)
                browserPictureCallBack(index, mBlogInfo->piclist);
        }));
        pictures_.append(cell);
    }
    // A flow layout: as many squares as fit a row, the spare width spread
    // over the gaps, 5 pt between rows.
    const double side = mCellInfo.oneImageWidth();
    const double gridWidth = mCollectionView->width();
    // The small addition keeps a width of exactly three sides from being rounded down to two. With
    // a width of 250 and a side of 80 three fit, and the gap is (250 - 240) / 2 = 5. At least one
    // picture is placed per row, and a single column has gap 0, which avoids a division by zero.
    const int perRow = std::max(1, int(std::floor((gridWidth + 0.001) / side)));
    const double gap = perRow > 1 ? (gridWidth - perRow * side) / (perRow - 1) : 0;
    for (int i = 0; i < pictures_.size(); ++i) {
        ClassCircleImageCell* cell = pictures_[i];
        // With side 80, gap 5 and three per row, the fifth picture (i = 4) is in column 1 of row
        // 1, at 85, 85.
        cell->setFrame(ui::Rect((side + gap) * (i % perRow), (side + 5) * (i / perRow), side, side));
        cell->setAccessibilityLabel(QStringLiteral("图片%1").arg(i + 1));
        // Must follow setFrame, because setPictureURL sizes the image and the spinner from the
        // cell's bounds.
        cell->setPictureURL(pictures[i].picurl);
        // A child widget added to a parent already on screen stays hidden until it is shown.
        cell->show();
    }
}

void PostCellBase::fillBody(const BlogInfoPtr& post, const ClassCircleData& data, bool showComments)
{
    // Set before anything else: layoutPictures, report and foldAction read these members. The post
    // must not be null, as it is dereferenced below.
    mBlogInfo = post;
    mCellInfo = data;
    isFold = data.isFold;
    const double W = ClassCircleData::screenWidth();
    const double X = data.orign_X;
    const double top = bodyTop_;
    const BlogInfo& blog = *post;

    const QString placeholder = QStringLiteral("chatListCellHead");
    headImage->setImageWithURL(QUrl(blog.uheadurl), ui::Image::named(placeholder));

    contentLab->setFrame(ui::Rect(X, top, W - X - 20, data.contentHeight));
    contentLab->setText(blog.contents);

    // Counts and the like and favourite states.
    favNumlab->setText(blog.favcount);
    // Likes and comments are counted from the lists themselves, so a changed list shows at the
    // next fill. The favourite count is the post's own text.
    goodNumLab->setText(QString::number(blog.praiselist.size()));
    replayNumLab->setText(QString::number(blog.commentlist.size()));
    favBtn->setImageNamed(intValueOf(blog.isexistfavourate) != 0 ? QStringLiteral("classcircle_isfav.png")
                                                                 : QStringLiteral("ClassCircle_fav.png"));
    goodBtn->setImageNamed(intValueOf(blog.isexistpraise) != 0 ? QStringLiteral("classcircle_isZan.png")
                                                               : QStringLiteral("ClassCircle_zan.png"));
    // A reader hears the states the pictures show and what each count counts.
    favBtn->setAccessibilityLabel(intValueOf(blog.isexistfavourate) != 0 ? QStringLiteral("已收藏") : QStringLiteral("收藏"));
    goodBtn->setAccessibilityLabel(intValueOf(blog.isexistpraise) != 0 ? QStringLiteral("已赞") : QStringLiteral("赞"));
    favNumlab->setAccessibilityLabel(QStringLiteral("%1人收藏").arg(favNumlab->text()));
    replayNumLab->setAccessibilityLabel(QStringLiteral("%1条评论").arg(replayNumLab->text()));
    goodNumLab->setAccessibilityLabel(QStringLiteral("%1人赞").arg(goodNumLab->text()));

    // Picture grid: four pictures show two by two.
    double gridWidth = W - 2 * X;
    // Narrows the grid until only two squares fit. With W 320, X 60 and a side of 65, the full
    // width of 200 would take three and leave the fourth alone; 200 - 65 - 3 = 132 takes two, with
    // a gap of 2.
    if (blog.piclist.size() == 4)
        gridWidth = W - 2 * X - data.oneImageWidth() - 3;
    mCollectionView->setFrame(ui::Rect(X, top + data.contentHeight, gridWidth, data.imageHeight));
    mCollectionView->raise();
    layoutPictures();

    // A reused cell still carries the likers and comments of its former post. They are removed
    // before the early return below, so a fill without comments doesn't show them either.
    for (const QPointer<ui::View>& view : std::as_const(added_)) {
        if (view)
            view->removeFromSuperviewAndDelete();
    }
    added_.clear();

    const double toolTop = top + data.contentHeight + data.imageHeight;
    const double barWidth = W - X - 20;
    toolView->setFrame(ui::Rect(X, toolTop, barWidth, showComments ? 30 : 0));
    showDetailBtn->setFrame(ui::Rect(X, toolTop + 3, 36, 24));
    // Each button and its count take a slot of 24 + 26 = 50, counted from the bar's right end. In
    // a bar 240 wide the favourite starts at 90, the comment at 140 and the like at 190.
    const double slot = 50;
    goodBtn->setFrame(ui::Rect(barWidth - slot, 3, 24, 24));
    goodNumLab->setFrame(ui::Rect(barWidth - slot + 24, 5, 26, 20));
    replayBtn->setFrame(ui::Rect(barWidth - 2 * slot, 3, 24, 24));
    replayNumLab->setFrame(ui::Rect(barWidth - 2 * slot + 24, 5, 26, 20));
    favBtn->setFrame(ui::Rect(barWidth - 3 * slot, 3, 24, 24));
    favNumlab->setFrame(ui::Rect(barWidth - 3 * slot + 24, 5, 26, 20));

    // Hides all that lies below the pictures, including the more button that the caller has just
    // shown.
    if (!showComments) {
        toolView->setHidden(true);
        showDetailBtn->setHidden(true);
        replayImage->setHidden(true);
        foldBtn->setHidden(true);
        return;
    }
    // The last fill of this cell may have hidden the bar, so it is shown again here.
    toolView->setHidden(false);

    double areaHeight = data.replyHeight;
    foldBtn->setHidden(!data.isCanFold);
    if (data.isCanFold) {
        // Only a foldable post can take the short height. With foldheight 80, replyHeight 200 and
        // favHeight 20 the area is 100 high folded and 220 open.
        areaHeight = data.isFold ? data.foldheight : data.replyHeight;
        setFoldLook();
    }
    areaHeight += data.favHeight;
    const double areaTop = toolTop + 30;
    replayImage->setHidden(blog.commentlist.isEmpty() && blog.praiselist.isEmpty());
    // Starts 3 points higher and is 3 points taller, so the lower edge still falls at areaTop +
    // areaHeight.
    replayImage->setFrame(ui::Rect(X, areaTop - 3, W - X - 20, areaHeight + 3));
    if (data.isCanFold)
        foldBtn->setFrame(ui::Rect(X, areaTop + areaHeight - 22, W - X - 20, 20));

    QPointer<PostCellBase> self(this);
    ui::View* content = contentView();
    if (!blog.praiselist.isEmpty()) {
        auto* icon = new ui::ImageView(ui::Rect(X + 2, areaTop + 3, 12, 12), content);
        icon->setImageNamed(QStringLiteral("ClassCircle_zan.png"));
        auto* likers = new KFTextView(ui::Rect(X + 20, areaTop + 3, W - X - 40, data.favHeight), content);
        // The text views copy the row number here and pass it on with each tap, so rowIndex must
        // be set before the cell is filled.
        likers->rowIndex = rowIndex;
        likers->isFavView = true;
        likers->textString = data.favmatchString;
        likers->attributedData = data.attributedFavData;
        // The returned height isn't needed here, as the likers' frame already has favHeight from
        // the record.
        likers->getTextHeight();
        likers->layoutTextView();
        likers->memberNameClickCallBack = [self](int row, int index) {
            if (self && self->favouriteNameClickCallBack)
                self->favouriteNameClickCallBack(row, index);
        };
        icon->show();
        likers->show();
        added_.append(icon);
        added_.append(likers);
    }

    float offset = 3;
    int lines = 0;
    const bool cut = data.isCanFold && data.isFold;
    // Ends at the shorter of the two lists, so a comment without a prepared string is not drawn.
    for (int j = 0; j < blog.commentlist.size() && j < data.replayStringAry.size(); ++j) {
        // With toolTop 164 and favHeight 20 the first comment starts at 164 + 30 + 3 + 20 = 217,
        // and its separator at 213.
        const double y = toolTop + 30 + offset + data.favHeight;
        if (j == 0) {
            auto* separator = new ui::View(ui::Rect(X + 1, y - 4, W - X - 22, 1), content);
            separator->setBackgroundColor(Qt::white);
            separator->show();
            added_.append(separator);
        }
        auto* text = new KFTextView(ui::Rect(X, y, W - X - 20, 0), content);
        text->rowIndex = rowIndex;
        text->commentIndex = j;
        text->mCommentInfo = blog.commentlist[j];
        text->textString = data.replayStringAry[j];
        // value() gives a default entry when the list is shorter, where an index would run past
        // its end.
        text->attributedData = data.attributedReplayData.value(j);
        text->isFold = data.isFold;
        double h = text->getTextHeight();
        // Counts text lines of 18 points over all comments so far. In a folded post, a first
        // comment of 36 points brings the count to 2; a second of 54 would reach 5, so its height
        // is cut to (3 - 2) * 18 = 18 and the loop ends below.
        const int reached = int(std::floor(lines + h / 18));
        if (reached >= 3 && cut)
            h = (3 - lines) * 18.0;
        lines = reached;
        text->layoutTextView();
        text->setFrame(ui::Rect(X, y, W - X - 20, h));
        text->memberNameClickCallBack = [self](int row, int index) {
            if (self && self->replayNameClickCallBack)
                self->replayNameClickCallBack(row, index);
        };
        text->commentInfoClickCallBack = [self](int row, int index) {
            if (self && self->replayTextClickCallBack)
                self->replayTextClickCallBack(row, index);
        };
        text->show();
        added_.append(text);
        // The next comment starts 5 points under this one: after a first comment 18 high the
        // offset goes from 3 to 26.
        offset += float(h) + 5;
        if (cut && lines >= 3)
            break;
    }
    // The comment views were created after the button and would lie over it, so it is raised once
    // they all exist.
    foldBtn->raise();
}

// ---------------------------------------------------------------------------------------------

ClassCircleListCell::ClassCircleListCell()
    : PostCellBase(identifier(), 44)
{
    ui::View* content = contentView();
    // Half of the 35 point side, which makes the picture a circle.
    headImage->setCornerRadius(17.5);
    headImage->setUserInteractionEnabled(true);
    headImage->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { tapHead(); }));
    nameLab = makeLabel(content, ui::Font::boldSystemFont(15), kNameColor);
    nameLab->setUserInteractionEnabled(true);
    nameLab->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { tapHead(); }));
    timeLab = makeLabel(content, ui::Font::systemFont(11), QColor(150, 150, 150));
    // The name's line runs under the delete button at its right end: the
    // button lies over it, so a tap there deletes instead of opening the author.
    mDeleteBtn->raise();
    // The fill places this mark but leaves its hidden state as it is.
    checkBtn = new ui::Button(ui::Rect(), content);
    checkBtn->setImageNamed(QStringLiteral("letter_class_check.png"));
    checkBtn->setImageNamed(QStringLiteral("letter_class_un.png"), ui::StateSelected);
    checkBtn->setUserInteractionEnabled(false);
    checkBtn->setHidden(true);
}

// Type 1 hides the delete and more buttons, type 2 leaves out the action bar and everything under
// it, and other values show the full post. The post must not be null.
void ClassCircleListCell::classCircleWithInfo(const BlogInfoPtr& post, const ClassCircleData& data, int type)
{
    const double X = data.orign_X;
    const double W = ClassCircleData::screenWidth();
    // With orign_X 60 the picture runs from 15 to 50, 10 points short of the text.
    headImage->setFrame(ui::Rect(X - 45, 8, 35, 35));
    checkBtn->setFrame(ui::Rect(6, 13, 25, 25));
    nameLab->setFrame(ui::Rect(X, 6, W - X - 20, 20));
    timeLab->setFrame(ui::Rect(X, 25, W - X - 20, 16));
    const BlogInfo& blog = *post;
    nameLab->setText(blog.groupmembername);
    const QDateTime date = LoginCache::timeFromString(blog.adddate);
    const QString day = date.isValid() ? date.toString(QStringLiteral("MM月dd日")) : QString();
    // The three texts go in with one arg call, so a percent sign in a grade or class name isn't
    // taken for a placeholder. An invalid date leaves the day empty.
    timeLab->setText(QStringLiteral("%1  %2%3").arg(day, blog.gradename, blog.classname));

    mDeleteBtn->setHidden(storedUserId() != blog.userid);
    // Has to come before fillBody, which hides the button again for type 2; the other way round it
    // would appear in a list without an action bar.
    showDetailBtn->setHidden(false);
    fillBody(post, data, type != 2);
    // The delete button sits at the head's right, so the favourites list
    // (no action bar) still shows it on own posts.
    mDeleteBtn->setFrame(ui::Rect(W - 60, 6, 40, 20));
    // Comes last so that it overrides the own-post test above.
    if (type == 1) {
        mDeleteBtn->setHidden(true);
        showDetailBtn->setHidden(true);
    }
}

// ---------------------------------------------------------------------------------------------

PersonCircleCell::PersonCircleCell()
    : PostCellBase(identifier(), 6)
{
    ui::View* content = contentView();
    headImage->setCornerRadius(15);
    headImage->setHidden(true); // the page's header shows the member
    mTimeLabel = makeLabel(content, ui::Font::boldSystemFont(22), Qt::black);
    mTimeLabel->setTextAlignment(ui::TextAlignment::Center);
    monthLab = makeLabel(content, ui::Font::systemFont(11), QColor(120, 120, 120));
    monthLab->setTextAlignment(ui::TextAlignment::Center);
    schoolLab = makeLabel(content, ui::Font::systemFont(11), QColor(120, 120, 120));
    schoolLab->setHidden(true);
}

// Months count from 1, so 5 reads names[4]. A number outside 1 to 12 falls back to January instead
// of reading past the table.
QString PersonCircleCell::getmontn(int month)
{
    static const char16_t* names[] = {u"一月", u"二月", u"三月", u"四月",  u"五月",   u"六月",
                                      u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
    if (month < 1 || month > 12)
        month = 1;
    return QString::fromUtf16(names[month - 1]);
}

void PersonCircleCell::classCircleWithInfo(const BlogInfoPtr& post, const ClassCircleData& data)
{
    const BlogInfo& blog = *post;
    const bool own = storedUserId() == blog.userid;
    // The two buttons exclude each other: an own post can be deleted, another member's post gets
    // the more sheet. That is why they can share one place in the bar.
    mDeleteBtn->setHidden(!own);
    showDetailBtn->setHidden(own);
    mTimeLabel->setFrame(ui::Rect(4, 4, data.orign_X - 8, 26));
    monthLab->setFrame(ui::Rect(4, 30, data.orign_X - 8, 16));
    const QDateTime date = LoginCache::timeFromString(blog.adddate);
    // A date that can't be read shows as day 0 in January.
    mTimeLabel->setText(QString::number(date.isValid() ? date.date().day() : 0));
    monthLab->setText(getmontn(date.isValid() ? date.date().month() : 1));
    schoolLab->setText(blog.gradename + blog.classname);
    fillBody(post, data, true);
    // An own post's delete button takes the more button's place in the bar.
    mDeleteBtn->setFrame(showDetailBtn->frame());
}

} // namespace classcircle
