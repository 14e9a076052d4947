/*
 * Runs the form for a new vote as a table of title, description with pictures, options, and
 * settings. The option section uses reusable cells plus an add row, while the other three show one
 * kept cell each. Option texts and settings go into a VoteCreateInfo as they change; title and
 * description are read from their fields when nextAction checks the form and passes the record to
 * the preview. Pictures from the camera or the album wait in toBeupdateImageAry, go out as a batch
 * and join the record once the server returns complete data for them.
 */
#include "votes/CreateNewVoteViewController.h"

#include "foundation/pickers/DateTimeViewController.h"
#include "models/session/LoginCache.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "serverclient/OAuthClient.h"
#include "shell/XQNavigationController.h"
#include "votes/BrowserPictureViewController.h"
#include "votes/VotePreviewViewController.h"
#include "votes/cells/CreateVoteCells.h"

#include <QPainter>

#include <cmath>

using namespace ui;
using namespace serverclient;

namespace {

const QString kUploading = QStringLiteral("图片上传中...");
const QString kUploadFailed = QStringLiteral("网络异常,上传失败");

} // namespace

CreateNewVoteViewController::CreateNewVoteViewController(QObject* parent) : VoteScreen(QStringLiteral("新建投票"), parent) {}

void CreateNewVoteViewController::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    mCreateInfo = std::make_shared<VoteCreateInfo>();
    // A vote needs two options, so the form starts with two empty ones; cellForRow hides their
    // delete buttons and nextAction insists on the minimum.
    mCreateInfo->itemvalueArray << QString() << QString();
    toBeupdateImageAry.clear();
    table_ = new TableView(Rect(0, kBarHeight, view()->width(), view()->height() - kBarHeight), TableViewStyle::Plain,
                           view());
    table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table_->setSeparatorStyle(CellSeparatorStyle::SingleLine);
    table_->setBackgroundColor(QColor(228, 231, 234));
    table_->registerCell(QString::fromLatin1(CreateVoteOptionCell::kReuseIdentifier),
                         [] { return new CreateVoteOptionCell(); });

    // One of each of these: their typed texts and button states live in them.
    QPointer<CreateNewVoteViewController> self(this);
    titleCell_ = new CreateVoteTitleCell(QString());
    // The cell hands out its text field here; nextAction and resignResponder work through this
    // pointer and allow for it being null.
    titleCell_->textFieldCallBack = [self](TextField* field) {
        if (self)
            self->titleView = field;
    };
    contentCell_ = new CreateVoteContentCell(QString());
    contentCell_->textViewCallBack = [self](TextView* view) {
        if (self)
            self->contentView = view;
    };
    contentCell_->addphotoCallBack = [self] {
        if (!self)
            return;
        // Editing ends before the sheet opens, so that an option still being typed is written back
        // first.
        self->resignResponder();
        self->showPhotoSelect();
    };
    contentCell_->browserPictureCallBack = [self](int index) {
        if (!self || !self->navigationController())
            return;
        auto* browser = new BrowserPictureViewController();
        browser->index = index;
        // Only uploaded pictures are passed on, in the order of the record's list, which index
        // refers to; those still waiting for upload are not in it.
        browser->imageArray = BrowserPictureViewController::items(self->mCreateInfo->imageArray);
        self->navigationController()->pushViewController(browser, true);
    };
    contentCell_->deleteOnePicCallBack = [self](int) {
        // The height of the picture row depends on the number of pictures, so the table is laid
        // out anew.
        if (self)
            self->table_->reloadData();
    };
    handleCell_ = new CreateVoteHandleCell(QString());
    handleCell_->singerCallBack = [self](bool single) {
        // A single choice is stored as 0, several choices as 1.
        if (self)
            self->mCreateInfo->checkflag = single ? 0 : 1;
    };
    handleCell_->hiddenNameCallBack = [self](bool on) {
        if (self)
            self->mCreateInfo->anonymousflag = on ? 1 : 0;
    };
    handleCell_->publishCallBack = [self](bool on) {
        // The sense is reversed: the switch being on is stored as 0.
        if (self)
            self->mCreateInfo->openflag = on ? 0 : 1;
    };
    handleCell_->timeCallBack = [self] {
        if (self)
            self->pickTime();
    };
    handleCell_->nextCallBack = [self] {
        if (self)
            self->nextAction();
    };
    // The default deadline: today at 23:59:59.
    const QString today = platform::Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    // The label leaves out the seconds that the record keeps, the same split as in pickTime.
    handleCell_->endTimeLab->setTitle(QStringLiteral("%1 23:59").arg(today));
    mCreateInfo->endTime = QStringLiteral("%1 23:59:59").arg(today);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();
}

ViewController* CreateNewVoteViewController::presenter()
{
    // Screens present over the whole stack, so the stack closes them again.
    if (NavigationController* nav = navigationController())
        return nav;
    return this;
}

// Counts uploaded and waiting pictures together, so a picture whose upload failed still takes up
// one of the allowed places.
int CreateNewVoteViewController::pictureCount() const
{
    return int(mCreateInfo->imageArray.size() + toBeupdateImageAry.size());
}

int CreateNewVoteViewController::numberOfRows(TableView&, int section)
{
    // The options section has one row more than there are options, for adding another: two options
    // make three rows.
    return section == 2 ? int(mCreateInfo->itemvalueArray.size()) + 1 : 1;
}

double CreateNewVoteViewController::heightForRow(TableView&, const IndexPath& ip)
{
    switch (ip.section) {
    case 0:
        return 35;
    case 1: {
        const int n = int(mCreateInfo->imageArray.size());
        // Four pictures fit on a line and each line started adds 64: one to four pictures give
        // 175, five give 111 + 64 * 2 = 239. Without pictures the row has a fixed height.
        return n == 0 ? 165 : 111 + 64 * std::ceil(n / 4.0);
    }
    case 2:
        return 37;
    default:
        return 197;
    }
}

double CreateNewVoteViewController::heightForHeader(TableView&, int section)
{
    return section == 1 ? 35 : 10;
}

View* CreateNewVoteViewController::viewForHeader(TableView&, int section)
{
    auto* header = new View(Rect(0, 0, view()->width(), 35));
    header->setBackgroundColor(Qt::transparent);
    if (section == 1) {
        auto* l = new Label(QStringLiteral("投票说明"), Rect(12, 10, 80, 16), header);
        l->setFont(Font::systemFont(14));
    }
    return header;
}

TableViewCell* CreateNewVoteViewController::cellForRow(TableView& table, const IndexPath& ip)
{
    switch (ip.section) {
    case 0:
        return titleCell_;
    case 1:
        contentCell_->setTag(ip.row);
        // The cell gets the address of the record's own list, not a copy, so the list must live as
        // long as the cell may use it; the record is created once, when the view loads.
        contentCell_->cellWithData(&mCreateInfo->imageArray);
        return contentCell_;
    case 3:
        return handleCell_;
    default:
        break;
    }
    auto* cell = static_cast<CreateVoteOptionCell*>(
        table.dequeueReusableCell(QString::fromLatin1(CreateVoteOptionCell::kReuseIdentifier), ip));
    const int count = int(mCreateInfo->itemvalueArray.size());
    cell->setTag(ip.row);
    if (ip.row < count) {
        cell->cellWithinfo(mCreateInfo->itemvalueArray[ip.row], false, ip.row, true);
        // The first two options cannot be deleted from their rows, which keeps the list at the
        // minimum of two.
        cell->addOrDeleteBtn->setHidden(ip.row < 2);
    } else {
        cell->cellWithinfo(QStringLiteral("添加选项"), true, ip.row, true);
        cell->addOrDeleteBtn->setHidden(false);
    }
    QPointer<CreateNewVoteViewController> self(this);
    // The row is read from the tag at the time of the tap, since a reused cell may have moved to
    // another row by then.
    cell->addAction = [self](CreateVoteOptionCell* c) {
        if (self)
            self->optionAddOrDelete(c->tag());
    };
    cell->textViewBeginEditCallBack = [self](TextField* field) {
        if (self)
            self->editingTextfiled = field;
    };
    cell->textViewEndEditCallBack = [self](CreateVoteOptionCell* c, TextField* field) {
        if (!self)
            return;
        const int row = c->tag();
        // The add row carries a tag equal to the number of options, so the range check keeps its
        // text out of the list, as it does for a row that has since been removed.
        if (row >= 0 && row < self->mCreateInfo->itemvalueArray.size())
            self->mCreateInfo->itemvalueArray[row] = field->text();
    };
    return cell;
}

// A row number equal to the number of options is the add row and appends an empty option; a
// smaller one removes that option. With three options, row 3 adds and row 2 deletes the last one.
void CreateNewVoteViewController::optionAddOrDelete(int row)
{
    // Editing ends first so the option being typed is kept before the list changes.
    resignResponder();
    QStringList& options = mCreateInfo->itemvalueArray;
    if (row == options.size())
        options.append(QString());
    else if (row >= 0 && row < options.size())
        options.removeAt(row);
    table_->reloadData();
}

void CreateNewVoteViewController::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    // A tap anywhere on the add row works like its button. Editing ends before the append, because
    // the text being typed is stored by row number and the reload may give its cell to another
    // row.
    if (ip.section == 2 && ip.row == mCreateInfo->itemvalueArray.size()) {
        resignResponder();
        mCreateInfo->itemvalueArray.append(QString());
        table.reloadData();
    }
    resignResponder();
}

// Ends editing in whichever field has it. For an option this leads to the end-edit callback, which
// is what stores the typed text in the record, so callers run it before they read or change the
// options.
void CreateNewVoteViewController::resignResponder()
{
    if (editingTextfiled)
        editingTextfiled->resignFirstResponder();
    if (titleView)
        titleView->resignFirstResponder();
    if (contentView)
        contentView->resignFirstResponder();
}

void CreateNewVoteViewController::pickTime()
{
    auto* picker = new DateTimeViewController();
    picker->isFromVote = true;
    // The picker opens at the deadline chosen so far, with its seconds.
    picker->defaultTime = mCreateInfo->endTime;
    QPointer<CreateNewVoteViewController> self(this);
    picker->timeSelectCallBack = [self](const QString& moment) {
        if (!self)
            return;
        const QDateTime t = VotesInfo::dateFromString(moment);
        // The label shows the moment to the minute, or the picker's text unchanged if it cannot be
        // read as a date; the record keeps the full text either way.
        self->handleCell_->endTimeLab->setTitle(t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : moment);
        self->mCreateInfo->endTime = moment;
    };
    presenter()->presentViewController(new shell::XQNavigationController(picker), true);
}

// Checks the form step by step, shows a message for the first failed check and stops there. Title
// and description enter the record only after every check has passed. Ending the editing comes
// first, since the option being typed would otherwise be checked with its old text.
void CreateNewVoteViewController::nextAction()
{
    resignResponder();
    const QString title = titleView ? titleView->text() : QString();
    const QString comm = contentView ? contentView->text() : QString();
    if (title.isEmpty() || comm.isEmpty()) {
        votes::showContent(QStringLiteral("投票内容不能为空"));
        return;
    }
    // The size counts UTF-16 units, so an ordinary Chinese character counts as one; exactly 40 is
    // still accepted.
    if (title.size() > 40) {
        votes::showContent(QStringLiteral("投票标题长度不能超过40"));
        return;
    }
    if (mCreateInfo->itemvalueArray.size() < 2) {
        votes::showContent(QStringLiteral("请至少输入两个选项"));
        return;
    }
    if (LoginCache::isContainEmoji(title) || LoginCache::isContainEmoji(comm)) {
        votes::showContent(QStringLiteral("不支持输入表情符号"));
        return;
    }
    // Both option checks share one loop, so the first unsuitable option in list order decides
    // which message appears.
    for (const QString& option : std::as_const(mCreateInfo->itemvalueArray)) {
        if (option.isEmpty()) {
            votes::showContent(QStringLiteral("请填完所有选项的内容"));
            return;
        }
        if (LoginCache::isContainEmoji(option)) {
            votes::showContent(QStringLiteral("不支持输入表情符号"));
            return;
        }
    }
    const QDateTime end = VotesInfo::dateFromString(mCreateInfo->endTime);
    // Only a deadline that can be read and lies before the current moment is refused; one that
    // cannot be parsed passes this check.
    if (end.isValid() && end < platform::Clock::currentDateTime()) {
        votes::showContent(QStringLiteral("截止时间不能小于当前时间！"));
        return;
    }
    mCreateInfo->titles = title;
    mCreateInfo->comm = comm;
    auto* preview = new VotePreviewViewController();
    // The preview shares this record instead of copying it, so whatever the later steps fill in is
    // also there when the user comes back to the form.
    preview->mCreateInfo = mCreateInfo;
    if (navigationController())
        navigationController()->pushViewController(preview, true);
}

// --- pictures -----------------------------------------------------------------------------

void CreateNewVoteViewController::showPhotoSelect()
{
    // Waiting pictures count too: nine in all.
    if (pictureCount() >= kMaxPictures) {
        votes::showContent(QStringLiteral("最大上传数量不能超过九张！"));
        return;
    }
    auto* sheet = new ActionSheet(QStringLiteral("上传图片"), nullptr, QStringLiteral("取消"));
    sheet->addButton(QStringLiteral("拍照"), this, [this] { takePhoto(); });
    sheet->addButton(QStringLiteral("从相册上传"), this, [this] { addPhoto(); });
    sheet->showInView(navigationController() ? navigationController()->view() : view());
}

void CreateNewVoteViewController::takePhoto()
{
    using Source = ImagePickerController::SourceType;
    if (!ImagePickerController::isSourceTypeAvailable(Source::Camera)) {
        auto* alert = new AlertView(QString(), QStringLiteral("该设备不支持拍照功能"), nullptr, QStringLiteral("好"));
        alert->show();
        return;
    }
    auto* picker = new ImagePickerController();
    picker->setSourceType(Source::Camera);
    // The front camera is preferred where there is one; otherwise the picker keeps its default
    // camera.
    if (ImagePickerController::isCameraDeviceAvailable(ImagePickerController::CameraDevice::Front))
        picker->setCameraDevice(ImagePickerController::CameraDevice::Front);
    picker->setMediaTypes({QString::fromLatin1(ImagePickerController::kMediaTypeImage)});
    picker->setDelegate(this);
    presenter()->presentViewController(picker, true);
}

void CreateNewVoteViewController::imagePickerController(ImagePickerController&, const QVariantMap& info)
{
    const QImage picture = ImagePickerController::originalImage(info).qimage();
    QPointer<CreateNewVoteViewController> self(this);
    // The picture is taken out of info beforehand and the upload starts from the completion
    // handler, so the loading overlay appears once the camera screen is gone.
    presenter()->dismissViewController(true, [self, picture] {
        if (self && !picture.isNull())
            self->waitForUpload(picture);
    });
}

void CreateNewVoteViewController::imagePickerControllerDidCancel(ImagePickerController&)
{
    presenter()->dismissViewController(true);
}

// Puts the scaled picture behind those already waiting and sends the whole list, so pictures left
// over from a failed upload go along with it.
void CreateNewVoteViewController::waitForUpload(const QImage& picture)
{
    toBeupdateImageAry.append(imageCompressForWidth(picture, kPictureWidth));
    votes::showLoading(kUploading);
    uploadInfo();
}

void CreateNewVoteViewController::addPhoto()
{
    auto* picker = new PKRImagePickerController();
    picker->navigationBar()->setItemTintColor(Qt::white);
    picker->navigationBar()->setBackgroundImage(Image::named(QStringLiteral("titleBar")).stretchable(1, 20));
    // The picker offers only the places still free: with six pictures uploaded and two waiting,
    // one more can be chosen. The lower bound keeps the number from going negative.
    picker->maximumImagesCount = qMax(0, kMaxPictures - pictureCount());
    picker->returnsOriginalImage = true;
    picker->returnsImage = true;
    picker->setOnOrder(false);
    // Movies can be seen in the picker, but the handler for the chosen items skips everything that
    // is not a photo.
    picker->setMediaTypes({QString::fromLatin1(ImagePickerController::kMediaTypeImage),
                           QString::fromLatin1(ImagePickerController::kMediaTypeMovie)});
    picker->setImagePickerDelegate(this);
    presenter()->presentViewController(picker, true);
}

void CreateNewVoteViewController::pkrImagePickerControllerDidCancel(PKRImagePickerController&)
{
    presenter()->dismissViewController(true);
}

void CreateNewVoteViewController::pkrImagePickerController(PKRImagePickerController&, const QList<QVariantMap>& info)
{
    QPointer<CreateNewVoteViewController> self(this);
    presenter()->dismissViewController(false, [self, info] {
        if (!self)
            return;
        const QString photo = QString::fromLatin1(platform::media::Asset::kTypePhoto);
        for (const QVariantMap& item : info) {
            if (item.value(QString::fromLatin1(ImagePickerController::kMediaType)).toString() != photo)
                continue;
            const QImage picture = ImagePickerController::originalImage(item).qimage();
            if (!picture.isNull())
                self->toBeupdateImageAry.append(imageCompressForWidth(picture, kPictureWidth));
        }
        // The test looks at the whole waiting list, so pictures left from an earlier failed upload
        // are sent again even when only movies were picked this time.
        if (self->toBeupdateImageAry.isEmpty()) {
            // Only movies (or nothing usable): the picker's upload overlay goes away.
            votes::hideLoading();
            return;
        }
        votes::showLoading(kUploading);
        self->uploadInfo();
    });
}

// Redraws the picture at the given width with its proportions kept; for width 600, a picture of
// 1200 by 900 becomes 600 by 450. Narrower pictures are enlarged to that width as well. A null
// image is returned as it is, which also avoids a division by zero.
QImage CreateNewVoteViewController::imageCompressForWidth(const QImage& image, int width)
{
    if (image.isNull() || image.width() <= 0)
        return image;
    // For a very wide, flat picture the height could round to 0, which would make an unusable
    // image, hence the minimum of 1.
    const int height = qMax(1, int(std::lround(double(width) / image.width() * image.height())));
    QImage out(width, height, QImage::Format_RGB32);
    // The target format has no transparency and starts out uninitialized, so the white fill
    // decides what shows behind transparent parts.
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, width, height), image);
    return out;
}

void CreateNewVoteViewController::uploadInfo()
{
    // A copy of what goes out is kept because the user may add pictures before the reply comes.
    // Its size later separates the two: with three sent and two appended meanwhile, mid(3) yields
    // the two new ones. This relies on new pictures being added only at the end.
    const QList<QImage> sent = toBeupdateImageAry;
    QPointer<CreateNewVoteViewController> self(this);
    OAuthClient::sharedClient().uploadbatchpicture(
        sent,
        [self, sent](const VotePictureList& reply) {
            votes::hideLoading();
            // On a refusal the waiting list is left untouched, so the same pictures go out again
            // with the next upload.
            if (reply.code != QLatin1String("0")) {
                votes::showContent(reply.msg);
                return;
            }
            if (!self)
                return;
            // A record without its address or either file name cannot go with
            // the vote: its picture waits for the next upload, as after a
            // failure, and the person is told instead of seeing it shown.
            QList<QImage> waiting;
            // The sent images are passed in so that each record comes back with its picture, which
            // is what returns to the waiting list when the record is incomplete.
            for (const VotePictureInfo& picture : reply.matchPictures(sent)) {
                if (picture.picurl.isEmpty() || picture.orgfilename.isEmpty() || picture.srvfilename.isEmpty())
                    waiting.append(picture.image);
                else
                    self->mCreateInfo->imageArray.append(picture);
            }
            // Pictures picked while this batch was under way stay waiting too.
            self->toBeupdateImageAry = waiting + self->toBeupdateImageAry.mid(sent.size());
            // Redraws the picture row with its new height, now that the record's list may have
            // grown.
            self->table_->reloadData();
            votes::showContent(waiting.isEmpty() ? QStringLiteral("上传成功") : kUploadFailed);
        },
        [](JSONReplyOperation*, const ServerError&) {
            // A failed request also leaves the pictures waiting, where they still count towards
            // the limit.
            votes::hideLoading();
            votes::showContent(kUploadFailed);
        });
}
