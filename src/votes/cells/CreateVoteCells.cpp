/*
 * Builds the table cells of the form for a new vote: title, description with pictures, one option,
 * and the row of settings. The cells hold little data of their own and report edits and taps
 * through optional callbacks, which the owner sets and which are checked before each call. The
 * picture cell is the exception: it works directly on a list owned by the caller. Text is filtered
 * while it is typed, and frames are recomputed from the current width in each layout pass.
 */
#include "votes/cells/CreateVoteCells.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "votes/VoteScreen.h"
#include "votes/cells/VoteCells.h"
#include "votes/cells/VoteImageCell.h"

#include <QPointer>

using namespace ui;
using votes::rgb;

namespace votes {

// Returns true when the change must be rejected, and has then already shown the message. A null
// language counts as the emoji keyboard too; call it only for a field that is being edited.
bool refuseEmojiKeyboard()
{
    const QString language = Keyboard::primaryLanguage();
    if (language.isNull() || language == QLatin1String("emoji")) {
        showContent(QStringLiteral("不支持输入表情符号"));
        return true;
    }
    return false;
}

} // namespace votes

namespace {

View* separator(QWidget* parent)
{
    auto* v = new View(parent);
    v->setBackgroundColor(rgb(209, 212, 214));
    return v;
}

// Check-box style button: the picture follows the selected state, so callers only change
// setSelected(). The frame stays empty until the cell is laid out.
Button* toggle(const QString& title, QWidget* parent)
{
    auto* b = new Button(Rect(), parent);
    b->setTitle(title);
    b->setTitleColor(Qt::darkGray);
    b->setFont(Font::systemFont(14));
    b->setImageNamed(QStringLiteral("vote_check_no.png"), StateNormal);
    b->setImageNamed(QStringLiteral("vote_check_yes.png"), StateSelected);
    b->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    return b;
}

} // namespace

// --- title ------------------------------------------------------------------------------

CreateVoteTitleCell::CreateVoteTitleCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    mTitleField = new TextField(contentView());
    mTitleField->setPlaceholder(QStringLiteral("投票标题"));
    mTitleField->setFont(Font::systemFont(15));
    // The focus test comes first, so a change to an unfocused field is accepted without asking for
    // the keyboard and without a message.
    mTitleField->shouldChangeCharacters = [this](int, int, const QString&) {
        return !(mTitleField->isFirstResponder() && votes::refuseEmojiKeyboard());
    };
    // The start and the end of editing use the same callback; the receiver gets just the field and
    // must tell the two apart itself.
    mTitleField->didBeginEditingHook = [this] {
        if (textFieldCallBack)
            textFieldCallBack(mTitleField);
    };
    mTitleField->didEndEditingHook = [this] {
        if (textFieldCallBack)
            textFieldCallBack(mTitleField);
    };
}

void CreateVoteTitleCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    mTitleField->setFrame(Rect(12, 2, contentView()->width() - 24, contentView()->height() - 4));
}

// --- description and pictures ---------------------------------------------------------------

CreateVoteContentCell::CreateVoteContentCell(const QString& reuseIdentifier)
    : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    mContentTextView = new TextView(contentView());
    mContentTextView->setFont(Font::systemFont(14));
    mPlacholderLab = new Label(QStringLiteral("请输入投票说明"), Rect(), contentView());
    mPlacholderLab->setFont(Font::systemFont(14));
    mPlacholderLab->setTextColor(Qt::lightGray);
    mContentTextView->shouldChangeText = [this](int, int, const QString&) {
        return !(mContentTextView->isFirstResponder() && votes::refuseEmojiKeyboard());
    };
    // The placeholder goes as soon as editing starts, even with no text yet, and comes back at the
    // end only if the text is still empty.
    mContentTextView->didBeginEditingHook = [this] {
        mPlacholderLab->setHidden(true);
        if (textViewCallBack)
            textViewCallBack(mContentTextView);
    };
    mContentTextView->didEndEditingHook = [this] {
        mPlacholderLab->setHidden(!mContentTextView->text().isEmpty());
        if (textViewCallBack)
            textViewCallBack(mContentTextView);
    };
    addPhotoBtn = new Button(Rect(), contentView());
    addPhotoBtn->setImageNamed(QStringLiteral("vote_add_picture.png"));
    addPhotoBtn->setAccessibilityLabel(QStringLiteral("添加图片"));
    addPhotoBtn->addAction(ControlEvent::TouchUpInside, [this] { choosePhotoAction(); });
    mCollectionView = new CollectionView(Rect(), CollectionViewFlowLayout(), contentView());
    mCollectionView->setBackgroundColor(Qt::transparent);
    // The grid doesn't scroll by itself, so the row must be high enough for all its pictures.
    mCollectionView->setScrollEnabled(false);
    mCollectionView->registerCellClass<VoteImageCell>(QString::fromLatin1(VoteImageCell::kReuseIdentifier));
}

void CreateVoteContentCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double w = contentView()->width();
    mContentTextView->setFrame(Rect(8, 4, w - 62, 92));
    mPlacholderLab->setFrame(Rect(13, 10, w - 70, 18));
    addPhotoBtn->setFrame(Rect(w - 50, 52, 40, 40));
    // The top 100 points belong to the description and the add button; the grid takes what remains
    // of the cell's height.
    mCollectionView->setFrame(Rect(0, 100, w, contentView()->height() - 100));
    CollectionViewFlowLayout layout;
    // Four to a row: the 10-point left inset and three 5-point gaps make 25. At w = 375 an item is
    // 87.5 wide, and 10 + 4 * 87.5 + 15 = 375.
    layout.itemSize = Size((w - 25) / 4, 54);
    layout.sectionInset = EdgeInsets{2, 10, 4, 0};
    layout.minimumLineSpacing = 5;
    layout.minimumInteritemSpacing = 5;
    // The item size is the one value that depends on the width, so comparing it is enough to avoid
    // setting the same layout in each pass.
    if (mCollectionView->layout().itemSize != layout.itemSize)
        mCollectionView->setLayout(layout);
}

// Keeps the pointer, not a copy: the list must stay alive while the cell shows it, and deleting a
// thumbnail removes the entry from the caller's list. Null shows no pictures. After changing the
// list from outside, call this again to reload the grid.
void CreateVoteContentCell::cellWithData(QList<VotePictureInfo>* pictures)
{
    mDataList = pictures;
    mCollectionView->setDataSource(this);
    mCollectionView->setDelegate(this);
    mCollectionView->reloadData();
}

void CreateVoteContentCell::choosePhotoAction()
{
    if (addphotoCallBack)
        addphotoCallBack();
}

int CreateVoteContentCell::numberOfItems(CollectionView&, int)
{
    return mDataList ? int(mDataList->size()) : 0;
}

CollectionViewCell* CreateVoteContentCell::cellForItem(CollectionView& view, const IndexPath& ip)
{
    auto* cell = static_cast<VoteImageCell*>(view.dequeueReusableCell(QString::fromLatin1(VoteImageCell::kReuseIdentifier), ip));
    cell->setTag(ip.row);
    if (mDataList && ip.row < mDataList->size())
        cell->imageView->setImage(Image(mDataList->at(ip.row).image));
    cell->deleteBtn->setHidden(false);
    QPointer<CreateVoteContentCell> self(this);
    // Runs long after this method returns, so it looks up the cell, the list and the index afresh;
    // a stale index is ignored.
    cell->deleteImageCallBack = [self](VoteImageCell* thumb) {
        if (!self || !self->mDataList)
            return;
        // The tag is the row from the last reload, which is why the grid reloads after a removal.
        // With pictures 0, 1 and 2, deleting 1 moves the last one to index 1; its old tag 2 would
        // now fail the range check.
        const int index = thumb->tag();
        if (index < 0 || index >= self->mDataList->size())
            return;
        // The entry is removed before the callback runs, so the receiver gets an index into the
        // old list and must not remove it again.
        self->mDataList->removeAt(index);
        if (self->deleteOnePicCallBack)
            self->deleteOnePicCallBack(index);
        // Checked a second time because the callback may have destroyed this cell, for example by
        // reloading the table.
        if (self)
            self->mCollectionView->reloadData();
    };
    return cell;
}

void CreateVoteContentCell::didSelectItem(CollectionView& view, const IndexPath& ip)
{
    // Clears the selection first, so that the same picture can be tapped again later.
    view.deselectItem(ip, false);
    if (browserPictureCallBack)
        browserPictureCallBack(ip.row);
}

// --- an option ------------------------------------------------------------------------

CreateVoteOptionCell::CreateVoteOptionCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    mContentLab = new Label(contentView());
    mContentLab->setFont(Font::systemFont(14));
    mContentLab->setLineBreakMode(LineBreakMode::CharWrap);
    textField = new TextField(contentView());
    textField->setFont(Font::systemFont(14));
    addOrDeleteBtn = new Button(Rect(), contentView());
    addOrDeleteBtn->addAction(ControlEvent::TouchUpInside, [this] { addOrDeleteAction(); });
    // The server splits options at "|": an option may not hold one, typed or pasted.
    textField->shouldChangeCharacters = [](int, int, const QString& replacement) {
        if (!replacement.contains(QLatin1Char('|')))
            return true;
        votes::showContent(QStringLiteral("选项内容不能包含字符“|”"));
        return false;
    };
    // The return key ends editing, and the end hook below then hands over the text.
    textField->shouldReturn = [this] {
        textField->resignFirstResponder();
        return true;
    };
    textField->didBeginEditingHook = [this] {
        if (textViewBeginEditCallBack)
            textViewBeginEditCallBack(textField);
    };
    // Passes the cell along with the field, so the receiver can work out which option was edited.
    textField->didEndEditingHook = [this] {
        if (textViewEndEditCallBack)
            textViewEndEditCallBack(this, textField);
    };
    textField->addAction(ControlEvent::EditingChanged, [this] { textDIdChange(); });
}

void CreateVoteOptionCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double w = contentView()->width(), h = contentView()->height();
    textField->setFrame(Rect(12, 3, w - 56, h - 6));
    mContentLab->setFrame(Rect(12, 0, w - 56, h));
    addOrDeleteBtn->setFrame(Rect(w - 40, (h - 30) / 2, 30, 30));
}

// Chooses between three looks. While creating, an ordinary row shows the text field; the last row
// shows its text as a plain label with the add picture. Outside creation the label replaces the
// field, with a letter in front: index 2 and "Tea" give "C  Tea".
void CreateVoteOptionCell::cellWithinfo(const QString& text, bool isLast, int index, bool isCreateVote)
{
    textField->setHidden(!isCreateVote || isLast);
    mContentLab->setHidden(isCreateVote && !isLast);
    // The first two options get no delete button, so a vote keeps at least two; the last row has
    // no button either. With four options, indexes 2 and 3 can be deleted.
    if (isCreateVote)
        addOrDeleteBtn->setHidden(index == 0 || index == 1 || isLast);
    // Placeholders count from 1 while the index counts from 0: index 0 shows "选项1".
    textField->setPlaceholder(QStringLiteral("选项%1").arg(index + 1));
    textField->setText(text);
    mContentLab->setText(isLast ? text : QStringLiteral("%1  %2").arg(QChar(char16_t(u'A' + index)), text));
    addOrDeleteBtn->setImageNamed(isLast ? QStringLiteral("add_vote.png") : QStringLiteral("vote_delete_option.png"));
    addOrDeleteBtn->setAccessibilityLabel(isLast ? QStringLiteral("添加") : QStringLiteral("删除选项"));
}

// While the field is being edited, the first tap only ends editing, so the text is handed over
// before rows change; a second tap performs the action. The receiver tells adding from deleting by
// the cell.
void CreateVoteOptionCell::addOrDeleteAction()
{
    if (textField->isFirstResponder()) {
        textField->resignFirstResponder();
        return;
    }
    if (addAction)
        addAction(this);
}

void CreateVoteOptionCell::textDIdChange()
{
    // With the simplified Chinese keyboard, uncommitted pinyin letters are in the field as marked
    // text. Cutting then would break the composition and count letters that are about to become
    // fewer characters, so the check waits for the commit.
    if (Keyboard::primaryLanguage() == QLatin1String("zh-Hans") && textField->hasMarkedText())
        return;
    // Runs after the change, so pasted text is covered as well: the excess at the end is dropped
    // and the message shown. The message spells out the number 40, so keep it in step with
    // kMaxLength.
    if (textField->text().size() > kMaxLength) {
        textField->setText(textField->text().left(kMaxLength));
        votes::showContent(QStringLiteral("不能超过40个字符"));
    }
}

// --- the handle row -----------------------------------------------------------------------

CreateVoteHandleCell::CreateVoteHandleCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    singerButton = toggle(QStringLiteral("单选"), contentView());
    doubleButton = toggle(QStringLiteral("多选"), contentView());
    hiddenNameButton = toggle(QStringLiteral("匿名投票"), contentView());
    publicButton = toggle(QStringLiteral("隐藏投票结果"), contentView());
    // Single choice is the starting state. It is set directly, without the callback, so the owner
    // has to start from the same value.
    singerButton->setSelected(true);
    singerButton->addAction(ControlEvent::TouchUpInside, [this] { singerAction(); });
    doubleButton->addAction(ControlEvent::TouchUpInside, [this] { doubleAction(); });
    hiddenNameButton->addAction(ControlEvent::TouchUpInside, [this] { hiddenNameAction(); });
    publicButton->addAction(ControlEvent::TouchUpInside, [this] { publicAction(); });
    endTimeLab = new Button(Rect(), contentView());
    endTimeLab->setTitleColor(rgb(74, 174, 204));
    endTimeLab->setFont(Font::systemFont(14));
    endTimeLab->setContentHorizontalAlignment(ContentHorizontalAlignment::Right);
    endTimeLab->addAction(ControlEvent::TouchUpInside, [this] {
        if (timeCallBack)
            timeCallBack();
    });
    nextButton = new Button(Rect(), contentView());
    nextButton->setTitle(QStringLiteral("下一步"));
    nextButton->setTitleColor(Qt::white);
    nextButton->setBackgroundColor(rgb(44, 181, 143));
    nextButton->setCornerRadius(5);
    nextButton->addAction(ControlEvent::TouchUpInside, [this] {
        if (nextCallBack)
            nextCallBack();
    });
    // The lines are found again by these names in layoutSubviews(); the names and the count of
    // four must match there.
    for (int i = 0; i < 4; ++i)
        separator(contentView())->setObjectName(QStringLiteral("line%1").arg(i));
}

void CreateVoteHandleCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double w = contentView()->width();
    singerButton->setFrame(Rect(12, 4, w / 2 - 20, 30));
    doubleButton->setFrame(Rect(w / 2, 4, w / 2 - 12, 30));
    hiddenNameButton->setFrame(Rect(12, 42, w / 2 - 20, 30));
    publicButton->setFrame(Rect(w / 2, 42, w / 2 - 12, 30));
    auto* caption = contentView()->findChild<Label*>(QStringLiteral("deadlineCaption"));
    // The caption is created in the first layout pass and found by its name afterwards, so later
    // passes only move it.
    if (!caption) {
        caption = new Label(QStringLiteral("截止时间"), Rect(), contentView());
        caption->setObjectName(QStringLiteral("deadlineCaption"));
        caption->setFont(Font::systemFont(14));
        caption->setTextColor(Qt::darkGray);
    }
    caption->setFrame(Rect(12, 80, 90, 30));
    endTimeLab->setFrame(Rect(100, 80, w - 112, 30));
    nextButton->setFrame(Rect(12, 140, w - 24, 40));
    // One y value per line, in the order of the names. The first three fall in the gaps between
    // the rows: the top row ends at 34 and the next starts at 42, so its line is at 38. The last
    // lies above the next button.
    const double ys[] = {38, 76, 114, 128};
    for (int i = 0; i < 4; ++i)
        if (auto* l = contentView()->findChild<View*>(QStringLiteral("line%1").arg(i)))
            l->setFrame(Rect(0, ys[i], w, 0.5));
}

// Single and multiple choice exclude each other. A tap on the selected one is ignored, so one of
// them stays selected and the callback runs only on a real change, with true for single choice.
void CreateVoteHandleCell::singerAction()
{
    if (singerButton->isSelected())
        return;
    singerButton->setSelected(true);
    doubleButton->setSelected(false);
    if (singerCallBack)
        singerCallBack(true);
}

// Mirror of singerAction(), using the same callback with false for multiple choice.
void CreateVoteHandleCell::doubleAction()
{
    if (doubleButton->isSelected())
        return;
    singerButton->setSelected(false);
    doubleButton->setSelected(true);
    if (singerCallBack)
        singerCallBack(false);
}

// The state is flipped before the callback, so the receiver gets the new value: true means an
// anonymous vote.
void CreateVoteHandleCell::hiddenNameAction()
{
    hiddenNameButton->setSelected(!hiddenNameButton->isSelected());
    if (hiddenNameCallBack)
        hiddenNameCallBack(hiddenNameButton->isSelected());
}

// True means the results are hidden, as the button's title says, and not that they are public. The
// preview's openflag counts the other way round, non-zero for public results, so mind the
// direction when passing this value on.
void CreateVoteHandleCell::publicAction()
{
    publicButton->setSelected(!publicButton->isSelected());
    if (publishCallBack)
        publishCallBack(publicButton->isSelected());
}
