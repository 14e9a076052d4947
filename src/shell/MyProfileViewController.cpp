/*
 * Shows the stored user details in a two-section table and runs the change of the avatar.
 * Selecting a row of the second section opens either the password screen or an action sheet; from
 * the sheet the path goes through the picker, the scaling, the cropper and the upload, one
 * callback starting the next step. The texts come from the user defaults whenever a cell is built,
 * so a reload is enough to refresh them. A single avatar view, made in loadData, is shared by the
 * table cells, setUserPic and the upload reply, and it has to exist before setUserPic runs.
 */
#include "shell/MyProfileViewController.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/Picture.h"
#include "shell/AccountForms.h"
#include "shell/PasswordScreens.h"
#include "shell/SessionBridge.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace shell {

namespace {
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
// Marks the sheet of change_userarvt, so that the shared callback can ignore a sheet with another
// tag.
constexpr int kSourceSheetTag = 2;
} // namespace

// The sizes of these lists are the row counts of the two sections. Their order is tied to the row
// numbers in cellForRow and didSelectRow, so a title that moves must move there too. The empty
// fifth title gives the first section a blank last row.
MyProfileViewController::MyProfileViewController()
    : titleArr{QStringLiteral("头像"), QStringLiteral("用户号"), QStringLiteral("姓名"), QStringLiteral("手机"), QString("")},
      titleArr2{QStringLiteral("修改头像"), QStringLiteral("修改密码")}
{
}

void MyProfileViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("用户信息"));
    view()->setBackgroundColor(QColor(230, 230, 230));
    tableView_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Grouped, view());
    tableView_->setAutoresizesWidth(true);
    tableView_->setAutoresizesHeight(true);
    tableView_->setBackgroundColor(QColor(230, 230, 230));
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setTableFooterView(new ui::View(ui::Rect(0, 0, 0, 0)));
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(makeBackButton([this] { backPage(); })));
    // loadData goes first: setUserPic uses user_avatar without a null check.
    loadData();
    setUserPic();
}

void MyProfileViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Cells read the user defaults while they are built, so this picks up values that changed
    // while another screen was in front.
    tableView_->reloadData();
}

void MyProfileViewController::loadData()
{
    // Sits 80 points from the right edge and is 50 wide, which leaves 30 free at the right.
    // Vertically 10 above, 50 of picture and 10 below make up the 70 points that heightForRow
    // gives this row. It has no parent until cellForRow adds it to a cell.
    user_avatar = new ui::ImageView(ui::Rect(view()->width() - 80, 10, 50, 50));
}

void MyProfileViewController::backPage()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

// Shows the stored avatar address, or the bundled placeholder when none is stored. Both branches
// set the corners and the clipping, because the same view may go from one state to the other after
// an upload.
void MyProfileViewController::setUserPic()
{
    const QString pic = defaults().stringForKey(QStringLiteral("user_pic"));
    if (pic.isEmpty()) {
        user_avatar->setCornerRadius(0);
        user_avatar->setClipsToBounds(false);
        user_avatar->setImageNamed(QStringLiteral("chatListCellHead"));
        return;
    }
    user_avatar->setCornerRadius(8);
    user_avatar->setClipsToBounds(true);
    user_avatar->setImageWithURL(QUrl(pic), ui::Image::named(QStringLiteral("login_top.png")));
}

int MyProfileViewController::numberOfRows(ui::TableView&, int section)
{
    return section == 0 ? int(titleArr.size()) : int(titleArr2.size());
}

double MyProfileViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip)
{
    // The avatar row is taller to hold the 50-point picture with its margins.
    return ip.section == 0 && ip.row == 0 ? 70 : 44;
}

ui::TableViewCell* MyProfileViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    auto* cell = table.dequeueReusableCell(QStringLiteral("profileCellID"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Value1, QStringLiteral("profileCellID"));
    // A recycled cell may still carry the detail text or the arrow of its former row, so both are
    // cleared before the branches below fill in what this row needs.
    cell->detailTextLabel()->setText(QString());
    cell->setAccessoryType(ui::CellAccessory::None);
    // The one avatar view may still sit in a recycled cell that now serves another row; without
    // this the picture would show up beside, say, the phone number. The avatar row itself keeps
    // it.
    if (user_avatar && user_avatar->superview() == cell->contentView() && !(ip.section == 0 && ip.row == 0))
        user_avatar->removeFromSuperview();
    if (ip.section == 0) {
        cell->textLabel()->setText(titleArr.value(ip.row));
        switch (ip.row) {
        case 0:
            cell->contentView()->addSubview(user_avatar);
            break;
        case 1:
            cell->detailTextLabel()->setText(defaults().stringForKey(QStringLiteral("userCode")));
            break;
        case 2:
            cell->detailTextLabel()->setText(defaults().stringForKey(QStringLiteral("userName")));
            break;
        case 3:
            cell->detailTextLabel()->setText(defaults().stringForKey(QStringLiteral("true_mobile")));
            break;
        // The blank fifth row has no detail text.
        default:
            break;
        }
    } else {
        cell->textLabel()->setText(titleArr2.value(ip.row));
        cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
    }
    return cell;
}

void MyProfileViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, true);
    // The rows of the first section just display values, so a tap on them ends here.
    if (ip.section != 1)
        return;
    if (ip.row == 0)
        change_userarvt();
    else if (ip.row == 1)
        changepwd();
}

void MyProfileViewController::changepwd()
{
    // The password screen gets a navigation controller of its own because it is presented, not
    // pushed: it styles that controller's bar and leaves by dismissing itself.
    presentViewController(new ui::NavigationController(new ChangePwdViewController), true);
}

void MyProfileViewController::change_userarvt()
{
    // The choice comes back in actionSheetClickedButtonAtIndex, which compares the button titles,
    // so these strings and the ones there must stay identical.
    auto* sheet = new ui::ActionSheet(QStringLiteral("上传头像"), this, QStringLiteral("取消"), QString(),
                                      {QStringLiteral("拍照"), QStringLiteral("从相册上传")});
    sheet->tag = kSourceSheetTag;
    sheet->showInView(navigationController() ? navigationController()->view() : view());
}

void MyProfileViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex)
{
    if (sheet.tag != kSourceSheetTag || buttonIndex == sheet.cancelButtonIndex())
        return;
    // Matching by title instead of index keeps this independent of where the sheet places its
    // cancel button.
    const QString title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == QStringLiteral("拍照"))
        takePhoto();
    else if (title == QStringLiteral("从相册上传"))
        addPhoto();
}

void MyProfileViewController::takePhoto()
{
    using Picker = ui::ImagePickerController;
    // Without a camera the user gets an alert and no picker is presented.
    if (!Picker::isSourceTypeAvailable(Picker::SourceType::Camera)) {
        auto* alert = new ui::AlertView(QString(), QStringLiteral("该设备不支持拍照功能"), nullptr, QStringLiteral("好"));
        alert->show();
        return;
    }
    auto* picker = new Picker;
    picker->setSourceType(Picker::SourceType::Camera);
    picker->navigationBar()->setItemTintColor(Qt::white);
    // The front camera is preferred for a portrait; a device without one keeps the picker's own
    // choice.
    if (Picker::isCameraDeviceAvailable(Picker::CameraDevice::Front))
        picker->setCameraDevice(Picker::CameraDevice::Front);
    picker->setMediaTypes({QString::fromLatin1(Picker::kMediaTypeImage)});
    picker->setDelegate(this);
    presentViewController(picker, true);
}

void MyProfileViewController::addPhoto()
{
    using Picker = ui::ImagePickerController;
    auto* picker = new Picker;
    picker->setSourceType(Picker::SourceType::PhotoLibrary);
    picker->navigationBar()->setBackgroundImage(ui::Image::named(QStringLiteral("titleBar")).stretchable(1, 20));
    picker->navigationBar()->setItemTintColor(Qt::white);
    picker->setMediaTypes({QString::fromLatin1(Picker::kMediaTypeImage)});
    picker->setDelegate(this);
    presentViewController(picker, true);
}

void MyProfileViewController::imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info)
{
    const ui::Image original = ui::ImagePickerController::originalImage(info);
    QPointer<MyProfileViewController> self(this);
    // The cropper is presented from the completion, once the picker has been dismissed, so that
    // the two modal screens do not overlap. The image is captured by value because info is just a
    // reference for the length of this call, and the guarded pointer covers a screen that is gone
    // by then.
    picker.dismissViewController(true, [self, original] {
        if (!self || original.isNull())
            return;
        const ui::Image scaled = imageByScalingToMaxSize(original);
        const double w = self->view()->width();
        // The crop area is a square as wide as the view, 100 points down: on a view 320 wide it is
        // 320 by 320.
        auto* cropper = new ui::ImageCropperViewController(scaled, ui::Rect(0, 100, w, w), 3.0);
        cropper->setDelegate(self);
        self->presentViewController(cropper, true);
    });
}

void MyProfileViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void MyProfileViewController::imageCropper(ui::ImageCropperViewController& cropper, const ui::Image& edited)
{
    // The upload starts before the cropper closes. Its progress overlay is attached to this
    // screen's view, so it does not go away with the cropper.
    cropImageViewControllerDidFinished(edited);
    cropper.dismissViewController(true);
}

void MyProfileViewController::imageCropperDidCancel(ui::ImageCropperViewController& cropper)
{
    cropper.dismissViewController(true);
}

ui::Image MyProfileViewController::imageByScalingToMaxSize(const ui::Image& source)
{
    const ui::Size size = source.size();
    // The test looks at the width alone: 600 by 2000 is returned as it is, while 1000 by 300 goes
    // on and is enlarged to about 2133 by 640.
    if (size.width() < kMaxWidth)
        return source;
    ui::Size target;
    // The proportions are kept: 1600 by 1200 gives 853.33 by 640, and 1200 by 1600 gives 640 by
    // 853.33.
    if (size.width() > size.height())
        target = ui::Size(size.width() * kMaxWidth / size.height(), kMaxWidth);
    else
        target = ui::Size(kMaxWidth, size.height() * kMaxWidth / size.width());
    return imageByScalingAndCroppingForSourceImage(source, target);
}

ui::Image MyProfileViewController::imageByScalingAndCroppingForSourceImage(const ui::Image& source, const ui::Size& target)
{
    const QImage& src = source.qimage();
    // These checks also keep the divisions below away from an empty bitmap. The caller gets a null
    // image.
    if (src.isNull() || target.width() <= 0 || target.height() <= 0) {
        platform::log(QStringLiteral("could not scale image"));
        return ui::Image();
    }
    const ui::Size size = source.size();
    // The larger ratio makes the picture cover the whole target, and the excess is cut. For a 100
    // by 200 source and a 100 by 100 target the ratios are 1 and 0.5, so the factor is 1 and the
    // drawing stays 100 by 200.
    const double factor = qMax(target.width() / size.width(), target.height() / size.height());
    const double w = size.width() * factor;
    const double h = size.height() * factor;
    // Pixels at scale 1: the target's points.
    QImage out(QSize(qCeil(target.width()), qCeil(target.height())), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The size is rounded up, 853.33 to 854, so the drawing
    // may not quite cover the last column.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centres the drawing, so the excess is lost evenly: in the 100 by 200 example it starts at
    // -50 and loses 50 at the top and at the bottom.
    p.drawImage(QRectF((target.width() - w) / 2, (target.height() - h) / 2, w, h), src);
    // The painter must let go of the bitmap before it is handed on.
    p.end();
    return ui::Image(out);
}

void MyProfileViewController::cropImageViewControllerDidFinished(const ui::Image& edited)
{
    auto* hud = ui::ProgressOverlay::showAddedTo(view(), true);
    hud->setLabelText(QStringLiteral("正在上传中，请稍候"));
    hud->removeFromSuperViewOnHide = true;
    // The overlay belongs to the view and removes itself when hidden, so either may be gone when
    // the reply arrives; hence the guarded pointers.
    QPointer<ui::ProgressOverlay> overlay(hud);
    QPointer<MyProfileViewController> self(this);
    serverclient::OrientedImage picture;
    picture.bitmap = edited.qimage();
    // The reply is handled even when the screen was left meanwhile: the
    // stored avatar follows the upload.
    serverclient::OAuthClient::sharedClient().upload_headpic(
        picture,
        [self, overlay, edited](const UploadHeadImgInfo& reply) {
            if (overlay)
                overlay->hide(true);
            const QString code = reply.code;
            // Both codes count as success here.
            if (code == QLatin1String("0") || code == QLatin1String("1")) {
                // A reply without an address leaves the stored avatar alone; the cropped picture
                // is still shown below.
                if (!reply.headurl.isEmpty()) {
                    defaults().setString(reply.headurl, QStringLiteral("user_pic"));
                    if (self)
                        self->setUserPic();
                }
                bridge::showContent(reply.msg.isEmpty() ? QStringLiteral("上传头像成功") : reply.msg);
                // Comes after setUserPic, so the picture already in hand replaces whatever that
                // call has just put into the view.
                if (self)
                    self->user_avatar->setImage(edited);
                return;
            }
            bridge::showContent(reply.msg.isEmpty() ? QStringLiteral("获取数据失败") : reply.msg);
        },
        [overlay](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (overlay)
                overlay->hide(true);
            bridge::showContent(QStringLiteral("通讯失败，请检查网络是否正常！"));
        });
}

void MyProfileViewController::viewWillLayoutSubviews()
{
    // Layout may be asked for before viewDidLoad has made the table.
    if (tableView_)
        tableView_->setFrame(view()->bounds());
}

} // namespace shell
