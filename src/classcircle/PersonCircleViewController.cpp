/*
 * Shows a scrolling list of posts, either one member's or the user's favourites when isFavourite
 * is set, and lets users replace the cover on their own page. The public fields must be filled in
 * before the view loads, because viewDidLoad chooses title, button and header from them. Pages are
 * fetched through requestPage, and the row methods read mDataArray and mCellDataArray under the
 * same row number. A cover change runs as a chain of tap, action sheet, camera or library,
 * scaling, cropper and upload, and the picture on the page changes only after the server accepts
 * it.
 */
#include "classcircle/PersonCircleViewController.h"

#include "classcircle/ClassCircleViews.h"
#include "classcircle/PostCell.h"
#include "foundation/hud/LoadingClass.h"
#include "models/reply/ReplyModel.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/RefreshControl.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/Picture.h"
#include "serverclient/ReplyRule.h"

#include <QPainter>

namespace classcircle {

bool PersonCircleViewController::isOwnPage() const { return storedUserId() == toUserId; }

// Stands in for the cover both before the server's answer and while the real picture loads, so
// both places in refleshHeadInfo show the same image.
QString PersonCircleViewController::coverPlaceholder() const
{
    return isOwnPage() ? QStringLiteral("classcircle_headImage.png") : QStringLiteral("classcircle_headImage_default");
}

void PersonCircleViewController::viewDidLoad()
{
    // Comes first because the code below uses navgationBar_, titleLabel_, header_ and mTableView,
    // none of which is created here.
    PostListController::viewDidLoad();
    const double W = view()->width();
    publishBtn_ = new ui::Button(ui::Rect(W - 44, 20, 44, 44), navgationBar_);
    publishBtn_->setImageNamed(QStringLiteral("classcircle_create"));
    publishBtn_->setAccessibilityLabel(QStringLiteral("发布"));
    publishBtn_->addAction(ui::ControlEvent::TouchUpInside, [this] { publishNewMessage(); });
    // The favourites test wins over the ownership test, so a favourites list keeps its own title
    // whatever toUserId holds. The publish button is hidden just on another member's page.
    if (isFavourite) {
        titleLabel_->setText(QStringLiteral("我的收藏"));
    } else if (isOwnPage()) {
        titleLabel_->setText(QStringLiteral("我的动态"));
    } else {
        // A member opened without a name (by id alone) reads "的动态", never "(null)".
        titleLabel_->setText(QStringLiteral("%1的动态").arg(toUserName));
        publishBtn_->setHidden(true);
    }
    // A favourites list gets no cover header, so headView_, headImage_ and nameLabel_ stay null
    // there and code using them must allow for that.
    if (!isFavourite)
        refleshHeadInfo();
    // Started last, so that the title and the table header are in place before the refresh begins.
    header_->beginRefreshing();
}

// Builds the header at once from headUrl and toUserName, then asks the server for the member's
// space and swaps in the cover and avatar it names. If the request fails, the placeholder cover
// and the first avatar simply remain.
void PersonCircleViewController::refleshHeadInfo()
{
    const double T = mTableView->width();
    const double V = view()->width();
    // The cover takes the top V points and a white strip of 50 lies below it. With V = 375 the
    // header is 425 high.
    header_view_ = new ui::View(ui::Rect(0, 0, T, V + 50));
    header_view_->setBackgroundColor(Qt::white);
    headView_ = new ui::ImageView(ui::Rect(0, 0, T, V), header_view_);
    headView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    headView_->setUserInteractionEnabled(true);
    headView_->setImageNamed(coverPlaceholder());
    if (isOwnPage()) {
        headView_->setAccessibilityLabel(QStringLiteral("更换封面"));
        // The tap is measured in header_view_ because changeHeadImage compares it with the
        // avatar's frame, which is in that view's coordinates.
        headView_->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer& tap) {
            changeHeadImage(tap.locationInView(header_view_));
        }));
    }
    // The avatar straddles the cover's lower edge: it starts 50 above the edge and ends 30 below
    // it, leaving 20 of the white strip. With a cover 375 wide it spans x 275 to 355, 20 short of
    // the right side.
    headImage_ = new ui::ImageView(ui::Rect(headView_->width() - 100, V - 50, 80, 80), header_view_);
    headImage_->setUserInteractionEnabled(false);
    headImage_->setBackgroundColor(QColor(85, 85, 85));
    // Half of the 80-point side, which turns the square into a circle once clipping is on.
    headImage_->setCornerRadius(40);
    headImage_->setClipsToBounds(true);
    headImage_->setBorder(0.5, QColor(209, 212, 214));
    headImage_->setImageWithURL(QUrl(headUrl), ui::Image::named(QStringLiteral("chatListCellHead")));
    // The name ends 20 points left of the avatar: with the avatar at x = 275 the label is 245 wide
    // and runs from 10 to 255. It is a child of the cover, whose origin is the header's, so the
    // avatar's x can be used directly.
    nameLabel_ = new ui::Label(ui::Rect(10, V - 35, headImage_->x() - 30, 30), headView_);
    nameLabel_->setTextAlignment(ui::TextAlignment::Right);
    nameLabel_->setTextColor(Qt::white);
    nameLabel_->setFont(ui::Font::systemFont(18));
    nameLabel_->setText(toUserName);
    mTableView->setTableHeaderView(header_view_);
    // The negative top inset pulls the content up, so the cover's top 80 points rest out of sight.
    mTableView->setContentInset(ui::EdgeInsets{-80, 0, 0, 0});

    // The reply can arrive after the page is destroyed; the QPointer is null by then and the
    // handler returns before touching a view.
    QPointer<PersonCircleViewController> self(this);
    serverclient::OAuthClient::sharedClient().getblogsuserspaceinfosbyuid(
        toUserId,
        [self](const QVariantMap& reply) {
            if (!self || !serverclient::replySucceeded(QVariant(reply)))
                return;
            const QVariantMap info = models::fill::dictOf(reply.value(QStringLiteral("blogsuserspaceinfo")));
            const QString cover = models::fill::toText(models::fill::value(info, QStringLiteral("spaceimage")));
            const QString head = models::fill::toText(models::fill::value(info, QStringLiteral("uheadurl")));
            self->headView_->setImageWithURL(QUrl(cover), ui::Image::named(self->coverPlaceholder()));
            self->headImage_->setImageWithURL(QUrl(head), ui::Image::named(QStringLiteral("chatListCellHead")));
        },
        {});
}

// Fetches up to ten posts from `anchor` on, from the favourites or from the member's own list.
// Both requests share the same two handlers, which wrap the reply in a QVariant and drop the error
// details, as `failure` takes no arguments.
void PersonCircleViewController::requestPage(const QString& anchor, std::function<void(const QVariant&)> success,
                                             std::function<void()> failure)
{
    auto& client = serverclient::OAuthClient::sharedClient();
    auto ok = [success](const QVariantMap& reply) { success(QVariant(reply)); };
    auto fail = [failure](auto*, const auto&) { failure(); };
    if (isFavourite)
        client.getmyfavourateblogsByblogId(anchor, QString(), 10, ok, fail);
    else
        client.getuserblogslistByblogId(anchor, toUserId, 10, ok, fail);
}

// Adds up heights already stored in the row's record, so nothing is measured while scrolling.
// Content 40, images 100, favourites 20 and unfolded replies 60 give 6 + 40 + 100 + 30 + 20 + 60 +
// 5 = 261. A folded row counts foldheight in place of replyHeight.
double PersonCircleViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= mCellDataArray.size())
        return 0;
    const ClassCircleData& d = mCellDataArray[indexPath.row];
    return 6 + d.contentHeight + d.imageHeight + 30 + d.favHeight + (d.isFold ? d.foldheight : d.replyHeight) + 5;
}

ui::TableViewCell* PersonCircleViewController::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // class; a new one is made in either case.
    auto* cell = qobject_cast<PersonCircleCell*>(table.dequeueReusableCell(PersonCircleCell::identifier()));
    if (!cell)
        cell = new PersonCircleCell;
    const int row = indexPath.row;
    // The row indexes both arrays, so it must lie inside both; otherwise the cell goes back
    // without being filled or connected.
    if (row >= mDataArray.size() || row >= mCellDataArray.size())
        return cell;
    cell->setAccessoryType(ui::CellAccessory::None);
    cell->rowIndex = row;
    cell->classCircleWithInfo(mDataArray[row], drawnRecord(row));
    connectCell(cell);
    packRowsAway();
    return cell;
}

void PersonCircleViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
}

// --- cover -------------------------------------------------------------------------------------

void PersonCircleViewController::changeHeadImage(const ui::Point& point)
{
    // A tap on the avatar is not meant for the cover. The avatar takes no touches itself, so its
    // area has to be excluded here.
    if (headImage_ && headImage_->frame().contains(point))
        return;
    QPointer<PersonCircleViewController> self(this);
    auto* camera = actionButton(QStringLiteral("拍照"), orangeTitle(), Qt::white, [self] {
        if (self)
            self->takePhotoAction();
    });
    auto* library = actionButton(QStringLiteral("从相册中选择"), darkGreyTitle(), Qt::white, [self] {
        if (self)
            self->choosePhotoAction();
    });
    showActionView(new ClassActionView({camera, library}, true), view());
}

void PersonCircleViewController::takePhotoAction()
{
    // The sheet is closed before the camera is presented, so the two are not on screen together.
    closeActionView();
    presentCamera(this, this);
}

void PersonCircleViewController::choosePhotoAction()
{
    closeActionView();
    presentLibrary(this, this);
}

void PersonCircleViewController::imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info)
{
    // Copied out of `info` now, because the completion below may run after that reference has
    // ended.
    const ui::Image picked = info.value(QString::fromLatin1(ui::ImagePickerController::kOriginalImage)).value<ui::Image>();
    QPointer<PersonCircleViewController> self(this);
    // The cropper is presented from the dismissal's completion, so the picker has left before the
    // page presents something else.
    picker.dismissViewController(true, [self, picked] {
        if (!self)
            return;
        const ui::Image reduced = imageByScalingToMaxSize(picked);
        // A scaling that yields no picture ends the change; the cover stays.
        if (reduced.isNull())
            return;
        const double V = self->view()->width();
        // The crop frame is a square as wide as the view, the shape of the cover when the table
        // fills the view's width.
        auto* cropper = new ui::ImageCropperViewController(reduced, ui::Rect(0, 100, V, V), 3);
        cropper->setDelegate(self);
        self->presentViewController(cropper, true);
    });
}

void PersonCircleViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void PersonCircleViewController::imageCropper(ui::ImageCropperViewController& cropper, const ui::Image& edited)
{
    LoadingClass::shared().showLoading(QStringLiteral("图片上传中..."));
    QPointer<PersonCircleViewController> self(this);
    serverclient::OrientedImage picture;
    picture.bitmap = edited.qimage();
    serverclient::OAuthClient::sharedClient().uploadspaceimage(
        picture,
        [self, edited](const QVariant& reply) {
            // The overlay is shared by the whole app, so it is hidden before the page is checked;
            // otherwise it would stay up when the page has gone.
            LoadingClass::shared().hideLoading();
            // A refusal (or a body that is no JSON) keeps the old cover.
            if (!serverclient::replySucceeded(reply)) {
                showActionMessage(replyMessage(reply));
                return;
            }
            if (self && self->headView_)
                self->headView_->setImage(edited);
        },
        [](auto*, const auto&) { LoadingClass::shared().hideLoading(); });
    // Runs as soon as the upload has been started, without waiting for the reply; the overlay
    // tells the user it is still going on.
    cropper.dismissViewController(true);
}

void PersonCircleViewController::imageCropperDidCancel(ui::ImageCropperViewController& cropper)
{
    cropper.dismissViewController(true);
}

ui::Image PersonCircleViewController::imageByScalingToMaxSize(const ui::Image& image)
{
    const ui::Size size = image.size();
    const double w = size.width();
    const double h = size.height();
    if (w < 640)
        return image;
    // The shorter side becomes 640 and the other follows: 1600 x 1200 gives 853.33 x 640, and 1200
    // x 1600 gives 640 x 853.33. A square takes the second branch and becomes 640 x 640.
    const ui::Size target = w > h ? ui::Size(w * 640 / h, 640) : ui::Size(640, h * 640 / w);
    return imageByScalingAndCroppingForSourceImage(image, target);
}

ui::Image PersonCircleViewController::imageByScalingAndCroppingForSourceImage(const ui::Image& image,
                                                                             const ui::Size& target)
{
    const ui::Size size = image.size();
    const QSize pixels(qRound(target.width()), qRound(target.height()));
    // Rules out empty sizes before they are used as divisors below. The rounded size is tested
    // too, since a target under half a pixel rounds to zero.
    if (image.isNull() || size.isEmpty() || pixels.isEmpty()) {
        platform::log(QStringLiteral("could not scale image"));
        return {};
    }
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // QImage comes back null when its memory cannot be allocated.
    if (out.isNull()) {
        platform::log(QStringLiteral("could not scale image"));
        return {};
    }
    // A new QImage holds uninitialised memory, so it is cleared before drawing.
    out.fill(Qt::transparent);
    QRectF drawn(0, 0, target.width(), target.height());
    if (size != target) {
        const double widthFactor = target.width() / size.width();
        const double heightFactor = target.height() / size.height();
        // The larger factor makes the picture cover the whole target, and the overhang is cut off
        // evenly on both sides. For 1000 x 1000 into 640 x 320 the factors are 0.64 and 0.32; the
        // picture is drawn 640 x 640 with its top at -160.
        const double scale = std::max(widthFactor, heightFactor);
        const double dw = size.width() * scale;
        const double dh = size.height() * scale;
        drawn = QRectF(0, 0, dw, dh);
        if (widthFactor > heightFactor)
            drawn.moveTop((target.height() - dh) / 2);
        else if (heightFactor > widthFactor)
            drawn.moveLeft((target.width() - dw) / 2);
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawn, image.qimage());
    // Painting must be finished before `out` is handed to the returned image.
    painter.end();
    return ui::Image(out, 1.0);
}

ui::Image PersonCircleViewController::imageCompressForWidth(const ui::Image& image, double width)
{
    const ui::Size size = image.size();
    // Keeps a zero width from becoming a divisor below. Otherwise the height follows the width:
    // 1000 x 500 at width 320 becomes 320 x 160.
    if (size.isEmpty())
        return {};
    return imageByScalingAndCroppingForSourceImage(image, ui::Size(width, width / size.width() * size.height()));
}

} // namespace classcircle
