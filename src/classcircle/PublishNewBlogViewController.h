#pragma once
// Writing and publishing a post: text, up to nine pictures (uploaded as they
// are picked), the role to publish as, the class that sees it and, for head
// teachers, whether the class is notified.

#include "models/reply/DirectoryModels.h"
#include "models/reply/VoteModels.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "votes/picker/PKRImagePickerController.h"

#include <functional>

namespace ui {
class Button;
class ImageView;
class Label;
class TextView;
}

namespace classcircle {

class PublishNewBlogViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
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
    ui::View* pictureStrip() const { return strip_; }
    double contentViewheight() const { return contentHeight_; }

    void backAction();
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

    ui::View* navgationBar_ = nullptr;
    ui::View* area_ = nullptr;
    ui::TextView* textView_ = nullptr;
    ui::Label* mPlacholderLab = nullptr;
    ui::View* strip_ = nullptr;
    ui::TableView* mTableView = nullptr;
    double contentHeight_ = 145;
    double stripWidth_ = 0;
};

} // namespace classcircle
