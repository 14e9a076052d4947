/*
 * Runs a choose-several-pictures flow: a navigation controller holds an album list, which pushes a
 * grid of one album's pictures. A tap in a row asks the picture wrapper to change its flag; the
 * wrapper asks the grid, which asks the album list, which asks the front class for the limit. Once
 * allowed, the news climbs the same chain into the front class's selectArray, and the row then
 * gives out or takes back a selection number through the process-wide console. Confirming turns
 * selectArray into records for the delegate. Leaving the grid empties both the console and
 * selectArray.
 */
#include "votes/picker/PKRImagePickerController.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/media/AssetThumbnail.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace ui;
using platform::media::Asset;
using platform::media::AssetsFilter;
using platform::media::AssetsGroup;
using platform::media::PhotoLibrary;

namespace {

// The console is one object for the whole process, so its numbers and its onOrder flag would
// otherwise carry over a reset. mainConsole() builds the console on first use, so the order of
// static initialisation does not matter here.
const platform::RegisteredReset consoleReset(platform::ResetStage::Features, "PKRConsole", [] {
    PKRConsole::mainConsole().myIndex.clear();
    PKRConsole::mainConsole().onOrder = false;
});

// Read anew on each call, so the scale factors built on it follow the current screen size.
Size screenSize()
{
    return PhoneWindow::shared().screenSize();
}

// These two strings are both the default media types and what assetFilter() looks for, so a list
// given to setMediaTypes() has to hold exactly these to have an effect.
const QString kImage = QString::fromLatin1(ImagePickerController::kMediaTypeImage);
const QString kMovie = QString::fromLatin1(ImagePickerController::kMediaTypeMovie);

} // namespace

// --- PKRAsset ------------------------------------------------------------------------

void PKRAsset::setSelected(bool selected)
{
    // Needs the wrapper to be owned by a shared_ptr, as initWithAsset() makes it; on a bare object
    // shared_from_this() throws.
    PKRAssetRef self = shared_from_this();
    // The veto comes before the flag changes, so the grid's count of chosen pictures does not yet
    // include this one. A refusal leaves the flag as it was and sends no notice; cellTapped()
    // detects it by comparing the flag before and after.
    if (PKRAssetDelegate* p = parent) {
        if (selected ? !p->shouldSelectAsset(self) : !p->shouldDeselectAsset(self))
            return;
    }
    // Stored before the notices go out, because selectCellAsset() reads the flag to decide between
    // adding and removing.
    selected_ = selected;
    if (PKRAssetDelegate* p = parent) {
        if (selected)
            p->assetSelected(self);
        else
            p->assetDeselected(self);
    }
    // Comes after assetSelected() or assetDeselected(). This is the call that brings selectArray
    // up to date, so code run inside the earlier notices still sees the old list.
    if (PKRAssetDelegate* p = parent)
        p->isSelectOrNot(self);
}

// Gives stable_sort in toolBarItem2() its order; the numbers compared mean something just for
// chosen pictures.
int PKRAsset::compareWithIndex(const PKRAsset& other) const
{
    return index < other.index ? -1 : index > other.index ? 1 : 0;
}

// --- PKRConsole ----------------------------------------------------------------------

PKRConsole& PKRConsole::mainConsole()
{
    static PKRConsole console;
    return console;
}

// A number already present is not added twice, since the list's length serves as the count of
// chosen pictures.
void PKRConsole::addIndex(int number)
{
    if (!myIndex.contains(number))
        myIndex.append(number);
}

void PKRConsole::removeIndex(int number)
{
    myIndex.removeAll(number);
}

// After sorting, the first place whose value differs from its position is the gap: 2, 0 sorts to
// 0, 2 and gives 1. With no gap the length is the answer, so 0, 1 gives 2 and an empty list gives
// 0.
int PKRConsole::currIndex()
{
    std::sort(myIndex.begin(), myIndex.end());
    for (int i = 0; i < myIndex.size(); ++i)
        if (myIndex[i] != i)
            return i;
    return int(myIndex.size());
}

// --- the front class -------------------------------------------------------------------

PKRImagePickerController::PKRImagePickerController() : NavigationController(new PKRAlbumPickerController())
{
    // The cast holds because the base class was given a PKRAlbumPickerController as its root just
    // above.
    album_ = static_cast<PKRAlbumPickerController*>(viewControllers().front());
    album_->parent = this;
    // The closure is kept by the album list, so it holds a guarded pointer and does nothing if it
    // runs after the picker is gone.
    QPointer<PKRImagePickerController> self(this);
    album_->cancelAction = [self] {
        if (self)
            self->cancelImagePicker();
    };
    album_->mediaTypes = {kImage, kMovie};
}

QStringList PKRImagePickerController::mediaTypes() const
{
    return album_ ? album_->mediaTypes : QStringList();
}

void PKRImagePickerController::setMediaTypes(const QStringList& types)
{
    if (album_)
        album_->mediaTypes = types;
}

void PKRImagePickerController::cancelImagePicker()
{
    if (PKRImagePickerControllerDelegate* d = delegate_)
        d->pkrImagePickerControllerDidCancel(*this);
}

// previousCount leaves out the picture being asked about, hence the strict comparison: with a
// limit of 4, a count of 3 lets the fourth picture in, while a count of 4 shows the alert and
// refuses the fifth.
bool PKRImagePickerController::shouldSelectAsset(const PKRAssetRef&, int previousCount)
{
    if (previousCount < maximumImagesCount)
        return true;
    auto* alert = new AlertView(QStringLiteral("温馨提醒"),
                                QStringLiteral("最多选择 %1 张照片！").arg(maximumImagesCount), nullptr,
                                QStringLiteral("确定"));
    alert->show();
    return false;
}

bool PKRImagePickerController::shouldDeselectAsset(const PKRAssetRef&, int)
{
    return true;
}

// Called after the flag has changed, so selected() is the new state. Appending keeps selectArray
// in the order of choice, and the contains() test keeps a repeated notice from listing a picture
// twice.
void PKRImagePickerController::selectCellAsset(const PKRAssetRef& asset)
{
    if (!asset)
        return;
    if (asset->selected()) {
        if (!selectArray.contains(asset))
            selectArray.append(asset);
    } else {
        selectArray.removeAll(asset);
    }
}

void PKRImagePickerController::removeAllData()
{
    selectArray.clear();
}

// Builds the records from selectArray and not from the list passed in, so they follow the order of
// choice whatever order the grid sent. With nothing chosen it returns before the spinner and the
// delegate call, and the grid stays open.
void PKRImagePickerController::selectedAssets(const QList<PKRAssetRef>&)
{
    if (selectArray.isEmpty())
        return;
    LoadingClass::shared().showLoading(QStringLiteral("图片上传中..."));
    QList<QVariantMap> records;
    for (const PKRAssetRef& wrapper : std::as_const(selectArray)) {
        const Asset& asset = wrapper->asset;
        // A picture with no type, or further down with no default representation, is skipped, so
        // the delegate can get fewer records than pictures were chosen, or an empty list.
        const QString type = asset.valueForProperty(QString::fromLatin1(Asset::kPropertyType)).toString();
        if (type.isEmpty())
            continue;
        QVariantMap record;
        const QVariant location = asset.valueForProperty(QString::fromLatin1(Asset::kPropertyLocation));
        if (location.isValid())
            record.insert(QString::fromLatin1(Asset::kPropertyLocation), location);
        record.insert(QString::fromLatin1(ImagePickerController::kMediaType), type);
        if (!asset.hasDefaultRepresentation())
            continue;
        // Reading the image is the costly part of this loop, which runs in the calling thread.
        // returnsOriginalImage picks full resolution over screen size, and with returnsImage off
        // the record carries just its type, URL and any location.
        if (returnsImage) {
            const QImage picture = returnsOriginalImage ? asset.fullResolutionImage() : asset.fullScreenImage();
            record.insert(QString::fromLatin1(ImagePickerController::kOriginalImage), QVariant::fromValue(Image(picture)));
        }
        record.insert(QString::fromLatin1(ImagePickerController::kReferenceURL), asset.url());
        records.append(record);
    }
    // With a delegate set, closing the picker is left to it; without one the picker falls back to
    // the album list.
    if (PKRImagePickerControllerDelegate* d = delegate_)
        d->pkrImagePickerController(*this, records);
    else
        popToRootViewController(false);
}

// --- the album list ---------------------------------------------------------------------

PKRAlbumPickerController::PKRAlbumPickerController() = default;

// Sets up the table, then reads the albums in a later turn of the main queue, so the screen can
// come up with its loading title first. Each album found is added and the table reloaded at once,
// so the list grows as albums arrive.
void PKRAlbumPickerController::viewDidLoad()
{
    ViewController::viewDidLoad();
    table_ = new TableView(view()->bounds(), TableViewStyle::Plain, view());
    table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table_->setSeparatorStyle(CellSeparatorStyle::None);
    table_->setDataSource(this);
    table_->setDelegate(this);
    setTitle(QStringLiteral("加载中..."));
    QPointer<PKRAlbumPickerController> self(this);
    navigationItem()->setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, [self] {
        if (self && self->cancelAction)
            self->cancelAction();
    }));
    assetGroups.clear();
    platform::MainQueue::async([self] {
        if (!self)
            return;
        PhotoLibrary::enumerateGroups(
            AssetsGroup::All,
            [self](const AssetsGroup* group, bool& stop) {
                // The enumeration can outlast this screen; setting stop ends it early when nobody
                // is left to receive the albums.
                if (!self) {
                    stop = true;
                    return;
                }
                // A null group carries no album and must not be dereferenced.
                if (!group)
                    return;
                // The saved-photos album of this name goes to the front whatever its place in the
                // enumeration; the others keep the order in which they arrive. Both name and type
                // must match, so another album that merely shares the name is not moved up.
                if (group->name().toLower() == QLatin1String("camera roll") && group->type() == AssetsGroup::SavedPhotos)
                    self->assetGroups.insert(self->assetGroups.begin(), *group);
                else
                    self->assetGroups.push_back(*group);
                self->reloadTableView();
            },
            [self](const platform::media::LibraryError& error) {
                if (!self)
                    return;
                AlertView* alert = nullptr;
                // A denied permission gets its own text pointing to the settings; other failures
                // show the library's description and suggestion. The title is cleared afterwards
                // so that it no longer says loading.
                if (PhotoLibrary::authorizationStatus() == platform::media::AuthorizationStatus::Denied)
                    alert = new AlertView(QStringLiteral("鉴权失败"), QStringLiteral("您未对相册授权，请在设置中打开权限设置。"),
                                          nullptr, QStringLiteral("确定"));
                else
                    alert = new AlertView(QStringLiteral("错误"),
                                          QStringLiteral("相册错误: %1 - %2")
                                              .arg(error.localizedDescription, error.localizedRecoverySuggestion),
                                          nullptr, QStringLiteral("确定"));
                alert->show();
                self->setTitle(QString());
            });
    });
}

// Pictures are the fallback: a list with neither known type gives AllPhotos, the same as a list
// with the image type alone.
AssetsFilter PKRAlbumPickerController::assetFilter() const
{
    const bool photos = mediaTypes.contains(kImage);
    const bool movies = mediaTypes.contains(kMovie);
    if (photos && movies)
        return AssetsFilter::AllAssets;
    if (movies)
        return AssetsFilter::AllVideos;
    return AssetsFilter::AllPhotos;
}

// Also replaces the loading title, so the first album to arrive ends the loading state.
void PKRAlbumPickerController::reloadTableView()
{
    if (table_)
        table_->reloadData();
    setTitle(QStringLiteral("照片"));
}

// Draws at two pixels per point: a size of 78 by 78 gives a bitmap of 156 by 156 tagged with scale
// 2. The picture is stretched to fill the bitmap without keeping its proportions. A null image
// gives a transparent bitmap of the same size, so rows without a poster keep their text aligned.
Image PKRAlbumPickerController::resize(const QImage& image, const Size& size)
{
    const double scale = 2;
    QImage out(int(size.width() * scale), int(size.height() * scale), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, out.width(), out.height()), image);
    }
    return Image(out, scale);
}

TableViewCell* PKRAlbumPickerController::cellForRow(TableView& table, const IndexPath& ip)
{
    auto* cell = table.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new TableViewCell(CellStyle::Default, QStringLiteral("Cell"));
    // A row outside the list still gets a cell, since the table needs one back, but its content is
    // left untouched.
    if (ip.row < 0 || ip.row >= int(assetGroups.size()))
        return cell;
    AssetsGroup& group = assetGroups[size_t(ip.row)];
    // The filter must be set before the count is read, so that the number in brackets covers just
    // the offered media.
    group.setAssetsFilter(assetFilter());
    cell->textLabel()->setText(QStringLiteral("%1 (%2)").arg(group.name()).arg(group.numberOfAssets()));
    cell->imageView()->setImage(resize(group.posterImage(), Size(78, 78)));
    cell->setAccessoryType(CellAccessory::DisclosureIndicator);
    return cell;
}

void PKRAlbumPickerController::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    // Checked before the grid is created, as without a navigation controller there would be
    // nowhere to push it.
    if (ip.row < 0 || ip.row >= int(assetGroups.size()) || !navigationController())
        return;
    // The grid gets its own copy of the group, so it does not depend on assetGroups staying
    // unchanged. All its fields are filled before the push because its viewDidLoad() reads them,
    // for instance allOfImage for the footer.
    AssetsGroup group = assetGroups[size_t(ip.row)];
    group.setAssetsFilter(assetFilter());
    auto* grid = new PKRAssetTablePicker();
    grid->parent = this;
    grid->assetGroup = group;
    grid->navTitle = group.name();
    grid->allOfImage = group.numberOfAssets();
    navigationController()->pushViewController(grid, true);
}

void PKRAlbumPickerController::selectedAssets(const QList<PKRAssetRef>& assets)
{
    if (PKRAssetSelectionDelegate* p = parent)
        p->selectedAssets(assets);
}

// Passes the question on unchanged; with no parent there is no limit and the answer is yes.
bool PKRAlbumPickerController::shouldSelectAsset(const PKRAssetRef& asset, int previousCount)
{
    PKRAssetSelectionDelegate* p = parent;
    return p ? p->shouldSelectAsset(asset, previousCount) : true;
}

bool PKRAlbumPickerController::shouldDeselectAsset(const PKRAssetRef& asset, int previousCount)
{
    PKRAssetSelectionDelegate* p = parent;
    return p ? p->shouldDeselectAsset(asset, previousCount) : true;
}

void PKRAlbumPickerController::selectCellAsset(const PKRAssetRef& asset)
{
    if (PKRAssetSelectionDelegate* p = parent)
        p->selectCellAsset(asset);
}

void PKRAlbumPickerController::removeAllData()
{
    if (PKRAssetSelectionDelegate* p = parent)
        p->removeAllData();
}

// --- the picture grid --------------------------------------------------------------------

PKRAssetTablePicker::PKRAssetTablePicker() = default;

// Scales a 79-point row from a screen 568 points high: at 568 it is 79, at 667 about 92.8.
// Thumbnail sizes scale with the screen width instead, and just the 2-point gap above them with
// the height.
double PKRAssetTablePicker::rowHeight()
{
    return 79 * (screenSize().height() / 568);
}

void PKRAssetTablePicker::viewDidLoad()
{
    ViewController::viewDidLoad();
    table_ = new TableView(view()->bounds(), TableViewStyle::Plain, view());
    table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table_->setSeparatorStyle(CellSeparatorStyle::None);
    // Taps are handled by the gesture recognizer of each row, which needs the exact point to tell
    // the thumbnails apart, so row selection is switched off.
    table_->allowsSelection = false;
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setContentInset(EdgeInsets{0, 0, 44, 0}); // above the toolbar (the bar's inset is the kit's)

    auto* footer = new Label(Rect(0, 0, 100, 40));
    footer->setText(QStringLiteral("共%1张照片").arg(allOfImage));
    footer->setTextAlignment(TextAlignment::Center);
    footer->setTextColor(Qt::gray);
    footer->setFont(Font::systemFont(14));
    table_->setTableFooterView(footer);

    QPointer<PKRAssetTablePicker> self(this);
    auto* cancel = new BarButtonItem(QStringLiteral("取消"), [self] {
        if (self)
            self->toolBarItem1();
    });
    cancel->style = BarButtonStyle::Done;
    auto* done = new BarButtonItem(QStringLiteral("确定"), [self] {
        if (self)
            self->toolBarItem2();
    });
    done->style = BarButtonStyle::Done;
    // The flexible space pushes the two buttons to opposite ends of the toolbar.
    setToolbarItems({cancel, BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace), done});
    if (NavigationController* nav = navigationController())
        nav->setToolbarHidden(false, true);

    pkrAssets.clear();
    setTitle(QStringLiteral("加载中..."));
    preparePhotos();
}

void PKRAssetTablePicker::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // One column per 80 points, rounded down: widths of 320 and 375 both give 4. The other methods
    // fall back to 4 while this is still 0.
    columns = int(view()->width() / 80);
    if (NavigationController* nav = navigationController())
        nav->setToolbarHidden(false, animated);
}

// Ends the selection along with the grid: the numbers and the front class's list are emptied, so
// the next album starts again from number 0. The toolbar belongs to the grid alone and is hidden
// for the album list.
void PKRAssetTablePicker::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    PKRConsole::mainConsole().removeAllIndex();
    if (PKRAssetSelectionDelegate* p = parent)
        p->removeAllData();
    if (NavigationController* nav = navigationController())
        nav->setToolbarHidden(true, animated);
}

void PKRAssetTablePicker::preparePhotos()
{
    // The album is read on a worker; the list is handed over on the UI thread.
    QPointer<PKRAssetTablePicker> self(this);
    // The worker gets its own copy of the group and does not touch the controller; the guarded
    // pointer is tested and used back on the UI thread.
    const AssetsGroup group = assetGroup;
    platform::DispatchQueue::global().async([self, group] {
        std::vector<Asset> items;
        group.enumerateAssets([&items](const Asset& asset, int, bool&) {
            if (!asset.isNull())
                items.push_back(asset);
        });
        // The items are moved over to the UI thread, where the wrappers are created and tied to
        // the grid. If the grid has been closed meanwhile, the result is dropped.
        platform::MainQueue::async([self, items = std::move(items)] {
            if (!self)
                return;
            QList<PKRAssetRef> wrappers;
            wrappers.reserve(int(items.size()));
            for (const Asset& a : items) {
                PKRAssetRef w = PKRAsset::initWithAsset(a);
                // Without the parent a wrapper would accept each change unasked and tell nobody,
                // which would bypass the limit and leave selectArray empty.
                w->parent = self.data();
                wrappers.append(w);
            }
            self->loaded(wrappers);
        });
    });
}

// Opens the grid at its last row, the end of the album's enumeration order. The row test keeps an
// empty album from scrolling to row -1.
void PKRAssetTablePicker::loaded(const QList<PKRAssetRef>& assets)
{
    pkrAssets = assets;
    table_->reloadData();
    const int rows = numberOfRows(*table_, 0);
    if (table_->numberOfSections() > 0 && rows > 0)
        table_->scrollToRow(IndexPath::forRow(rows - 1, 0), ScrollPosition::Bottom, false);
    setTitle(singleSelection ? QStringLiteral("选择一张照片") : navTitle);
}

// Rounds up so that a part-filled last row counts: 9 pictures in 4 columns give (9 + 3) / 4 = 3
// rows, and no pictures give 0.
int PKRAssetTablePicker::numberOfRows(TableView&, int)
{
    if (columns < 1)
        columns = 4;
    return int((pkrAssets.size() + columns - 1) / columns);
}

// Must use the same column count as numberOfRows(). For 9 pictures in 4 columns, row 2 starts at 8
// and takes min(4, 1) = 1 picture; a row outside the range gives an empty list.
QList<PKRAssetRef> PKRAssetTablePicker::assetsForIndexPath(const IndexPath& ip) const
{
    const int cols = columns < 1 ? 4 : columns;
    const int start = ip.row * cols;
    if (start < 0 || start >= pkrAssets.size())
        return {};
    return pkrAssets.mid(start, qMin(cols, int(pkrAssets.size()) - start));
}

TableViewCell* PKRAssetTablePicker::cellForRow(TableView& table, const IndexPath& ip)
{
    auto* cell = static_cast<PKRAssetCell*>(table.dequeueReusableCell(QStringLiteral("Cell")));
    if (!cell)
        cell = new PKRAssetCell(QStringLiteral("Cell"));
    cell->setAssets(assetsForIndexPath(ip));
    return cell;
}

// Counts the flags of this grid's wrappers instead of asking the console, because the console is
// updated by the row after the flag has changed.
int PKRAssetTablePicker::totalSelectedAssets() const
{
    return int(std::count_if(pkrAssets.begin(), pkrAssets.end(), [](const PKRAssetRef& a) { return a->selected(); }));
}

bool PKRAssetTablePicker::shouldSelectAsset(const PKRAssetRef& asset)
{
    PKRAssetSelectionDelegate* p = parent;
    return p ? p->shouldSelectAsset(asset, totalSelectedAssets()) : true;
}

// With immediateReturn the first choice is already on its way out, so it cannot be taken back.
bool PKRAssetTablePicker::shouldDeselectAsset(const PKRAssetRef&)
{
    return !immediateReturn;
}

void PKRAssetTablePicker::clearOthers(const PKRAssetRef& keep)
{
    if (singleSelection)
        for (const PKRAssetRef& a : std::as_const(pkrAssets))
            if (a != keep && a->selected())
                a->setSelected(false);
    // Posted to a later turn because this runs inside setSelected(), before isSelectOrNot() has
    // put the picture in selectArray. Called directly, the front class would find that list
    // without the picture.
    if (immediateReturn) {
        QPointer<PKRAssetTablePicker> self(this);
        platform::MainQueue::async([self, keep] {
            if (self)
                if (PKRAssetSelectionDelegate* p = self->parent)
                    p->selectedAssets({keep});
        });
    }
}

void PKRAssetTablePicker::assetSelected(const PKRAssetRef& asset)
{
    clearOthers(asset);
}

void PKRAssetTablePicker::assetDeselected(const PKRAssetRef& asset)
{
    clearOthers(asset);
    // Close the gap the released number leaves; only rows whose numbers move are redrawn.
    const int n = PKRConsole::mainConsole().numOfSelectedElements();
    const int d = asset->index;
    // Releasing the highest number leaves no gap, so nothing has to move.
    if (d >= n - 1)
        return;
    const int cols = columns < 1 ? 4 : columns;
    QList<IndexPath> rows;
    for (int i = 0; i < pkrAssets.size(); ++i) {
        const PKRAssetRef& a = pkrAssets[i];
        // With A, B and C numbered 0, 1 and 2, releasing A turns B into 0 and C into 1. The row
        // then drops number 2 from the console, which leaves 0 and 1 to match.
        if (a->selected() && a->index > d) {
            --a->index;
            // Turns the position in the album into its row: picture 5 in 4 columns is in row 1. A
            // row holding several moved pictures is listed once.
            const IndexPath row = IndexPath::forRow(i / cols, 0);
            if (!rows.contains(row))
                rows.append(row);
        }
    }
    if (!rows.isEmpty() && table_)
        table_->reloadRows(rows, RowAnimation::None);
}

void PKRAssetTablePicker::isSelectOrNot(const PKRAssetRef& asset)
{
    if (PKRAssetSelectionDelegate* p = parent)
        p->selectCellAsset(asset);
}

void PKRAssetTablePicker::toolBarItem1()
{
    if (NavigationController* nav = navigationController())
        nav->popViewController(true);
}

// Collects the chosen pictures in album order and, when numbers are shown, sorts them by number.
// An empty choice is passed on too; the front class ignores it.
void PKRAssetTablePicker::toolBarItem2()
{
    QList<PKRAssetRef> chosen;
    for (const PKRAssetRef& a : std::as_const(pkrAssets))
        if (a->selected())
            chosen.append(a);
    if (PKRConsole::mainConsole().onOrder)
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const PKRAssetRef& a, const PKRAssetRef& b) { return a->compareWithIndex(*b) < 0; });
    if (PKRAssetSelectionDelegate* p = parent)
        p->selectedAssets(chosen);
}

// --- the row and its markers ----------------------------------------------------------------

PKROverlayImageView::PKROverlayImageView(const Image& marker, QWidget* parent) : ImageView(parent)
{
    auto* mark = new ImageView(marker, this);
    mark->setFrame(Rect(QPointF(0, 0), marker.size()));
    // The flag is read once, at construction, so a marker made while numbers were off has no label
    // and stays without one. A corner radius of 8 on a 16-point square makes the badge round.
    if (PKRConsole::mainConsole().onOrder) {
        label_ = new Label(Rect(5, 5, 16, 16), this);
        label_->setBackgroundColor(Qt::red);
        label_->setClipsToBounds(true);
        label_->setTextAlignment(TextAlignment::Center);
        label_->setTextColor(Qt::black);
        label_->setFont(Font::boldSystemFont(13));
        label_->setCornerRadius(8);
    }
}

// Does nothing for a marker built without a number, so rows can call it without testing the mode.
void PKROverlayImageView::setIndex(int number)
{
    if (label_)
        label_->setText(QString::number(number));
}

PKRAssetCell::PKRAssetCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    // The point is taken in the coordinates of the cell, which cellTapped() compares with
    // thumbnailFrame().
    auto* tap = new TapGestureRecognizer([this](GestureRecognizer& r) { cellTapped(r.locationInView(this)); });
    addGestureRecognizer(tap);
}

// Fills a new or reused row. The three view lists run in parallel, one entry per column, and grow
// when a row needs more than the cell has had before. Frames are left to layoutSubviews().
void PKRAssetCell::setAssets(const QList<PKRAssetRef>& assets)
{
    rowAssets_ = assets;
    // All views are hidden first because a reused cell may have more of them than this row has
    // pictures, and the spare ones would show the old row's content.
    for (ImageView* v : std::as_const(imageViewArray))
        v->setHidden(true);
    for (ImageView* v : std::as_const(subscriptImageArray))
        v->setHidden(true);
    for (PKROverlayImageView* v : std::as_const(overlayViewArray))
        v->setHidden(true);
    Image chosen;
    for (int i = 0; i < assets.size(); ++i) {
        const PKRAssetRef& w = assets[i];
        if (i >= imageViewArray.size()) {
            auto* v = new ImageView(contentView());
            v->setContentMode(ContentMode::ScaleAspectFill);
            v->setClipsToBounds(true);
            imageViewArray.append(v);
        }
        showAssetThumbnail(imageViewArray[i], w->asset, 75);
        imageViewArray[i]->setHidden(false);
        if (i >= subscriptImageArray.size())
            subscriptImageArray.append(new ImageView(contentView()));
        subscriptImageArray[i]->setImage(Image::named(QStringLiteral("radio_btn_off.png")));
        subscriptImageArray[i]->setHidden(false);
        if (i >= overlayViewArray.size()) {
            // The filled mark is loaded at most once per call, and just when a new marker has to
            // be made.
            if (chosen.isNull())
                chosen = Image::named(QStringLiteral("radio_btn_on@2x.png"));
            overlayViewArray.append(new PKROverlayImageView(chosen, contentView()));
        }
        overlayViewArray[i]->setHidden(!w->selected());
        // Numbers are stored from 0 and shown from 1. This is also how a row redrawn by
        // assetDeselected() gets its moved numbers.
        overlayViewArray[i]->setIndex(w->index + 1);
    }
    setNeedsLayout();
}

// The left edge for the row: a fixed 4, or a centred one. On a 320-point screen four thumbnails
// take 4 * 75 + 3 * 4 = 312 points, so centring in a cell of the same width also gives 4.
double PKRAssetCell::start() const
{
    const double s = screenSize().width() / 320;
    const int n = int(rowAssets_.size());
    const double rowWidth = n * 75 * s + (4 * n - 4) * s;
    return alignmentLeft ? 4 : (width() - rowWidth) / 2;
}

// Used for both layout and hit testing, so the two cannot drift apart. Thumbnails are 79 scaled
// points apart: at 320 by 568 with a = 4, thumbnail 2 starts at 4 + 2 * 79 = 162.
Rect PKRAssetCell::thumbnailFrame(int i, double a)
{
    const Size screen = screenSize();
    const double s = screen.width() / 320, t = screen.height() / 568;
    return Rect(a * s + i * (75 * s + 4 * s), 2 * t, 75 * s, 75 * s);
}

void PKRAssetCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double s = screenSize().width() / 320;
    const double a = start();
    for (int i = 0; i < rowAssets_.size() && i < imageViewArray.size(); ++i) {
        const Rect thumb = thumbnailFrame(i, a);
        imageViewArray[i]->setFrame(thumb);
        const Rect marker(thumb.x() + 48 * s + 12, thumb.y(), 16, 16);
        subscriptImageArray[i]->setFrame(marker);
        overlayViewArray[i]->setFrame(marker);
        // Raised in this order so that the blank mark lies over the thumbnail and the chosen mark
        // over the blank one.
        imageViewArray[i]->raise();
        subscriptImageArray[i]->raise();
        overlayViewArray[i]->raise();
    }
}

void PKRAssetCell::cellTapped(const Point& point)
{
    const double a = start();
    int i = -1;
    // A tap in a gap between thumbnails, or past the last one of a short row, matches nothing and
    // is ignored.
    for (int k = 0; k < rowAssets_.size(); ++k)
        if (thumbnailFrame(k, a).contains(point)) {
            i = k;
            break;
        }
    if (i < 0)
        return;
    // Held by value because releasing a picture can reload rows, and setAssets() would then
    // replace rowAssets_ during the call.
    PKRAssetRef w = rowAssets_[i];
    const bool was = w->selected();
    w->setSelected(!was);
    if (w->selected() == was)
        return; // refused
    PKROverlayImageView* marker = i < overlayViewArray.size() ? overlayViewArray[i] : nullptr;
    if (marker)
        marker->setHidden(!w->selected());
    PKRConsole& console = PKRConsole::mainConsole();
    if (w->selected()) {
        // The numbers in use run from 0 without gaps, so their count is the next free one: with
        // two chosen the third gets 2 and shows 3. It must be read before addIndex() below raises
        // the count.
        w->index = console.numOfSelectedElements();
        if (marker) {
            marker->setIndex(w->index + 1);
            // The chosen mark pops: 1.5, 0.8, then its own size, over half a second.
            const Rect home = marker->frame();
            QPointer<PKROverlayImageView> m(marker);
            // Scales about the centre: a 16-point marker at 1.5 becomes 24 points wide and starts
            // 4 points further left.
            auto scaled = [home](double f) {
                return Rect(home.center().x() - home.width() * f / 2, home.center().y() - home.height() * f / 2,
                            home.width() * f, home.height() * f);
            };
            marker->setFrame(home);
            // Each step takes a third of the half second and starts the next from its completion.
            // The guarded pointer lets the chain run out harmlessly if the marker is destroyed in
            // between.
            View::animate(0.5 / 3, [m, scaled] {
                if (m)
                    m->setFrame(scaled(1.5));
            }, [m, scaled, home](bool) {
                View::animate(0.5 / 3, [m, scaled] {
                    if (m)
                        m->setFrame(scaled(0.8));
                }, [m, home](bool) {
                    View::animate(0.5 / 3, [m, home] {
                        if (m)
                            m->setFrame(home);
                    });
                });
            });
        }
        console.addIndex(w->index);
    } else {
        // Removes the highest number and not the one the picture had, since assetDeselected() has
        // already moved the later numbers down by one.
        console.removeIndex(console.numOfSelectedElements() - 1);
    }
}
