/*
 * Shows a composed vote read-only in one scroll view: title, description and pictures on top, then
 * the options table, then the deadline and the privacy settings. The blocks are stacked by
 * computed heights, each starting from the bottom of the one before, so they have to be built in
 * that order. The tables and the picture grid read straight from the shared vote data, which must
 * therefore be set before the view loads. Two buttons in a fixed bottom strip go back to the
 * previous screen or hand the same data on to the recipients screen.
 */
#include "votes/VotePreviewViewController.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "votes/BrowserPictureViewController.h"
#include "votes/CreateNewVoteMemberViewController.h"
#include "votes/cells/VoteCells.h"
#include "votes/cells/VoteImageCell.h"

#include <QPointer>

#include <cmath>

using namespace ui;
using votes::rgb;

namespace {

// Left-aligned label in the system font. The parent may be null, as for the table header, which is
// handed to the table instead.
Label* boxLabel(const Rect& frame, const QString& text, double size, const QColor& colour, QWidget* parent)
{
    auto* l = new Label(text, frame, parent);
    l->setFont(Font::systemFont(size));
    l->setTextColor(colour);
    l->setTextAlignment(TextAlignment::Left);
    return l;
}


} // namespace

VotePreviewViewController::VotePreviewViewController(QObject* parent) : VoteScreen(QStringLiteral("投票预览"), parent) {}

double VotePreviewViewController::heightForContent(const QString& text, double width, int fontSize)
{
    const Size s = Text::sizeWithFont(text, Font::systemFont(fontSize), Size(width, 1024));
    return std::ceil(s.height()) + 16;
}

// The base call comes first because it builds the title bar; the content is filled in last, once
// the scroll view and the vote data exist.
void VotePreviewViewController::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    const double w = view()->width(), h = view()->height();
    mScrollerView = new ScrollView(Rect(0, kBarHeight, w, h - kBarHeight), view());
    mScrollerView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // Lets the last block scroll clear of the 60-point bottom strip, with 10 points to spare.
    mScrollerView->setContentInset(EdgeInsets{0, 0, 70, 0});
    auto* bottom = new View(Rect(0, h - 60, w, 60), view());
    bottom->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    bottom->setBackgroundColor(QColor(245, 245, 245, 235));
    // The button actions hold a guarded pointer, so a tap that arrives after this screen is
    // destroyed does nothing.
    QPointer<VotePreviewViewController> self(this);
    // The two buttons share the width with 10-point gaps: at w = 320 they span 10 to 155 and 165
    // to 310.
    votes::actionButton(QStringLiteral("上一步"), Rect(10, 10, w / 2 - 15, 40), bottom, rgb(74, 174, 204))
        ->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                self->lastAction();
        });
    votes::actionButton(QStringLiteral("下一步"), Rect(w / 2 + 5, 10, w / 2 - 15, 40), bottom, rgb(44, 181, 143))
        ->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                self->nextAction();
        });
    // Opened without a vote, the screen shows an empty one; the code below dereferences the
    // pointer without checking.
    if (!mCreateInfo)
        mCreateInfo = std::make_shared<VoteCreateInfo>();
    initScrollView();
}

// Builds the blocks from top to bottom and sets the scroll height from the last one. It adds new
// views without removing earlier ones, so it's meant to run once per screen.
void VotePreviewViewController::initScrollView()
{
    const VoteCreateInfo& vote = *mCreateInfo;
    const double W = mScrollerView->width();
    const QString title = QStringLiteral("[预览]%1").arg(vote.titles);
    // Measured at size 17 but drawn at 16, which leaves the title some slack.
    const double h1 = heightForContent(title, W, 17);
    const double h2 = heightForContent(vote.comm, W, 14);
    const int n = int(vote.imageArray.size());
    // Three pictures to a row, 140 points per row: 4 pictures need 2 rows, so 280 points; none
    // gives 0 and no grid at all.
    const double G = n == 0 ? 0 : std::ceil(n / 3.0) * (120 + 20);

    head_ = new View(Rect(0, 0, view()->width(), h1 + h2 + G + 10));
    auto* t = boxLabel(Rect(0, 5, W, h1), title, 16, Qt::black, head_);
    t->setNumberOfLines(0);
    auto* line = new View(Rect(0, h1 + 3, W, 0.5), head_);
    line->setBackgroundColor(rgb(209, 212, 214));
    auto* c = boxLabel(Rect(0, h1 + 5, W, h2), vote.comm, 14, Qt::darkGray, head_);
    c->setNumberOfLines(0);
    if (G > 0) {
        pictures_ = votes::pictureGrid(Rect(0, h1 + h2, W, G), head_, this, this);
    }
    mScrollerView->addSubview(head_);

    // 20 points for the table header plus the height of each option. Width and font size must
    // match heightForRow(), because the table doesn't scroll and rows beyond its frame would be
    // cut off.
    double O = 20;
    for (const QString& option : vote.itemvalueArray)
        O += heightForContent(option, W - 59, 14);
    options_ = new TableView(Rect(0, head_->frame().bottom(), W, O), TableViewStyle::Plain);
    options_->setScrollEnabled(false);
    votes::handleViewLayer(options_);
    options_->setSeparatorStyle(CellSeparatorStyle::None);
    // The cell has to be registered under its identifier before the reload, as cellForRow()
    // dequeues it by that name.
    options_->registerCell(QString::fromLatin1(VoteDataSelectCell::kReuseIdentifier), [] { return new VoteDataSelectCell(); });
    // A checkflag of 1 means several options may be chosen; other values show the single-choice
    // caption.
    options_->setTableHeaderView(boxLabel(Rect(10, 0, 180, 20),
                                          vote.checkflag == 1 ? QStringLiteral("   以下为多选项")
                                                              : QStringLiteral("   以下为单选项"),
                                          12, Qt::darkGray, nullptr));
    mScrollerView->addSubview(options_);
    options_->setDataSource(this);
    options_->setDelegate(this);
    options_->reloadData();

    settings_ = new View(Rect(0, options_->frame().bottom() + 10, W, 60));
    votes::handleViewLayer(settings_);
    // Drops the seconds: "2030-05-01 18:30:00" becomes "2030-05-01 18:30". Texts of 16 characters
    // or fewer stay as they are.
    const QString end = vote.endTime.size() > 16 ? vote.endTime.left(16) : vote.endTime;
    boxLabel(Rect(10, 0, 200, 20), QStringLiteral("投票截止:%1").arg(end), 12, Qt::darkGray, settings_);
    boxLabel(Rect(10, 20, 200, 20), vote.anonymousflag != 0 ? QStringLiteral("匿名投票") : QStringLiteral("实名投票"), 12,
             Qt::darkGray, settings_);
    boxLabel(Rect(10, 40, 200, 20), vote.openflag != 0 ? QStringLiteral("公开投票结果") : QStringLiteral("不公开投票结果"),
             12, Qt::darkGray, settings_);
    mScrollerView->addSubview(settings_);
    mScrollerView->setContentSize(Size(W, settings_->frame().bottom()));
}

int VotePreviewViewController::numberOfRows(TableView&, int)
{
    return int(mCreateInfo->itemvalueArray.size());
}

double VotePreviewViewController::heightForRow(TableView&, const IndexPath& ip)
{
    return heightForContent(mCreateInfo->itemvalueArray.value(ip.row), mScrollerView->width() - 59, 14);
}

// Turns the voting cell into a preview: no accessory, and the vote count and progress bar hidden,
// since there are no results yet.
TableViewCell* VotePreviewViewController::cellForRow(TableView& table, const IndexPath& ip)
{
    auto* cell = static_cast<VoteDataSelectCell*>(
        table.dequeueReusableCell(QString::fromLatin1(VoteDataSelectCell::kReuseIdentifier), ip));
    cell->setAccessoryType(CellAccessory::None);
    // Options are lettered by row: row 0 is A, row 2 is C.
    cell->indexLab->setText(QString(QChar(char16_t(u'A' + ip.row))));
    cell->titleLab->setText(mCreateInfo->itemvalueArray.value(ip.row));
    cell->selectBtn->setImageNamed(mCreateInfo->checkflag == 1 ? QStringLiteral("letter_class_check.png")
                                                               : QStringLiteral("vote_check_no.png"),
                                   StateNormal);
    cell->countLab->setHidden(true);
    cell->progressBgView->setHidden(true);
    return cell;
}

int VotePreviewViewController::numberOfItems(CollectionView&, int)
{
    return int(mCreateInfo->imageArray.size());
}

CollectionViewCell* VotePreviewViewController::cellForItem(CollectionView& grid, const IndexPath& ip)
{
    auto* cell = static_cast<VoteImageCell*>(grid.dequeueReusableCell(QString::fromLatin1(VoteImageCell::kReuseIdentifier), ip));
    // The tag carries the picture's row, set anew each time the cell is reused.
    cell->setTag(ip.row);
    cell->imageView->setImage(Image(mCreateInfo->imageArray.value(ip.row).image));
    return cell;
}

// Opens the picture browser at the tapped picture with the vote's whole list. Without a navigation
// controller there is nowhere to push, so the tap is ignored.
void VotePreviewViewController::didSelectItem(CollectionView&, const IndexPath& ip)
{
    if (!navigationController())
        return;
    auto* browser = new BrowserPictureViewController();
    browser->index = ip.row;
    browser->imageArray = BrowserPictureViewController::items(mCreateInfo->imageArray);
    navigationController()->pushViewController(browser, true);
}

// Goes through the virtual backAction(), so both ways back behave alike.
void VotePreviewViewController::lastAction()
{
    backAction();
}

void VotePreviewViewController::nextAction()
{
    if (!navigationController())
        return;
    auto* next = new CreateNewVoteMemberViewController();
    // Both screens now point to the same vote data, so changes made there are visible here after
    // going back.
    next->mCreateInfo = mCreateInfo;
    navigationController()->pushViewController(next, true);
}
