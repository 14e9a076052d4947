#include "contacts/ChatListViewController.h"

#include "contacts/ContactsSupport.h"
#include "contacts/ListSearch.h"
#include "foundation/NSDateCategory.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "foundation/internal/ScreenHelpers.h"
#include "models/store/ContactCache.h"
#include "models/store/ChatDB.h"
#include "platform/core/Format.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/RefreshControl.h"

#include <QPointer>

#include <algorithm>

namespace contacts {

using platform::im::ConversationPtr;
using platform::im::MessageBodyType;
using platform::im::MessagePtr;

// --- the row ------------------------------------------------------------------------------------

ChatListCell::ChatListCell(ui::CellStyle style, const QString& reuseIdentifier) : ui::TableViewCell(style, reuseIdentifier)
{
    const double screenW = ui::PhoneWindow::shared().screenSize().width();
    imageView()->setFrame(ui::Rect(10, 7, 45, 45));
    textLabel()->setBackgroundColor(Qt::transparent);
    timeLabel = new ui::Label(ui::Rect(screenW - 120, 7, 110, 16), contentView());
    timeLabel->setFont(ui::Font::systemFont(13));
    timeLabel->setTextAlignment(ui::TextAlignment::Right);
    timeLabel->setBackgroundColor(Qt::transparent);
    unreadLabel = new ui::Label(ui::Rect(45, 0, 20, 20), contentView());
    unreadLabel->setBackgroundColor(Qt::red);
    unreadLabel->setTextColor(Qt::white);
    unreadLabel->setTextAlignment(ui::TextAlignment::Center);
    unreadLabel->setCornerRadius(10);
    unreadLabel->setClipsToBounds(true);
    unreadLabel->setHidden(true);
    detailLabel = new ui::Label(ui::Rect(65, 30, 175, 20), contentView());
    detailLabel->setFont(ui::Font::systemFont(15));
    detailLabel->setTextColor(QColor(Qt::lightGray));
    detailLabel->setBackgroundColor(Qt::transparent);
    lineView = new ui::View(ui::Rect(0, 0, screenW, 1), contentView());
    lineView->setBackgroundColor(QColor(207, 210, 213, 178));
}

void ChatListCell::setName(const QString& name)
{
    name_ = name;
    textLabel()->setText(name);
}

double ChatListCell::badgeFontSize(qint64 count)
{
    if (count <= 9)
        return 13;
    if (count <= 98)
        return 12;
    return 10;
}

void ChatListCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (!lineView)
        return; // still being built (the standard views lay the cell out as they come)
    imageView()->setFrame(ui::Rect(10, 7, 45, 45));
    textLabel()->setText(name_);
    textLabel()->setFrame(ui::Rect(65, 7, 175, 20));
    detailLabel->setText(detailMsg);
    timeLabel->setText(time);
    if (unreadCount <= 0) {
        unreadLabel->setHidden(true);
    } else {
        unreadLabel->setFont(ui::Font::systemFont(badgeFontSize(unreadCount)));
        unreadLabel->setHidden(false);
        contentView()->bringSubviewToFront(unreadLabel);
        unreadLabel->setText(QString::number(unreadCount));
    }
    const ui::Rect l = lineView->frame();
    lineView->setFrame(ui::Rect(l.x(), contentView()->bounds().height() - 1, l.width(), l.height()));
}

void ChatListCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    if (!unreadLabel->isHidden())
        unreadLabel->setBackgroundColor(Qt::red);
}

void ChatListCell::setHighlighted(bool highlighted, bool animated)
{
    ui::TableViewCell::setHighlighted(highlighted, animated);
    if (!unreadLabel->isHidden())
        unreadLabel->setBackgroundColor(Qt::red);
}

// --- summaries ------------------------------------------------------------------------------------

QString ConversationSummary::subTitle(const MessagePtr& latest)
{
    if (!latest || latest->messageBodies.isEmpty())
        return QStringLiteral("");
    const auto& body = latest->messageBodies.last();
    switch (body.type) {
    case MessageBodyType::Text: return body.text;
    case MessageBodyType::Image: return QStringLiteral("[图片]");
    case MessageBodyType::Location: return QStringLiteral("[位置]");
    case MessageBodyType::Voice: return QStringLiteral("[声音]");
    default: return QStringLiteral("");
    }
}

QString ConversationSummary::detail(const ConversationPtr& c, const MessagePtr& latest)
{
    const QString summary = subTitle(latest);
    if (!c || !c->isGroup() || !latest)
        return summary;
    QString sender;
    const QString from = latest->groupSenderName.isEmpty() ? latest->from : latest->groupSenderName;
    if (from == owner()) {
        sender = QStringLiteral("我");
    } else {
        ChatDB db;
        db.createDataBase();
        sender = db.findNameChatWithfriendid(from, owner(), c->chatter()).name;
    }
    if (sender.isEmpty())
        return summary;
    return platform::stringWithFormat(QStringLiteral("%@:%@"), {sender, summary});
}

QList<ConversationPtr> sortConversations(QList<ConversationPtr> conversations)
{
    struct Keyed {
        qint64 time;
        ConversationPtr c;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(conversations.size()));
    for (const auto& c : conversations) {
        const MessagePtr m = c ? c->latestMessage() : nullptr;
        keyed.push_back({m ? m->timestamp : 0, c});
    }
    // Strictly newest first; equal times keep the client's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.time > b.time; });
    QList<ConversationPtr> out;
    out.reserve(qsizetype(keyed.size()));
    for (auto& k : keyed)
        out << k.c;
    return out;
}

// --- the list ------------------------------------------------------------------------------------

ChatListViewController::ChatListViewController() = default;

ChatListViewController::~ChatListViewController() { unregisterNotifications(); }

void ChatListViewController::registerNotifications()
{
    unregisterNotifications();
    im().addDelegate(this);
    registered_ = true;
}

void ChatListViewController::unregisterNotifications()
{
    if (registered_)
        platform::im::Client::shared().removeDelegate(this);
    registered_ = false;
}

void ChatListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("会话"));
    const double w = view()->bounds().width();
    search_ = new ListSearch(this, ui::Rect(0, 0, w, 44), QStringLiteral("搜索"));
    view()->addSubview(search_->bar());
    const double barH = search_->bar()->frame().height();
    table_ = new ui::TableView(ui::Rect(0, barH, w, view()->bounds().height() - barH), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesHeight(true);
    table_->setAutoresizesWidth(true);
    table_->setBackgroundColor(Qt::white);
    table_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    table_->setTableFooterView(new ui::View());
    table_->setDataSource(this);
    table_->setDelegate(this);
    refresh_ = new ui::RefreshHeader(table_);
    QPointer<ChatListViewController> self(this);
    refresh_->onRefresh = [self] {
        if (!self)
            return;
        self->refreshDataSource();
        self->refresh_->endRefreshing();
    };
    // Results hold the conversations themselves: the list re-sorts as
    // messages come, so a row number would open another chat.
    search_->source = [this] {
        QVariantList items;
        for (const ConversationPtr& c : dataSource)
            if (c)
                items << QVariant::fromValue(c);
        return items;
    };
    search_->selector = [](const QVariant& item) {
        const ConversationPtr c = item.value<ConversationPtr>();
        return c ? c->chatter() : QString();
    };
    search_->cell = [this](ui::TableView& t, const QVariant& item, int row) {
        auto* cell = static_cast<ChatListCell*>(t.dequeueReusableCell(QStringLiteral("ChatListCell")));
        if (!cell)
            cell = new ChatListCell(ui::CellStyle::Default, QStringLiteral("ChatListCell"));
        fill(cell, item.value<ConversationPtr>(), row, true);
        return cell;
    };
    // Result rows are the list's own, as high.
    search_->controller()->heightForRowAtIndexPathCompletion = [](ui::TableView&, const ui::IndexPath&) {
        return ChatListCell::heightForRow();
    };
    search_->picked = [this](const QVariant& item) {
        // Read once opened, as from a row of the list: its badge goes, here and in the results.
        const ConversationPtr c = item.value<ConversationPtr>();
        if (c && openChat(this, c->chatter(), c->isGroup(), c->chatter()))
            c->markAllMessagesAsRead(true);
    };
    navigationItem()->setLeftBarButtonItem(imageBarButton(QStringLiteral("back.png"), QStringLiteral("返回"), 23, 23, [self] {
        if (self)
            self->backPage();
    }));
    const QStringList mutual = mutualFriendNames();
    if (!mutual.isEmpty())
        getContactList_byUser(mutual.join(QLatin1Char(',')));
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    warning_ = new ui::Label(QStringLiteral("您还没有会话"), ui::Rect(0, screen.height() / 2 - 100, screen.width(), 20), view());
    warning_->setFont(ui::Font::boldSystemFont(14));
    warning_->setTextColor(QColor(100, 100, 100));
    warning_->setTextAlignment(ui::TextAlignment::Center);
    warning_->setHidden(true);
}

void ChatListViewController::viewWillAppear(bool animated)
{
    BaseScreen::viewWillAppear(animated);
    refreshDataSource();
    registerNotifications();
    // The connection state as it is now; later changes come as events.
    networkChanged(im().isLoggedIn() && !im().isConnected() ? platform::im::ConnectionState::Disconnected
                                                            : platform::im::ConnectionState::Connected);
}

void ChatListViewController::viewWillDisappear(bool animated)
{
    BaseScreen::viewWillDisappear(animated);
    unregisterNotifications();
}

QList<ConversationPtr> ChatListViewController::loadDataSource() const { return sortConversations(im().conversations()); }

void ChatListViewController::refreshDataSource()
{
    dataSource = loadDataSource();
    if (table_)
        table_->reloadData();
    // The results show the same conversations' badges.
    if (search_ && search_->controller()->isActive())
        search_->controller()->searchResultsTableView()->reloadData();
    UIViewControllerHUD::hideHud(this);
    if (warning_)
        warning_->setHidden(!dataSource.isEmpty());
}

void ChatListViewController::fill(ChatListCell* cell, const ConversationPtr& c, int row, bool inResults)
{
    if (!c)
        return;
    const MessagePtr latest = c->latestMessage();
    const QString id = c->chatter();
    const bool oneToOne = c->conversationType() == platform::im::ConversationType::Chat;
    QString name = id;
    if (oneToOne && !inResults) {
        const QString nick = ContactCache::getUserNickName(id);
        if (!nick.isEmpty())
            name = nick;
    } else if (!oneToOne) {
        if (const auto g = joinedGroup(id))
            name = g->groupSubject;
    }
    cell->setName(name);
    const QString placeholder = oneToOne ? QStringLiteral("chatListCellHead.png") : QStringLiteral("groupHeader.png");
    if (inResults) {
        cell->imageView()->setImageNamed(placeholder);
        cell->detailMsg = ConversationSummary::subTitle(latest);
    } else {
        setAvatar(cell->imageView(), ContactCache::getUserHeadurl(id), placeholder);
        cell->imageView()->setCornerRadius(23);
        cell->imageView()->setClipsToBounds(true);
        cell->detailMsg = ConversationSummary::detail(c, latest);
    }
    cell->time = latest ? NSDateCategory::formattedTimeFromTimeInterval(latest->timestamp) : QStringLiteral("");
    cell->unreadCount = c->unreadMessagesCount();
    cell->contentView()->setBackgroundColor(row % 2 == 1 ? QColor(246, 246, 246) : QColor(Qt::white));
    cell->setNeedsLayout();
}

ui::TableViewCell* ChatListViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    auto* cell = static_cast<ChatListCell*>(t.dequeueReusableCell(QStringLiteral("chatListCell")));
    if (!cell)
        cell = new ChatListCell(ui::CellStyle::Default, QStringLiteral("chatListCell"));
    fill(cell, dataSource.value(ip.row), ip.row, false);
    return cell;
}

void ChatListViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    const ConversationPtr c = dataSource.value(ip.row);
    if (!c)
        return;
    const QString id = c->chatter();
    if (c->isGroup()) {
        const auto g = joinedGroup(id);
        // A group the user is no longer in has no chat to open.
        if (!g)
            return;
        if (openChat(this, id, true, groupChatTitle(*g)))
            c->markAllMessagesAsRead(true);
        return;
    }
    if (!buddy(id)) {
        delete_id = id;
        (new ui::AlertView(QStringLiteral("此用户已与您解除好友关系，是否删除？"), QStringLiteral(""), this,
                           QStringLiteral("取消"), {QStringLiteral("确定")}))
            ->show();
        return;
    }
    const QString name = cachedFriendName(id);
    if (openChat(this, id, false, name.isEmpty() ? id : name))
        c->markAllMessagesAsRead(true);
}

void ChatListViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    if (buttonIndex == alert.cancelButtonIndex() || delete_id.isEmpty())
        return;
    im().removeConversationByChatter(delete_id, true, true);
    refreshDataSource();
}

void ChatListViewController::commitEditingStyle(ui::TableView& t, ui::CellEditingStyle, const ui::IndexPath& ip)
{
    const ConversationPtr c = dataSource.value(ip.row);
    if (!c)
        return;
    im().removeConversationByChatter(c->chatter(), true, true);
    dataSource.removeAt(ip.row);
    t.deleteRows({ip}, ui::RowAnimation::Fade);
}

void ChatListViewController::getContactList_byUser(const QString& ids)
{
    QPointer<ChatListViewController> self(this);
    renewFriendNames(ids, [self] {
        if (self && self->table_)
            self->table_->reloadData();
    });
}

ui::View* ChatListViewController::networkStateView()
{
    if (!network_) {
        const double w = table_ ? table_->bounds().width() : view()->bounds().width();
        network_ = new ui::View(ui::Rect(0, 0, w, 44));
        network_->setBackgroundColor(QColor(255, 199, 199, 128));
        auto* icon = new ui::ImageView(ui::Rect(10, (44 - 20) / 2, 20, 20), network_);
        icon->setImageNamed(QStringLiteral("messageSendFail.png"));
        auto* label = new ui::Label(QStringLiteral("当前网络连接失败"), ui::Rect(35, 0, w - 45, 44), network_);
        label->setFont(ui::Font::systemFont(15));
        label->setTextColor(Qt::gray);
        label->setBackgroundColor(Qt::transparent);
    }
    return network_;
}

void ChatListViewController::networkChanged(platform::im::ConnectionState state)
{
    if (!table_)
        return;
    if (state == platform::im::ConnectionState::Disconnected) {
        table_->setTableHeaderView(networkStateView());
    } else if (network_ && table_->tableHeaderView() == network_) {
        table_->setTableHeaderView(nullptr); // made again at the next loss
    }
}

void ChatListViewController::backPage() { foundation::dismissPresentation(this); }

} // namespace contacts
