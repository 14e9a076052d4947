/*
 * Declares one screen that is the data source and delegate of its table and also the delegate of
 * the sheet, the picker and the cropper it opens. Each step of an avatar change therefore returns
 * to the same object, which starts the next one. The two static image helpers use no screen state
 * and can be called without an instance.
 */
#pragma once

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/media/ImageCropperViewController.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {
class ImageView;
}

namespace shell {

//! "用户信息": the user's avatar, user code, name and mobile number, the
//! avatar change (camera or photo library, cropped square, uploaded) and the
//! password change.
class MyProfileViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::ActionSheetDelegate,
                                public ui::ImagePickerControllerDelegate,
                                public ui::ImageCropperDelegate {
    Q_OBJECT
public:
    MyProfileViewController();

    void backPage();
    void setUserPic();
    void changepwd();
    void change_userarvt();
    void takePhoto();
    void addPhoto();
    //! An image narrower than 640 stays; else its shorter side becomes 640.
    static ui::Image imageByScalingToMaxSize(const ui::Image& source);
    // Fills the target completely in the source's proportions and cuts the overflow evenly; gives
    // a null image for a null source or a target side that is not positive.
    static ui::Image imageByScalingAndCroppingForSourceImage(const ui::Image& source, const ui::Size& target);
    void cropImageViewControllerDidFinished(const ui::Image& edited);

    ui::TableView* tableView() const { return tableView_; }
    // Null until viewDidLoad. One view serves the whole table and is moved between recycled cells.
    ui::ImageView* user_avatar = nullptr;
    // Compared with the width, but applied to the shorter side.
    static constexpr double kMaxWidth = 640;

    int numberOfSections(ui::TableView&) override { return 2; }
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath& ip) override;
    double heightForHeader(ui::TableView&, int) override { return 20; }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
    void imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void imageCropper(ui::ImageCropperViewController& cropper, const ui::Image& edited) override;
    void imageCropperDidCancel(ui::ImageCropperViewController& cropper) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

private:
    // Creates user_avatar, so it has to run before setUserPic.
    void loadData();
    ui::TableView* tableView_ = nullptr;
    // Row titles of the first section; the size is its row count.
    QStringList titleArr;
    QStringList titleArr2;
};

} // namespace shell
