/*
 * Runs the screen of one conversation: it loads message pages from the client, turns them into
 * table rows and keeps the table, input bar and title in step. Messages are read on the UI thread,
 * rows are built by ChatRowBuilder on a serial queue, and the finished rows go back through the
 * main queue, where dataSource_ and the table change together. messages_ holds the loaded page and
 * is the source for full rebuilds, while dataSource_ holds what the table shows, time rows
 * included. The removals_ counter lets a full rebuild notice that messages were removed while it
 * ran, and start again. Blocks that outlive a call hold the controller through a QPointer and give
 * up when it is gone.
 */
#include "chat/ChatResources.h"
#include "chat/ChatViewController.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "chat/ChatSendHelper.h"
#include "chat/MessageReadManager.h"
#include "platform/movie/MovieExport.h"
#include "foundation/NSDateCategory.h"
#include "foundation/screens/ContentTop.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "models/store/ContactCache.h"
#include "models/store/ChatDB.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Strings.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/text/KeyboardManager.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/overlays/MenuController.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/Pasteboard.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/text/TextView.h"
#include "serverclient/OAuthClient.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/ShellScreens.h"

#include <QFile>
#include <QRandomGenerator>

namespace chat {

using namespace platform::im;

namespace {

QString localizedText(const char* key) { return platform::Strings::localized(QString::fromLatin1(key)); }
// The "userid" default stands in for the login name when the client has none, and is the owner key
// under which group members are stored in and read from ChatDB.
QString storedUserId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }

} // namespace

// The maker lives in a function-local static, so one maker serves all chat screens and starts as
// an empty std::function until setMoviePlayerMaker() fills it.
ChatViewController::MoviePlayerMaker& ChatViewController::moviePlayer()
{
    static MoviePlayerMaker m;
    return m;
}
ChatViewController::LocationScreenMaker& ChatViewController::locationScreen()
{
    static LocationScreenMaker m;
    return m;
}

void ChatViewController::setMoviePlayerMaker(MoviePlayerMaker maker) { moviePlayer() = std::move(maker); }
void ChatViewController::setLocationScreenMaker(LocationScreenMaker maker) { locationScreen() = std::move(maker); }

// ---- Rows -----------------------------------------------------------------

ChatRow ChatRow::messageRow(const MessageModelPtr& m)
{
    // The height is measured here, on the thread that builds the row, so heightForRow() can just
    // return it. A null model gives height 0.
    return ChatRow{QString(), m, m ? TSChatViewCell::heightForRowWithObject(*m) : 0};
}

// Turns a page into rows by running formatMessage() over it in the given order. The order matters,
// because each message is compared with the time row that was made before it.
QList<ChatRow> ChatRowBuilder::formatMessages(const QList<MessagePtr>& messages, bool fullRebuild)
{
    // Forgetting the last time row makes the first message of a rebuild get one again. Without a
    // full rebuild the spacing goes on from the rows built last.
    if (fullRebuild)
        chatTagDate_.reset();
    QList<ChatRow> rows;
    // A message yields at most two rows, its time and itself, so 20 messages reserve 40 places.
    rows.reserve(messages.size() * 2);
    for (const MessagePtr& m : messages)
        rows << formatMessage(m);
    return rows;
}

// Returns no row for a null message, otherwise an optional time row followed by the message row.
// The message row comes last, which addMessage() relies on when it looks at the last row to find
// the model.
QList<ChatRow> ChatRowBuilder::formatMessage(const MessagePtr& message)
{
    QList<ChatRow> rows;
    if (!message)
        return rows;
    qint64 ms = 0;
    {
        // The guard covers just the read of the timestamp and is released before the model is
        // built.
        const auto guard = message->lock();
        ms = message->timestamp;
    }
    // In UTC: only the instant counts here and in the time text, and a local
    // date asks the system's zone files for every message.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    const qint64 d = chatTagDate_ ? chatTagDate_->msecsTo(date) : 0;
    // The gap is measured from the last time row, not from the previous message. With a time row
    // at 0 s, messages at 30 s and 60 s add none, and one at 61 s adds a row and becomes the new
    // reference. The negative limit catches messages that are older than the reference.
    if (!chatTagDate_ || d > 60000 || d < -60000) {
        rows << ChatRow::timeRow(NSDateCategory::formattedTime(date));
        chatTagDate_ = date;
    }
    // Without a model there is no message row, though a time row added above stays in the result.
    if (MessageModelPtr model = MessageModelManager::modelWithMessage(message, loginUsername_))
        rows << ChatRow::messageRow(model);
    return rows;
}

// ---- Screen ---------------------------------------------------------------

ChatViewController::ChatViewController(const QString& chatter, bool isGroup, QObject* parent)
    : ui::ViewController(parent), chatter_(chatter), isChatGroup_(isGroup)
{
    ensureChatResources();
    // The builder is shared with the blocks on the queue, so it stays alive while a job still uses
    // it. The queue is serial because the builder carries the last time row from one job to the
    // next.
    builder_ = std::make_shared<ChatRowBuilder>(loginUsername());
    messageQueue_ = platform::DispatchQueue::serial(QStringLiteral("chat.messages"));
    if (isGroup)
        fetchGroupInfo(chatter);
    // The client may have no conversation to give, so conversation_ can be null and is tested
    // before each use.
    conversation_ = Client::shared().conversationForChatter(chatter, isGroup ? ConversationType::GroupChat
                                                                             : ConversationType::Chat);
    if (conversation_)
        conversation_->markAllMessagesAsRead(true);
}

// Detaches the controller from all that holds a plain pointer to it: table, input bar,
// notification center, client and voice device.
ChatViewController::~ChatViewController()
{
    // Lets row jobs that are already queued finish before the teardown goes on. What they posted
    // to the main queue finds its QPointer empty later and does nothing.
    if (messageQueue_)
        messageQueue_->waitIdle();
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
    if (chatToolBar_)
        chatToolBar_->setDelegate(nullptr);
    if (isPlayingAudio_)
        TSRWDeviceManager::sharedInstance().stopPlaying();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    Client::shared().removeDelegate(this);
    // The voice device is shared and has one delegate, so it is cleared only when it is still this
    // screen; another one may have taken the place since.
    if (TSRWDeviceManager::sharedInstance().delegate() == this)
        TSRWDeviceManager::sharedInstance().setDelegate(nullptr);
}

QString ChatViewController::loginUsername() const
{
    const QString name = Client::shared().currentUsername();
    // Only a null name falls back to the stored id; a name that is empty but not null is returned
    // as it is.
    return name.isNull() ? storedUserId() : name;
}

void ChatViewController::waitForRows()
{
    // One round runs the queued jobs and then their hand-overs, but a hand-over can queue new
    // work. If a removal made a page stale, the first round runs the stale job and asks for a new
    // load, and the second round brings that to the table.
    for (int i = 0; i < 3; ++i) {
        messageQueue_->waitIdle();
        platform::MainQueue::drain();
    }
}

// Sets the controller's title and the label in the navigation bar, which is created on the first
// call and reused after. The text is also kept in pendingTitle_ for viewDidLoad().
void ChatViewController::setChatTitle(const QString& title)
{
    pendingTitle_ = title;
    setTitle(title);
    if (!titleLabel_) {
        titleLabel_ = new ui::Label(ui::Rect(0, 0, 320, 44));
        titleLabel_->setTextColor(Qt::white);
        titleLabel_->setTextAlignment(ui::TextAlignment::Center);
        titleLabel_->setLineBreakMode(ui::LineBreakMode::TruncatingMiddle);
        titleLabel_->setBackgroundColor(ui::Colors::clear());
        navigationItem()->setTitleView(titleLabel_);
    }
    titleLabel_->setText(title);
}

QString ChatViewController::chatTitle() const { return titleLabel_ ? titleLabel_->text() : title(); }

// Creates the table on first use. Its height is what the input bar leaves free, so this creates
// the bar too: in a view 568 high with a bar 46 high the table gets 522.
ui::TableView* ChatViewController::tableView()
{
    if (!tableView_) {
        const ui::Rect b = view()->bounds();
        tableView_ = new ui::TableView(ui::Rect(), ui::TableViewStyle::Plain);
        tableView_->setFrame(ui::Rect(0, 0, b.width(), b.height() - chatToolBar()->height()));
        tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        tableView_->setTableFooterView(new ui::View());
        tableView_->setSeparatorStyle(ui::CellSeparatorStyle::None);
        tableView_->setBackgroundColor(QColor(240, 241, 235));
        auto* longPress = new ui::LongPressGestureRecognizer([this](ui::GestureRecognizer& r) {
            // A long press reports several states; acting on Began alone handles one press once.
            // The point is taken in the table's coordinates, as handleLongPressAt() expects.
            if (r.state() == ui::GestureState::Began)
                handleLongPressAt(r.locationInView(tableView_));
        });
        longPress->setMinimumPressDuration(0.5);
        tableView_->addGestureRecognizer(longPress);
    }
    return tableView_;
}

// Creates the input bar at the bottom of the view on first use, with the more panel as its hidden
// child. The panel differs between a group (1) and a single chat (0), and gets its delegate later,
// in viewDidLoad().
NQMessageToolBar* ChatViewController::chatToolBar()
{
    if (!chatToolBar_) {
        const ui::Rect b = view()->bounds();
        const double h = NQMessageToolBar::defaultHeight();
        chatToolBar_ = new NQMessageToolBar(ui::Rect(0, b.height() - h, b.width(), h));
        chatToolBar_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleRightMargin);
        chatToolBar_->setDelegate(this);
        auto* more = new NQChatBarMoreView(ui::Rect(0, 46, chatToolBar_->width(), 80), isChatGroup_ ? 1 : 0);
        more->setBackgroundColor(QColor(211, 211, 211));
        more->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
        more->setParent(chatToolBar_);
        more->hide();
        chatToolBar_->setMoreView(more);
    }
    return chatToolBar_;
}

// Hooks the screen up to the client, the notifications and its views, and asks for the first page
// at the end, when the table and input bar are in place.
void ChatViewController::viewDidLoad()
{
    UIResponderRouter::attachViewController(this);
    platform::NotificationCenter& nc = platform::NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("applicationDidBecomeActive"), [this](const platform::Notification&) { reloadData(); });
    view()->setBackgroundColor(QColor(240, 241, 235));
    // Removing first keeps the controller registered once, even if it was already a delegate;
    // otherwise it could get each client event twice.
    Client::shared().removeDelegate(this);
    Client::shared().addDelegate(this);
    // The notification carries its object along and passes true; the button in a single chat calls
    // the same method with an empty value and false.
    nc.addObserver(this, QStringLiteral("RemoveAllMessages"),
                   [this](const platform::Notification& n) { removeAllMessages(n.object, true); });
    nc.addObserver(this, QStringLiteral("ExitGroup"), [this](const platform::Notification&) { exitGroup(); });
    nc.addObserver(this, QStringLiteral("insertCallMessage"),
                   [this](const platform::Notification& n) { insertCallMessage(n.object); });
    nc.addObserver(this, QStringLiteral("applicationDidEnterBackground"),
                   [this](const platform::Notification&) { applicationDidEnterBackground(); });
    isScrollToBottom_ = true;
    setupBarButtonItem();
    view()->addSubview(tableView());
    slimeView_ = new ui::RefreshHeader(tableView_);
    // Pulling down loads a longer page without scrolling to the end. The header stops at once, as
    // loadMoreMessages() returns before the new rows are in the table.
    slimeView_->onRefresh = [this] {
        loadMoreMessages(false);
        slimeView_->endRefreshing();
    };
    view()->addSubview(chatToolBar());
    if (auto* more = qobject_cast<NQChatBarMoreView*>(chatToolBar_->moreView()))
        more->setDelegate(this);
    // A tap on the rows hides the keyboard; the input bar's buttons and text view keep their taps.
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { keyBoardHidden(); });
    tap->setDelegate(&ui::ControlsKeepTouches::shared());
    view()->addGestureRecognizer(tap);
    // A title set before the view loaded, for instance by the group fetch that the constructor
    // starts, is applied again here.
    if (!pendingTitle_.isEmpty())
        setChatTitle(pendingTitle_);
    // messages_ is still empty at this point, so this asks for 20 messages and shows the last of
    // them.
    loadMoreMessages(true);
}

// The left button leaves the chat. The right one opens the room's contacts in a group and clears
// the messages in a single chat.
void ChatViewController::setupBarButtonItem()
{
    auto* backButton = new ui::Button(ui::ButtonType::Custom);
    backButton->setFrame(ui::Rect(0, 0, 44, 44));
    backButton->setImageNamed(QStringLiteral("back.png"));
    backButton->setAccessibilityLabel(QStringLiteral("返回"));
    backButton->addAction(ui::ControlEvent::TouchUpInside, [this] { back(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton));
    auto* right = new ui::Button(ui::ButtonType::Custom);
    if (isChatGroup_) {
        right->setFrame(ui::Rect(0, 0, 60, 44));
        right->setTitle(QStringLiteral("管理"));
        right->setFont(ui::Font::systemFont(14));
        right->setTitleColor(Qt::white);
        right->setTitleColor(Qt::white, ui::StateHighlighted);
        right->addAction(ui::ControlEvent::TouchUpInside, [this] { showRoomContact(); });
    } else {
        right->setFrame(ui::Rect(0, 0, 44, 44));
        right->setImageNamed(QStringLiteral("delete_chat"));
        right->setAccessibilityLabel(QStringLiteral("清空聊天记录"));
        right->addAction(ui::ControlEvent::TouchUpInside, [this] { removeAllMessages(QVariant(), false); });
    }
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(right));
}

void ChatViewController::viewWillAppear(bool)
{
    // No rows under the bars: the table starts below a translucent navigation bar.
    tableTop_ = contentTop(this);
    if (ui::Rect f = tableView()->frame(); f.top() != tableTop_) {
        f.setTop(tableTop_);
        tableView_->setFrame(f);
    }
    // A false flag skips the scroll for one appearance and is then set back to true, so the next
    // appearance scrolls to the bottom again.
    if (isScrollToBottom_)
        scrollViewToBottom(true);
    else
        isScrollToBottom_ = true;
    tableView()->reloadData();
    // The input bar follows the keyboard itself; the app-wide lift would move it twice.
    ui::KeyboardManager::shared().setEnabled(false);
}

void ChatViewController::viewDidAppear(bool)
{
    // The flag is cleared before the location screen is pushed; otherwise coming back from that
    // screen would push it again.
    if (std::exchange(pickLocationWhenShown_, false))
        pickLocationToSend();
}

void ChatViewController::viewWillDisappear(bool)
{
    // Messages that arrived while the chat was open are marked as read on leaving too, not just
    // when it is opened.
    if (conversation_)
        conversation_->markAllMessagesAsRead(true);
    TSRWDeviceManager::sharedInstance().disableProximitySensor();
    ui::KeyboardManager::shared().setEnabled(true);
}

void ChatViewController::back()
{
    // A conversation without a latest message is removed from the client, so a chat that was
    // opened but holds nothing is not left behind.
    if (conversation_ && !conversation_->latestMessage())
        Client::shared().removeConversationByChatter(chatter_, true, false);
    // The main tabs refresh their third screen when a chat closes; only when it exists.
    if (auto* app = shell::AppDelegate::appDelegate())
        if (auto* tabs = app->mainController()) {
            const auto list = tabs->viewControllers();
            if (list.size() > 2 && list[2]) {
                // viewWillAppear() is protected in the base class. The using declaration makes it
                // public in Opener, and the member pointer still has the base's type, so it can be
                // called on any controller and still reaches that controller's own override.
                struct Opener : ui::ViewController {
                    using ui::ViewController::viewWillAppear;
                };
                (list[2]->*(&Opener::viewWillAppear))(true);
            }
        }
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

// Asks the client for the group, then sets the title and requests the members' names. The answer
// is moved to the main queue before the controller is touched, and before the QPointer is tested,
// because the controller lives and dies on that thread.
void ChatViewController::fetchGroupInfo(const QString& groupId)
{
    QPointer<ChatViewController> self(this);
    Client::shared().asyncFetchGroupInfo(groupId, [self](const Group& group, const OptionalError& error) {
        platform::MainQueue::async([self, group, error] {
            if (!self)
                return;
            UIViewControllerHUD::hideHud(self);
            if (error) {
                self->showHint(localizedText("group.fetchInfoFail"));
                return;
            }
            // One is added to the size of the member list, so a list of 4 gives a title that ends
            // in "(5人)".
            self->setChatTitle(QStringLiteral("%1(%2人)").arg(group.groupSubject).arg(qlonglong(group.members.size() + 1)));
            const QString ids = group.occupants.join(QLatin1Char(','));
            if (!group.occupants.isEmpty())
                self->getContactList_byUser(ids);
        });
    });
}

// Fetches the names of the comma-separated members and stores those that ChatDB lacks. The rows
// are then reloaded, since cellForRow() reads a member's picture address from the same records.
void ChatViewController::getContactList_byUser(const QString& memberIds)
{
    QPointer<ChatViewController> self(this);
    const QString groupId = chatter_;
    serverclient::OAuthClient::sharedClient().getchatgroupmembernames(
        memberIds, groupId,
        [self, groupId](const Chat_FriendList& list) {
            // A reply with a code other than "0" is dropped, and the cache and the table stay as
            // they are.
            if (!self || list.code != QLatin1String("0"))
                return;
            const QString me = storedUserId();
            ChatDB db;
            db.createDataBase();
            for (const Chat_FriendInfo& info : list.chatgroupmembernames) {
                // The lookup uses member, own id and group together, so the same person is stored
                // separately for each group. A record with either name filled in is kept and not
                // overwritten.
                const Chat_FriendInfo cached = db.findNameChatWithfriendid(info.userid, me, groupId);
                // The cache keeps a member's name in its name column.
                if (cached.membername.isEmpty() && cached.name.isEmpty())
                    db.saveContactChatMember(info, me, groupId);
            }
            self->tableView()->reloadData();
        },
        [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (self)
                UIViewControllerHUD::hideHud(self);
        });
}

// Loads the whole page anew, 20 messages longer than the present one, instead of fetching just the
// older part. With 20 messages loaded it asks for 40, and the result replaces messages_ and
// dataSource_.
void ChatViewController::loadMoreMessages(bool scroll)
{
    if (!conversation_)
        return;
    // The clock gives seconds and the store is asked in milliseconds: 1000.5 s becomes 1000501.
    // The extra millisecond puts the limit just after the present moment.
    const qint64 before = qint64(platform::Clock::timeIntervalSince1970() * 1000 + 1);
    // The client's store lives on the UI thread; rows are built on the queue.
    const QList<MessagePtr> page = conversation_->loadNumbersOfMessages(int(messages_.size()) + 20, before);
    // An empty page changes nothing, so rows already on screen stay.
    if (page.isEmpty())
        return;
    QPointer<ChatViewController> self(this);
    auto builder = builder_;
    builder->setLoginUsername(loginUsername());
    // The value of removals_ is copied now, with the page, so that the hand-over can tell whether
    // the page is still current.
    messageQueue_->async([self, builder, page, scroll, removals = removals_] {
        QList<ChatRow> rows = builder->formatMessages(page, true);
        platform::MainQueue::async([self, page, rows = std::move(rows), scroll, removals] {
            if (!self)
                return;
            // If the counter went from 0 to 1 while the rows were built, the page may hold a
            // message that has been removed. It is dropped and read again from the store, with the
            // same scroll wish.
            if (self->removals_ != removals) {
                self->loadMoreMessages(scroll);
                return;
            }
            self->messages_ = page;
            self->dataSource_ = rows;
            // The table must know the new rows before it can scroll to the last one, so the reload
            // comes first.
            self->tableView()->reloadData();
            if (scroll && !self->dataSource_.isEmpty())
                self->tableView_->scrollToRow(ui::IndexPath::forRow(int(self->dataSource_.size()) - 1, 0),
                                              ui::ScrollPosition::Bottom, false);
        });
    });
}

// Builds the rows of one message and appends them to the table, then scrolls to them. The builder
// keeps its last time row, so a message soon after it gets no time row of its own. messages_ is
// not changed here, and a later reloadData() builds its rows from messages_ alone.
void ChatViewController::addMessage(const MessagePtr& message)
{
    QPointer<ChatViewController> self(this);
    auto builder = builder_;
    messageQueue_->async([self, builder, message] {
        QList<ChatRow> rows = builder->formatMessage(message);
        platform::MainQueue::async([self, rows = std::move(rows)] {
            if (!self || rows.isEmpty())
                return;
            // A page load that ran meanwhile may already show the message.
            if (const MessageModelPtr m = rows.last().model; m && self->rowOfMessageId(m->messageId()) >= 0)
                return;
            QList<ui::IndexPath> paths;
            // The positions are taken before the rows are appended: with 10 rows shown, a time row
            // and its message become rows 10 and 11.
            const int start = int(self->dataSource_.size());
            for (int i = 0; i < rows.size(); ++i)
                paths << ui::IndexPath::forRow(start + i, 0);
            // numberOfRows() answers from dataSource_, so the new rows must be in it before the
            // table is told of the insertion.
            self->dataSource_ << rows;
            auto* table = self->tableView();
            table->beginUpdates();
            table->insertRows(paths, ui::RowAnimation::None);
            table->endUpdates();
            table->scrollToRow(paths.last(), ui::ScrollPosition::Bottom, true);
        });
    });
}

// Rebuilds the row of a message whose state has changed. Messages of other conversations and those
// without a row are ignored. The new row is made without the builder, so neither the time rows nor
// the builder's reference time change.
void ChatViewController::reloadTableViewDataWithMessage(const MessagePtr& message)
{
    if (!message || !conversation_)
        return;
    QString conversationId, messageId;
    {
        // The ids are copied under the lock and used after it, so the guard is not held while the
        // rows are searched.
        const auto guard = message->lock();
        conversationId = message->conversationChatter;
        messageId = message->messageId;
    }
    if (conversationId != conversation_->chatter())
        return;
    QPointer<ChatViewController> self(this);
    const QString me = loginUsername();
    // The queue searches a copy of the list, because dataSource_ may change on the UI thread in
    // the meantime.
    const QList<ChatRow> copy = dataSource_;
    messageQueue_->async([self, copy, message, messageId, me] {
        int row = -1;
        for (int i = 0; i < copy.size(); ++i)
            if (copy[i].model && copy[i].model->messageId() == messageId) {
                row = i;
                break;
            }
        if (row < 0)
            return;
        ChatRow built = ChatRow::messageRow(MessageModelManager::modelWithMessage(message, me));
        platform::MainQueue::async([self, row, built = std::move(built), messageId] {
            // The index comes from the copy, and rows may have been added, removed or rebuilt
            // since. If the id no longer stands at that index the update is dropped, rather than
            // written over another row.
            if (!self || row >= self->dataSource_.size() || !self->dataSource_[row].model
                || self->dataSource_[row].model->messageId() != messageId)
                return;
            self->dataSource_[row] = built;
            auto* table = self->tableView();
            table->beginUpdates();
            table->reloadRows({ui::IndexPath::forRow(row, 0)}, ui::RowAnimation::None);
            table->endUpdates();
        });
    });
}

// Rebuilds all rows from the messages already loaded, without asking the store. As in
// loadMoreMessages(), a removal made meanwhile sends it round again, this time with the current
// messages_.
void ChatViewController::reloadData()
{
    QPointer<ChatViewController> self(this);
    auto builder = builder_;
    const QList<MessagePtr> all = messages_;
    messageQueue_->async([self, builder, all, removals = removals_] {
        QList<ChatRow> rows = builder->formatMessages(all, true);
        platform::MainQueue::async([self, rows = std::move(rows), removals] {
            if (!self)
                return;
            if (self->removals_ != removals) {
                self->reloadData();
                return;
            }
            self->dataSource_ = rows;
            self->tableView()->reloadData();
        });
    });
}

void ChatViewController::scrollViewToBottom(bool)
{
    auto* table = tableView();
    // The layout is brought up to date first, because the offset is worked out from the content's
    // height.
    table->layoutIfNeeded();
    // Content that fits is not moved. With content 900 high in a table of 500, the offset becomes
    // 400, which puts the last row at the lower edge.
    if (table->contentSize().height() > table->height())
        table->setContentOffset(ui::Point(0, table->contentSize().height() - table->height()), true);
}

void ChatViewController::keyBoardHidden() { chatToolBar()->endEditing(true); }

// Fits the table between the navigation bar and the input area as the latter grows or shrinks. In
// a view 600 high with an input area of 300 and a table top of 64, the table becomes 236 high. The
// scroll afterwards keeps the newest row in view.
void ChatViewController::didChangeFrameToHeight(double toHeight)
{
    ui::View::animate(0.3, [this, toHeight] {
        ui::Rect f = tableView()->frame();
        f.moveTop(tableTop_);
        f.setHeight(view()->height() - toHeight - tableTop_);
        tableView_->setFrame(f);
    });
    scrollViewToBottom(true);
}

// ---- Table ----------------------------------------------------------------

int ChatViewController::numberOfRows(ui::TableView&, int) { return int(dataSource_.size()); }

// Gives a time cell or a message cell, reusing one where it can. Message cells are reused by an
// identifier taken from the model, so a cell goes back to a message with the same identifier. An
// index outside dataSource_ gives null.
ui::TableViewCell* ChatViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (ip.row < 0 || ip.row >= dataSource_.size())
        return nullptr;
    const ChatRow& row = dataSource_[ip.row];
    if (row.isTime()) {
        auto* cell = qobject_cast<TSChatTimeCell*>(table.dequeueReusableCell(QStringLiteral("MessageCellTime")));
        if (!cell)
            cell = new TSChatTimeCell(QStringLiteral("MessageCellTime"));
        cell->textLabel()->setText(row.time);
        return cell;
    }
    const QString identifier = TSChatViewCell::cellIdentifierForMessageModel(*row.model);
    auto* cell = qobject_cast<TSChatViewCell*>(table.dequeueReusableCell(identifier));
    if (!cell)
        cell = new TSChatViewCell(row.model, identifier);
    cell->setBackgroundColor(ui::Colors::clear());
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    if (isChatGroup_)
        cell->setGroupid(chatter_);
    cell->setMessageModel(row.model);
    // Avatars: the user's own picture, else the sender's (the group cache in a group).
    const MessageModel& m = *row.model;
    const ui::Image placeholder = ui::Image::named(QStringLiteral("chatListCellHead.png"));
    QString url;
    if (m.isSender) {
        url = platform::UserDefaults::standard().stringForKey(QStringLiteral("user_pic"));
    } else {
        // The contact cache is asked first. In a group, ChatDB is opened only when the cache has
        // no address, and is asked with the same three keys that getContactList_byUser() stores
        // under.
        url = ContactCache::getUserHeadurl(m.username);
        if (isChatGroup_ && url.isEmpty()) {
            ChatDB db;
            db.createDataBase();
            url = db.findNameChatWithfriendid(m.username, storedUserId(), chatter_).headurl;
        }
    }
    cell->headImageView()->setImageWithURL(QUrl(url), placeholder);
    cell->headImageView()->setCornerRadius(20);
    return cell;
}

double ChatViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip)
{
    // An index outside the list gets height 0, matching the null cell that cellForRow() returns
    // for it.
    if (ip.row < 0 || ip.row >= dataSource_.size())
        return 0;
    return dataSource_[ip.row].height;
}

// ---- Hints ----------------------------------------------------------------

void ChatViewController::showHint(const QString& text) { UIViewControllerHUD::showHint(this, text); }

void ChatViewController::showHint_bak(const QString& text) { UIViewControllerHUD::showHint(this, text, 150); }

} // namespace chat
