/*
 * Shows one picture of a vote with an optional spinner and delete button, and builds the
 * three-column grid that holds such cells. The cell decides nothing itself: its owner switches the
 * two extras on and receives the delete tap.
 */
#include "votes/cells/VoteImageCell.h"

#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"

using namespace ui;

VoteImageCell::VoteImageCell(QWidget* parent) : CollectionViewCell(parent)
{
    imageView = new ImageView(contentView());
    imageView->setContentMode(ContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    loadingView = new ActivityIndicator(ActivityIndicatorStyle::Gray, contentView());
    loadingView->setHidden(true);
    deleteBtn = new Button(Rect(0, 0, 24, 24), contentView());
    deleteBtn->setImageNamed(QStringLiteral("vote_pic_delete.png"));
    deleteBtn->setAccessibilityLabel(QStringLiteral("删除"));
    deleteBtn->setHidden(true);
    deleteBtn->addAction(ControlEvent::TouchUpInside, [this] { deleteAction(); });
}

void VoteImageCell::deleteAction()
{
    // Passes the cell itself, as it stores no index of its own.
    if (deleteImageCallBack)
        deleteImageCallBack(this);
}

void VoteImageCell::setLoading(bool loading)
{
    loadingView->setHidden(!loading);
    if (loading)
        loadingView->startAnimating();
    else
        loadingView->stopAnimating();
}

void VoteImageCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const Rect b = contentView()->bounds();
    imageView->setFrame(b.adjusted(4, 4, -4, -4));
    loadingView->setFrame(Rect(b.center().x() - 10, b.center().y() - 10, 20, 20));
    // The button sits in the cell's corner, overhanging the picture's inset of 4 at the top and
    // right.
    deleteBtn->setFrame(Rect(b.width() - 24, 0, 24, 24));
    deleteBtn->raise();
}

namespace votes {

CollectionView* pictureGrid(const Rect& frame, QWidget* parent, CollectionViewDataSource* source,
                            CollectionViewDelegate* delegate)
{
    CollectionViewFlowLayout layout;
    // A frame 320 wide gives cells of 100; three of them with two gaps of 5 take 310, and a fourth
    // no longer fits.
    layout.itemSize = Size((frame.width() - 20) / 3, 120);
    layout.sectionInset = EdgeInsets{10, 0, 10, 0};
    layout.minimumInteritemSpacing = 5;
    layout.minimumLineSpacing = 20;
    auto* grid = new CollectionView(frame, layout, parent);
    grid->setBackgroundColor(Qt::transparent);
    // The grid does not scroll, so the frame must be high enough for all rows.
    grid->setScrollEnabled(false);
    grid->registerCellClass<VoteImageCell>(QString::fromLatin1(VoteImageCell::kReuseIdentifier));
    grid->setDataSource(source);
    grid->setDelegate(delegate);
    // Comes last because loading needs the registered cell class and the data source, which must
    // be ready to answer.
    grid->reloadData();
    return grid;
}

} // namespace votes
