#include "notices/XxtPageViewController.h"

#include "foundation/Common.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "foundation/hud/LoadingClass.h"
#include "notices/NoticeCells.h"
#include "notices/NoticeDetails.h"
#include "notices/NoticeSupport.h"
#include "notices/RecipientPickers.h"
#include "notices/SMSSearchViewController.h"
#include "platform/core/Format.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/TabBarController.h"

namespace notices {

namespace {
const QString kEmpty = QString(QLatin1String(""));

LoadingClass& hud() { return LoadingClass::shared(); }
platform::NotificationCenter& center() { return platform::NotificationCenter::defaultCenter(); }
} // namespace

XxtPageViewController::XxtPageViewController()
{
    NoticeDefaults::set(keys::sms_startTime, kEmpty);
    NoticeBoxes::Hooks hooks;
    hooks.loading = [](const QString& text) { hud().showLoading(text); };
    hooks.loaded = [] { hud().hideLoading(); };
    hooks.say = [](const QString& text) { hud().showContent(text); };
    hooks.online = [] { return Common::isHasNetWork() != 0; };
    NoticeBoxes::View view;
    view.modeChanged = [this] { modeChanged(); };
    view.rowsChanged = [this] { showRows(); };
    view.refreshEnded = [this] { endHeader(); };
    view.emptyShown = [this](bool shown) {
        if (m_warningLabel)
            m_warningLabel->setHidden(!shown);
    };
    view.countChanged = [this] { showBadge(); };
    boxes_ = std::make_unique<NoticeBoxes>(std::move(hooks), std::move(view));
}

XxtPageViewController::~XxtPageViewController() { center().removeObserver(this); }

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

    boxes_->firstPage();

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
    boxes_->askRights();
    sendRequestToGetUnreadSMSNumber();
}

void XxtPageViewController::viewDidAppear(bool animated)
{
    m_role = NoticeDefaults::text(keys::roleid);
    boxes_->appeared();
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
                                  boxes_->mode() == NoticeBoxSendMenu ? QStringLiteral("noshow")
                                                                      : QStringLiteral("show"));
    boxes_->startAskedSearch();
}

void XxtPageViewController::refreshHeaderArt()
{
    if (!img_1)
        return;
    const bool parent = m_role == QLatin1String("P_USER");
    const int mode = boxes_->mode();
    const bool menu = mode == NoticeBoxSendMenu;
    img_1->setImageNamed(parent ? (menu ? "sms_lxls_p" : "sms_lxls_n") : (menu ? "sms_qf_p" : "sms_qf_n"));
    img_2->setImageNamed(mode == NoticeBoxInbox ? "sms_sjx_p" : "sms_sjx_n");
    img_3->setImageNamed(mode == NoticeBoxSent ? "sms_fjx_p" : "sms_fjx_n");
    bt1->setTitle(parent ? QStringLiteral("联系老师") : QStringLiteral("群发"));
    const QColor on(255, 255, 255), off(60, 60, 60);
    bt1->setTitleColor(menu ? on : off);
    bt2->setTitleColor(mode == NoticeBoxInbox ? on : off);
    bt3->setTitleColor(mode == NoticeBoxSent ? on : off);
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

void XxtPageViewController::modeChanged()
{
    refreshHeaderArt();
    fitListInset(listTableView, boxes_->mode() == NoticeBoxSendMenu);
    if (listTableView)
        listTableView->reloadData();
}

void XxtPageViewController::bt1_click()
{
    boxes_->showSendMenu();
    center().postNotificationName(QStringLiteral("NotificationShowSearchButton"), QStringLiteral("noshow"));
    if (m_warningLabel)
        m_warningLabel->setHidden(true);
}

void XxtPageViewController::bt2_click()
{
    center().postNotificationName(QStringLiteral("NotificationShowSearchButton"), QStringLiteral("show"));
    boxes_->showBox(NoticeBoxInbox);
}

void XxtPageViewController::bt3_click()
{
    center().postNotificationName(QStringLiteral("NotificationShowSearchButton"), QStringLiteral("show"));
    boxes_->showBox(NoticeBoxSent);
}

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

void XxtPageViewController::showRows()
{
    if (listTableView)
        listTableView->reloadData();
}

void XxtPageViewController::headerRereshing() { boxes_->newestPage(); }

void XxtPageViewController::footerRereshing()
{
    boxes_->more();
    // The pull-up ends at once: the overlay shows the request.
    if (footer_)
        footer_->endRefreshing();
}

// --- unread count and opening ---------------------------------------------------

void XxtPageViewController::sendRequestToGetUnreadSMSNumber() { boxes_->askUnreadCount(); }

void XxtPageViewController::showBadge()
{
    const qint64 n = boxes_->unread();
    tabBarItem()->setBadgeValue(n < 1 ? QString() : n > 9 ? QStringLiteral("9+") : QString::number(n));
    ui::Application::setApplicationIconBadgeNumber(int(std::clamp<qint64>(n, 0, qint64(1) << 30)));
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
    const int mode = boxes_->mode();
    if (mode == NoticeBoxSendMenu) {
        table.deselectRow(ip, true);
        if (ip.row >= 0 && ip.row < boxes_->menu().size())
            startFlow(boxes_->menu()[ip.row]);
        return;
    }
    if (ui::TableViewCell* cell = table.cellForRow(ip))
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
    if (mode == NoticeBoxInbox) {
        if (const std::optional<RecevieSMSListInfo> opened = boxes_->openInbox(ip.section)) {
            table.reloadRows({ip}, ui::RowAnimation::None);
            enterReceiveMsgDetail(*opened);
        }
        return;
    }
    if (mode == NoticeBoxSent && ip.section >= 0 && ip.section < boxes_->sent().size()) {
        const SendSMSListInfo notice = boxes_->sent().at(ip.section);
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

void XxtPageViewController::sms_action(int number)
{
    static const int positions[8] = {-1, 0, 1, 2, 3, 5, 4, 6};
    if (number < 1 || number > 7)
        return;
    const int position = positions[number];
    if (boxes_->mayUse(position))
        startFlow(NoticeBoxes::menuTitle(position));
    else
        hud().showContent(QStringLiteral("您无此权限！"));
}

void XxtPageViewController::startFlow(const QString& title)
{
    const QString one = QStringLiteral("1");
    if (title == NoticeBoxes::menuTitle(0)) {
        NoticeDefaults::set(keys::classsend, one);
        NoticeDefaults::set(keys::sendsms_type, one);
        if (ui::NavigationController* nav = rootNavigation(this))
            nav->pushViewController(new ClassSelectViewController, true);
    } else if (title == NoticeBoxes::menuTitle(1)) {
        NoticeDefaults::set(keys::classsend, one);
        NoticeDefaults::set(keys::sendsms_type, one);
        NoticeDefaults::set(keys::PersonGroup, one);
        NoticeDefaults::set(keys::ALL_TEACHER, QStringLiteral("NO"));
        sendRequestToGetSchoolList(QStringLiteral("PARENT_GROUP_MSG"));
    } else if (title == NoticeBoxes::menuTitle(2)) {
        NoticeDefaults::set(keys::allteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("3"));
        NoticeDefaults::set(keys::ALL_TEACHER, QStringLiteral("YES"));
        sendRequestToGetSchoolList(QStringLiteral("ALL_TEACHER_MSG"));
    } else if (title == NoticeBoxes::menuTitle(3)) {
        NoticeDefaults::set(keys::groupteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("4"));
        enterTeacherGroupVC(QStringLiteral("TEACHERMSG"));
    } else if (title == NoticeBoxes::menuTitle(4)) {
        NoticeDefaults::set(keys::groupteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("6"));
        enterTeacherGroupVC(QStringLiteral("STUDENTMSG"));
    } else if (title == NoticeBoxes::menuTitle(5)) {
        NoticeDefaults::set(keys::myclassteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("5"));
        enterMyClassTeacherVC(QString());
    } else if (title == NoticeBoxes::menuTitle(6)) {
        NoticeDefaults::set(keys::myclassteachersend, one);
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("10"));
        enterMyClassTeacherVC(QStringLiteral("linkTeacher"));
    }
}

void XxtPageViewController::sendRequestToGetSchoolList(const QString& msgType)
{
    boxes_->askSchools(msgType, [this](const QList<LimitSchoolModel>& schools) { enterSchoolSelectVC(schools); });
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
    return boxes_->mode() == NoticeBoxSendMenu ? 1 : boxes_->rowCount();
}

int XxtPageViewController::numberOfRows(ui::TableView&, int)
{
    return boxes_->mode() == NoticeBoxSendMenu ? int(boxes_->menu().size()) : 1;
}

double XxtPageViewController::heightForRow(ui::TableView&, const ui::IndexPath&)
{
    return boxes_->mode() == NoticeBoxSendMenu ? 50 : 80;
}

double XxtPageViewController::heightForFooter(ui::TableView&, int)
{
    return boxes_->mode() == NoticeBoxSendMenu ? 0 : 10;
}

ui::View* XxtPageViewController::viewForFooter(ui::TableView&, int)
{
    if (boxes_->mode() == NoticeBoxSendMenu)
        return nullptr;
    auto* gap = new ui::View(ui::Rect(0, 0, screenWidth(), 10));
    gap->setBackgroundColor(QColor(234, 234, 234));
    return gap;
}

bool XxtPageViewController::canEditRow(ui::TableView&, const ui::IndexPath&) { return boxes_->mode() != NoticeBoxSendMenu; }

void XxtPageViewController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip)
{
    if (style == ui::CellEditingStyle::Delete)
        boxes_->remove(ip.section);
}

ui::TableViewCell* XxtPageViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    const QFont arial = ui::Font::fontWithName(QStringLiteral("Arial"), 15);
    if (boxes_->mode() == NoticeBoxSendMenu) {
        const QString id = QStringLiteral("NewSMSTableViewCell");
        auto* cell = qobject_cast<NewSMSTableViewCell*>(table.dequeueReusableCell(id));
        if (!cell) {
            cell = new NewSMSTableViewCell(ui::CellStyle::Default, id);
            cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
        }
        const QString title = boxes_->menu().value(ip.row);
        cell->label->setText(title);
        const QString image = NoticeBoxes::menuImage(title);
        cell->cellImg->setImage(image.isEmpty() ? ui::Image() : ui::Image::named(image));
        cell->bottomLineView->setHidden(ip.row != boxes_->menu().size() - 1);
        return cell;
    }
    if (boxes_->mode() == NoticeBoxInbox) {
        const QString id = QStringLiteral("ReceviceSMSTableViewCell");
        auto* cell = qobject_cast<ReceviceSMSTableViewCell*>(table.dequeueReusableCell(id));
        if (!cell)
            cell = new ReceviceSMSTableViewCell(ui::CellStyle::Default, id);
        const RecevieSMSListInfo& n = boxes_->inbox().at(ip.section);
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
    const SendSMSListInfo& n = boxes_->sent().at(ip.section);
    cell->typeLabel->setText(n.msgTypeName);
    cell->contentLabel->setFont(arial);
    cell->contentLabel->setText(n.content);
    cell->timeLabel->setText(withoutSeconds(n.requestDate));
    cell->numLabel->setText(platform::stringWithFormat(QStringLiteral("（%@）个对象"), {n.sendcount}));
    return cell;
}

} // namespace notices
