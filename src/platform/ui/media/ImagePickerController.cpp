/*
 * Runs a navigation stack that lets the user take one photo or movie from the albums, a file or
 * the camera, and hands it over as a map of values. rebuild() chooses the first screen by source_;
 * the screens find the picker through their navigation controller and call pickAsset, pickFile,
 * takePicture or cancel on it. The three picking calls go through infoForFile, which checks type
 * and readability, and then finish(). finished_ blocks a second pick until viewWillAppear clears
 * it. Closing is left to the delegate if there is one; otherwise the picker closes itself.
 */
#include "platform/ui/media/ImagePickerController.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/media/Camera.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/media/AssetThumbnail.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QUuid>

namespace ui {

using platform::media::Asset;
using platform::media::AssetsFilter;
using platform::media::AssetsGroup;
using platform::media::Camera;
using platform::media::PhotoLibrary;
using platform::media::ThumbnailLoader;

// Default for a delegate that doesn't need the result. An override has to dismiss the picker
// itself, because finish() does so only when there is no delegate.
void ImagePickerControllerDelegate::imagePickerController(ImagePickerController& picker, const QVariantMap&)
{
    picker.dismissViewController(true);
}

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

namespace {

// Null while the screen is in no navigation controller or in one that isn't a picker, so callers
// check the result.
ImagePickerController* pickerOf(ViewController* screen)
{
    return qobject_cast<ImagePickerController*>(screen->navigationController());
}

void addCancelButton(ViewController* screen)
{
    // The picker is looked up at the tap, not here, and the weak pointer makes a tap after the
    // screen is gone do nothing.
    QPointer<ViewController> self(screen);
    screen->navigationItem()->setRightBarButtonItem(new BarButtonItem(QStringLiteral("取消"), [self] {
        if (self)
            if (auto* picker = pickerOf(self))
                picker->cancel();
    }));
}

//! One thumbnail of the grid; movies carry a dark strip with a camera mark.
class AssetCell : public CollectionViewCell {
    Q_OBJECT
public:
    // The strip is created after the image, so it lies above it. It takes no touches, which leaves
    // a tap on it to the cell.
    AssetCell()
    {
        image_ = new ImageView(Rect(), contentView());
        image_->setContentMode(ContentMode::ScaleAspectFill);
        image_->setClipsToBounds(true);
        image_->setBackgroundColor(QColor(225, 225, 225));
        badge_ = new View(Rect(), contentView());
        badge_->setBackgroundColor(QColor(0, 0, 0, 140));
        badge_->setHidden(true);
        badge_->setUserInteractionEnabled(false);
    }
    // Called again for a reused cell, so it sets the strip's visibility both ways;
    // showAssetThumbnail cancels the load still running for the previous item.
    void setAsset(const Asset& asset)
    {
        asset_ = asset;
        badge_->setHidden(!asset.isVideo());
        setAccessibilityLabel(asset.filename());
        showAssetThumbnail(image_, asset);
    }
    Asset asset() const { return asset_; }
    QString accessibleText() const override { return asset_.filename(); }

protected:
    void layoutSubviews() override
    {
        CollectionViewCell::layoutSubviews();
        image_->setFrame(bounds());
        badge_->setFrame(Rect(0, height() - 16, width(), 16));
    }

private:
    ImageView* image_;
    View* badge_;
    Asset asset_;
};

//! The grid of one album: four thumbnails a row, newest at the bottom (in view).
class PickerAssetsViewController : public ViewController,
                                   public CollectionViewDataSource,
                                   public CollectionViewDelegate {
    Q_OBJECT
public:
    explicit PickerAssetsViewController(const AssetsGroup& group) : group_(group) {}

protected:
    void viewDidLoad() override
    {
        setTitle(group_.name());
        view()->setBackgroundColor(Qt::white);
        addCancelButton(this);
        const double w = view()->width();
        CollectionViewFlowLayout layout;
        const double gap = 4;
        // Five gaps: two at the edges and three between the items. A width of 320 gives (320 - 20)
        // / 4 = 75; 375 gives 88.75, rounded down to 88 so that four still fit in a row.
        const double side = std::floor((w - gap * 5) / 4);
        layout.itemSize = Size(side, side);
        layout.minimumInteritemSpacing = gap;
        layout.minimumLineSpacing = gap;
        layout.sectionInset = EdgeInsets{gap, gap, gap, gap};
        grid_ = new CollectionView(view()->bounds(), layout, view());
        grid_->setAutoresizesWidth(true);
        grid_->setAutoresizesHeight(true);
        grid_->setBackgroundColor(Qt::white);
        grid_->registerCellClass<AssetCell>(QStringLiteral("asset"));
        grid_->setDataSource(this);
        grid_->setDelegate(this);
        // Read once and kept, so row numbers go on meaning the same items. It has to precede
        // reloadData, as numberOfItems and cellForItem answer from this list.
        assets_ = group_.assets();
        grid_->reloadData();
        const int n = int(assets_.size());
        if (n > 0)
            grid_->scrollToItem(IndexPath::forRow(n - 1, 0), false);
    }

    int numberOfItems(CollectionView&, int) override { return int(assets_.size()); }
    CollectionViewCell* cellForItem(CollectionView& view, const IndexPath& ip) override
    {
        auto* cell = static_cast<AssetCell*>(view.dequeueReusableCell(QStringLiteral("asset"), ip));
        if (ip.row >= 0 && ip.row < int(assets_.size()))
            cell->setAsset(assets_[std::size_t(ip.row)]);
        return cell;
    }
    void didSelectItem(CollectionView& view, const IndexPath& ip) override
    {
        view.deselectItem(ip, false);
        if (ip.row < 0 || ip.row >= int(assets_.size()))
            return;
        // A file that can't be read leaves the picker open, and the user can choose another item.
        if (auto* picker = pickerOf(this))
            picker->pickAsset(assets_[std::size_t(ip.row)]);
    }

private:
    AssetsGroup group_;
    std::vector<Asset> assets_;
    CollectionView* grid_ = nullptr;
};

//! The album list: "name (count)" rows with the album's poster.
class PickerAlbumsViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    explicit PickerAlbumsViewController(unsigned types) : types_(types) {}

protected:
    void viewDidLoad() override
    {
        setTitle(QStringLiteral("照片"));
        view()->setBackgroundColor(Qt::white);
        addCancelButton(this);
        QPointer<PickerAlbumsViewController> self(this);
        navigationItem()->setLeftBarButtonItem(new BarButtonItem(QStringLiteral("文件…"), [self] {
            if (self)
                self->chooseFile();
        }));
        table_ = new TableView(view()->bounds(), TableViewStyle::Plain, view());
        table_->setAutoresizesWidth(true);
        table_->setAutoresizesHeight(true);
        table_->setDataSource(this);
        table_->setDelegate(this);
        // Checked before asking for albums. The file button is already in place, so a file can be
        // chosen even when the library is closed.
        if (PhotoLibrary::authorizationStatus() == platform::media::AuthorizationStatus::Denied ||
            PhotoLibrary::authorizationStatus() == platform::media::AuthorizationStatus::Restricted) {
            showLocked();
            return;
        }
        PhotoLibrary::enumerateGroups(
            types_,
            [self](const AssetsGroup* group, bool& stop) {
                if (!self) {
                    stop = true;
                    return;
                }
                // A null group marks the end of the list, the first point at which the number of
                // albums is known.
                if (!group) {
                    self->loaded_ = true;
                    // The saved-photos source opens straight on its one album.
                    if (self->types_ == AssetsGroup::SavedPhotos && self->groups_.size() == 1 &&
                        self->navigationController())
                        self->navigationController()->pushViewController(
                            new PickerAssetsViewController(self->filtered(0)), false);
                    return;
                }
                self->groups_.push_back(*group);
                self->table_->reloadData();
            },
            [self](const platform::media::LibraryError&) {
                if (self)
                    self->showLocked();
            });
    }

    int numberOfRows(TableView&, int) override { return int(groups_.size()); }
    TableViewCell* cellForRow(TableView& table, const IndexPath& ip) override
    {
        auto* cell = table.dequeueReusableCell(QStringLiteral("album"));
        if (!cell)
            cell = new TableViewCell(CellStyle::Default, QStringLiteral("album"));
        // The filter goes on before the count is read, so the number in brackets is taken with it
        // in place.
        AssetsGroup g = filtered(std::size_t(ip.row));
        cell->textLabel()->setText(QStringLiteral("%1 (%2)").arg(g.name()).arg(g.numberOfAssets()));
        const QImage poster = g.posterImage();
        // The poster is stretched to a square of 114 pixels, which at scale 2 is 57 points, the
        // size of the grey placeholder, so titles line up in both cases. In the 62-point row that
        // leaves 2.5 points above and below.
        cell->imageView()->setImage(poster.isNull() ? Image::filled(QColor(225, 225, 225), Size(57, 57))
                                                    : Image(poster.scaled(114, 114, Qt::IgnoreAspectRatio,
                                                                          Qt::SmoothTransformation),
                                                            2.0));
        cell->setAccessoryType(CellAccessory::DisclosureIndicator);
        return cell;
    }
    double heightForRow(TableView&, const IndexPath&) override { return 62; }
    void didSelectRow(TableView& table, const IndexPath& ip) override
    {
        table.deselectRow(ip, true);
        if (ip.row < 0 || ip.row >= int(groups_.size()))
            return;
        navigationController()->pushViewController(new PickerAssetsViewController(filtered(std::size_t(ip.row))), true);
    }

private:
    // Works on a copy, so groups_ stays unfiltered and a later change of media types applies the
    // next time a row is drawn or opened. groups_.at() throws for a row out of range.
    AssetsGroup filtered(std::size_t row) const
    {
        AssetsGroup g = groups_.at(row);
        if (auto* picker = qobject_cast<ImagePickerController*>(navigationController()))
            g.setAssetsFilter(picker->assetsFilter());
        return g;
    }
    void showLocked()
    {
        table_->setHidden(true);
        auto* lock = new Label(Rect(20, 80, view()->width() - 40, 120), view());
        lock->setNumberOfLines(0);
        lock->setTextAlignment(TextAlignment::Center);
        lock->setFont(Font::systemFont(16));
        lock->setTextColor(QColor(110, 110, 110));
        lock->setText(QStringLiteral("此应用程序没有权限访问您的照片或视频。\n您可以在“设置”中的“隐私”里启用访问。"));
    }
    void chooseFile()
    {
        auto* picker = pickerOf(this);
        if (!picker)
            return;
        QStringList patterns;
        for (const char* s : {"jpg", "jpeg", "png", "gif", "bmp", "webp", "tif", "tiff"})
            patterns << QStringLiteral("*.") + QLatin1String(s);
        // Photo patterns are offered in either case; a photo chosen when only movies are wanted is
        // turned down later by infoForFile, and pickFile says so.
        if (picker->mediaTypes().contains(QLatin1String(ImagePickerController::kMediaTypeMovie)))
            for (const char* s : {"mov", "mp4", "m4v", "3gp"})
                patterns << QStringLiteral("*.") + QLatin1String(s);
        // The dialog blocks in an event loop of its own, during which the picker can be destroyed,
        // so it is checked again afterwards. An empty path means the user closed the dialog
        // without choosing.
        QPointer<ImagePickerController> guard(picker);
        const QString path = QFileDialog::getOpenFileName(&PhoneWindow::shared(), QStringLiteral("选择文件"), QDir::homePath(),
                                                          QStringLiteral("图片和视频 (%1)").arg(patterns.join(u' ')));
        if (!path.isEmpty() && guard)
            guard->pickFile(path);
    }

    unsigned types_;
    std::vector<AssetsGroup> groups_;
    TableView* table_ = nullptr;
    bool loaded_ = false;
};

//! The camera: what the camera setting delivers as the view finder, a shutter
//! and a cancel button; a device without a camera shows only cancel.
class CameraViewController : public ViewController {
    Q_OBJECT
protected:
    // The bottom 96 points are the control bar and the view finder takes the rest. The cancel
    // button is wired before the camera check, so there is a way out without a camera too.
    void viewDidLoad() override
    {
        view()->setBackgroundColor(Qt::black);
        auto* picker = pickerOf(this);
        const double w = view()->width(), h = view()->height();
        auto* finder = new ImageView(Rect(0, 0, w, h - 96), view());
        finder->setContentMode(ContentMode::ScaleAspectFill);
        finder->setClipsToBounds(true);
        auto* bar = new View(Rect(0, h - 96, w, 96), view());
        bar->setBackgroundColor(QColor(20, 20, 20));
        QPointer<CameraViewController> self(this);
        auto* cancel = new Button(Rect(10, 28, 60, 40), bar);
        cancel->setTitle(QStringLiteral("取消"));
        cancel->setTitleColor(Qt::white);
        cancel->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                if (auto* p = pickerOf(self))
                    p->cancel();
        });
        const bool available = ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera);
        if (!available) {
            auto* none = new Label(QStringLiteral("没有可用的相机"), Rect(0, (h - 96) / 2 - 15, w, 30), view());
            none->setTextAlignment(TextAlignment::Center);
            none->setTextColor(Qt::white);
            return;
        }
        // Front needs both the request and the device; otherwise rear is used if present, else
        // front. With just a front camera, a request for rear ends at front. takePicture() makes
        // the same choice again, so a change here has to be made there too, or the picture
        // wouldn't come from the camera shown.
        const bool front = picker && picker->cameraDevice() == ImagePickerController::CameraDevice::Front &&
                           Camera::isAvailable(Camera::Device::Front);
        const Camera::Device device =
            front || !Camera::isAvailable(Camera::Device::Rear) ? Camera::Device::Front : Camera::Device::Rear;
        const QString path = Camera::deliveryFor(device);
        finder->setImage(Image(ThumbnailLoader::decodeFitted(path, QSize(int(w * 2), int(h * 2)))));
        auto* shutter = new Button(Rect(w / 2 - 33, 15, 66, 66), bar);
        shutter->setAccessibilityLabel(QStringLiteral("拍照"));
        shutter->setImage(shutterImage());
        shutter->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                if (auto* p = pickerOf(self))
                    p->takePicture();
        });
    }

private:
    // 132 pixels at scale 2 fill the 66-point button. The 8-pixel ring is centred on a radius of
    // 60 and so runs from 56 to 64, just inside the edge at 66; the disc has radius 48, which
    // leaves a gap of 8 pixels, or 4 points.
    static Image shutterImage()
    {
        QImage image(132, 132, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(6, 6, 120, 120));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(18, 18, 96, 96));
        return Image(image, 2.0);
    }
};

} // namespace

// ImagePickerController --------------------------------------------------------

ImagePickerController::ImagePickerController(QObject* parent)
    : NavigationController(nullptr, parent), mediaTypes_{QString::fromLatin1(kMediaTypeImage)}
{
    navigationBar()->setTranslucent(false);
    rebuild();
}

ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(SourceType type)
{
    if (type == SourceType::Camera)
        return Camera::isAnyAvailable();
    return true; // the library is there even when it refuses access
}

bool ImagePickerController::isCameraDeviceAvailable(CameraDevice device)
{
    return Camera::isAvailable(device == CameraDevice::Front ? Camera::Device::Front : Camera::Device::Rear);
}

QStringList ImagePickerController::availableMediaTypesForSourceType(SourceType type)
{
    if (!isSourceTypeAvailable(type))
        return {};
    return {QString::fromLatin1(kMediaTypeImage), QString::fromLatin1(kMediaTypeMovie)};
}

void ImagePickerController::setSourceType(SourceType type)
{
    // Setting the same source again keeps the open screens; a new one replaces the whole stack.
    if (type == source_)
        return;
    source_ = type;
    rebuild();
}

void ImagePickerController::setMediaTypes(const QStringList& types)
{
    // An empty list falls back to images. Nothing is rebuilt, because the types are read when rows
    // are drawn, albums opened and files checked.
    mediaTypes_ = types.isEmpty() ? QStringList{QString::fromLatin1(kMediaTypeImage)} : types;
}

void ImagePickerController::setCameraDevice(CameraDevice device)
{
    device_ = device;
    // The camera screen settles on its device when it loads, so it has to be built anew; the other
    // screens don't use the device.
    if (source_ == SourceType::Camera)
        rebuild();
}

AssetsFilter ImagePickerController::assetsFilter() const
{
    const bool images = mediaTypes_.contains(QLatin1String(kMediaTypeImage));
    const bool movies = mediaTypes_.contains(QLatin1String(kMediaTypeMovie));
    if (images && movies)
        return AssetsFilter::AllAssets;
    // Anything but both types or movies alone counts as photos, including a list with neither.
    return movies ? AssetsFilter::AllVideos : AssetsFilter::AllPhotos;
}

// Each branch sets the bar's visibility, which would otherwise carry over from the previous
// source. The camera screen has its own cancel button and goes without the bar.
void ImagePickerController::rebuild()
{
    ViewController* root = nullptr;
    switch (source_) {
    case SourceType::Camera:
        root = new CameraViewController;
        setNavigationBarHidden(true);
        break;
    case SourceType::SavedPhotosAlbum:
        root = new PickerAlbumsViewController(AssetsGroup::SavedPhotos);
        setNavigationBarHidden(false);
        break;
    case SourceType::PhotoLibrary:
        root = new PickerAlbumsViewController(AssetsGroup::All);
        setNavigationBarHidden(false);
        break;
    }
    setViewControllers({root}, false);
}

Image ImagePickerController::originalImage(const QVariantMap& info)
{
    const QVariant v = info.value(QString::fromLatin1(kOriginalImage));
    // A movie's map has no image entry; the lookup then gives an invalid value and the result is
    // an empty Image.
    return v.canConvert<Image>() ? v.value<Image>() : Image();
}

// Does the checking shared by the three ways to pick. ok must not be null, as it is written at
// once; on failure it is false and the map is empty. Suffix and media type are tested first, and
// the copying or decoding comes last.
QVariantMap ImagePickerController::infoForFile(const QString& path, bool* ok)
{
    *ok = false;
    QVariantMap info;
    const QFileInfo f(path);
    if (!f.isFile())
        return info;
    if (PhotoLibrary::isMovieSuffix(f.suffix())) {
        if (!mediaTypes_.contains(QLatin1String(kMediaTypeMovie)))
            return info;
        // The caller may move or remove the file it gets: hand over a copy.
        const QString copy = platform::AppHome::tmp() + QStringLiteral("/capture-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + f.suffix().toUpper();
        // QFile::copy doesn't overwrite and fails if the target exists, which the fresh UUID in
        // the name avoids. The copy is left to the receiver; nothing here removes it.
        if (!QFile::copy(path, copy))
            return info;
        info.insert(QString::fromLatin1(kMediaType), QString::fromLatin1(kMediaTypeMovie));
        info.insert(QString::fromLatin1(kMediaURL), QUrl::fromLocalFile(copy));
        *ok = true;
        return info;
    }
    if (!PhotoLibrary::isPhotoSuffix(f.suffix()) || !mediaTypes_.contains(QLatin1String(kMediaTypeImage)))
        return info;
    const QImage image = ThumbnailLoader::decodeFitted(path, QSize());
    if (image.isNull())
        return info;
    info.insert(QString::fromLatin1(kMediaType), QString::fromLatin1(kMediaTypeImage));
    info.insert(QString::fromLatin1(kOriginalImage), QVariant::fromValue(Image(image)));
    *ok = true;
    return info;
}

bool ImagePickerController::pickAsset(const Asset& asset)
{
    if (asset.isNull() || finished_)
        return false;
    bool ok = false;
    QVariantMap info = infoForFile(asset.filePath(), &ok);
    if (!ok) {
        platform::log(QStringLiteral("image picker: cannot read %1").arg(asset.filename()));
        return false;
    }
    info.insert(QString::fromLatin1(kReferenceURL), asset.url());
    finish(info);
    return true;
}

bool ImagePickerController::pickFile(const QString& path)
{
    if (finished_)
        return false;
    bool ok = false;
    const QVariantMap info = infoForFile(path, &ok);
    if (!ok) {
        // Unlike in pickAsset, a failure is shown to the user and not just logged.
        auto* alert = new AlertView(QString(), QStringLiteral("无法打开这个文件"), nullptr, QStringLiteral("好"));
        alert->show();
        return false;
    }
    finish(info);
    return true;
}

bool ImagePickerController::takePicture()
{
    if (source_ != SourceType::Camera || finished_ || !Camera::isAnyAvailable())
        return false;
    const bool front = device_ == CameraDevice::Front && Camera::isAvailable(Camera::Device::Front);
    const Camera::Device device =
        front || !Camera::isAvailable(Camera::Device::Rear) ? Camera::Device::Front : Camera::Device::Rear;
    bool ok = false;
    QVariantMap info = infoForFile(Camera::deliveryFor(device), &ok);
    // Also the case when the camera delivers a type that mediaTypes_ leaves out; the picker stays
    // open then.
    if (!ok) {
        platform::log(QStringLiteral("camera: %1 delivers nothing of %2")
                          .arg(Camera::deliveryFor(device), mediaTypes_.join(QStringLiteral(", "))));
        return false;
    }
    // Photos get an empty metadata map, so receivers find the key; movies don't have it.
    if (info.value(QString::fromLatin1(kMediaType)).toString() == QLatin1String(kMediaTypeImage))
        info.insert(QString::fromLatin1(kMediaMetadata), QVariantMap{});
    finish(info);
    return true;
}

void ImagePickerController::finish(const QVariantMap& info)
{
    // One pick per showing: a second tap while the picker closes is dropped.
    finished_ = true;
    // The flag is set before this call because the delegate may call back into the picker before
    // it returns.
    if (ImagePickerControllerDelegate* d = delegate_)
        d->imagePickerController(*this, info);
    else
        dismissViewController(true);
}

void ImagePickerController::viewWillAppear(bool animated)
{
    NavigationController::viewWillAppear(animated);
    // Allows the same picker to be shown again after a pick.
    finished_ = false;
}

void ImagePickerController::cancel()
{
    if (ImagePickerControllerDelegate* d = delegate_)
        d->imagePickerControllerDidCancel(*this);
    else
        dismissViewController(true);
}

} // namespace ui

#include "ImagePickerController.moc"
