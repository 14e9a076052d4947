/*
 * Builds and fills the rows of the vote screens. Each row class creates its views once in the
 * constructor and places them in layoutSubviews. VoteCell, VoteTimeCell and VoteDataSelectCell
 * also have a fill method, which has to overwrite what the previous vote left in a reused row. In
 * VoteDataSelectCell the two halves depend on each other: cellWithInfo only stores the width of
 * the result bar and requests a layout, and the layout applies it. The helpers share the card
 * style, the label set-up and a cache of text heights.
 */
#include "votes/cells/VoteCells.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <cmath>

using namespace ui;
using votes::rgb;

namespace votes {

void handleViewLayer(View* view)
{
    view->setBackgroundColor(rgb(250, 252, 254));
    view->setCornerRadius(5);
    // Clipping keeps child views inside the rounded corners; it also cuts off whatever lies below
    // the card's bottom edge.
    view->setClipsToBounds(true);
    view->setBorder(0.5, rgb(209, 212, 214));
}

double heightForContent(const QString& text, double width, double fontSize)
{
    // Pages are rebuilt after every reply with the same texts: measure each once.
    static QHash<QString, double> measured;
    // Width and font size belong to the key because the same text wraps differently under each.
    // For width 300 and size 13 the key is "300|13|" plus the text. The text is appended last,
    // after both arg calls, so a "%1" or a bar inside it does no harm.
    const QString key = QStringLiteral("%1|%2|").arg(width).arg(fontSize) + text;
    const auto hit = measured.constFind(key);
    if (hit != measured.constEnd())
        return *hit;
    const Size s = Text::sizeWithFont(text, Font::systemFont(fontSize), Size(width, 1024), LineBreakMode::CharWrap);
    // Bounds the cache: once it holds more than 4096 heights, it is emptied before the new one
    // goes in. The height just measured is kept in a local, so clearing does not lose it.
    if (measured.size() > 4096)
        measured.clear();
    return measured[key] = std::ceil(s.height());
}

} // namespace votes

namespace {

// The label is created as a child of the given widget, and no code here deletes it.
Label* makeLabel(QWidget* parent, double fontSize, const QColor& colour = Qt::black)
{
    auto* l = new Label(parent);
    l->setFont(Font::systemFont(fontSize));
    l->setTextColor(colour);
    return l;
}

View* line(QWidget* parent)
{
    auto* v = new View(parent);
    v->setBackgroundColor(rgb(209, 212, 214));
    return v;
}

} // namespace

// --- the vote card ---------------------------------------------------------------------

VoteCell::VoteCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    contentView()->setBackgroundColor(rgb(228, 231, 234));
    setBackgroundColor(Qt::transparent);
    mBgView = new View(contentView());
    votes::handleViewLayer(mBgView);
    mTitleLab = makeLabel(mBgView, 14);
    mContentLab = makeLabel(mBgView, 13, Qt::darkGray);
    mContentLab->setNumberOfLines(4);
    // The picture is created before its label because later siblings are stacked on top; swapping
    // the two would cover the badge text.
    state2Bg = new ImageView(mBgView);
    state2Lab = makeLabel(mBgView, 12, Qt::white);
    state2Lab->setTextAlignment(TextAlignment::Center);
    schoolLab = makeLabel(mBgView, 12, Qt::gray);
    classLab = makeLabel(mBgView, 12, Qt::gray);
    classLab->setTextAlignment(TextAlignment::Right);
    mLineView = line(mBgView);
    mSecondLineView = line(mBgView);
    thirdView = line(mBgView);
    deletaVoteBtn = new Button(Rect(), mBgView);
    deletaVoteBtn->setTitle(QStringLiteral("删除"));
    deletaVoteBtn->setTitleColor(Qt::white);
    deletaVoteBtn->setFont(Font::systemFont(13));
    deletaVoteBtn->setCornerRadius(5);
    deletaVoteBtn->setBorder(0.5, rgb(209, 212, 214));
    deletaVoteBtn->setBackgroundColor(rgb(44, 181, 143));
    // Goes through deleteVoteAction, so a tap and a direct call of that method behave alike.
    deletaVoteBtn->addAction(ControlEvent::TouchUpInside, [this] { deleteVoteAction(); });
}

void VoteCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // The card keeps 10 free on each side. For a content width of 320, w is 300: the title covers
    // 10 to 220 and the badge 230 to 290.
    const double w = contentView()->width() - 20;
    mBgView->setFrame(Rect(10, 5, w, contentView()->height() - 10));
    mTitleLab->setFrame(Rect(10, 7, w - 90, 22));
    state2Bg->setFrame(Rect(w - 70, 8, 60, 20));
    state2Lab->setFrame(state2Bg->frame());
    mLineView->setFrame(Rect(0, 35, w, 0.5));
    mContentLab->setFrame(Rect(10, 40, w - 20, 66));
    mSecondLineView->setFrame(Rect(0, 110, w, 0.5));
    schoolLab->setFrame(Rect(10, 114, w * 0.5 - 10, 24));
    classLab->setFrame(Rect(w * 0.5, 114, w * 0.5 - 10, 24));
    deletaVoteBtn->setFrame(Rect(w - 70, 113, 60, 26));
    // The footer strip runs from 110 to 145 in the card. With 5 free above and below, the row must
    // be at least 155 high, or the clipping card cuts the strip.
    thirdView->setFrame(Rect(w - 80, 110, 0.5, 35));
}

// Both branches set the hidden state of the badge, the class label and the delete button, since a
// reused row may last have served the other list. A branch that left one out would show the
// previous vote's view.
void VoteCell::cellViewVoteInfo(const VotesInfo& vote, bool isFromVoteList)
{
    // Keeps the whole vote, because deleteVoteAction later hands this member to the callback.
    votesInfo = vote;
    mTitleLab->setText(vote.title);
    mContentLab->setText(vote.comm);
    if (isFromVoteList) {
        // A reused row always sets or clears its badge.
        QString badge, picture;
        switch (vote.currentVoteType()) {
        case VoteStateVoted:
            badge = QStringLiteral("已投票");
            picture = QStringLiteral("voted_status.png");
            break;
        case VoteStateClosed:
            badge = QStringLiteral("已截止");
            picture = QStringLiteral("voted_status.png");
            break;
        case VoteStateOpen:
            badge = QStringLiteral("进行中");
            picture = QStringLiteral("voting_status.png");
            break;
        // Any other state leaves both strings empty, which hides the label and the picture below.
        default:
            break;
        }
        state2Lab->setText(badge);
        state2Bg->setImage(picture.isEmpty() ? Image() : Image::named(picture));
        state2Lab->setHidden(badge.isEmpty());
        state2Bg->setHidden(badge.isEmpty());
        schoolLab->setText(vote.schoolname);
        schoolLab->setTextColor(Qt::gray);
        // Without a grade the class name stands alone, so the text does not begin with a stray
        // space.
        classLab->setText(vote.gradename.isEmpty() ? vote.classname
                                                   : QStringLiteral("%1 %2").arg(vote.gradename, vote.classname));
        schoolLab->setHidden(false);
        classLab->setHidden(false);
        deletaVoteBtn->setHidden(true);
        thirdView->setHidden(true);
    } else {
        // In this branch the school label carries the publication status instead of a school name.
        schoolLab->setText(vote.status);
        // The status is matched as literal text. Only this exact wording shows the delete button
        // and the blue colour; with a changed wording the button would stay hidden.
        const bool unpublished = vote.status == QStringLiteral("未发布");
        schoolLab->setTextColor(unpublished ? rgb(74, 174, 204) : QColor(Qt::gray));
        deletaVoteBtn->setHidden(!unpublished);
        state2Lab->setHidden(true);
        state2Bg->setHidden(true);
        classLab->setHidden(true);
        thirdView->setHidden(true);
        schoolLab->setHidden(false);
    }
}

// Without a callback the tap does nothing.
void VoteCell::deleteVoteAction()
{
    if (deleteVoteCallBack)
        deleteVoteCallBack(votesInfo);
}

// --- the date row ---------------------------------------------------------------------

VoteTimeCell::VoteTimeCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    mTimeLab = makeLabel(contentView(), 10, Qt::darkGray);
    mTimeLab->setTextAlignment(TextAlignment::Center);
}

void VoteTimeCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    mTimeLab->setFrame(Rect(0, 5, contentView()->width(), 18));
}

void VoteTimeCell::cellVithTime(const QString& time)
{
    // Rows are reused: a short text is shown whole rather than leaving the last row's date.
    mTimeLab->setText(time.size() > 10 ? time.left(10) : time);
}

Size VoteTimeCell::sizeWithFontNumber(const QFont& font, const QString& text)
{
    const Size s = Text::sizeWithFont(text, font, Size(1024, 1024), LineBreakMode::TruncatingTail);
    return Size(std::ceil(s.width()), std::ceil(s.height()));
}

// --- the option row ---------------------------------------------------------------------

VoteDataSelectCell::VoteDataSelectCell(const QString& reuseIdentifier)
    : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    // Created first so that the translucent bar lies beneath the letter, the box and the text.
    progressBgView = new ImageView(contentView());
    progressBgView->setBackgroundColor(rgb(74, 174, 204, 0.3));
    progressView = new View(contentView());
    progressView->setCornerRadius(2);
    progressView->setClipsToBounds(true);
    progressView->setHidden(true);
    indexLab = makeLabel(contentView(), 15, rgb(74, 174, 204));
    selectBtn = new Button(Rect(), contentView());
    selectBtn->setImageNamed(QStringLiteral("vote_check_no.png"), StateNormal);
    selectBtn->setImageNamed(QStringLiteral("vote_check_yes.png"), StateSelected);
    // The box only displays the choice; it takes no touches, which leaves them to the row.
    selectBtn->setUserInteractionEnabled(false);
    titleLab = makeLabel(contentView(), 15);
    titleLab->setLineBreakMode(LineBreakMode::CharWrap);
    titleLab->setNumberOfLines(0);
    countLab = makeLabel(contentView(), 12, Qt::darkGray);
    countLab->setTextAlignment(TextAlignment::Right);
}

void VoteDataSelectCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double w = contentView()->width(), h = contentView()->height();
    // The bar's width comes from the last cellWithInfo call. It is inset by 1 at top and bottom,
    // which leaves a gap of 2 between the bars of adjoining rows.
    progressBgView->setFrame(Rect(0, 1, imageViewWidth, h - 2));
    indexLab->setFrame(Rect(8, (h - 20) / 2, 16, 20));
    selectBtn->setFrame(Rect(24, (h - 20) / 2, 20, 20));
    // The box's picture tells whether the option is chosen; a reader hears it.
    selectBtn->setAccessibilityLabel(selectBtn->isSelected() ? QStringLiteral("已选") : QStringLiteral("未选"));
    const double x = 49 + titleLabOrignX;
    titleLab->setFrame(Rect(x, 8, w - 59, h - 16));
    countLab->setFrame(Rect(w - 48, (h - 16) / 2, 42, 16));
}

// Someone who cannot vote sees the results at once. Someone who can needs both an openflag of 1
// and a vote that is no longer open: with openflag "1" a closed vote shows them, a running one
// does not. An empty or non-numeric openflag counts as 0 and hides them.
bool VoteDataSelectCell::showsResults(const VotesInfo& vote, bool isCanvote)
{
    return !isCanvote || (vote.openflag.toInt() == 1 && vote.currentVoteType() != VoteStateOpen);
}

void VoteDataSelectCell::cellWithInfo(VotesrptInfo& option, bool isSelected, const VotesInfo& vote, bool isCanvote)
{
    indexLab->setText(option.itemname);
    titleLab->setText(option.itemvalue);
    // Only "1" means multiple choice; an empty or unreadable flag falls back to single choice. The
    // starting boxMode_ of 0 matches the pictures set in the constructor, so a new row needs no
    // swap for a single-choice vote.
    const int mode = vote.checkflag.toInt() == 1 ? 1 : 0;
    if (mode != boxMode_) { // a reused row keeps its pictures when the mode is the same
        boxMode_ = mode;
        selectBtn->setImageNamed(mode ? QStringLiteral("letter_class_check.png") : QStringLiteral("vote_check_no.png"),
                                 StateNormal);
        selectBtn->setImageNamed(mode ? QStringLiteral("letter_class_un.png") : QStringLiteral("vote_check_yes.png"),
                                 StateSelected);
    }
    selectBtn->setHidden(false);
    titleLabOrignX = 0;
    selectBtn->setSelected(isSelected);
    if (showsResults(vote, isCanvote)) {
        progressBgView->setHidden(false);
        countLab->setHidden(false);
        // A percent of "40" in a cell 320 wide gives a bar of 128; text that is not a number gives
        // 0. The width is read now, so a cell resized later keeps the old bar until it is filled
        // again.
        imageViewWidth = option.percent.toDouble() / 100 * width();
        if (option.usercount.isEmpty())
            option.usercount = QStringLiteral("0");
        countLab->setText(QStringLiteral("%1人").arg(option.usercount));
    } else {
        progressBgView->setHidden(true);
        countLab->setHidden(true);
        imageViewWidth = 0;
    }
    // An entry in schoolList with this option's itemid ticks the box even when isSelected is
    // false. The loop never unticks, so it has to run after setSelected(isSelected), which would
    // otherwise overwrite its result.
    for (const VoteClassInfo& ballot : vote.schoolList)
        if (ballot.itemid == option.itemid)
            selectBtn->setSelected(true);
    // Needed because the bar's width and the spoken chosen state are applied only in
    // layoutSubviews.
    setNeedsLayout();
}

Image VoteDataSelectCell::imageForPureColor(const QColor& color, const Size& size)
{
    return Image::filled(color, size);
}

// --- the recipient-group row -------------------------------------------------------------

VoteTitleCell::VoteTitleCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    titleLab = makeLabel(contentView(), 12, Qt::darkGray);
    arrowImage = new ImageView(contentView());
}

void VoteTitleCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double w = contentView()->width(), h = contentView()->height();
    titleLab->setFrame(Rect(0, 0, w - 20, h));
    // The arrow covers w - 16 to w - 4, so 4 stays free between it and the title and 4 at the
    // edge.
    arrowImage->setFrame(Rect(w - 16, (h - 12) / 2, 12, 12));
}
