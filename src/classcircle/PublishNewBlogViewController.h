#pragma once
// Writing and publishing a post: text, up to nine pictures (uploaded as they
// are picked), the role to publish as, the class that sees it and, for head
// teachers, whether the class is notified.

#include "models/reply/DirectoryModels.h"
#include "models/reply/VoteModels.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"
#include "votes/picker/PKRImagePickerController.h"

#include <functional>

namespace ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class TextView;
}

namespace classcircle {

class PublishNewBlogViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate,
                                     public ui::ImagePickerControllerDelegate,
                                     public PKRImagePickerControllerDelegate {
    Q_OBJECT
public:
    PublishNewBlogViewController() = default;

    QList<QImage> selectImageAry;
    QList<VotePictureInfo> updateImageAry;
    qint64 selectRoleIndex = 0;
    QList<ClassListInfo> selectClassAry;
    bool isSwitchOn = false;

    ui::TextView* textView() const { return textView_; }
    ui::TableView* tableView() const { return mTableView; }
    //! The uploaded pictures, four across; scrolls when they need more room than the area gives.
    ui::CollectionView* pictureStrip() const { return strip_; }
    //! The placeholder over the empty text.
    ui::Label* placeholderLabel() const { return mPlacholderLab; }
    double contentViewheight() const { return contentHeight_; }

    void backAction();
    //! Ends editing of the text (a tap anywhere while it is edited).
    void tapAction();
    void takePictureAction();
    void takePhotoAction();
    void publishAction();
    void uploadInfo();
    void updateContentViewFrame();
    //! Scales a picture to `width`, its height in proportion.
    static QImage imageCompressForWidth(const QImage& image, double width);
    //! Pictures picked (album or camera), before scaling: pending, then uploaded.
    void addPickedPictures(const QList<QImage>& pictures);
    void deletePicture(int index);


    int numberOfRows(ui::TableView&, int) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 45; }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    //! Dragging the strip or the option rows ends editing.
    void scrollViewWillBeginDragging(ui::ScrollView&) override;

    int numberOfItems(ui::CollectionView&, int) override { return int(updateImageAry.size()); }
    ui::CollectionViewCell* cellForItem(ui::CollectionView& strip, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& strip, const ui::IndexPath& indexPath) override;

    void imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void pkrImagePickerController(PKRImagePickerController& picker, const QList<QVariantMap>& info) override;
    void pkrImagePickerControllerDidCancel(PKRImagePickerController& picker) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString chosenRoleId() const;
    bool showsNotifyRow() const;
    int pictureCount() const { return int(updateImageAry.size() + selectImageAry.size()); }
    void reloadStrip();
    void layoutArea();
    void updatePlaceholder();
    void editingBegan();
    void editingEnded();

    ui::View* navgationBar_ = nullptr;
    ui::View* area_ = nullptr;
    ui::TextView* textView_ = nullptr;
    ui::Label* mPlacholderLab = nullptr;
    ui::CollectionView* strip_ = nullptr;
    ui::GestureRecognizer* tapGes_ = nullptr;
    ui::GestureRecognizer* textDrag_ = nullptr;
    //! The post is on its way: a second tap on "发布" sends nothing.
    ui::TableView* mTableView = nullptr;
    double contentHeight_ = 145;
    double stripWidth_ = 0;
};

} // namespace classcircle
