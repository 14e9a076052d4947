#pragma once
// The multi-picture picker: a navigation controller over the photo library's
// album list, the picture grid of one album and its rows with chosen markers.
// Pictures are handed back in the order they were chosen, up to a limit.

#include "platform/media/PhotoLibrary.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/core/Weak.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace ui {
class Label;
}

class PKRAsset;
class PKRImagePickerController;
using PKRAssetRef = std::shared_ptr<PKRAsset>;

//! What the caller of the picker hears (both optional).
class PKRImagePickerControllerDelegate : public ui::WeakTarget {
public:
    //! One record per handed-back picture, in the order of choice: keys
    //! "ALAssetPropertyLocation" (when known), "UIImagePickerControllerMediaType",
    //! "UIImagePickerControllerOriginalImage" (a ui::Image) and
    //! "UIImagePickerControllerReferenceURL".
    virtual void pkrImagePickerController(PKRImagePickerController&, const QList<QVariantMap>&) {}
    virtual void pkrImagePickerControllerDidCancel(PKRImagePickerController&) {}
};

//! The picker-wide requests of the inner screens; the album list passes each on
//! to the front class.
class PKRAssetSelectionDelegate : public ui::WeakTarget {
public:
    virtual void selectedAssets(const QList<PKRAssetRef>& assets) = 0;
    virtual bool shouldSelectAsset(const PKRAssetRef& asset, int previousCount) = 0;
    virtual bool shouldDeselectAsset(const PKRAssetRef& asset, int previousCount) = 0;
    virtual void selectCellAsset(const PKRAssetRef& asset) = 0;
    virtual void removeAllData() = 0;
};

//! The grid, as the owner of the picture wrappers (all optional).
class PKRAssetDelegate : public ui::WeakTarget {
public:
    virtual void assetSelected(const PKRAssetRef&) {}
    virtual bool shouldSelectAsset(const PKRAssetRef&) { return true; }
    virtual void assetDeselected(const PKRAssetRef&) {}
    virtual bool shouldDeselectAsset(const PKRAssetRef&) { return true; }
    virtual void isSelectOrNot(const PKRAssetRef&) {}
};

//! One picture of the open album.
class PKRAsset : public std::enable_shared_from_this<PKRAsset> {
public:
    explicit PKRAsset(const platform::media::Asset& asset) : asset(asset) {}
    static PKRAssetRef initWithAsset(const platform::media::Asset& asset)
    {
        return std::make_shared<PKRAsset>(asset);
    }

    bool selected() const { return selected_; }
    //! Asks the grid (which may refuse), stores the flag, tells the grid.
    void setSelected(bool selected);
    void toggleSelection() { setSelected(!selected_); }
    //! Ascending order of selection numbers: -1, 0 or 1.
    int compareWithIndex(const PKRAsset& other) const;
    QString description() const { return QStringLiteral("PKRAsset index:%1").arg(index); }

    //! Selection number counted from 0 (shown as index + 1); meaningful while selected.
    int index = 0;
    platform::media::Asset asset;
    ui::Weak<PKRAssetDelegate> parent;

private:
    bool selected_ = false;
};

//! The selection numbers in use in the open grid, and whether chosen pictures
//! show them. One for the process; touched on the UI thread only.
class PKRConsole {
public:
    static PKRConsole& mainConsole();
    void addIndex(int number);
    void removeIndex(int number);
    void removeAllIndex() { myIndex.clear(); }
    int numOfSelectedElements() const { return int(myIndex.size()); }
    //! The smallest number not in use (sorts the list).
    int currIndex();
    bool onOrder = false;
    QList<int> myIndex;
};

class PKRAlbumPickerController;

//! The front class the callers create and present.
class PKRImagePickerController : public ui::NavigationController, public PKRAssetSelectionDelegate {
    Q_OBJECT
public:
    //! The album list as root; limit 4, images at full resolution, pictures and movies.
    PKRImagePickerController();

    void setImagePickerDelegate(PKRImagePickerControllerDelegate* delegate) { delegate_ = delegate; }
    PKRImagePickerControllerDelegate* imagePickerDelegate() const { return delegate_; }
    int maximumImagesCount = 4;
    bool returnsImage = true;
    bool returnsOriginalImage = true;
    QList<PKRAssetRef> selectArray;

    //! Kept by the album list.
    QStringList mediaTypes() const;
    void setMediaTypes(const QStringList& types);
    //! Kept by the console, so it outlives the picker.
    bool onOrder() const { return PKRConsole::mainConsole().onOrder; }
    void setOnOrder(bool on) { PKRConsole::mainConsole().onOrder = on; }

    PKRAlbumPickerController* albumPicker() const { return album_; }
    //! The album list's Cancel: tells the delegate; closing is its business.
    void cancelImagePicker();

    void selectedAssets(const QList<PKRAssetRef>& assets) override;
    bool shouldSelectAsset(const PKRAssetRef& asset, int previousCount) override;
    bool shouldDeselectAsset(const PKRAssetRef& asset, int previousCount) override;
    void selectCellAsset(const PKRAssetRef& asset) override;
    void removeAllData() override;

private:
    ui::Weak<PKRImagePickerControllerDelegate> delegate_;
    PKRAlbumPickerController* album_ = nullptr;
};

//! The album list: poster, "name (count)" of the offered media, one grid per tap.
class PKRAlbumPickerController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public PKRAssetSelectionDelegate {
    Q_OBJECT
public:
    PKRAlbumPickerController();

    ui::Weak<PKRAssetSelectionDelegate> parent;
    //! Set by the picker's cancel target.
    std::function<void()> cancelAction;
    QStringList mediaTypes;
    std::vector<platform::media::AssetsGroup> assetGroups;

    platform::media::AssetsFilter assetFilter() const;
    void reloadTableView();
    static ui::Image resize(const QImage& image, const ui::Size& size);
    ui::TableView* tableView() const { return table_; }

    void selectedAssets(const QList<PKRAssetRef>& assets) override;
    bool shouldSelectAsset(const PKRAssetRef& asset, int previousCount) override;
    bool shouldDeselectAsset(const PKRAssetRef& asset, int previousCount) override;
    void selectCellAsset(const PKRAssetRef& asset) override;
    void removeAllData() override;

    int numberOfRows(ui::TableView&, int) override { return int(assetGroups.size()); }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 95; }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    ui::TableView* table_ = nullptr;
};

class PKRAssetCell;

//! The picture grid of one album, with the "取消"/"确定" toolbar.
class PKRAssetTablePicker : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public PKRAssetDelegate {
    Q_OBJECT
public:
    PKRAssetTablePicker();

    ui::Weak<PKRAssetSelectionDelegate> parent;
    platform::media::AssetsGroup assetGroup;
    QList<PKRAssetRef> pkrAssets;
    QString navTitle;
    int allOfImage = 0;
    int columns = 0;
    bool singleSelection = false;
    bool immediateReturn = false;

    QList<PKRAssetRef> assetsForIndexPath(const ui::IndexPath& ip) const;
    int totalSelectedAssets() const;
    //! "取消": back to the album list.
    void toolBarItem1();
    //! "确定": the chosen pictures to the front class.
    void toolBarItem2();
    ui::TableView* tableView() const { return table_; }
    static double rowHeight();

    bool shouldSelectAsset(const PKRAssetRef& asset) override;
    bool shouldDeselectAsset(const PKRAssetRef& asset) override;
    void assetSelected(const PKRAssetRef& asset) override;
    void assetDeselected(const PKRAssetRef& asset) override;
    void isSelectOrNot(const PKRAssetRef& asset) override;

    int numberOfRows(ui::TableView&, int) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return rowHeight(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void preparePhotos();
    void loaded(const QList<PKRAssetRef>& assets);
    void clearOthers(const PKRAssetRef& keep);
    ui::TableView* table_ = nullptr;
};

//! The chosen marker: the filled mark, with the round number when numbers show.
class PKROverlayImageView : public ui::ImageView {
    Q_OBJECT
public:
    explicit PKROverlayImageView(const ui::Image& marker, QWidget* parent = nullptr);
    void setIndex(int number);
    ui::Label* labIndex() const { return label_; }

private:
    ui::Label* label_ = nullptr;
};

//! A row of up to four thumbnails with blank and chosen markers; a tap on a
//! thumbnail chooses or releases that picture.
class PKRAssetCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit PKRAssetCell(const QString& reuseIdentifier);

    void setAssets(const QList<PKRAssetRef>& assets);
    QList<PKRAssetRef> rowAssets() const { return rowAssets_; }
    bool alignmentLeft = true;

    //! Frame of thumbnail i as laid out.
    static ui::Rect thumbnailFrame(int i, double start);
    //! Chooses or releases the picture under `point` (cell coordinates).
    void cellTapped(const ui::Point& point);

    QList<ui::ImageView*> imageViewArray;
    QList<ui::ImageView*> subscriptImageArray;
    QList<PKROverlayImageView*> overlayViewArray;

protected:
    void layoutSubviews() override;

private:
    double start() const;
    QList<PKRAssetRef> rowAssets_;
};
