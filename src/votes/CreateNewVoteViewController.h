#pragma once
// The new-vote form: title, description with up to nine pictures, options,
// choice mode, anonymity, visibility of results and deadline. It owns the
// vote being composed (shared with the preview and recipients screens) and
// checks it before the preview.

#include "models/reply/VoteCreateInfo.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/lists/TableView.h"
#include "votes/VoteScreen.h"
#include "votes/picker/PKRImagePickerController.h"

#include <QPointer>

#include <memory>

namespace ui {
class TextField;
class TextView;
}

class CreateVoteContentCell;
class CreateVoteHandleCell;
class CreateVoteTitleCell;

class CreateNewVoteViewController : public votes::VoteScreen,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::ImagePickerControllerDelegate,
                                    public PKRImagePickerControllerDelegate {
    Q_OBJECT
public:
    explicit CreateNewVoteViewController(QObject* parent = nullptr);

    QPointer<ui::TextField> titleView;
    QPointer<ui::TextView> contentView;
    QPointer<ui::TextField> editingTextfiled;
    std::shared_ptr<VoteCreateInfo> mCreateInfo;
    QList<QImage> toBeupdateImageAry;

    static constexpr int kMaxPictures = 9;
    static constexpr int kPictureWidth = 320;

    ui::TableView* tableView() const { return table_; }
    CreateVoteTitleCell* titleCell() const { return titleCell_; }
    CreateVoteContentCell* contentCell() const { return contentCell_; }
    CreateVoteHandleCell* handleCell() const { return handleCell_; }

    void resignResponder();
    //! Checks the vote and opens the preview.
    void nextAction();
    void pickTime();
    //! Pictures: the camera-or-album sheet, the camera, the album picker.
    void showPhotoSelect();
    void takePhoto();
    void addPhoto();
    void uploadInfo();
    //! Redrawn `width` pixels wide, the aspect kept.
    static QImage imageCompressForWidth(const QImage& image, int width);
    //! Pictures uploaded or waiting.
    int pictureCount() const;
    void optionAddOrDelete(int row);
    //! Where the pickers are presented from and closed again.
    ui::ViewController* presenter();

    int numberOfSections(ui::TableView&) override { return 4; }
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath& ip) override;
    double heightForHeader(ui::TableView&, int section) override;
    ui::View* viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override { resignResponder(); }

    void imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void pkrImagePickerController(PKRImagePickerController& picker, const QList<QVariantMap>& info) override;
    void pkrImagePickerControllerDidCancel(PKRImagePickerController& picker) override;

protected:
    void viewDidLoad() override;

private:
    void waitForUpload(const QImage& picture);
    ui::TableView* table_ = nullptr;
    CreateVoteTitleCell* titleCell_ = nullptr;
    CreateVoteContentCell* contentCell_ = nullptr;
    CreateVoteHandleCell* handleCell_ = nullptr;
};
