// The chat screen's sending, row actions, playback and events.
#include "chat/ChatViewController.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "chat/ChatSendHelper.h"
#include "chat/MessageReadManager.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Strings.h"
#include "platform/movie/MovieExport.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/ui/overlays/MenuController.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/Pasteboard.h"
#include "platform/ui/text/TextView.h"
#include "shell/ShellScreens.h"

#include <QFile>
#include <QRandomGenerator>

namespace chat {

using namespace platform::im;

namespace {

QString localizedText(const char* key) { return platform::Strings::localized(QString::fromLatin1(key)); }

// Gives the voice send its chat type; the text, image, video and location sends pass isChatGroup_
// instead. A null conversation, and any type other than ChatRoom and GroupChat, comes out as
// kChatSingle.
int messageTypeFromConversationType(const ConversationPtr& conversation)
{
    if (!conversation)
        return kChatSingle;
    switch (conversation->conversationType()) {
    case ConversationType::ChatRoom: return kChatRoom;
    case ConversationType::GroupChat: return kChatGroup;
    default: return kChatSingle;
    }
}

//! The fetched file: the first body's local path, else the model's.
QString localPathOf(const MessagePtr& fetched, const MessageModelPtr& model)
{
    QString path;
    if (fetched) {
        // The bodies are read under the message's lock, and path takes a copy that outlives the
        // guard. A null message, one with no bodies and a first body with an empty path all end at
        // model->localPath.
        const auto guard = fetched->lock();
        if (!fetched->messageBodies.isEmpty())
            path = fetched->messageBodies.first().localPath;
    }
    return path.isEmpty() ? model->localPath : path;
}

} // namespace

// ---- Sending ----------------------------------------------------------------

void ChatViewController::appendSent(const MessagePtr& message)
{
    if (!message)
        return;
    // Kept in step with the rows, so a rebuild and the next page keep it.
    messages_ << message;
    addMessage(message);
}

void ChatViewController::sendTextMessage(const QString& text)
{
    appendSent(ChatSendHelper::sendTextMessageWithString(text, chatter_, isChatGroup_, false, {}));
}

void ChatViewController::sendImageMessage(const ui::Image& image)
{
    appendSent(ChatSendHelper::sendImageMessageWithImage(image, chatter_, isChatGroup_, false, {}));
}

void ChatViewController::sendAudioMessage(const QString& path, int duration)
{
    appendSent(TessSDKHelper::sendVoiceMessageWithLocalPath(path, duration, chatter_,
                                                             messageTypeFromConversationType(conversation_), false, {},
                                                             nullptr));
}

void ChatViewController::sendVideoMessage(const VideoAttachment& video)
{
    appendSent(ChatSendHelper::sendVideo(video, chatter_, isChatGroup_, false, {}));
}

void ChatViewController::sendLocationLatitude(double latitude, double longitude, const QString& address)
{
    appendSent(ChatSendHelper::sendLocationLatitude(latitude, longitude, address, chatter_, isChatGroup_, false, {}));
}

void ChatViewController::didSendText(const QString& text)
{
    if (!text.isEmpty())
        sendTextMessage(text);
}

bool ChatViewController::canRecord() { return TSRWDeviceManager::sharedInstance().tsCheckMicrophoneAvailability(); }

void ChatViewController::didStartRecordingVoiceAction(ui::View* recordView)
{
    if (!canRecord())
        return;
    if (recordView) {
        recordView->setCenter(view()->bounds().center());
        view()->addSubview(recordView);
        recordView->show();
        recordView->raise();
    }
    // The name is the whole seconds since 1970 followed by a random number from 0 to 99999, so two
    // recordings begun in the same second rarely share one. With 1700000000 and 4321 it is
    // 17000000004321; the random part is not padded.
    const QString name = QStringLiteral("%1%2")
                             .arg(qint64(platform::Clock::timeIntervalSince1970()))
                             .arg(QRandomGenerator::global()->bounded(100000));
    TSRWDeviceManager::sharedInstance().asyncStartRecordingWithFileName(name, [](const TSOptionalError& error) {
        if (error)
            platform::log(localizedText("message.startRecordFail"));
    });
}

void ChatViewController::didCancelRecordingVoiceAction(ui::View*)
{
    TSRWDeviceManager::sharedInstance().cancelCurrentRecording();
}

void ChatViewController::didFinishRecoingVoiceAction(ui::View*)
{
    // The stop completes later, when the chat may be gone. The QPointer then reads null, where a
    // captured this would dangle. The fetch and playback callbacks below guard themselves in the
    // same way.
    QPointer<ChatViewController> self(this);
    TSRWDeviceManager::sharedInstance().asyncStopRecordingWithCompletion(
        [self](const QString& path, int seconds, const TSOptionalError& error) {
            if (!self)
                return;
            // The order of the tests matters: RecordNotBegin gets the hint about the microphone
            // setting, and whatever other error is left counts as a recording that was too short.
            // Audio is sent only when there is no error.
            if (error && error->code == tserror::RecordNotBegin)
                self->showHint_bak(QStringLiteral("\"禾川学堂\"已被关闭麦克风功能，可在设置-隐私中开启"));
            else if (error)
                self->showHint(QStringLiteral("录音时间太短"));
            else
                self->sendAudioMessage(path, seconds);
        });
}

void ChatViewController::presentPicker(ui::ImagePickerController::SourceType source, const QStringList& mediaTypes)
{
    keyBoardHidden();
    if (!ui::ImagePickerController::isSourceTypeAvailable(source)) {
        auto* alert = new ui::AlertView(QString(), QStringLiteral("该设备不支持拍照功能"));
        alert->addButton(QStringLiteral("好"));
        alert->setCancelButtonIndex(0);
        alert->show();
        return;
    }
    // One picker is made on first use and kept for later calls. Its look and delegate are set
    // once; source and media types are set at each call, because the last use may have been for
    // another kind, such as movies before photos.
    if (!imagePicker_) {
        imagePicker_ = new ui::ImagePickerController(this);
        imagePicker_->navigationBar()->setBarTintColor(QColor(74, 174, 204));
        imagePicker_->navigationBar()->setBackgroundImage(ui::Image::named(QStringLiteral("titleBar")).stretchable(1, 20));
        imagePicker_->setDelegate(this);
    }
    imagePicker_->setSourceType(source);
    imagePicker_->setMediaTypes(mediaTypes);
    presentViewController(imagePicker_, true);
}

void ChatViewController::moreViewPhotoAction(NQChatBarMoreView&)
{
    presentPicker(ui::ImagePickerController::SourceType::PhotoLibrary,
                  {QString::fromLatin1(ui::ImagePickerController::kMediaTypeImage)});
}

void ChatViewController::moreViewTakePicAction(NQChatBarMoreView&)
{
    presentPicker(ui::ImagePickerController::SourceType::Camera,
                  {QString::fromLatin1(ui::ImagePickerController::kMediaTypeImage)});
}

void ChatViewController::moreViewVideoAction(NQChatBarMoreView&)
{
    presentPicker(ui::ImagePickerController::SourceType::Camera,
                  {QString::fromLatin1(ui::ImagePickerController::kMediaTypeMovie)});
}

void ChatViewController::moreViewLocationAction(NQChatBarMoreView&) { pickLocationToSend(); }

void ChatViewController::pickLocationToSend()
{
    keyBoardHidden();
    // The factory may be unset. Passing true with zero coordinates asks for a place to send;
    // chatLocationCellBubblePressed passes false with the message's own coordinates to show one.
    if (!locationScreen())
        return;
    if (auto* screen = locationScreen()(this, true, 0, 0))
        if (auto* nav = navigationController())
            nav->pushViewController(screen, true);
}

void ChatViewController::moreViewAudioCallAction(NQChatBarMoreView&)
{
    platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("callOutWithChatter"), chatter_);
}

void ChatViewController::imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info)
{
    const bool movie = info.value(QString::fromLatin1(ui::ImagePickerController::kMediaType)).toString()
                       == QLatin1String(ui::ImagePickerController::kMediaTypeMovie);
    if (movie) {
        const QString picked = info.value(QString::fromLatin1(ui::ImagePickerController::kMediaURL)).toUrl().toLocalFile();
        picker.dismissViewController(true);
        QPointer<ChatViewController> self(this);
        // Off the UI thread: the MP4, then the thumbnail of its first picture.
        // The original goes only once an MP4 was made at another path.
        platform::DispatchQueue::global().async([self, picked] {
            QString error;
            const QString mp4 = platform::media::MovieExport::exportToMp4Now(picked, &error);
            // An empty mp4 path means the export failed. It becomes a default VideoAttachment,
            // whose empty localPath is what the UI-thread part below tests for.
            const VideoAttachment video = mp4.isEmpty() ? VideoAttachment() : VideoAttachment::withThumbnail(mp4);
            platform::MainQueue::async([self, picked, video, error] {
                if (!self)
                    return;
                if (video.localPath.isEmpty()) {
                    platform::log(QStringLiteral("chat: movie export failed: %1").arg(error));
                    self->showHint(localizedText("message.videoFail"));
                    return;
                }
                // If the export gave back the picked path itself, removing it would delete the
                // file about to be sent, hence the comparison. A failed removal is only logged and
                // the video still goes out.
                if (video.localPath != picked && QFile::exists(picked) && !QFile::remove(picked))
                    platform::log(QStringLiteral("failed to remove file, error:%1.").arg(picked));
                self->sendVideoMessage(video);
            });
        });
        return;
    }
    const ui::Image image = ui::ImagePickerController::originalImage(info);
    picker.dismissViewController(true);
    if (!image.isNull())
        sendImageMessage(image);
}

void ChatViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void ChatViewController::resend(QObject* cellObject)
{
    auto* cell = qobject_cast<TSChatViewCell*>(cellObject);
    if (!cell || !cell->messageModel() || !cell->messageModel()->message)
        return;
    const MessageModelPtr model = cell->messageModel();
    // The status changes before the row is reloaded, so the redraw finds the message as
    // delivering. When no row has this id, the reload is skipped but the message is still resent.
    model->status = kSendDelivering;
    const int row = rowOfMessageId(model->messageId());
    if (row >= 0) {
        tableView()->beginUpdates();
        tableView_->reloadRows({ui::IndexPath::forRow(row, 0)}, ui::RowAnimation::None);
        tableView_->endUpdates();
    }
    Client::shared().asyncResendMessage(model->message, nullptr);
}

// ---- Routed events ------------------------------------------------------------

void ChatViewController::routerEventWithName(const QString& name, const QVariantMap& userInfo)
{
    // Looked up once for all events. It may be null, and the four handlers that take it test for
    // that first. Resend works from the cell and the link from its url; a name that matches
    // nothing is ignored.
    const MessageModelPtr model = messageOf(userInfo);
    if (name == kRouterEventTextURLTapEventName)
        chatTextCellUrlPressed(userInfo.value(QStringLiteral("url")).toUrl());
    else if (name == kRouterEventAudioBubbleTapEventName)
        chatAudioCellBubblePressed(model);
    else if (name == kRouterEventImageBubbleTapEventName)
        chatImageCellBubblePressed(model);
    else if (name == kRouterEventLocationBubbleTapEventName)
        chatLocationCellBubblePressed(model);
    else if (name == kResendButtonTapEventName)
        resend(userInfo.value(kShouldResendCell).value<QObject*>());
    else if (name == kRouterEventChatCellVideoTapEventName)
        chatVideoCellPressed(model);
}

void ChatViewController::chatTextCellUrlPressed(const QUrl& url)
{
    if (url.isValid())
        ui::Application::openURL(url);
}

void ChatViewController::chatAudioCellBubblePressed(const MessageModelPtr& model)
{
    if (!model || !model->message)
        return;
    // A message with no bodies has no download to wait for and counts as fetched. The state is
    // copied under the lock, so that hints and fetches run after its release.
    AttachmentDownloadState state = AttachmentDownloadState::Successed;
    {
        const auto guard = model->message->lock();
        if (!model->message->messageBodies.isEmpty())
            state = model->message->messageBodies.first().attachmentDownloadStatus;
    }
    if (state == AttachmentDownloadState::Downloading) {
        showHint(localizedText("message.downloadingAudio"));
        return;
    }
    // A failed download is started again and this tap ends without playing. The hint is the one
    // for a running download, since that is now the case; a later tap can play.
    if (state == AttachmentDownloadState::Failure) {
        showHint(localizedText("message.downloadingAudio"));
        Client::shared().asyncFetchMessage(model->message, nullptr, nullptr);
        return;
    }
    if (model->type != kBodyVoice)
        return;
    QPointer<ChatViewController> self(this);
    // MessageReadManager decides whether this tap starts playback; false ends it here with the
    // flag cleared. Its callback gets the previous and the current model and redraws the table if
    // either is set, as both bubbles may have to change.
    const bool start = MessageReadManager::defaultManager().prepareMessageAudioModel(
        model, [self](const MessageModelPtr& previous, const MessageModelPtr& current) {
            if (self && (previous || current))
                self->tableView()->reloadData();
        });
    if (!start) {
        isPlayingAudio_ = false;
        return;
    }
    // Set before the sensor and the player start, because proximitySensorChanged reads the flag to
    // decide whether the sensor may be turned off.
    isPlayingAudio_ = true;
    auto& device = TSRWDeviceManager::sharedInstance();
    device.setDelegate(this);
    device.enableProximitySensor();
    // Runs when playing completes, with or without an error. The shared manager is told at once,
    // even if the chat is gone; table, flag and sensor wait for the UI thread and a living chat.
    device.asyncPlayingWithPath(model->chatVoice.localPath, [self](const TSOptionalError&) {
        MessageReadManager::defaultManager().stopMessageAudioModel();
        platform::MainQueue::async([self] {
            if (!self)
                return;
            self->tableView()->reloadData();
            self->isPlayingAudio_ = false;
            TSRWDeviceManager::sharedInstance().disableProximitySensor();
        });
    });
}

// Near the ear the session uses the record category, away from it the playback one. The sensor
// stays on while audio plays, so that going back to the ear is noticed; when nothing plays, moving
// away turns it off.
void ChatViewController::proximitySensorChanged(bool isCloseToUser)
{
    auto& device = TSRWDeviceManager::sharedInstance();
    if (isCloseToUser) {
        device.setupAudioSessionCategory(TSAudioSessionModeRecord, true);
    } else {
        device.setupAudioSessionCategory(TSAudioSessionModePlayback, true);
        if (!isPlayingAudio_)
            device.disableProximitySensor();
    }
}

void ChatViewController::stopAudioPlaying()
{
    auto& device = TSRWDeviceManager::sharedInstance();
    device.stopPlaying();
    device.disableProximitySensor();
    // The device object is shared, so the delegate is cleared to keep its events from reaching
    // this screen after the stop.
    device.setDelegate(nullptr);
    isPlayingAudio_ = false;
    if (MessageModelPtr model = MessageReadManager::defaultManager().stopMessageAudioModel())
        reloadRowOfModel(model);
}

void ChatViewController::reloadRowOfModel(const MessageModelPtr& model)
{
    for (int i = 0; i < dataSource_.size(); ++i)
        if (dataSource_[i].model == model) {
            QPointer<ChatViewController> self(this);
            platform::MainQueue::async([self, i] {
                // Rows may have been removed before this runs. If i was 7 of 8 rows and two have
                // gone, 7 >= 6 and the reload is dropped, since there is no such row any more.
                if (!self || i >= self->dataSource_.size())
                    return;
                self->tableView()->beginUpdates();
                self->tableView_->reloadRows({ui::IndexPath::forRow(i, 0)}, ui::RowAnimation::None);
                self->tableView_->endUpdates();
            });
            return;
        }
}

// What a tap does depends on the thumbnail. With it, the full picture is fetched, decoded and
// shown in the browser; without it, only the thumbnail is fetched and the message redrawn, and a
// later tap can open the picture. A video whose thumbnail is done does nothing here;
// chatVideoCellPressed plays it.
void ChatViewController::chatImageCellBubblePressed(const MessageModelPtr& model)
{
    if (!model || !model->message)
        return;
    MessageBody body;
    {
        const auto guard = model->message->lock();
        if (model->message->messageBodies.isEmpty())
            return;
        body = model->message->messageBodies.first();
    }
    QPointer<ChatViewController> self(this);
    const bool thumbDone = body.thumbnailDownloadStatus == AttachmentDownloadState::Successed;
    if (body.type == MessageBodyType::Image && thumbDone) {
        UIViewControllerHUD::showHudInView(this, view(), localizedText("message.downloadingImage"));
        Client::shared().asyncFetchMessage(model->message, nullptr, [self, model](const MessagePtr& m, const OptionalError& error) {
            platform::MainQueue::async([self, model, m, error] {
                if (!self)
                    return;
                const QString path = localPathOf(m, model);
                // The progress HUD shown above has to go on each way out: here after a failed
                // fetch or a missing path, and in the decoding callback below before its result is
                // tested.
                if (error || path.isEmpty()) {
                    UIViewControllerHUD::hideHud(self);
                    self->showHint(localizedText("message.imageFail"));
                    return;
                }
                // The file is the peer's: one that cannot be decoded (too many
                // pixels, not a picture) fails as a failed download does, in
                // place of a black full-screen view. Decoded off the UI thread
                // as the browser shows it (the screen's pixels), it is then in
                // the image cache for the browser.
                const QUrl file = QUrl::fromLocalFile(path);
                ui::PhotoBrowserScrollView::loadPicture(file, [self, file](const ui::Image& picture, const QString&) {
                    // Decoding takes time of its own, so the chat is tested once more; the earlier
                    // test covered only the fetch.
                    if (!self)
                        return;
                    UIViewControllerHUD::hideHud(self);
                    if (picture.isNull()) {
                        self->showHint(localizedText("message.imageFail"));
                        return;
                    }
                    self->isScrollToBottom_ = false;
                    MessageReadManager::defaultManager().showBrowserWithImages({BrowserPhoto::fromURL(file)});
                });
            });
        });
        return;
    }
    if ((body.type == MessageBodyType::Image || body.type == MessageBodyType::Video) && !thumbDone) {
        Client::shared().asyncFetchMessageThumbnail(model->message, nullptr, [self](const MessagePtr& m, const OptionalError& error) {
            platform::MainQueue::async([self, m, error] {
                if (!self)
                    return;
                if (error)
                    self->showHint(localizedText("message.thumImageFail"));
                else
                    self->reloadTableViewDataWithMessage(m);
            });
        });
    }
}

void ChatViewController::chatVideoCellPressed(const MessageModelPtr& model)
{
    if (!model || !model->message)
        return;
    UIViewControllerHUD::showHudInView(this, view(), localizedText("message.downloadingVideo"));
    QPointer<ChatViewController> self(this);
    Client::shared().asyncFetchMessage(model->message, nullptr, [self, model](const MessagePtr& m, const OptionalError& error) {
        platform::MainQueue::async([self, model, m, error] {
            if (!self)
                return;
            UIViewControllerHUD::hideHud(self);
            if (error) {
                self->showHint(localizedText("message.videoFail"));
                return;
            }
            const QString path = localPathOf(m, model);
            if (!path.isEmpty())
                self->playVideoWithVideoPath(path);
        });
    });
}

void ChatViewController::playVideoWithVideoPath(const QString& path)
{
    isScrollToBottom_ = false;
    // A missing player factory and one that returns null for this path lead to the same hint.
    ui::ViewController* player = moviePlayer() ? moviePlayer()(path) : nullptr;
    if (!player) {
        showHint(localizedText("message.videoUnplayable"));
        return;
    }
    presentViewController(player, true);
}

void ChatViewController::chatLocationCellBubblePressed(const MessageModelPtr& model)
{
    if (!model)
        return;
    isScrollToBottom_ = false;
    if (!locationScreen())
        return;
    if (auto* screen = locationScreen()(this, false, model->latitude, model->longitude))
        if (auto* nav = navigationController())
            nav->pushViewController(screen, true);
}

// ---- Menu ---------------------------------------------------------------------

void ChatViewController::handleLongPressAt(const ui::Point& point)
{
    if (dataSource_.isEmpty())
        return;
    const auto ip = tableView()->indexPathForRowAt(point);
    if (!ip || ip->row < 0 || ip->row >= dataSource_.size())
        return;
    const ChatRow& row = dataSource_[ip->row];
    if (row.isTime())
        return;
    // Set before the menu opens, because its actions run later and take no argument:
    // copyMenuAction and deleteMenuAction read the row from here.
    longPressRow_ = ip->row;
    showMenu(ip->row, row.model->type);
}

void ChatViewController::showMenu(int row, int messageType)
{
    auto* cell = qobject_cast<TSChatViewCell*>(tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
    QList<ui::MenuItem> items;
    if (messageType == kBodyText)
        items << ui::MenuItem{localizedText("copy"), [this] { copyMenuAction(); }};
    items << ui::MenuItem{localizedText("delete"), [this] { deleteMenuAction(); }};
    auto& menu = ui::MenuController::shared();
    menu.setMenuItems(items);
    // The bubble's frame is in its parent's coordinates, so the parent goes along as the view. A
    // cell with no bubble falls back to its own bounds.
    if (cell && cell->bubbleView())
        menu.setTargetRect(cell->bubbleView()->frame(), qobject_cast<ui::View*>(cell->bubbleView()->parentWidget()));
    else if (cell)
        menu.setTargetRect(cell->bounds(), cell);
    menu.setMenuVisible(true, true);
}

// The menu controller is shared, so message actions left by showMenu would still be in it while
// the user edits text; they are emptied first.
void ChatViewController::inputTextViewWillBeginEditing(ui::TextView&) { ui::MenuController::shared().setMenuItems({}); }

void ChatViewController::copyMenuAction()
{
    // Any message row, the first one too.
    if (longPressRow_ && *longPressRow_ < dataSource_.size() && !dataSource_[*longPressRow_].isTime())
        ui::Pasteboard::generalPasteboard().setString(dataSource_[*longPressRow_].model->content);
    // Cleared even when nothing was copied, because a row number goes stale as soon as rows are
    // added or removed.
    longPressRow_.reset();
}

void ChatViewController::deleteMenuAction()
{
    // Taken and cleared in one step, so a second delete action finds no row instead of removing
    // whatever has moved into this one.
    const std::optional<int> pressed = std::exchange(longPressRow_, std::nullopt);
    if (!pressed || *pressed >= dataSource_.size() || dataSource_[*pressed].isTime())
        return;
    const int row = *pressed;
    const MessageModelPtr model = dataSource_[row].model;
    if (conversation_ && model->message)
        conversation_->removeMessage(model->message);
    // The message leaves messages_ too, not only the rows; otherwise a rebuild from that list
    // would bring it back.
    removeMessageFromList(model->message);
    QList<int> rows{row};
    // A time row goes with the last message under it. With rows time, A, time, B, deleting A at 1
    // removes 0 and 1; with time, A, B it removes only 1, as the time still heads B.
    const bool timeAbove = row > 0 && dataSource_[row - 1].isTime();
    const bool timeOrEndBelow = row + 1 >= dataSource_.size() || dataSource_[row + 1].isTime();
    if (timeAbove && timeOrEndBelow)
        rows.prepend(row - 1);
    QList<ui::IndexPath> paths;
    for (int r : rows)
        paths << ui::IndexPath::forRow(r, 0);
    // From the highest index down, so the lower one still fits after the first removal: for 0 and
    // 1, taking 0 first would move the message to 0. The paths keep the old numbers, and the table
    // hears of them once dataSource_ has shrunk.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        dataSource_.removeAt(rows[i]);
    tableView()->deleteRows(paths, ui::RowAnimation::Fade);
}

void ChatViewController::removeMessageFromList(const MessagePtr& message)
{
    if (!message)
        return;
    const QString id = message->messageId;
    ++removals_;
    // Matches by pointer or by id, so another object for the same message is removed as well. Null
    // entries are left alone.
    messages_.removeIf([&](const MessagePtr& m) { return m == message || (m && m->messageId == id); });
}

// Searches from the top and returns the first match. Rows without a model are skipped; -1 means
// the message has no row, which resend tests for.
int ChatViewController::rowOfMessageId(const QString& messageId) const
{
    for (int i = 0; i < dataSource_.size(); ++i)
        if (dataSource_[i].model && dataSource_[i].model->messageId() == messageId)
            return i;
    return -1;
}

// ---- Conversation and group -----------------------------------------------------

void ChatViewController::removeAllMessages(const QVariant& groupId, bool fromNotification)
{
    // A notification names a group that need not be the one shown, so it is ignored unless this is
    // that group's chat. It also clears without asking, while the other way goes through the
    // alert.
    if (fromNotification) {
        if (!isChatGroup_ || !conversation_ || groupId.toString() != conversation_->chatter())
            return;
    }
    if (dataSource_.isEmpty()) {
        showHint(localizedText("message.noMessage"));
        return;
    }
    auto clear = [this] {
        if (conversation_)
            conversation_->removeAllMessages();
        ++removals_;
        messages_.clear();
        dataSource_.clear();
        tableView()->reloadData();
    };
    if (fromNotification) {
        clear();
        showHint(localizedText("message.noMessage"));
        return;
    }
    auto* alert = new ui::AlertView(localizedText("prompt"), localizedText("sureToDelete"));
    alert->addButton(localizedText("cancel"));
    alert->setCancelButtonIndex(0);
    alert->addButton(localizedText("ok"), this, clear);
    alert->show();
}

void ChatViewController::showRoomContact()
{
    view()->endEditing(true);
    if (!isChatGroup_)
        return;
    auto& screens = shell::ShellScreens::shared();
    ui::ViewController* detail = screens.chatGroupDetail ? screens.chatGroupDetail(chatter_) : nullptr;
    if (!detail)
        detail = new shell::EmptyTabViewController(QStringLiteral("群管理"));
    if (auto* nav = navigationController())
        nav->pushViewController(detail, true);
}

void ChatViewController::exitGroup()
{
    auto* nav = navigationController();
    if (!nav)
        return;
    // Screens above the chat come off first, without animation; the second pop then removes the
    // chat itself. Alone, the second pop would take off only the top screen.
    nav->popToViewController(this, false);
    nav->popViewController(true);
}

void ChatViewController::groupDidLeave(const Group& group, GroupLeaveReason, const OptionalError&)
{
    // In a group chat chatter_ holds the group's id, so leaving another group does not close this
    // chat. The same two pops as in exitGroup follow, both without animation.
    if (!isChatGroup_ || group.groupId != chatter_)
        return;
    auto* nav = navigationController();
    if (!nav)
        return;
    nav->popToViewController(this, false);
    nav->popViewController(false);
}

void ChatViewController::insertCallMessage(const QVariant& object)
{
    if (auto message = object.value<MessagePtr>())
        didReceiveMessage(message);
}

void ChatViewController::applicationDidEnterBackground()
{
    chatToolBar()->cancelTouchRecord();
    if (conversation_)
        conversation_->markAllMessagesAsRead(true);
}

// ---- Client events --------------------------------------------------------------

void ChatViewController::didSendMessage(const MessagePtr& message, const OptionalError&)
{
    reloadTableViewDataWithMessage(message);
}

// True only when this call obtained the conversation and loaded a page. False covers both a
// conversation that was there already and one that is still missing, so didReceiveMessage looks at
// conversation_ afterwards to tell them apart.
bool ChatViewController::adoptConversation()
{
    if (conversation_)
        return false;
    // A chat opened before the chat login (the app's launch option, a tap
    // while the client still connects) has no conversation yet: the account's
    // store opens with the login. Once it is there, the chat shows what it holds,
    // what arrived meanwhile included.
    conversation_ = Client::shared().conversationForChatter(chatter_, isChatGroup_ ? ConversationType::GroupChat
                                                                                   : ConversationType::Chat);
    if (!conversation_)
        return false;
    conversation_->markAllMessagesAsRead(true);
    loadMoreMessages(true);
    return true;
}

// The state itself is not looked at. Repeated events cost little, since adoptConversation returns
// at once when there is a conversation and just tries again when there is none.
void ChatViewController::didConnectionStateChanged(platform::im::ConnectionState) { adoptConversation(); }

void ChatViewController::didAutoLoginWithInfo(const platform::im::LoginInfo&, const OptionalError&)
{
    adoptConversation();
}

void ChatViewController::didReceiveMessage(const MessagePtr& message)
{
    if (!message)
        return;
    if (adoptConversation())
        return; // the page just loaded holds it
    if (!conversation_)
        return;
    QString chatter;
    {
        const auto guard = message->lock();
        chatter = message->conversationChatter;
    }
    if (chatter != conversation_->chatter())
        return;
    addMessage(message);
    const QString id = message->messageId;
    // The id test keeps a message that is delivered twice, or is already in the list, from being
    // listed again.
    if (std::none_of(messages_.cbegin(), messages_.cend(), [&](const MessagePtr& m) { return m && m->messageId == id; }))
        messages_ << message;
}

void ChatViewController::didReceiveCmdMessage(const MessagePtr& message)
{
    if (message && conversation_ && message->conversationChatter == conversation_->chatter())
        showHint(localizedText("receiveCmd"));
}

void ChatViewController::didFinishedReceiveOfflineMessages(const QList<MessagePtr>&)
{
    // The list passed in is not used; loading goes through loadMoreMessages. A successful adoption
    // has loaded a page already, so the second load is left out.
    if (!adoptConversation())
        loadMoreMessages(false);
}

void ChatViewController::didMessageAttachmentsStatusChanged(const MessagePtr& message, const OptionalError& error)
{
    if (error || !message)
        return;
    // Decided under the lock, acted on after it. A thumbnail counts for images and videos, a
    // finished file for voice and images; a video whose file arrives without a finished thumbnail
    // causes no redraw.
    bool refresh = false;
    {
        const auto guard = message->lock();
        if (!message->messageBodies.isEmpty()) {
            const MessageBody& b = message->messageBodies.first();
            if ((b.type == MessageBodyType::Image || b.type == MessageBodyType::Video)
                && b.thumbnailDownloadStatus == AttachmentDownloadState::Successed)
                refresh = true;
            if ((b.type == MessageBodyType::Voice || b.type == MessageBodyType::Image)
                && b.attachmentDownloadStatus == AttachmentDownloadState::Successed)
                refresh = true;
        }
    }
    if (refresh)
        reloadTableViewDataWithMessage(message);
}

} // namespace chat
