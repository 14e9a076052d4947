#pragma once

#include "chat/ChatPanels.h"
#include "chat/MessageModel.h"
#include "chat/MessageToolBar.h"
#include "foundation/UIViewUtils.h"
#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

namespace ui {
class RefreshHeader;
class Label;
}

namespace chat {

class MessageReadManager;
struct VideoAttachment;

//! One row of the chat: a time text, or a message, with the row's height,
//! measured where the row is built (off the UI thread) so that a reload of the
//! table measures nothing.
struct ChatRow {
    QString time;
    MessageModelPtr model;
    double height = 0;
    bool isTime() const { return !model; }
    static ChatRow timeRow(const QString& text) { return ChatRow{text, nullptr, 40}; }
    static ChatRow messageRow(const MessageModelPtr& m);
};

//! Builds rows off the UI thread. Time rows come when a message is more than
//! 60 s after or before the last time row; a full rebuild starts afresh.
class ChatRowBuilder {
public:
    explicit ChatRowBuilder(QString loginUsername) : loginUsername_(std::move(loginUsername)) {}
    QList<ChatRow> formatMessages(const QList<platform::im::MessagePtr>& messages, bool fullRebuild);
    QList<ChatRow> formatMessage(const platform::im::MessagePtr& message);
    void setLoginUsername(const QString& name) { loginUsername_ = name; }

private:
    QString loginUsername_;
    std::optional<QDateTime> chatTagDate_;
};

//! The screen of one conversation (a peer or an IM group): message rows with
//! time rows, history paging, the input bar and what the rows and the client
//! report.
class ChatViewController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public platform::im::Delegate,
                           public NQMessageToolBarDelegate,
                           public NQChatBarMoreViewDelegate,
                           public TSRWDeviceManagerDelegate,
                           public RouterEventHandler,
                           public ui::ImagePickerControllerDelegate {
    Q_OBJECT
public:
    ChatViewController(const QString& chatter, bool isGroup, QObject* parent = nullptr);
    ~ChatViewController() override;

    QString chatter() const { return chatter_; }
    bool isChatGroup() const { return isChatGroup_; }
    platform::im::ConversationPtr conversation() const { return conversation_; }
    const QList<platform::im::MessagePtr>& messages() const { return messages_; }
    const QList<ChatRow>& dataSource() const { return dataSource_; }
    ui::TableView* tableView();
    NQMessageToolBar* chatToolBar();
    bool isPlayingAudio() const { return isPlayingAudio_; }
    bool isScrollToBottom() const { return isScrollToBottom_; }
    //! The title in the navigation bar's title view.
    void setChatTitle(const QString& title);
    QString chatTitle() const;

    void back();
    void loadMoreMessages(bool scrollToBottom);
    void addMessage(const platform::im::MessagePtr& message);
    void reloadTableViewDataWithMessage(const platform::im::MessagePtr& message);
    void reloadData();
    void scrollViewToBottom(bool animated);
    void keyBoardHidden();

    // Sending.
    void sendTextMessage(const QString& text);
    void sendImageMessage(const ui::Image& image);
    void sendAudioMessage(const QString& path, int duration);
    void sendVideoMessage(const VideoAttachment& video);
    void sendLocationLatitude(double latitude, double longitude, const QString& address);
    bool canRecord();

    // Actions.
    void removeAllMessages(const QVariant& groupIdFromNotification, bool fromNotification);
    void showRoomContact();
    void exitGroup();
    void stopAudioPlaying();
    void handleLongPressAt(const ui::Point& pointInTable);
    void copyMenuAction();
    void deleteMenuAction();
    std::optional<int> longPressRow() const { return longPressRow_; }

    //! Tests: waits until the serial queue is idle and the main queue ran its hand-overs.
    void waitForRows();

    // Table.
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override;

    // Client events.
    void didSendMessage(const platform::im::MessagePtr& message, const platform::im::OptionalError& error) override;
    void didConnectionStateChanged(platform::im::ConnectionState state) override;
    void didAutoLoginWithInfo(const platform::im::LoginInfo& loginInfo, const platform::im::OptionalError& error) override;
    void didReceiveMessage(const platform::im::MessagePtr& message) override;
    void didReceiveCmdMessage(const platform::im::MessagePtr& message) override;
    void didFinishedReceiveOfflineMessages(const QList<platform::im::MessagePtr>& offline) override;
    void didMessageAttachmentsStatusChanged(const platform::im::MessagePtr& message,
                                            const platform::im::OptionalError& error) override;
    void groupDidLeave(const platform::im::Group& group, platform::im::GroupLeaveReason reason,
                       const platform::im::OptionalError& error) override;

    // Input bar.
    void didChangeFrameToHeight(double toHeight) override;
    void inputTextViewWillBeginEditing(ui::TextView& textView) override;
    void didSendText(const QString& text) override;
    void didStartRecordingVoiceAction(ui::View* recordView) override;
    void didCancelRecordingVoiceAction(ui::View* recordView) override;
    void didFinishRecoingVoiceAction(ui::View* recordView) override;

    // More panel.
    void moreViewPhotoAction(NQChatBarMoreView&) override;
    void moreViewTakePicAction(NQChatBarMoreView&) override;
    void moreViewVideoAction(NQChatBarMoreView&) override;
    void moreViewLocationAction(NQChatBarMoreView&) override;
    //! The more panel's location action: pushes the location screen that sends
    //! the picked place into this chat.
    void pickLocationToSend();
    //! Runs pickLocationToSend() once, when the chat has first appeared.
    void pickLocationWhenShown() { pickLocationWhenShown_ = true; }
    void moreViewAudioCallAction(NQChatBarMoreView&) override;

    // Picker.
    void imagePickerController(ui::ImagePickerController& picker, const QVariantMap& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;

    void proximitySensorChanged(bool isCloseToUser) override;
    void routerEventWithName(const QString& eventName, const QVariantMap& userInfo) override;

    //! The screen that plays a movie file (installChatPieces() gives the
    //! kit's movie player); null, or a maker that answers null because movies
    //! cannot be played here, makes a video tap show the hint
    //! "message.videoUnplayable".
    using MoviePlayerMaker = std::function<ui::ViewController*(const QString& path)>;
    static void setMoviePlayerMaker(MoviePlayerMaker maker);
    //! The location screen: null coordinate to pick one to send, else to show one.
    using LocationScreenMaker = std::function<ui::ViewController*(ChatViewController* sender, bool pick,
                                                                   double latitude, double longitude)>;
    static void setLocationScreenMaker(LocationScreenMaker maker);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    static MoviePlayerMaker& moviePlayer();
    static LocationScreenMaker& locationScreen();
    void fetchGroupInfo(const QString& groupId);
    void getContactList_byUser(const QString& memberIds);
    void setupBarButtonItem();
    void chatTextCellUrlPressed(const QUrl& url);
    void chatAudioCellBubblePressed(const MessageModelPtr& model);
    void chatImageCellBubblePressed(const MessageModelPtr& model);
    void chatLocationCellBubblePressed(const MessageModelPtr& model);
    void chatVideoCellPressed(const MessageModelPtr& model);
    void playVideoWithVideoPath(const QString& path);
    void resend(QObject* cell);
    void insertCallMessage(const QVariant& object);
    void applicationDidEnterBackground();
    void showMenu(int row, int messageType);
    void reloadRowOfModel(const MessageModelPtr& model);
    int rowOfMessageId(const QString& messageId) const;
    void presentPicker(ui::ImagePickerController::SourceType source, const QStringList& mediaTypes);
    void removeMessageFromList(const platform::im::MessagePtr& message);
    void appendSent(const platform::im::MessagePtr& message);
    void showHint(const QString& text);
    void showHint_bak(const QString& text);
    QString loginUsername() const;

    QString chatter_;
    bool isChatGroup_ = false;
    //! Takes the conversation from the client when the chat has none yet (it
    //! was opened before the login); true when it did, and loaded its page.
    bool adoptConversation();
    platform::im::ConversationPtr conversation_;
    QList<platform::im::MessagePtr> messages_;
    QList<ChatRow> dataSource_;
    //! Counts removals of messages from the screen: rows built from what was
    //! read before one are stale and are built again.
    int removals_ = 0;
    std::shared_ptr<ChatRowBuilder> builder_;
    std::shared_ptr<platform::DispatchQueue> messageQueue_;
    bool isScrollToBottom_ = true;
    //! Where the table starts: below the navigation bar when that lies over the view.
    double tableTop_ = 0;
    bool isPlayingAudio_ = false;
    // Children of the view, which may go before this controller does.
    QPointer<ui::TableView> tableView_;
    ui::RefreshHeader* slimeView_ = nullptr;
    QPointer<NQMessageToolBar> chatToolBar_;
    ui::Label* titleLabel_ = nullptr;
    QString pendingTitle_;
    QPointer<ui::ImagePickerController> imagePicker_;
    std::optional<int> longPressRow_;
    bool groupInfoRequested_ = false;
    bool pickLocationWhenShown_ = false;
};

} // namespace chat
