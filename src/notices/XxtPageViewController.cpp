#include "notices/XxtPageViewController.h"

#include "foundation/Common.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "foundation/hud/LoadingClass.h"
#include "models/session/LoginCache.h"
#include "notices/NoticeCells.h"
#include "notices/NoticeDetails.h"
#include "notices/NoticeSupport.h"
#include "notices/RecipientPickers.h"
#include "notices/SMSSearchViewController.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/TabBarController.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/QKHttpTool.h"

namespace notices {

namespace {
const QString kPageSize = QStringLiteral("20");
const QString kDown = QStringLiteral("DOWN");
const QString kEmpty = QString(QLatin1String(""));

serverclient::OAuthClient& client() { return serverclient::OAuthClient::sharedClient(); }
LoadingClass& hud() { return LoadingClass::shared(); }
platform::NotificationCenter& center() { return platform::NotificationCenter::defaultCenter(); }

struct MenuEntry {
    const char16_t* title;
    const char* image;
};
// By position of the rights array.
const MenuEntry kMenu[7] = {
    {u"班级通知", "xxt_bjdx"},     {u"群发家长通知", "xxt_jzqfdx"}, {u"群发办公通知", "xxt_qtjsdx"},
    {u"办公通知", "xxt_jsfzdx"},   {u"学生分组通知", "xxt_bbjsdx"}, {u"本班教师通知", "xxt_bbjsdx"},
    {u"联系老师", "xxt_bbjsdx"},
};

//! The most notices a box's offline copy keeps. A first page is twenty; a
//! server that sends thousands for it would otherwise have each of them
//! archived into the settings, which are rewritten whole at every change.
constexpr qsizetype kOfflineCopyLimit = 200;

template <class Row>
QVariantList archived(const QList<Row>& rows)
{
    return models::archive::archivedList(rows.first(qMin(rows.size(), kOfflineCopyLimit)));
}
} // namespace

XxtPageViewController::XxtPageViewController()
{
    NoticeDefaults::set(keys::sms_startTime, kEmpty);
}

XxtPageViewController::~XxtPageViewController() { center().removeObserver(this); }

QString XxtPageViewController::menuTitle(int position)
{
    if (position < 0 || position >= 7)
        return {};
    return QString::fromUtf16(kMenu[position].title);
}

QString XxtPageViewController::menuImage(const QString& title)
{
    for (const MenuEntry& e : kMenu)
        if (title == QString::fromUtf16(e.title))
            return QString::fromLatin1(e.image);
    return {};
}

bool XxtPageViewController::current(int mode, quint64 generation) const
{
    return mode == cur_bt && generation == generation_;
}

int XxtPageViewController::rowCount() const
{
    if (cur_bt == NoticeBoxInbox)
        return int(receivedRows.size());
    if (cur_bt == NoticeBoxSent)
        return int(sentRows.size());
    return 0;
}

// --- screen -------------------------------------------------------------------

void XxtPageViewController::viewDidLoad()
{
    view()->setBackgroundColor(QColor(242, 242, 242));
    const double W = screenWidth();
    // Header and table sit below the bars (placed when the screen shows).
    content_ = new ui::View(ui::Rect(0, 0, W, screenHeight()), view());
    content_->setBackgroundColor(Qt::transparent);
    ui::View* v = content_;

    // The three box buttons and their separators share the screen's width as
    // they share the 320 points of the narrow phone.
    const double k = W / 320;
    img_1 = new ui::ImageView(ui::Rect(16 * k, 9, 97 * k, 37), v);
    img_2 = new ui::ImageView(ui::Rect(113.3 * k, 9, 97 * k, 37), v);
    img_3 = new ui::ImageView(ui::Rect(209 * k, 9, 97 * k, 37), v);
    auto makeButton = [v](const ui::Rect& frame, std::function<void()> action) {
        auto* b = new ui::Button(ui::ButtonType::Custom, v);
        b->setFrame(frame);
        b->setFont(ui::Font::boldSystemFont(14));
        b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
        return b;
    };
    bt1 = makeButton(img_1->frame(), [this] { bt1_click(); });
    bt2 = makeButton(img_2->frame(), [this] { bt2_click(); });
    bt3 = makeButton(img_3->frame(), [this] { bt3_click(); });
    bt2->setTitle(QStringLiteral("收件箱"));
    bt3->setTitle(QStringLiteral("发件箱"));
    separateLine1 = new ui::Label(ui::Rect(113 * k, 9, 0.7, 37), v);
    separateLine2 = new ui::Label(ui::Rect(209 * k, 9, 0.7, 37), v);
    for (ui::Label* line : {separateLine1, separateLine2})
        line->setBackgroundColor(QColor(78, 188, 211));
    m_role = NoticeDefaults::text(keys::roleid);
    refreshHeaderArt();

    listTableView = new ui::TableView(ui::Rect(0, 52, W, screenHeight() - 165), ui::TableViewStyle::Plain, v);
    listTableView->setDataSource(this);
    listTableView->setDelegate(this);
    listTableView->setSeparatorColor(Qt::transparent);
    listTableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
    listTableView->setContentInset(ui::EdgeInsets{0, 0, -10, 0});
    listTableView->setBackgroundColor(QColor(242, 242, 242));

    m_ReceCommentViewtype = 0;
    dtype = kEmpty;
    m_msgId = QStringLiteral("0");
    page_show();

    center().addObserver(this, QStringLiteral("NotificationReceieveNewMessage"),
                         [this](const platform::Notification&) { receiveNewMsg(); });

    m_warningLabel = new ui::Label(ui::Rect(0, screenHeight() / 2 - 100, W, 20), v);
    m_warningLabel->setFont(ui::Font::boldSystemFont(14));
    m_warningLabel->setText(QStringLiteral("暂无更多信息"));
    m_warningLabel->setTextAlignment(ui::TextAlignment::Center);
    m_warningLabel->setHidden(true);

    setupRefresh();
}

void XxtPageViewController::viewWillAppear(bool animated)
{
    if (content_)
        content_->setFrame(ui::Rect(0, contentTop(this), screenWidth(), screenHeight()));
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    sendRequestToGetRightOfSendNotice();
    sendRequestToGetUnreadSMSNumber();
}

void XxtPageViewController::viewDidAppear(bool animated)
{
    m_role = NoticeDefaults::text(keys::roleid);
    m_ReceCommentViewtype = 0;
    if (NoticeDefaults::flag(keys::SendMsgOk)) {
        NoticeDefaults::setBool(keys::SendMsgOk, false);
        bt3_click();
        return;
    }
    if (m_firstShowReceiveBox) {
        m_firstShowReceiveBox = false;
        bt2_click();
    }
    center().postNotificationName(QStringLiteral("NotificationShowSearchButton"),
                                  cur_bt == NoticeBoxSendMenu ? QStringLiteral("noshow") : QStringLiteral("show"));
    const QString start = NoticeDefaults::text(keys::sms_startTime);
    const QString type = NoticeDefaults::text(keys::sms_startTime_type);
    if (!(start.isEmpty() && !start.isNull()) && type == QLatin1String("1")) {
        receivedRows.clear();
        sentRows.clear();
        // The list lets the old rows go with them: it would otherwise ask
        // for cells of rows no longer there while the search is on its way.
        showRows();
        ++generation_;
        NoticeDefaults::set(keys::sms_startTime_type, QStringLiteral("0"));
        search_flag = true;
        m_msgId = QStringLiteral("0");
        dtype = kEmpty;
        page_show();
    }
}

void XxtPageViewController::refreshHeaderArt()
{
    if (!img_1)
        return;
    const bool parent = m_role == QLatin1String("P_USER");
    const bool menu = cur_bt == NoticeBoxSendMenu;
    img_1->setImageNamed(parent ? (menu ? "sms_lxls_p" : "sms_lxls_n") : (menu ? "sms_qf_p" : "sms_qf_n"));
    img_2->setImageNamed(cur_bt == NoticeBoxInbox ? "sms_sjx_p" : "sms_sjx_n");
    img_3->setImageNamed(cur_bt == NoticeBoxSent ? "sms_fjx_p" : "sms_fjx_n");
    bt1->setTitle(parent ? QStringLiteral("联系老师") : QStringLiteral("群发"));
    const QColor on(255, 255, 255), off(60, 60, 60);
    bt1->setTitleColor(menu ? on : off);
    bt2->setTitleColor(cur_bt == NoticeBoxInbox ? on : off);
    bt3->setTitleColor(cur_bt == NoticeBoxSent ? on : off);
}

namespace {
//! The boxes' bottom inset of -10 hides the grey gap under their last
//! notice; the menu's rows have no gap, and its last row shows whole. Only
//! those 10 points move: the pull controls' own insets stay.
void fitListInset(ui::TableView* list, bool menu)
{
    if (!list || list->property("menuInset").toBool() == menu)
        return;
    ui::EdgeInsets inset = list->contentInset();
    inset.bottom += menu ? 10 : -10;
    list->setContentInset(inset);
    list->setProperty("menuInset", menu);
}
} // namespace

void XxtPageViewController::bt1_click()
{
    m_isDeleteMessage = false;
    cur_bt = NoticeBoxSendMenu;
    ++generation_;
    fitListInset(listTableView, cur_bt == NoticeBoxSendMenu);
    if (listTableView)
        listTableView->reloadData();
    center().postNotificationName(QStringLiteral("NotificationShowSearchButton"), QStringLiteral("noshow"));
    if (m_warningLabel)
        m_warningLabel->setHidden(true);
    refreshHeaderArt();
}

void XxtPageViewController::boxButton(int mode)
{
    m_isDeleteMessage = false;
    receivedRows.clear();
    sentRows.clear();
    ++generation_;
    center().postNotificationName(QStringLiteral("NotificationShowSearchButton"), QStringLiteral("show"));
    cur_bt = mode;
    m_ReceCommentViewtype = 0;
    m_msgId = QStringLiteral("0");
    dtype = kEmpty;
    search_flag = false;
    refreshHeaderArt();
    fitListInset(listTableView, cur_bt == NoticeBoxSendMenu);
    if (listTableView)
        listTableView->reloadData();
    page_show();
}

void XxtPageViewController::bt2_click() { boxButton(NoticeBoxInbox); }
void XxtPageViewController::bt3_click() { boxButton(NoticeBoxSent); }

void XxtPageViewController::receiveNewMsg()
{
    sendRequestToGetUnreadSMSNumber();
    if (bt2)
        bt2->setSelected(true);
    bt2_click();
}

void XxtPageViewController::setupRefresh()
{
    if (!listTableView)
        return;
    if (!header_) {
        header_ = new ui::RefreshHeader(listTableView, QStringLiteral("table"));
        header_->onRefresh = [this] { headerRereshing(); };
    }
    if (!footer_) {
        footer_ = new ui::RefreshFooter(listTableView);
        footer_->onRefresh = [this] { footerRereshing(); };
    }
    header_->endRefreshing();
    header_->beginRefreshing();
}

void XxtPageViewController::endHeader()
{
    if (header_)
        header_->endRefreshing();
}

void XxtPageViewController::searchxxtAction()
{
    NoticeDefaults::set(keys::submit_search_data, kEmpty);
    enterSearchVC();
}

void XxtPageViewController::enterSearchVC()
{
    auto* nav = new ui::NavigationController(new SMSSearchViewController);
    presentViewController(nav, true);
}

// --- lists --------------------------------------------------------------------

void XxtPageViewController::page_show()
{
    if (cur_bt == NoticeBoxInbox) {
        if (search_flag)
            sendRequestToSearchMsgOfReceiveBox(m_msgId, kPageSize, dtype);
        else
            getReceiveBoxMessageList(m_msgId, kPageSize, dtype);
    } else if (cur_bt == NoticeBoxSent) {
        if (search_flag)
            getSearchSendSMSList(m_msgId, kPageSize, dtype);
        else
            getSendSMSList(m_msgId, kPageSize, dtype);
    }
}

void XxtPageViewController::getReceiveBoxMessageList(const QString& msgId, const QString& size, const QString& direction)
{
    if (Common::isHasNetWork()) {
        sendRequestToGetRecevieSMSList(msgId, size, direction);
        return;
    }
    showOfflineCopy(receivedRows, keys::inboxCopy, direction);
}

template <typename Info>
void XxtPageViewController::showOfflineCopy(QList<Info>& rows, const QString& copyKey, const QString& direction)
{
    hud().showContent(texts::transportNoMark);
    if (direction == kDown)
        return;
    const QString userid = NoticeDefaults::text(keys::userid);
    rows = models::archive::unarchivedList<Info>(NoticeDefaults::object(offlineCopyKey(copyKey, userid)).toList());
    if (m_warningLabel && !rows.isEmpty())
        m_warningLabel->setHidden(true);
    showRows();
    endHeader();
}

void XxtPageViewController::getSendSMSList(const QString& msgId, const QString& size, const QString& direction)
{
    if (Common::isHasNetWork()) {
        sendRequestToGetSendSMSList(msgId, size, direction);
        return;
    }
    showOfflineCopy(sentRows, keys::sentCopy, direction);
}

bool XxtPageViewController::listReplyUsable(int mode, quint64 generation, const QString& code)
{
    if (!current(mode, generation)) {
        endHeader();
        return false;
    }
    if (code != QLatin1String("0")) {
        hud().showContent(texts::failedData);
        endHeader();
        return false;
    }
    return true;
}

void XxtPageViewController::sendRequestToGetRecevieSMSList(const QString& msgId, const QString& size,
                                                           const QString& direction)
{
    hud().showLoading(texts::loading);
    const QString userid = NoticeDefaults::text(keys::userid);
    QPointer<XxtPageViewController> self(this);
    const quint64 gen = generation_;
    const int append = m_ReceCommentViewtype;
    track(client().getRecevieSMSList(
        userid, msgId, direction, size,
        [self, gen, append, userid](const RecevieSMSList& reply) {
            hud().hideLoading();
            if (!self || !self->listReplyUsable(NoticeBoxInbox, gen, reply.code))
                return;
            if (!reply.list.isEmpty() && append == 0) {
                NoticeDefaults::setObject(platform::stringWithFormat(QStringLiteral("%@num_xxt"), {userid}), 0);
                NoticeDefaults::set(platform::stringWithFormat(QStringLiteral("%@xxt_id"), {userid}),
                                    reply.list.first().sms_id);
                NoticeDefaults::synchronize();
                center().postNotificationName(QStringLiteral("ShowxxtNotifNotification"), reply.list.first().sms_id);
            }
            self->m_ReceCommentViewtype = append;
            self->goReceList(reply.list);
        },
        listRequestFailed(texts::transport)), append);
}

void XxtPageViewController::sendRequestToGetSendSMSList(const QString& msgId, const QString& size,
                                                        const QString& direction)
{
    hud().showLoading(texts::loading);
    const QString userid = NoticeDefaults::text(keys::userid);
    QPointer<XxtPageViewController> self(this);
    const quint64 gen = generation_;
    const int append = m_ReceCommentViewtype;
    const int pageSize = size.toInt();
    track(client().getSendSMSList(
        userid, msgId, direction, size,
        [self, gen, append, pageSize](const SendSMSList& reply) {
            hud().hideLoading();
            if (!self || !self->listReplyUsable(NoticeBoxSent, gen, reply.code))
                return;
            QList<SendSMSListInfo> list = reply.list;
            // Only a page shorter than what was asked for is the last one.
            if (!list.isEmpty())
                list.last().isLastSendSMS = list.size() < pageSize;
            self->m_ReceCommentViewtype = append;
            self->goReceList(list);
        },
        listRequestFailed(texts::transportNoMark)), append);
}

template <typename Reply>
void XxtPageViewController::showSearchReply(int mode, quint64 generation, int append, const Reply& reply)
{
    if (current(mode, generation) && search_flag) {
        if (reply.code == QLatin1String("0")) {
            m_ReceCommentViewtype = append;
            goReceList(reply.list);
        } else {
            hud().showContent(texts::failedData);
        }
    }
    endHeader();
}

void XxtPageViewController::sendRequestToSearchMsgOfReceiveBox(const QString& msgId, const QString& size,
                                                               const QString& direction)
{
    hud().showLoading(texts::loading);
    QPointer<XxtPageViewController> self(this);
    const quint64 gen = generation_;
    const int append = m_ReceCommentViewtype;
    track(client().getQueryRecevieSMSList(
        NoticeDefaults::text(keys::userid), msgId, direction, size, NoticeDefaults::text(keys::sms_startTime),
        NoticeDefaults::text(keys::sms_endTime), NoticeDefaults::text(keys::sms_searchKey),
        [self, gen, append](const RecevieSMSList& reply) {
            hud().hideLoading();
            if (self)
                self->showSearchReply(NoticeBoxInbox, gen, append, reply);
        },
        listRequestFailed(texts::transport)), append);
}

void XxtPageViewController::getSearchSendSMSList(const QString& msgId, const QString& size, const QString& direction)
{
    hud().showLoading(texts::loading);
    QPointer<XxtPageViewController> self(this);
    const quint64 gen = generation_;
    const int append = m_ReceCommentViewtype;
    track(client().getSearchSendSMSList(
        NoticeDefaults::text(keys::userid), msgId, direction, size, NoticeDefaults::text(keys::sms_startTime),
        NoticeDefaults::text(keys::sms_endTime), NoticeDefaults::text(keys::sms_searchKey),
        [self, gen, append](const SendSMSList& reply) {
            hud().hideLoading();
            if (self)
                self->showSearchReply(NoticeBoxSent, gen, append, reply);
        },
        listRequestFailed(texts::transport)), append);
}

void XxtPageViewController::track(const std::shared_ptr<serverclient::JSONReplyOperation>& request, int append)
{
    std::erase_if(listRequests_, [](const auto& r) { return r.expired(); });
    if (append == 0) {
        for (const auto& earlier : listRequests_)
            if (auto op = earlier.lock())
                op->cancel();
        listRequests_.clear();
    }
    if (request)
        listRequests_.push_back(request);
}

bool XxtPageViewController::listPending() const
{
    return std::any_of(listRequests_.begin(), listRequests_.end(), [](const auto& r) {
        const auto op = r.lock();
        return op && !op->isCancelled();
    });
}

serverclient::JSONReplyOperation::Failure XxtPageViewController::listRequestFailed(const QString& hint)
{
    QPointer<XxtPageViewController> self(this);
    return [self, hint](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
        hud().hideLoading();
        hud().showContent(hint);
        if (self)
            self->endHeader();
    };
}

void XxtPageViewController::showRows()
{
    if (listTableView)
        listTableView->reloadData();
}

namespace {
// Puts a page into the rows of one box; true when the rows were replaced by
// a non-empty first page (which then becomes the box's offline copy).
template <class Row>
bool takePage(QList<Row>& rows, const QList<Row>& list, bool append, bool deleting, ui::Label* warning)
{
    if (append) {
        rows.append(list);
        if (list.isEmpty() && !deleting)
            LoadingClass::shared().showContent(QStringLiteral("已没有更多数据"));
        return false;
    }
    rows.clear();
    if (list.isEmpty()) {
        if (warning)
            warning->setHidden(false);
        return false;
    }
    if (warning)
        warning->setHidden(true);
    rows = list;
    return true;
}
} // namespace

void XxtPageViewController::goReceList(const QList<RecevieSMSListInfo>& list)
{
    endHeader();
    if (cur_bt != NoticeBoxInbox)
        return;
    if (takePage(receivedRows, list, m_ReceCommentViewtype == 1, m_isDeleteMessage, m_warningLabel) && !search_flag)
        NoticeDefaults::setObject(offlineCopyKey(keys::inboxCopy, NoticeDefaults::text(keys::userid)), archived(list));
    showRows();
}

void XxtPageViewController::goReceList(const QList<SendSMSListInfo>& list)
{
    endHeader();
    if (cur_bt != NoticeBoxSent)
        return;
    if (takePage(sentRows, list, m_ReceCommentViewtype == 1, m_isDeleteMessage, m_warningLabel) && !search_flag)
        NoticeDefaults::setObject(offlineCopyKey(keys::sentCopy, NoticeDefaults::text(keys::userid)), archived(list));
    showRows();
}

void XxtPageViewController::headerRereshing()
{
    m_msgId = QStringLiteral("0");
    dtype = kEmpty;
    m_isDeleteMessage = false;
    m_ReceCommentViewtype = 0;
    if (cur_bt == NoticeBoxSendMenu)
        sendRequestToGetRightOfSendNotice();
    else if (search_flag)
        page_show();
    else if (cur_bt == NoticeBoxInbox)
        getReceiveBoxMessageList(QStringLiteral("0"), kPageSize, kEmpty);
    else if (cur_bt == NoticeBoxSent)
        getSendSMSList(QStringLiteral("0"), kPageSize, kEmpty);
}

void XxtPageViewController::footerRereshing()
{
    m_isDeleteMessage = false;
    auto end = [this] {
        if (footer_)
            footer_->endRefreshing();
    };
    if (cur_bt != NoticeBoxSendMenu && rowCount() == 0) {
        end();
        return;
    }
    m_ReceCommentViewtype = 1;
    dtype = kDown;
    if (cur_bt == NoticeBoxInbox) {
        m_msgId = receivedRows.last().sms_id;
        page_show();
    } else if (cur_bt == NoticeBoxSent) {
        m_msgId = sentRows.last().sms_id;
        if (sentRows.last().isLastSendSMS)
            hud().showContent(QStringLiteral("已没有更多数据"));
        else
            page_show();
    } else {
        page_show();
    }
    end();
}

void XxtPageViewController::deleteMsg(int section)
{
    const int mode = cur_bt;
    if (section < 0 || section >= rowCount())
        return;
    const QString id = mode == NoticeBoxInbox ? receivedRows[section].sms_id : sentRows[section].sms_id;
    QPointer<XxtPageViewController> self(this);
    const quint64 gen = generation_;
    auto done = [self, mode, gen, id](serverclient::JSONReplyOperation*, const QVariantMap& reply) {
        if (models::fill::intValue(reply.value(QStringLiteral("code"))) != 0) {
            hud().showContent(models::fill::toText(reply.value(QStringLiteral("msg"))));
            return;
        }
        if (!self || !self->current(mode, gen))
            return;
        self->m_isDeleteMessage = true;
        // The row goes by its notice id: other rows may have come or gone meanwhile.
        if (mode == NoticeBoxInbox)
            self->receivedRows.removeIf([&](const RecevieSMSListInfo& r) { return r.sms_id == id; });
        else
            self->sentRows.removeIf([&](const SendSMSListInfo& r) { return r.sms_id == id; });
        self->showRows();
        if (!self->search_flag) {
            self->m_ReceCommentViewtype = 1;
            self->dtype = kDown;
            if (self->rowCount() > 0) {
                if (mode == NoticeBoxInbox) {
                    self->m_msgId = self->receivedRows.last().sms_id;
                    self->sendRequestToGetRecevieSMSList(self->m_msgId, QStringLiteral("1"), kDown);
                } else {
                    self->m_msgId = self->sentRows.last().sms_id;
                    self->sendRequestToGetSendSMSList(self->m_msgId, QStringLiteral("1"), kDown);
                }
            }
        }
        if (mode == NoticeBoxInbox)
            self->sendRequestToGetUnreadSMSNumber();
    };
    auto failed = [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
        hud().showContent(QStringLiteral("请求出错，请稍后再试"));
    };
    if (mode == NoticeBoxInbox)
        serverclient::QKHttpTool::sharedTool().deleteMessageOfReceiveBox(id, done, failed);
    else
        serverclient::QKHttpTool::sharedTool().deleteMessageOfSendBox(id, done, failed);
}

// --- unread count and opening ---------------------------------------------------

void XxtPageViewController::sendRequestToGetUnreadSMSNumber()
{
    QPointer<XxtPageViewController> self(this);
    client().getUnreadSMSNumber(
        [self](const UnreadModel& reply) {
            if (reply.code != QLatin1String("0"))
                return;
            const qint64 count = qMax<qint64>(0, reply.numberCount.toLongLong());
            NoticeDefaults::set(keys::unreadCountNumber, QString::number(count));
            if (self) {
                self->receviePushNum = count;
                self->showBadge();
            }
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hud().hideLoading();
            hud().showContent(texts::transport);
        });
}

void XxtPageViewController::showBadge()
{
    const qint64 n = receviePushNum;
    tabBarItem()->setBadgeValue(n < 1 ? QString() : n > 9 ? QStringLiteral("9+") : QString::number(n));
    ui::Application::setApplicationIconBadgeNumber(int(std::clamp<qint64>(n, 0, qint64(1) << 30)));
}

void XxtPageViewController::sendRequestToReadMessage(const RecevieSMSListInfo& notice)
{
    client().setpushmsgstatus(
        idText(notice.sms_id), NoticeDefaults::text(keys::userid), QStringLiteral("0"),
        [](const serverclient::ResultMsg& reply) {
            if (reply.code != QLatin1String("0"))
                platform::log(platform::stringWithFormat(QStringLiteral("已读状态报告err：%@"), {reply.msg}));
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hud().hideLoading();
            hud().showContent(texts::transport);
        });
}

void XxtPageViewController::enterReceiveMsgDetail(const RecevieSMSListInfo& notice)
{
    ui::NavigationController* nav = rootNavigation(this);
    if (!nav)
        return;
    static const QStringList votes = {QStringLiteral("VOTES_GROUPS_PUSHMSG"), QStringLiteral("VOTES_SCHOOLS_PUSHMSG"),
                                      QStringLiteral("VOTES_GRADES_PUSHMSG")};
    if (votes.contains(notice.msgType)) {
        if (voteDetailMaker())
            if (ui::ViewController* detail = voteDetailMaker()(notice.modulevalue, notice.usergroupid))
                nav->pushViewController(detail, true);
        return;
    }
    auto* detail = new ReceviceSMSDetailViewController;
    detail->recevieSMS = notice;
    nav->pushViewController(detail, true);
}

void XxtPageViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (cur_bt == NoticeBoxSendMenu) {
        table.deselectRow(ip, true);
        if (ip.row >= 0 && ip.row < m_sendSmsList.size())
            startFlow(m_sendSmsList[ip.row]);
        return;
    }
    if (ui::TableViewCell* cell = table.cellForRow(ip))
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
    if (cur_bt == NoticeBoxInbox) {
        if (ip.section < 0 || ip.section >= receivedRows.size())
            return;
        RecevieSMSListInfo& notice = receivedRows[ip.section];
        const int age = ageInDays(notice.requestDate, platform::Clock::currentDateTime().date());
        if (age < 3 && notice.returnstatus.isEmpty()) {
            receviePushNum = qMax<qint64>(0, receviePushNum - 1);
            NoticeDefaults::set(keys::unreadCountNumber, QString::number(receviePushNum));
            showBadge();
        }
        notice.returnstatus = QStringLiteral("0");
        const RecevieSMSListInfo opened = notice;
        table.reloadRows({ip}, ui::RowAnimation::None);
        sendRequestToReadMessage(opened);
        enterReceiveMsgDetail(opened);
        return;
    }
    if (cur_bt == NoticeBoxSent && ip.section >= 0 && ip.section < sentRows.size()) {
        const SendSMSListInfo notice = sentRows[ip.section];
        NoticeDefaults::set(keys::send_smsid, notice.sms_id);
        NoticeDefaults::set(keys::send_smscontent, notice.content);
        NoticeDefaults::set(keys::send_msgType, notice.msgType);
        NoticeDefaults::set(keys::send_msgTypeName, notice.msgTypeName);
        NoticeDefaults::set(keys::send_msgSchoolName, notice.schoolName);
        NoticeDefaults::set(keys::send_msgGradeName, notice.gradeName);
        NoticeDefaults::set(keys::send_msgClassName, notice.className);
        ui::NavigationController* nav = rootNavigation(this);
        if (!nav)
            return;
        if (notice.msgType == QLatin1String("PARENT_GROUP_MSG"))
            nav->pushViewController(new SendGroupSMSDetailViewController, true);
        else
            nav->pushViewController(new SendSMSDetailViewController, true);
    }
}

// --- send menu ------------------------------------------------------------------

void XxtPageViewController::sendRequestToGetRightOfSendNotice()
{
    QPointer<XxtPageViewController> self(this);
    client().getSMSFunction(
        NoticeDefaults::text(keys::userid),
        [self](const SMSFunction& reply) {
            // The spinner of a list still on its way stays: it is that
            // list's, and goes with its reply.
            if (!self || !self->listPending())
                hud().hideLoading();
            if (!self)
                return;
            self->endHeader();
            if (reply.code != QLatin1String("0")) {
                hud().showContent(QStringLiteral("获取权限失败"));
                return;
            }
            self->sms_list = reply.smsfunction;
            self->m_sendSmsList.clear();
            for (int i = 0; i < 7; ++i)
                // A missing entry is no right.
                if (i < self->sms_list.size() && models::fill::toText(self->sms_list[i]) == QLatin1String("1"))
                    self->m_sendSmsList.append(menuTitle(i));
            if (self->cur_bt == NoticeBoxSendMenu)
                self->showRows();
        },
        [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (self)
                self->endHeader();
            hud().hideLoading();
            hud().showContent(texts::transport);
        });
}

void XxtPageViewController::sms_action(int number)
{
    static const int positions[8] = {-1, 0, 1, 2, 3, 5, 4, 6};
    if (number < 1 || number > 7)
        return;
    const int position = positions[number];
    if (position < sms_list.size() && models::fill::toText(sms_list[position]) == QLatin1String("1"))
        startFlow(menuTitle(position));
    else
        hud().showContent(QStringLiteral("您无此权限！"));
}

void XxtPageViewController::startFlow(const QString& title)
{
    const QString one = QStringLiteral("1");
    if (title == menuTitle(0)) {
        NoticeDefaults::set(keys::classsend, one);
        NoticeDefaults::set(keys::sendsms_type, one);
        if (ui::NavigationController* nav = rootNavigation(this))
            nav->pushViewController(new ClassSelectViewController, true);
    } else if (title == menuTitle(1)) {
        NoticeDefaults::set(keys::classsend, one);
        NoticeDefaults::set(keys::sendsms_type, one);
        NoticeDefaults::set(keys::PersonGroup, one);
        NoticeDefaults::set(keys::ALL_TEACHER, QStringLiteral("NO"));
        sendRequestToGetSchoolList(QStringLiteral("PARENT_GROUP_MSG"));
    } else if (title == menuTitle(2)) {
        NoticeDefaults::set(keys::allteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("3"));
        NoticeDefaults::set(keys::ALL_TEACHER, QStringLiteral("YES"));
        sendRequestToGetSchoolList(QStringLiteral("ALL_TEACHER_MSG"));
    } else if (title == menuTitle(3)) {
        NoticeDefaults::set(keys::groupteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("4"));
        enterTeacherGroupVC(QStringLiteral("TEACHERMSG"));
    } else if (title == menuTitle(4)) {
        NoticeDefaults::set(keys::groupteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("6"));
        enterTeacherGroupVC(QStringLiteral("STUDENTMSG"));
    } else if (title == menuTitle(5)) {
        NoticeDefaults::set(keys::myclassteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("5"));
        enterMyClassTeacherVC(QString());
    } else if (title == menuTitle(6)) {
        NoticeDefaults::set(keys::myclassteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("10"));
        enterMyClassTeacherVC(QStringLiteral("linkTeacher"));
    }
}

void XxtPageViewController::sendRequestToGetSchoolList(const QString& msgType)
{
    hud().showLoading(texts::loading);
    QPointer<XxtPageViewController> self(this);
    client().getCourseClassListByID(
        NoticeDefaults::text(keys::userid), msgType,
        [self](const LimitSchoolList& reply) {
            if (!acceptListReply(reply.code))
                return;
            LoginCache::shareInstance().class_list = reply.schoollist;
            NoticeDefaults::set(keys::sendsms_type, QStringLiteral("2"));
            if (self)
                self->enterSchoolSelectVC(reply.schoollist);
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hud().hideLoading();
            hud().showContent(texts::transport);
        });
}

void XxtPageViewController::enterTeacherGroupVC(const QString& mode)
{
    auto* picker = new TeacherGroupViewController;
    picker->flag = mode;
    if (ui::NavigationController* nav = rootNavigation(this))
        nav->pushViewController(picker, true);
    else
        delete picker;
}

void XxtPageViewController::enterMyClassTeacherVC(const QString& mode)
{
    auto* picker = new MyClassTeacherViewController;
    if (!mode.isNull())
        picker->flag = mode;
    if (ui::NavigationController* nav = rootNavigation(this))
        nav->pushViewController(picker, true);
    else
        delete picker;
}

void XxtPageViewController::enterSchoolSelectVC(const QList<LimitSchoolModel>& schools)
{
    auto* picker = new SchoolSelectViewController;
    picker->items = schools;
    if (ui::NavigationController* nav = rootNavigation(this))
        nav->pushViewController(picker, true);
    else
        delete picker;
}

// --- table ------------------------------------------------------------------------

int XxtPageViewController::numberOfSections(ui::TableView&)
{
    return cur_bt == NoticeBoxSendMenu ? 1 : rowCount();
}

int XxtPageViewController::numberOfRows(ui::TableView&, int)
{
    return cur_bt == NoticeBoxSendMenu ? int(m_sendSmsList.size()) : 1;
}

double XxtPageViewController::heightForRow(ui::TableView&, const ui::IndexPath&)
{
    return cur_bt == NoticeBoxSendMenu ? 50 : 80;
}

double XxtPageViewController::heightForFooter(ui::TableView&, int)
{
    return cur_bt == NoticeBoxSendMenu ? 0 : 10;
}

ui::View* XxtPageViewController::viewForFooter(ui::TableView&, int)
{
    if (cur_bt == NoticeBoxSendMenu)
        return nullptr;
    auto* gap = new ui::View(ui::Rect(0, 0, screenWidth(), 10));
    gap->setBackgroundColor(QColor(234, 234, 234));
    return gap;
}

bool XxtPageViewController::canEditRow(ui::TableView&, const ui::IndexPath&) { return cur_bt != NoticeBoxSendMenu; }

void XxtPageViewController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip)
{
    if (style == ui::CellEditingStyle::Delete)
        deleteMsg(ip.section);
}

ui::TableViewCell* XxtPageViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    const QFont arial = ui::Font::fontWithName(QStringLiteral("Arial"), 15);
    if (cur_bt == NoticeBoxSendMenu) {
        const QString id = QStringLiteral("NewSMSTableViewCell");
        auto* cell = qobject_cast<NewSMSTableViewCell*>(table.dequeueReusableCell(id));
        if (!cell) {
            cell = new NewSMSTableViewCell(ui::CellStyle::Default, id);
            cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
        }
        const QString title = m_sendSmsList.value(ip.row);
        cell->label->setText(title);
        const QString image = menuImage(title);
        cell->cellImg->setImage(image.isEmpty() ? ui::Image() : ui::Image::named(image));
        cell->bottomLineView->setHidden(ip.row != m_sendSmsList.size() - 1);
        return cell;
    }
    if (cur_bt == NoticeBoxInbox) {
        const QString id = QStringLiteral("ReceviceSMSTableViewCell");
        auto* cell = qobject_cast<ReceviceSMSTableViewCell*>(table.dequeueReusableCell(id));
        if (!cell)
            cell = new ReceviceSMSTableViewCell(ui::CellStyle::Default, id);
        const RecevieSMSListInfo& n = receivedRows[ip.section];
        cell->typeLabel->setText(n.msgTypeName);
        cell->nameLabel->setText(n.fromuname);
        cell->contentLabel->setFont(arial);
        cell->contentLabel->setText(n.content);
        cell->timeLabel->setText(withoutSeconds(n.requestDate));
        const QString image = n.returnstatus == QLatin1String("0")
                                  ? QStringLiteral("yd")
                                  : ageInDays(n.requestDate, platform::Clock::currentDateTime().date()) < 3
                                        ? QStringLiteral("wd")
                                        : QStringLiteral("hwd");
        cell->image->setImageNamed(image);
        // The picture tells the notice's state; a reader hears the state.
        cell->image->setAccessibilityLabel(n.returnstatus == QLatin1String("0") ? QStringLiteral("已读")
                                                                                : QStringLiteral("未读"));
        return cell;
    }
    const QString id = QStringLiteral("SendSMSTableViewCell");
    auto* cell = qobject_cast<SendSMSTableViewCell*>(table.dequeueReusableCell(id));
    if (!cell)
        cell = new SendSMSTableViewCell(ui::CellStyle::Default, id);
    const SendSMSListInfo& n = sentRows[ip.section];
    cell->typeLabel->setText(n.msgTypeName);
    cell->contentLabel->setFont(arial);
    cell->contentLabel->setText(n.content);
    cell->timeLabel->setText(withoutSeconds(n.requestDate));
    cell->numLabel->setText(platform::stringWithFormat(QStringLiteral("（%@）个对象"), {n.sendcount}));
    return cell;
}

} // namespace notices
