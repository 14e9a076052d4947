#pragma once
// One member's posts under a header with the cover picture, avatar and name;
// on the user's own page the cover can be changed.

#include "classcircle/PostListController.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/media/ImageCropperViewController.h"
#include "platform/ui/media/ImagePickerController.h"

namespace ui {
class ImageView;
class GestureRecognizer;
}

namespace classcircle {

class PersonCircleViewController : public PostListController,
                                   public ui::ImagePickerControllerDelegate,
                                   public ui::ImageCropperDelegate {
    Q_OBJECT
public:
    PersonCircleViewController() = default;

    bool isFavourite = false;
    QString toUserId;
    QString toUserName;
    QString headUrl;
    QString spaceimage;

    ui::ImageView* headView() const { return headView_; }
    ui::ImageView* headImage() const { return headImage_; }
    ui::Label* nameLabel() const { return nameLabel_; }
    ui::Button* publishBtn() const { return publishBtn_; }
    bool isOwnPage() const;

    void refleshHeadInfo();
    //! A tap on the cover at `point` (the header's coordinates).
    void changeHeadImage(const ui::Point& point);
    void takePhotoAction();
    void choosePhotoAction();
    void editAction() {}

    //! The picked picture reduced: a width of 640 or more becomes a shorter
    //! side of 640, aspect kept; narrower pictures stay as they are.
    static ui::Image imageByScalingToMaxSize(const ui::Image& image);
    //! Draws the picture into `target`, filling it and centred; null when no
    //! picture results.
    static ui::Image imageByScalingAndCroppingForSourceImage(const ui::Image& image, const ui::Size& target);
    static ui::Image imageCompressForWidth(const ui::Image& image, double width);

    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    double heightForRow(ui::TableView&, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

    void imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void imageCropper(ui::ImageCropperViewController& cropper, const ui::Image& edited) override;
    void imageCropperDidCancel(ui::ImageCropperViewController& cropper) override;

protected:
    void viewDidLoad() override;
    bool testsEmoji() const override { return false; }
    double placeholderOffset() const override { return 270; }
    void requestPage(const QString& anchor, std::function<void(const QVariant&)> success,
                     std::function<void()> failure) override;

private:
    QString coverPlaceholder() const;
    ui::ImageView* headView_ = nullptr;
    ui::ImageView* headImage_ = nullptr;
    ui::Label* nameLabel_ = nullptr;
    ui::View* header_view_ = nullptr;
    ui::Button* publishBtn_ = nullptr;
};

} // namespace classcircle
