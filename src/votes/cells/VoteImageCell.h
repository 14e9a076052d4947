#pragma once
// The picture thumbnail of the vote and class-circle picture grids: the
// picture, a delete button (hidden unless the user shows it), a spinner while
// the picture is fetched or uploaded, and the delete callback. Users give each
// cell its picture's index as the cell's tag.

#include "platform/ui/lists/CollectionView.h"

#include <functional>

namespace ui {
class ActivityIndicator;
class Button;
class ImageView;
}

class VoteImageCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    explicit VoteImageCell(QWidget* parent = nullptr);
    static constexpr const char* kReuseIdentifier = "VoteImageCell";

    ui::ImageView* imageView = nullptr;
    ui::Button* deleteBtn = nullptr;
    ui::ActivityIndicator* loadingView = nullptr;
    //! Called with the cell by the delete button.
    std::function<void(VoteImageCell*)> deleteImageCallBack;

    void deleteAction();
    //! Spinner on or off (shown while on).
    void setLoading(bool loading);

protected:
    void layoutSubviews() override;
};

namespace votes {
//! The three-across picture grid of the vote pages (120-point items), cells
//! registered, fed by `source`, laid out at once.
ui::CollectionView* pictureGrid(const ui::Rect& frame, QWidget* parent, ui::CollectionViewDataSource* source,
                                ui::CollectionViewDelegate* delegate);
} // namespace votes
