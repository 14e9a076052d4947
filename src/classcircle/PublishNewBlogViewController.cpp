/*
 * Lets the user write a class circle post with pictures, choose the role it is published under and
 * the classes that may see it, and send it. Picked or photographed pictures are scaled down, wait
 * in selectImageAry, and go up in one batch; a successful reply turns them into entries of
 * updateImageAry, which feeds both the picture strip and the publish request. The role is an index
 * into the login cache's role list and decides which option rows the table shows. The writing area
 * grows with the strip and pushes the table down. After a successful publish the screen pops
 * itself and posts a notification.
 */
#include "classcircle/PublishNewBlogViewController.h"

#include "classcircle/ClassCircleMemberViewController.h"
#include "classcircle/ClassCircleViews.h"
#include "classcircle/PostListController.h"
#include "foundation/hud/LoadingClass.h"
#include "models/session/LoginCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/ui/core/PinchPanGesture.h"
#include "platform/ui/text/TextView.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/ReplyRule.h"
#include "votes/cells/VoteImageCell.h"

#include <QPlainTextEdit>

#include <QPainter>

namespace classcircle {

namespace {

// Both ways of adding a picture check this limit before opening anything, and the album picker is
// also told how many places are left.
constexpr int kMaxPictures = 9;
const QString kTooMany = QStringLiteral("最大上传数量不能超过九张！");

} // namespace


// Builds the fixed parts from top to bottom. Vertical positions from the area downwards depend on
// contentHeight_, so layoutArea() has to repeat the same formulas whenever that height changes.
void PublishNewBlogViewController::viewDidLoad()
{
    ui::View* root = view();
    const double W = root->width();
    root->setBackgroundColor(QColor(239, 239, 239));

    navgationBar_ = circleTitleBar(root, QStringLiteral("发布动态"), nullptr, [this] { backAction(); });

    area_ = new ui::View(ui::Rect(0, 64, W, contentHeight_), root);
    area_->setBackgroundColor(Qt::white);
    textView_ = new ui::TextView(ui::Rect(10, 5, W - 20, 95), area_);
    textView_->setFont(ui::Font::systemFont(15));
    mPlacholderLab = new ui::Label(QStringLiteral("这一刻的想法..."), ui::Rect(16, 13, W - 40, 20), area_);
    mPlacholderLab->setTextColor(QColor(180, 180, 180));
    mPlacholderLab->setFont(ui::Font::systemFont(15));
    // The label lies on top of the text view, so it must let touches through or a tap on the hint
    // would not start editing.
    mPlacholderLab->setUserInteractionEnabled(false);
    auto* album = new ui::Button(ui::Rect(10, 105, 34, 34), area_);
    album->setImageNamed(QStringLiteral("classcircle_album"));
    album->setAccessibilityLabel(QStringLiteral("相册"));
    album->addAction(ui::ControlEvent::TouchUpInside, [this] { takePictureAction(); });
    auto* camera = new ui::Button(ui::Rect(54, 105, 34, 34), area_);
    camera->setImageNamed(QStringLiteral("classcircle_camera"));
    camera->setAccessibilityLabel(QStringLiteral("拍照"));
    camera->addAction(ui::ControlEvent::TouchUpInside, [this] { takePhotoAction(); });
    stripWidth_ = W - 20;
    // Four square cells and the three 10 point gaps between them fill one row: a strip 300 wide
    // gives (300 - 30) / 4 = 67.5. updateContentViewFrame() repeats this sum for the row height,
    // so change both together.
    const double side = (stripWidth_ - 30) / 4;
    ui::CollectionViewFlowLayout layout;
    layout.itemSize = ui::Size(side, side);
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 10;
    // The strip starts with no height and becomes visible when layoutArea() runs after an upload.
    strip_ = new ui::CollectionView(ui::Rect(10, 145, stripWidth_, 0), layout, area_);
    strip_->setBackgroundColor(Qt::transparent);
    strip_->alwaysBounceVertical = true;
    // cellForItem() dequeues by this identifier and casts the result without a check, so the class
    // registered here must stay VoteImageCell.
    strip_->registerCellClass<VoteImageCell>(QString::fromLatin1(VoteImageCell::kReuseIdentifier));
    strip_->setDataSource(this);
    strip_->setDelegate(this);

    // While the text is edited a tap anywhere ends editing, and so does a drag
    // on the text; controls keep their own taps.
    tapGes_ = new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { tapAction(); });
    // Both recognizers are on only between editingBegan() and editingEnded(); outside editing
    // there is nothing for them to end.
    tapGes_->setEnabled(false);
    root->addGestureRecognizer(tapGes_);
    textDrag_ = new ui::PanGestureRecognizer([this](ui::GestureRecognizer& pan) {
        if (pan.state() == ui::GestureState::Began)
            tapAction();
    });
    textDrag_->setEnabled(false);
    textView_->addGestureRecognizer(textDrag_);
    textView_->didBeginEditingHook = [this] { editingBegan(); };
    textView_->didEndEditingHook = [this] { editingEnded(); };
    // Typed or set in code, the text decides whether the placeholder shows.
    connect(textView_->textEdit(), &QPlainTextEdit::textChanged, this, [this] { updatePlaceholder(); });

    mTableView = new ui::TableView(ui::Rect(0, 64 + contentHeight_ + 10, W, root->height() - 64 - contentHeight_ - 10),
                                   ui::TableViewStyle::Plain, root);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mTableView->setBackgroundColor(QColor(239, 239, 239));
    // As on the phone the rows give under a drag even when they all fit.
    mTableView->alwaysBounceVertical = true;
    // The publish button lives in the table's footer, so it follows the last option row whether
    // there are two rows or three.
    auto* footer = new ui::View(ui::Rect(0, 0, W, 80));
    auto* publish = new ui::Button(ui::Rect(20, 30, W - 40, 30), footer);
    publish->setBackgroundColor(QColor(255, 128, 0));
    publish->setTitle(QStringLiteral("发布"));
    publish->setTitleColor(Qt::white);
    publish->setCornerRadius(5);
    publish->addAction(ui::ControlEvent::TouchUpInside, [this] { publishAction(); });
    mTableView->setTableFooterView(footer);
    updatePlaceholder();
}

void PublishNewBlogViewController::viewWillAppear(bool)
{
    // The screen draws its own title bar, so the navigation controller's bar is hidden each time
    // this screen appears.
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    navgationBar_->setBackgroundColor(QColor(74, 174, 204));
    // The role names come from the login cache and not from a copy held here, so the rows are read
    // again on each appearance.
    mTableView->reloadData();
}

void PublishNewBlogViewController::tapAction()
{
    view()->endEditing(true);
}

void PublishNewBlogViewController::editingBegan()
{
    tapGes_->setEnabled(true);
    textDrag_->setEnabled(true);
    updatePlaceholder();
}

void PublishNewBlogViewController::editingEnded()
{
    tapGes_->setEnabled(false);
    textDrag_->setEnabled(false);
    updatePlaceholder();
}

void PublishNewBlogViewController::updatePlaceholder()
{
    // The hint shows only while the text is empty and the text view is not being edited. Both
    // conditions can change separately, which is why the editing hooks and the text change signal
    // all end up here.
    mPlacholderLab->setHidden(textView_->isFirstResponder() || !textView_->text().isEmpty());
}

void PublishNewBlogViewController::scrollViewWillBeginDragging(ui::ScrollView&)
{
    // The table and the strip both use this screen as their delegate, so starting a drag on either
    // one ends editing.
    tapAction();
}

void PublishNewBlogViewController::backAction()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

// --- pictures ----------------------------------------------------------------------------------

QImage PublishNewBlogViewController::imageCompressForWidth(const QImage& image, double width)
{
    // A null result tells addPickedPictures() to leave the picture out; the check also keeps the
    // division below away from a zero width.
    if (image.isNull() || image.width() <= 0)
        return {};
    // The height keeps the proportions: 4000 x 3000 at width 320 becomes 320 x 240. A very flat
    // picture such as 1000 x 1 would round to height 0, so it is raised to 1. Pictures narrower
    // than the target are enlarged: 160 x 100 becomes 320 x 200.
    const QSize size(qRound(width), qMax(1, qRound(width * image.height() / image.width())));
    QImage out(size, QImage::Format_RGB32);
    // The target format has no alpha channel, so transparent parts of the source come out white.
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
    return out;
}

void PublishNewBlogViewController::takePictureAction()
{
    // Pictures still waiting to be sent count toward the nine.
    if (pictureCount() >= kMaxPictures) {
        showActionMessage(kTooMany);
        return;
    }
    auto* picker = new PKRImagePickerController();
    picker->navigationBar()->setItemTintColor(Qt::white);
    picker->navigationBar()->setBackgroundImage(ui::Image::named(QStringLiteral("titleBar")).stretchable(1, 20));
    // With seven pictures already held the picker allows two more. The check above guarantees that
    // this is at least one.
    picker->maximumImagesCount = kMaxPictures - pictureCount();
    picker->returnsOriginalImage = true;
    picker->returnsImage = true;
    picker->setOnOrder(false);
    picker->setMediaTypes({QString::fromLatin1(ui::ImagePickerController::kMediaTypeImage)});
    picker->setImagePickerDelegate(this);
    presentViewController(picker, true);
}

void PublishNewBlogViewController::takePhotoAction()
{
    if (pictureCount() >= kMaxPictures) {
        showActionMessage(kTooMany);
        return;
    }
    presentCamera(this, this);
}

void PublishNewBlogViewController::imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info)
{
    // The picture is taken out by value here, so the completion below needs neither the picker nor
    // its info map.
    const ui::Image picked = info.value(QString::fromLatin1(ui::ImagePickerController::kOriginalImage)).value<ui::Image>();
    // The dismissal may finish after this screen is gone; the guarded pointer then turns null and
    // the picture is dropped. The other callbacks in this class use the same guard.
    QPointer<PublishNewBlogViewController> self(this);
    picker.dismissViewController(true, [self, picked] {
        if (self && !picked.isNull())
            self->addPickedPictures({picked.qimage()});
    });
}

void PublishNewBlogViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void PublishNewBlogViewController::pkrImagePickerController(PKRImagePickerController& picker,
                                                           const QList<QVariantMap>& info)
{
    QPointer<PublishNewBlogViewController> self(this);
    picker.dismissViewController(false, [self, info] {
        if (!self)
            return;
        const QString photo = QString::fromLatin1(platform::media::Asset::kTypePhoto);
        QList<QImage> pictures;
        for (const QVariantMap& item : info) {
            // Entries whose media type is not a photo are skipped, so only still pictures reach
            // the upload.
            if (item.value(QString::fromLatin1(ui::ImagePickerController::kMediaType)).toString() != photo)
                continue;
            const QImage picture = ui::ImagePickerController::originalImage(item).qimage();
            if (!picture.isNull())
                pictures.append(picture);
        }
        self->addPickedPictures(pictures);
    });
}

void PublishNewBlogViewController::pkrImagePickerControllerDidCancel(PKRImagePickerController& picker)
{
    picker.dismissViewController(true);
}

// Adds to the waiting list instead of replacing it. Pictures left there by a failed upload are
// therefore sent again with the next pick, even if that pick brings nothing usable itself.
void PublishNewBlogViewController::addPickedPictures(const QList<QImage>& pictures)
{
    for (const QImage& picture : pictures) {
        // Only the 320 wide copy is kept; it is what gets uploaded, shown in the strip and opened
        // in the browser.
        const QImage scaled = imageCompressForWidth(picture, 320);
        if (!scaled.isNull())
            selectImageAry.append(scaled);
    }
    if (selectImageAry.isEmpty()) {
        // Nothing to send: the picker's upload overlay goes away.
        LoadingClass::shared().hideLoading();
        return;
    }
    LoadingClass::shared().showLoading(QStringLiteral("图片上传中..."));
    uploadInfo();
}

// Sends the whole waiting list as one batch. The list is emptied only on success, so a refusal or
// a network failure keeps the pictures for another try.
void PublishNewBlogViewController::uploadInfo()
{
    if (selectImageAry.isEmpty()) {
        LoadingClass::shared().hideLoading();
        return;
    }
    // The reply carries entries that are matched with pictures by position, so the callback keeps
    // the exact list that was sent.
    const QList<QImage> sent = selectImageAry;
    QPointer<PublishNewBlogViewController> self(this);
    serverclient::OAuthClient::sharedClient().uploadbatchpicture(
        sent,
        [self, sent](const VotePictureList& reply) {
            // The overlay is shared by the whole app and must go away even when this screen no
            // longer exists, so it is hidden before the check of self.
            LoadingClass::shared().hideLoading();
            if (!self)
                return;
            // The success rule reads the code from a map, so the typed reply's code is wrapped in
            // one.
            if (!serverclient::replySucceeded(QVariantMap{{QStringLiteral("code"), reply.code}})) {
                showActionMessage(reply.msg.isEmpty() ? QStringLiteral("网络异常,上传失败") : reply.msg);
                return;
            }
            // Entries pair with the sent pictures as far as both lists go.
            self->updateImageAry.append(reply.matchPictures(sent));
            // These pictures now live in updateImageAry; leaving them here would send them a
            // second time with the next pick.
            self->selectImageAry.clear();
            self->reloadStrip();
            self->updateContentViewFrame();
            showActionMessage(QStringLiteral("上传成功"));
        },
        [](auto*, const auto&) {
            // Nothing here touches the screen, so no guarded pointer is needed.
            LoadingClass::shared().hideLoading();
            showActionMessage(QStringLiteral("网络异常,上传失败"));
        });
}

void PublishNewBlogViewController::deletePicture(int index)
{
    // The index comes from a cell's tag, so it is checked against the current list before use.
    if (index < 0 || index >= updateImageAry.size())
        return;
    // The entry is dropped on this side only, with no request to the server; publishAction()
    // simply no longer includes it.
    updateImageAry.removeAt(index);
    reloadStrip();
    updateContentViewFrame();
}

void PublishNewBlogViewController::reloadStrip()
{
    strip_->reloadData();
}

ui::CollectionViewCell* PublishNewBlogViewController::cellForItem(ui::CollectionView& strip, const ui::IndexPath& indexPath)
{
    auto* cell = static_cast<VoteImageCell*>(
        strip.dequeueReusableCell(QString::fromLatin1(VoteImageCell::kReuseIdentifier), indexPath));
    // The tag carries the row to the delete callback. Deleting a picture shifts the later ones
    // down by one, and the reload that follows gives their cells fresh tags.
    cell->setTag(indexPath.row);
    cell->setLoading(false);
    cell->deleteBtn->setHidden(false);
    cell->deleteBtn->setImageNamed(QStringLiteral("classcircle_picDelete"));
    cell->deleteBtn->setAccessibilityLabel(QStringLiteral("删除图片"));
    // Cells are reused, so a row beyond the list gets an empty image instead of keeping an old
    // picture.
    cell->imageView->setImage(indexPath.row < updateImageAry.size() ? ui::Image(updateImageAry[indexPath.row].image)
                                                                   : ui::Image());
    QPointer<PublishNewBlogViewController> self(this);
    cell->deleteImageCallBack = [self](VoteImageCell* c) {
        if (self)
            self->deletePicture(c->tag());
    };
    return cell;
}

void PublishNewBlogViewController::didSelectItem(ui::CollectionView& strip, const ui::IndexPath& indexPath)
{
    strip.deselectItem(indexPath, false);
    if (!navigationController())
        return;
    auto* browser = new ui::PictureBrowserViewController;
    // The browser receives the pictures in the strip's order, so the tapped row is also its
    // starting index.
    browser->index = indexPath.row;
    for (const VotePictureInfo& picture : std::as_const(updateImageAry))
        browser->pictures.append(ui::BrowserPicture(picture.image));
    navigationController()->pushViewController(browser, true);
}

void PublishNewBlogViewController::updateContentViewFrame()
{
    const int n = int(updateImageAry.size());
    const double W = stripWidth_;
    double h = 145;
    // Each started row of four adds one cell and one gap below the 145 points of text and buttons.
    // With a strip 300 wide a row takes 77.5: one to four pictures give 222.5, five to eight give
    // exactly 300, and nine would need 377.5 but stop at 300. Without pictures the height is 145
    // and the strip has none.
    if (n > 0)
        h = std::min(145 + ((W - 30) / 4 + 10) * ((n - 1) / 4 + 1), 300.0);
    contentHeight_ = h;
    layoutArea();
}

void PublishNewBlogViewController::layoutArea()
{
    ui::View* root = view();
    area_->setFrame(ui::Rect(0, 64, root->width(), contentHeight_));
    // The area stops growing at 300 points; the strip then scrolls to its later rows.
    strip_->setFrame(ui::Rect(10, 145, stripWidth_, std::max(0.0, contentHeight_ - 145)));
    // The table gives up what the area gains: it starts 10 points below the area and still ends at
    // the bottom of the screen.
    mTableView->setFrame(
        ui::Rect(0, 64 + contentHeight_ + 10, root->width(), root->height() - 64 - contentHeight_ - 10));
}

// --- options -----------------------------------------------------------------------------------

QString PublishNewBlogViewController::chosenRoleId() const
{
    // An index outside the role list, for example when the list is empty, yields an empty id
    // rather than a bad access.
    const auto& roles = LoginCache::shareInstance().classCircleRoleAry;
    return selectRoleIndex >= 0 && selectRoleIndex < roles.size() ? roles[selectRoleIndex].roleid : QString();
}

bool PublishNewBlogViewController::showsNotifyRow() const
{
    // The notify switch is offered for this one role id; numberOfRows() adds the third row from
    // this answer, so changing the role can add or remove it.
    return chosenRoleId() == QLatin1String("TEACHER_NoManager");
}

int PublishNewBlogViewController::numberOfRows(ui::TableView&, int) { return showsNotifyRow() ? 3 : 2; }

ui::TableViewCell* PublishNewBlogViewController::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // One cell per row: each keeps its own right-end picture (arrow or switch).
    const QString identifier = QStringLiteral("PublishNewBlogCell%1").arg(indexPath.row);
    ui::TableViewCell* cell = table.dequeueReusableCell(identifier);
    if (!cell) {
        cell = new ui::TableViewCell(ui::CellStyle::Value1, identifier);
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
        cell->setAccessoryView(new ui::ImageView(indexPath.row == 2 ? ui::Rect(0, 0, 51, 31) : ui::Rect(0, 0, 16, 16)));
    }
    // A reused cell may still hold an earlier role or class name, and the cases below set the text
    // only when there is something chosen.
    cell->detailTextLabel()->setText(QString());
    auto* rightEnd = qobject_cast<ui::ImageView*>(cell->accessoryView());
    const auto& roles = LoginCache::shareInstance().classCircleRoleAry;
    switch (indexPath.row) {
    case 0:
        cell->textLabel()->setText(QStringLiteral("发布身份"));
        if (selectRoleIndex >= 0 && selectRoleIndex < roles.size())
            cell->detailTextLabel()->setText(roles[selectRoleIndex].rolename);
        // The arrow appears only when there is a choice to make; didSelectRow() ignores a tap on
        // this row under the same condition.
        if (rightEnd)
            rightEnd->setImage(roles.size() > 1 ? ui::Image::named(QStringLiteral("classcircle_right.png")) : ui::Image());
        break;
    case 1:
        cell->textLabel()->setText(QStringLiteral("谁可以看"));
        // Only the first class of the selection is named here, however many there are.
        if (!selectClassAry.isEmpty())
            cell->detailTextLabel()->setText(selectClassAry.first().gradename + selectClassAry.first().name);
        if (rightEnd)
            rightEnd->setImageNamed(QStringLiteral("classcircle_right.png"));
        break;
    default:
        cell->textLabel()->setText(QStringLiteral("通知提醒"));
        if (rightEnd)
            rightEnd->setImageNamed(isSwitchOn ? QStringLiteral("classcircle_on") : QStringLiteral("classcircle_off"));
        break;
    }
    return cell;
}

void PublishNewBlogViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    QPointer<PublishNewBlogViewController> self(this);
    const auto& roles = LoginCache::shareInstance().classCircleRoleAry;
    if (indexPath.row == 0) {
        if (roles.size() <= 1)
            return;
        QStringList names;
        for (const RoleInfo& role : roles)
            names.append(role.rolename);
        // The names are listed in the order of the roles, so the row handed back can be used
        // directly as the role index.
        auto* list = new DataItemSelectView(names, int(selectRoleIndex));
        list->show();
        list->dataItemSelectCallBack = [self](int row) {
            if (!self)
                return;
            self->selectRoleIndex = row;
            // The class chooser works for a given role, so classes picked under the previous one
            // are dropped and must be chosen again.
            self->selectClassAry.clear();
            self->mTableView->reloadData();
        };
    } else if (indexPath.row == 1) {
        auto* chooser = new ClassCircleMemberViewController;
        chooser->roleId = chosenRoleId();
        chooser->isPublish = true;
        // The chooser starts from the current selection, and the list it hands back replaces that
        // selection as a whole.
        chooser->mClassAry = selectClassAry;
        chooser->classSelectCallBack = [self](const QList<ClassListInfo>& classes) {
            if (!self)
                return;
            self->selectClassAry = classes;
            self->mTableView->reloadData();
        };
        if (navigationController())
            navigationController()->pushViewController(chooser, true);
    } else {
        // The switch is just a picture in the cell, so the whole row acts as the toggle and the
        // reload swaps the picture.
        isSwitchOn = !isSwitchOn;
        mTableView->reloadData();
    }
}

// --- publishing --------------------------------------------------------------------------------

void PublishNewBlogViewController::publishAction()
{
    // The checks run in this order and stop at the first failure: some text, no emoji, a class
    // list that is not empty. Pictures are optional.
    const QString text = textView_->text();
    if (text.isEmpty()) {
        showActionMessage(QStringLiteral("请输入要发布的内容"));
        return;
    }
    if (LoginCache::isContainEmoji(text)) {
        showActionMessage(QStringLiteral("不支持输入表情符号"));
        return;
    }
    if (selectClassAry.isEmpty()) {
        showActionMessage(QStringLiteral("请选择班级"));
        return;
    }
    // Only entries marked selected count, and their ids are joined with a bar: classes 12 and 15
    // are sent as "12|15".
    QStringList ids;
    for (const ClassListInfo& c : std::as_const(selectClassAry)) {
        if (c.selected)
            ids.append(c.classid);
    }
    QPointer<PublishNewBlogViewController> self(this);
    serverclient::OAuthClient::sharedClient().addblogByContent(
        text, updateImageAry, chosenRoleId(), ids.join(QLatin1Char('|')), isSwitchOn ? QStringLiteral("1") : QStringLiteral("0"),
        [self](const QVariantMap& reply) {
            // A refusal says why and leaves the post as written, to be sent again.
            if (!serverclient::replySucceeded(QVariant(reply))) {
                showActionMessage(replyMessage(QVariant(reply)));
                return;
            }
            // The post exists on the server from here on, so the message and the notification go
            // out even if the user has already left the screen.
            showActionMessage(QStringLiteral("发布成功！"));
            if (self)
                self->backAction();
            // Posted after the pop and without using self, since leaving the screen may already
            // have destroyed it.
            platform::NotificationCenter::defaultCenter().post({QStringLiteral("RefleshClassCircle"), {}, {}});
        },
        [](auto*, const auto&) {
            // The screen stays open with text, pictures and choices unchanged, so the user can
            // press publish again.
            showActionMessage(QStringLiteral("网络接口异常"));
        });
}

} // namespace classcircle
