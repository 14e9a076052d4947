/*
 * Runs a screen of three summary panels, a search bar and a short list of the latest
 * conversations. viewDidLoad builds the views, registers with the chat client and loads the first
 * data. dataSource holds the full sorted list: refreshDataSource replaces it, the table shows its
 * top rows, and search matches against a copy and puts its hits in searchResults for a table of
 * their own. Both tables share rowFor and openConversation, with a flag for the few differences.
 * The panels are filled separately, from stored defaults, a notice passed in and a server reply.
 */
#include "home/HomeConversationList.h"

#include "foundation/NSDateCategory.h"
#include "foundation/RealtimeSearchUtil.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "foundation/search/TSSearch.h"
#include "home/HomeSupport.h"
#include "models/store/ChatDB.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/push/PushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/RefreshControl.h"
#include "serverclient/OAuthClient.h"
#include "shell/ShellScreens.h"

#include <algorithm>

using platform::im::Client;
using platform::im::ConversationPtr;
using platform::im::MessageBodyType;

namespace home {

// A row ----------------------------------------------------------------------------------

HomeChatRow::HomeChatRow(const QString& reuseIdentifier) : ui::TableViewCell(ui::CellStyle::Value1, reuseIdentifier)
{
    // The labels get no frames here; layoutSubviews places them once the width is known. badge_
    // has to stay the last one created, because layoutSubviews takes it as the sign that the
    // others exist.
    name_ = new ui::Label(ui::Rect(), contentView());
    name_->setFont(ui::Font::systemFont(16));
    detail_ = new ui::Label(ui::Rect(), contentView());
    detail_->setFont(ui::Font::systemFont(13));
    detail_->setTextColor(QColor(128, 128, 128));
    time_ = new ui::Label(ui::Rect(), contentView());
    time_->setFont(ui::Font::systemFont(11));
    time_->setTextColor(QColor(150, 150, 150));
    time_->setTextAlignment(ui::TextAlignment::Right);
    badge_ = new ui::Label(ui::Rect(), contentView());
    badge_->setFont(ui::Font::systemFont(11));
    badge_->setTextColor(Qt::white);
    badge_->setBackgroundColor(QColor(236, 64, 52));
    badge_->setTextAlignment(ui::TextAlignment::Center);
    badge_->setCornerRadius(9);
    badge_->setHidden(true);
    imageView()->setImage(ui::Image::named(QStringLiteral("chatListCellHead.png")));
}

void HomeChatRow::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (!badge_)
        return; // still being built
    const double w = contentView()->width();
    imageView()->setFrame(ui::Rect(10, 7.5, 45, 45));
    // The name stops where the time begins: in a row 320 wide the name runs from 65 to 230 and the
    // time from 230 to 310.
    name_->setFrame(ui::Rect(65, 8, w - 65 - 90, 22));
    time_->setFrame(ui::Rect(w - 90, 8, 80, 16));
    detail_->setFrame(ui::Rect(65, 32, w - 65 - 40, 20));
    // The badge overlaps the picture's upper right corner. Its side of 18 and the corner radius of
    // 9 make it a circle.
    badge_->setFrame(ui::Rect(42, 4, 18, 18));
}

void HomeChatRow::setName(const QString& name) { name_->setText(name); }
void HomeChatRow::setPlaceholderImage(const QString& image) { imageView()->setImage(ui::Image::named(image)); }
void HomeChatRow::setDetailMsg(const QString& text) { detail_->setText(text); }
void HomeChatRow::setTime(const QString& text) { time_->setText(text); }
QString HomeChatRow::name() const { return name_->text(); }
QString HomeChatRow::detailMsg() const { return detail_->text(); }
QString HomeChatRow::time() const { return time_->text(); }

// Zero and negative counts hide the badge, which also clears it from a reused row.
void HomeChatRow::setUnreadCount(int count)
{
    unread_ = count;
    badge_->setHidden(count <= 0);
    badge_->setText(QString::number(count));
}

// The list -----------------------------------------------------------------------------------

HomeConversationList::HomeConversationList() { loadResources(); }

// The client holds this object as a delegate and the search helper is shared, so both must be let
// go before the list dies.
HomeConversationList::~HomeConversationList()
{
    unregisterNotifications();
    RealtimeSearchUtil::currentUtil().realtimeSearchStop();
}

void HomeConversationList::registerNotifications()
{
    // Removing first means a repeated call does not add this list as a delegate twice.
    unregisterNotifications();
    Client::shared().addDelegate(this);
    registered_ = true;
}

void HomeConversationList::unregisterNotifications()
{
    // The flag makes this harmless when nothing was registered, as in the first call from
    // registerNotifications.
    if (registered_)
        Client::shared().removeDelegate(this);
    registered_ = false;
}

void HomeConversationList::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setTitle(QStringLiteral("首页会话列表"));
    view()->setBackgroundColor(Qt::white);
    const double w = view()->bounds().width();
    const double top = contentTop(this);
    // The panels take up 246 below top. The search bar follows at 249 and, being 44 high, ends at
    // 293, where the table starts; these offsets have to change together.
    buildPanels(w);
    searchBar = new TSSearchBar(ui::Rect(0, top + 249, w, 44), view());
    searchBar->setPlaceholder(QStringLiteral("搜索"));
    searchBar->setBackgroundColor(QColor::fromRgbF(0.747, 0.756, 0.751));
    searchBar->didBeginEditing = [this] { searchBar->setShowsCancelButton(true); };
    searchBar->textDidChange = [this](const QString& text) { search(text); };
    searchBar->searchButtonClicked = [this] { searchBar->textField()->resignFirstResponder(); };
    searchBar->cancelButtonClicked = [this] {
        searchBar->setText(QString());
        // Stopping comes after the text is cleared, so a search started by that change is stopped
        // too.
        RealtimeSearchUtil::currentUtil().realtimeSearchStop();
        searchBar->textField()->resignFirstResponder();
        searchBar->setShowsCancelButton(false);
        // The search controller is created further down, after this handler is set, hence the
        // test.
        if (searchController)
            searchController->setActive(false);
    };
    // qMax keeps the height from going negative when the view is shorter than the panels and
    // search bar.
    tableView = new ui::TableView(ui::Rect(2, top + 293, w - 2, qMax(0.0, view()->bounds().height() - top - 293)),
                                  ui::TableViewStyle::Plain, view());
    tableView->setAutoresizesHeight(true);
    tableView->setBackgroundColor(Qt::white);
    tableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    searchController = new TSSearchDisplayController(searchBar, this);
    searchController->cellForRowAtIndexPathCompletion = [this](ui::TableView& t, const ui::IndexPath& ip) {
        // value() gives a null conversation for a row past the end, and rowFor answers that with a
        // row it does not fill. The false skips the contact lookup, so a single chat shows its
        // chatter id among the results.
        return rowFor(t, searchResults.value(ip.row), ip.row, false, QStringLiteral("ChatListCell"));
    };
    searchController->heightForRowAtIndexPathCompletion = [](ui::TableView&, const ui::IndexPath&) {
        return HomeChatRow::kHeight;
    };
    searchController->didSelectRowAtIndexPathCompletion = [this](ui::TableView& t, const ui::IndexPath& ip) {
        t.deselectRow(ip, true);
        searchBar->textField()->resignFirstResponder();
        if (ip.row < searchResults.size())
            openConversation(searchResults.at(ip.row), true);
    };
    slimeView = new ui::RefreshHeader(tableView);
    // The refresh can end at once because refreshDataSource has finished loading when it returns.
    slimeView->onRefresh = [this] {
        refreshDataSource();
        slimeView->endRefreshing();
    };
    // Registering waits until the views exist, since networkChanged uses tableView without testing
    // it.
    registerNotifications();
    refreshDataSource();
}

void HomeConversationList::buildPanels(double w)
{
    const double top = contentTop(this);
    const auto label = [this](const ui::Rect& r, double size, ui::View* in) {
        auto* l = new ui::Label(r, in ? in : view());
        l->setFont(ui::Font::systemFont(size));
        return l;
    };
    auto* pushPanel = new ui::View(ui::Rect(0, top, w, 50), view());
    pushPanel->setBackgroundColor(hex(QStringLiteral("#f5f5f5")));
    notify_content = label(ui::Rect(10, 5, w - 60, 40), 13, pushPanel);
    pushNotifNum = label(ui::Rect(w - 45, 15, 35, 20), 13, pushPanel);
    // Added after the labels so that it lies over them and takes taps anywhere on the panel.
    auto* open = new ui::Button(ui::Rect(0, 0, w, 50), pushPanel);
    open->setBackgroundColor(Qt::transparent);
    open->setAccessibilityLabel(QStringLiteral("推送消息"));
    open->addAction(ui::ControlEvent::TouchUpInside, [this] { showChatList(); });

    auto* smsPanel = new ui::View(ui::Rect(0, top + 52, w, 96), view());
    xxt_num = label(ui::Rect(w - 45, 5, 35, 20), 13, smsPanel);
    xxt_title = label(ui::Rect(10, 5, w - 60, 20), 14, smsPanel);
    xxt_re_time = label(ui::Rect(10, 27, w - 20, 16), 11, smsPanel);
    xxt_content2 = label(ui::Rect(10, 45, w - 20, 45), 13, smsPanel);
    xxt_content2->setNumberOfLines(2);
    // An opaque cover over the labels, added last so that it hides them until showxxtNotif has a
    // notice to show.
    xxt_sms_empty_view = new ui::View(smsPanel->bounds(), smsPanel);
    xxt_sms_empty_view->setBackgroundColor(Qt::white);
    label(ui::Rect(10, 35, w - 20, 20), 13, xxt_sms_empty_view)->setText(QStringLiteral("暂无学校通知"));

    auto* noticePanel = new ui::View(ui::Rect(0, top + 150, w, 96), view());
    // Here two views share one place and getNoticeListData shows one or the other; the empty one
    // is visible at the start.
    xxt_notice_view = new ui::View(noticePanel->bounds(), noticePanel);
    notice_title = label(ui::Rect(10, 5, w - 20, 20), 14, xxt_notice_view);
    notice_time = label(ui::Rect(10, 27, w - 20, 16), 11, xxt_notice_view);
    notice_content = label(ui::Rect(10, 45, w - 20, 45), 13, xxt_notice_view);
    notice_content->setNumberOfLines(2);
    xxt_notice_view->setHidden(true);
    xxt_chat_empty_view = new ui::View(noticePanel->bounds(), noticePanel);
    label(ui::Rect(10, 35, w - 20, 20), 13, xxt_chat_empty_view)->setText(QStringLiteral("暂无平台消息"));
}

// Newest first by the latest message. A conversation without messages counts as 0 and sinks to the
// end, and the stable sort keeps the client's order among equals.
QList<ConversationPtr> HomeConversationList::loadDataSource() const
{
    QList<ConversationPtr> all = Client::shared().conversations();
    const auto stamp = [](const ConversationPtr& c) -> qint64 {
        const platform::im::MessagePtr m = c ? c->latestMessage() : nullptr;
        return m ? m->timestamp : 0;
    };
    std::stable_sort(all.begin(), all.end(), [&](const ConversationPtr& a, const ConversationPtr& b) { return stamp(a) > stamp(b); });
    return all;
}

void HomeConversationList::refreshDataSource()
{
    dataSource = loadDataSource();
    // The list may be refreshed before the view is loaded; viewDidLoad then loads it again.
    if (tableView)
        tableView->reloadData();
    UIViewControllerHUD::hideHud(this);
}

QString HomeConversationList::lastMessageTimeByConversation(const ConversationPtr& c)
{
    const platform::im::MessagePtr m = c ? c->latestMessage() : nullptr;
    return m ? NSDateCategory::formattedTimeFromTimeInterval(m->timestamp) : QString();
}

int HomeConversationList::unreadMessageCountByConversation(const ConversationPtr& c)
{
    return c ? c->unreadMessagesCount() : 0;
}

// Takes the last body of the latest message. Media are named by a fixed word, and types without
// one give an empty line, as does a conversation with no message.
QString HomeConversationList::subTitleMessageByConversation(const ConversationPtr& c)
{
    const platform::im::MessagePtr m = c ? c->latestMessage() : nullptr;
    if (!m || m->messageBodies.isEmpty())
        return QString();
    const platform::im::MessageBody& body = m->messageBodies.last();
    switch (body.type) {
    case MessageBodyType::Text:
        return body.text;
    case MessageBodyType::Image:
        return QStringLiteral("[图片]");
    case MessageBodyType::Location:
        return QStringLiteral("[位置]");
    case MessageBodyType::Voice:
        return QStringLiteral("[声音]");
    default:
        return QString();
    }
}

// A listed group's subject wins over the contact name, which wins over the bare chatter id. The
// conversation must not be null. With lookUpContact the contact database is opened and queried on
// every call, so once for each row drawn.
QString HomeConversationList::nameFor(const ConversationPtr& c, bool lookUpContact) const
{
    QString name = c->chatter();
    if (lookUpContact) {
        ChatDB db;
        db.createDataBase();
        const Chat_FriendInfo found = db.findNameWithfriendid(c->chatter(), storedUserId(), QStringLiteral("-1"));
        if (!found.name.isEmpty())
            name = found.name;
    }
    if (c->isGroup())
        for (const platform::im::Group& g : Client::shared().groupList())
            if (g.groupId == c->chatter())
                return g.groupSubject;
    return name;
}

// Shows three rows at most, while dataSource keeps the rest for search and to move up after a
// deletion.
int HomeConversationList::numberOfRows(ui::TableView&, int) { return int(qMin<qsizetype>(dataSource.size(), 3)); }

ui::TableViewCell* HomeConversationList::rowFor(ui::TableView& table, const ConversationPtr& c, int index, bool lookUp,
                                                const QString& reuse)
{
    // The cast holds because both reuse identifiers passed in this code are used for HomeChatRow
    // only. The two differ just in the case of their first letter.
    auto* row = static_cast<HomeChatRow*>(table.dequeueReusableCell(reuse));
    if (!row)
        row = new HomeChatRow(reuse);
    if (!c)
        return row;
    // A reused row still carries its former conversation, so each of these fields has to be set
    // again.
    row->setName(nameFor(c, lookUp));
    row->setPlaceholderImage(c->isGroup() ? QStringLiteral("groupHeader") : QStringLiteral("chatListCellHead.png"));
    row->setDetailMsg(subTitleMessageByConversation(c));
    row->setTime(lastMessageTimeByConversation(c));
    row->setUnreadCount(unreadMessageCountByConversation(c));
    row->contentView()->setBackgroundColor(index % 2 ? QColor(246, 246, 246) : QColor(Qt::white));
    return row;
}

ui::TableViewCell* HomeConversationList::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    return rowFor(table, dataSource.value(ip.row), ip.row, true, QStringLiteral("chatListCell"));
}

void HomeConversationList::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, true);
    if (ip.row < dataSource.size())
        openConversation(dataSource.at(ip.row), false);
}

// From the list, a group is titled with its subject and the conversation is marked as read. From
// search, the title stays the chatter id, a group the client does not list is still passed on, and
// the unread count is left alone.
void HomeConversationList::openConversation(const ConversationPtr& c, bool fromSearch)
{
    QString title = c->chatter();
    if (c->isGroup() && !fromSearch) {
        bool found = false;
        for (const platform::im::Group& g : Client::shared().groupList())
            if (g.groupId == c->chatter()) {
                title = g.groupSubject;
                found = true;
                break;
            }
        if (!found)
            return; // a group the client does not list opens nothing
    }
    const auto& chat = shell::ShellScreens::shared().chat;
    // The chat factory may not be set, and it may return no screen; both end in the log line
    // below.
    ui::ViewController* screen = chat ? chat(c->chatter(), c->isGroup()) : nullptr;
    ui::NavigationController* nav = navigationController() ? navigationController() : rootNavigation(this);
    if (!screen || !nav) {
        platform::log(QStringLiteral("home: no chat screen to open"));
        // Without a navigation controller nobody has taken over the screen, so it is freed here;
        // deleting null does nothing.
        delete screen;
        return;
    }
    screen->setTitle(title);
    // Read once the chat is really open.
    if (!fromSearch)
        c->markAllMessagesAsRead(true);
    nav->pushViewController(screen, true);
}

void HomeConversationList::commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, const ui::IndexPath& ip)
{
    // The row index is checked against the full list, as rows and dataSource share the same
    // indexes from 0.
    if (style != ui::CellEditingStyle::Delete || ip.row >= dataSource.size())
        return;
    // Fetched before the removal, because the chatter id is needed to delete the conversation from
    // the client.
    const ConversationPtr c = dataSource.at(ip.row);
    Client::shared().removeConversationByChatter(c->chatter(), true, true);
    dataSource.removeAt(ip.row);
    // The list shows at most three rows: a fourth conversation may move up, so
    // the whole list reloads rather than one row going.
    table.reloadData();
}

// Matches the text against chatter ids, not against the names shown in the rows. The answer comes
// through a callback, so the list is held by a QPointer and may be gone by then.
void HomeConversationList::search(const QString& text)
{
    QVariantList ids;
    for (const ConversationPtr& c : dataSource)
        ids << c->chatter();
    QPointer<HomeConversationList> self(this);
    // The ids found are matched against this copy, so a refresh of dataSource during the search
    // cannot change what they refer to.
    const QList<ConversationPtr> all = dataSource;
    RealtimeSearchUtil::currentUtil().realtimeSearchOnMainQueue(ids, text, {}, [self, all](const QVariantList& found) {
        if (!self)
            return;
        self->searchResults.clear();
        // Keeps the order in which the helper returns the ids; the break takes one conversation
        // for each id found.
        for (const QVariant& id : found)
            for (const ConversationPtr& c : all)
                if (c->chatter() == id.toString()) {
                    self->searchResults << c;
                    break;
                }
        // resultsSource is rebuilt with one entry for each search result in the same order, so a
        // row number means the same conversation in both. It must be filled before the table
        // reloads.
        self->searchController->resultsSource.clear();
        for (const ConversationPtr& c : self->searchResults)
            self->searchController->resultsSource << c->chatter();
        self->searchController->setActive(true);
        self->searchController->searchResultsTableView()->reloadData();
    });
}

// State 1 shows the banner for a failed connection, and any other value takes it away. The view
// must be loaded first.
void HomeConversationList::networkChanged(unsigned state)
{
    if (state != 1) {
        tableView->setTableHeaderView(nullptr);
        networkStateView = nullptr;
        return;
    }
    auto* banner = new ui::View(ui::Rect(0, 0, tableView->width(), 44));
    banner->setBackgroundColor(QColor(255, 199, 199, 128));
    auto* icon = new ui::ImageView(ui::Rect(10, 12, 20, 20), banner);
    icon->setImage(ui::Image::named(QStringLiteral("messageSendFail")));
    auto* text = new ui::Label(ui::Rect(35, 0, banner->width() - 45, 44), banner);
    text->setFont(ui::Font::systemFont(15));
    text->setTextColor(Qt::gray);
    text->setText(QStringLiteral("当前网络连接失败"));
    networkStateView = banner;
    tableView->setTableHeaderView(banner);
}

// Summary panels ------------------------------------------------------------------------------

void HomeConversationList::showPushNotif()
{
    // Called for its effect: the labels are created in viewDidLoad, so the view has to be loaded
    // before they are used.
    view();
    const QString text = platform::UserDefaults::standard().stringForKey(QStringLiteral("PushNotifNum"));
    notify_content->setText(text);
    // Tests the number of characters, not the value: "99" is shown as it is, "100" becomes "N" and
    // returns before any notification is made.
    if (text.size() > 2) {
        pushNotifNum->setText(QStringLiteral("N"));
        return;
    }
    // The notification is set for ten seconds from now.
    const QDateTime fire = platform::Clock::currentDateTime().addSecs(10);
    auto& push = platform::push::PushService::shared();
    const QVariantMap info{{QStringLiteral("clockID"), QStringLiteral("myid")}};
    const QString id = push.localNotification(fire, QStringLiteral("通知内容"), 0, QStringLiteral("打开"), info);
    // Describes the same notification again, under the identifier just returned, and passes it to
    // the handler at once instead of waiting for the fire date.
    platform::push::LocalNotification note;
    note.identifier = id;
    note.fireDate = fire;
    note.alertBody = QStringLiteral("通知内容");
    note.alertAction = QStringLiteral("打开");
    note.userInfo = info;
    push.handleReceiveLocalNotification(note, QStringLiteral("clockID"), QStringLiteral("myid"));
    pushNotifNum->setText(text);
}

void HomeConversationList::showxxtNotif(const QVariant& notice)
{
    view();
    // The count is stored per user, with the user id in front of the key. Here 8 is shown as "8"
    // and 9 already as "N", a different limit from the push panel's.
    const qint64 count = platform::UserDefaults::standard().integerForKey(storedUserId() + QStringLiteral("num_xxt"));
    xxt_num->setText(count >= 9 ? QStringLiteral("N") : QString::number(count));
    const QVariantMap n = notice.toMap();
    // Anything that is not a map also ends up empty here. The count above has been updated by
    // then, and the cover goes back over the old text.
    if (n.isEmpty()) {
        xxt_sms_empty_view->setHidden(false);
        return;
    }
    xxt_title->setText(n.value(QStringLiteral("fromuname")).toString());
    xxt_re_time->setText(n.value(QStringLiteral("requestDate")).toString());
    xxt_content2->setText(n.value(QStringLiteral("content")).toString());
    xxt_sms_empty_view->setHidden(true);
}

void HomeConversationList::getNoticeListData()
{
    view();
    QPointer<HomeConversationList> self(this);
    serverclient::OAuthClient::sharedClient().getuserpushmsglist(
        QStringLiteral("0"), QStringLiteral(""), QStringLiteral("2"),
        [self](const MyNotifyList& reply) {
            // The loading sign is shared by the app, so it is taken down before the test for self;
            // otherwise it would stay up when this screen has gone.
            LoadingClass::shared().hideLoading();
            if (!self)
                return;
            if (reply.code != QLatin1String("0")) {
                LoadingClass::shared().showContent(QStringLiteral("获取数据失败"));
                return;
            }
            const bool any = !reply.msglist.isEmpty();
            // Exactly one of the two views is visible after a good reply; an error leaves them as
            // they were.
            self->xxt_notice_view->setHidden(!any);
            self->xxt_chat_empty_view->setHidden(any);
            if (any) {
                // Only the first message of the reply is shown, and first() needs the check for an
                // empty list above.
                const MyNotifyInfo& first = reply.msglist.first();
                self->notice_title->setText(first.title);
                self->notice_time->setText(first.requestdate);
                self->notice_content->setText(first.notify_content);
            }
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            LoadingClass::shared().hideLoading();
            LoadingClass::shared().showContent(QStringLiteral("通讯失败，请检查网络是否正常！"));
        });
}

void HomeConversationList::showChatList()
{
    view();
    // The count is reset and saved before the screen is looked up, so it goes to 0 even when none
    // is registered.
    platform::UserDefaults::standard().setString(QStringLiteral("0"), QStringLiteral("PushNotifNum"));
    platform::UserDefaults::standard().synchronize();
    pushNotifNum->setText(QStringLiteral("0"));
    ui::ViewController* list = shell::ShellScreens::shared().makeScreen(QStringLiteral("消息"));
    if (!list) {
        platform::log(QStringLiteral("home: no screen registered under 消息"));
        return;
    }
    // The screen is presented, not pushed, so it gets a navigation controller of its own.
    presentViewController(new ui::NavigationController(list), true);
}

} // namespace home
