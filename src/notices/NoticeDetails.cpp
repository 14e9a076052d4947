/*
 * Shows a received notice, a sent notice with its recipients, and a notice sent to parent groups.
 * The received screen turns one record into a list of labelled rows, chosen by message type, and
 * can open the reply composer. The two sent screens share a loading sequence that sets up the
 * table, builds a header and then requests the recipients; a group's button opens the recipient
 * screen for that group. Screens hand data to each other mainly through NoticeDefaults keys, which
 * must be written before the next screen is pushed.
 */
#include "notices/NoticeDetails.h"

#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "foundation/hud/LoadingClass.h"
#include "notices/NoticeCells.h"
#include "notices/NoticeComposers.h"
#include "notices/NoticeSupport.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "serverclient/OAuthClient.h"

namespace notices {

namespace {
serverclient::OAuthClient& client() { return serverclient::OAuthClient::sharedClient(); }
LoadingClass& hud() { return LoadingClass::shared(); }
// Used for measuring as well as drawing the rows, so that heights worked out in heightForRow() fit
// what cellForRow() shows.
const QFont kDetailFont() { return ui::Font::systemFont(14); }
// A content row's text view sits tight in its row, so one line keeps the row at 40.
const ui::EdgeInsets kRowInsets{4, 0, 4, 0};

ui::Label* centredLabel(const ui::Rect& frame, const QFont& font, ui::View* parent, int lines = 1)
{
    auto* l = new ui::Label(frame, parent);
    l->setFont(font);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setNumberOfLines(lines);
    l->setBackgroundColor(Qt::transparent);
    return l;
}

// Returns the button so that a caller can still adjust it, as the back buttons do with their font.
ui::Button* footerButton(const QString& title, const QColor& color, const ui::Rect& frame, ui::View* parent,
                         std::function<void()> action)
{
    auto* b = new ui::Button(ui::ButtonType::Custom, parent);
    b->setFrame(frame);
    b->setTitle(title);
    b->setTitleColor(Qt::white);
    b->setBackgroundColor(color);
    b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return b;
}

//! A read-only, selectable text whose numbers and links can be tapped.
ui::TextView* detectingText(const ui::Rect& frame, const QString& text, ui::View* parent)
{
    auto* tv = new ui::TextView(frame, parent);
    tv->setFont(kDetailFont());
    tv->setEditable(false);
    tv->setSelectable(true);
    // The callers size the frame to the full text, so the text view itself has no need to scroll
    // inside a row or header.
    tv->setScrollEnabled(false);
    tv->setDataDetectorTypes(ui::TextView::DetectPhoneNumber | ui::TextView::DetectLink);
    tv->setText(text);
    return tv;
}

//! A recipient row of a sent notice: no selection, nothing behind its labels.
void plainRow(ui::TableViewCell* cell)
{
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);
}

// Has no effect on a screen outside a navigation controller.
void popScreen(ui::ViewController* screen)
{
    if (ui::NavigationController* nav = screen->navigationController())
        nav->popViewController(true);
}

// Takes over `next`: it is either pushed or, without a navigation controller, deleted. Callers
// must finish setting it up before the call and not use it afterwards.
void pushScreen(ui::ViewController* screen, ui::ViewController* next)
{
    if (ui::NavigationController* nav = screen->navigationController())
        nav->pushViewController(next, true);
    else
        delete next;
}
} // namespace

// --- received notice ---------------------------------------------------------------

ReceivedLayout layoutForType(const QString& msgType)
{
    // Types whose detail has a class row. The comparison is exact, and an unknown or empty type
    // ends up in the general layout, which has neither a class nor an original notice.
    static const QStringList classTypes = {
        QStringLiteral("CLASSES_PUSHMSG"),  QStringLiteral("SCORES_PUSHMSG"),   QStringLiteral("CUSTOMER_PUSHMSG"),
        QStringLiteral("CLASSES_TEACHER"),  QStringLiteral("PARENT_GROUP_MSG"), QStringLiteral("HOMEWORK_PUSHMSG")};
    if (classTypes.contains(msgType))
        return ReceivedLayout::Class;
    if (msgType == QLatin1String("REPLY_PUSHMSG"))
        return ReceivedLayout::Reply;
    return ReceivedLayout::General;
}

void ReceviceSMSDetailViewController::viewDidLoad()
{
    setTitle(QStringLiteral("通知详情"));
    setBackButton(this, [this] { backPage(); });
    view()->setBackgroundColor(Qt::white);
    const QString empty = QString(QLatin1String(""));
    // `titleArr` is the model of the table: one entry per row, in display order. An empty title
    // marks the row that holds the notice's content.
    switch (layoutForType(recevieSMS.msgType)) {
    case ReceivedLayout::Class:
        titleArr = {QStringLiteral("发件人："), QStringLiteral("班级："), QStringLiteral("学校："),
                    QStringLiteral("通知类型："), QStringLiteral("通知时间："), empty};
        break;
    case ReceivedLayout::Reply:
        titleArr = {QStringLiteral("发件人："), QStringLiteral("学校："), QStringLiteral("通知类型："),
                    QStringLiteral("通知时间："), QStringLiteral("原通知："), empty};
        break;
    case ReceivedLayout::General:
        titleArr = {QStringLiteral("发件人："), QStringLiteral("学校："), QStringLiteral("通知类型："),
                    QStringLiteral("通知时间："), empty};
        break;
    }
    // Only a first size; viewWillAppear() sets the final frame once the height of the view is
    // known.
    tableView = new ui::TableView(ui::Rect(0, 0, screenWidth(), screenHeight() - 70), ui::TableViewStyle::Plain,
                                  view());
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    tableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
}

void ReceviceSMSDetailViewController::viewWillAppear(bool)
{
    // The view has its size now: the table leaves 70 points at the bottom,
    // and starts below the bars when they lie over the view.
    const double top = contentTop(this);
    // With a view 568 high and bars covering 64 of it, the table starts at 64 and is 434 high, so
    // it ends 70 points above the bottom edge.
    tableView->setFrame(ui::Rect(0, top, screenWidth(), view()->height() - 70 - top));
    tableView->reloadData();
}

// Tells the rows that may grow over several lines from those fixed at 40. Height and cell both ask
// this method, so they cannot disagree about a row. The range is tested before the title is looked
// up.
bool ReceviceSMSDetailViewController::isTextRow(int row) const
{
    return row >= 0 && row < titleArr.size() && (titleArr[row].isEmpty() || titleArr[row] == QStringLiteral("原通知："));
}

// Finds the value for a row by comparing its title text. A label changed in viewDidLoad() must be
// changed here too, and for "原通知：" also in isTextRow(), or the row would lose its value.
QString ReceviceSMSDetailViewController::rowText(int row) const
{
    if (row < 0 || row >= titleArr.size())
        return {};
    const QString& title = titleArr[row];
    const RecevieSMSListInfo& n = recevieSMS;
    if (title.isEmpty())
        return n.content;
    // Returned separately because this row wraps like the content and its label is part of the
    // same running text.
    if (title == QStringLiteral("原通知："))
        return platform::stringWithFormat(QStringLiteral("原通知：%@"), {n.frompushmsgsubmitcontent});
    QString value;
    if (title == QStringLiteral("发件人："))
        value = n.fromuname;
    else if (title == QStringLiteral("班级："))
        value = n.gradeName + n.className;
    else if (title == QStringLiteral("学校："))
        value = n.schoolName;
    else if (title == QStringLiteral("通知类型："))
        value = n.msgTypeName;
    else if (title == QStringLiteral("通知时间："))
        value = n.requestDate.isEmpty() ? QString() : withoutSeconds(n.requestDate);
    // A title that matches nothing above, or a field without a value, leaves just the label in the
    // row.
    return title + value;
}

double ReceviceSMSDetailViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip)
{
    if (!isTextRow(ip.row))
        return 40;
    // Width, font and insets are the same as in cellForRow(); change them in both places, or text
    // would be cut off or leave a gap. Short text still gets 40 points.
    return qMax(40.0, ui::TextView::heightForText(rowText(ip.row), kDetailFont(), screenWidth() - 20, kRowInsets));
}

ui::TableViewCell* ReceviceSMSDetailViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    // The row number is part of the reuse name, so a cell comes back only for the same row
    // position.
    const QString id = platform::stringWithFormat(QStringLiteral("Cell%@"), {ip.row});
    ui::TableViewCell* cell = table.dequeueReusableCell(id);
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Default, id);
    // Set on new and reused cells alike. The views of the earlier filling are then hidden at once,
    // because deleteLater() removes them only when control is back in the event loop.
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    // A reused row drops what its earlier filling put in.
    for (QObject* child : cell->contentView()->children())
        if (auto* v = qobject_cast<ui::View*>(child))
            v->deleteLater(), v->setHidden(true);
    // Old and new views can both be children of the cell for a moment, so the row's content should
    // not be looked up by its position among the children.
    const double width = screenWidth() - 20;
    if (isTextRow(ip.row)) {
        ui::TextView* tv = detectingText(ui::Rect(10, 0, width, 40), rowText(ip.row), cell->contentView());
        // The insets count towards the height, so they have to be set before heightThatFits() is
        // asked.
        tv->setTextContainerInset(kRowInsets);
        tv->setFrame(ui::Rect(10, 0, width, tv->heightThatFits(width)));
    } else {
        auto* l = new ui::Label(ui::Rect(10, 0, width, 40), cell->contentView());
        l->setFont(kDetailFont());
        l->setTextColor(Qt::black);
        l->setText(rowText(ip.row));
    }
    return cell;
}

// Makes a new footer at each call. A notice that wants an answer gets a reply button beside the
// back button; any other gets one wide back button.
ui::View* ReceviceSMSDetailViewController::viewForFooter(ui::TableView& table, int)
{
    const double W = screenWidth();
    auto* footer = new ui::View(ui::Rect(0, 0, table.width(), 75));
    footer->setBackgroundColor(Qt::transparent);
    footer->setUserInteractionEnabled(true);
    auto* line = new ui::Label(ui::Rect(14, 0, table.width(), 0.4), footer);
    line->setBackgroundColor(QColor(211, 211, 211));
    const QColor green(51, 193, 109), red(246, 60, 70);
    if (recevieSMS.needreply) {
        // The two buttons have fixed places, 30 to 140 and 182 to 292, while the single button
        // below follows the width of the screen.
        footerButton(QStringLiteral("回复"), green, ui::Rect(30, 20, 110, 35), footer, [this] { doRply(); });
        footerButton(QStringLiteral("返回"), red, ui::Rect(182, 20, 110, 35), footer, [this] { backPage(); })
            ->setFont(ui::Font::systemFont(16));
    } else {
        footerButton(QStringLiteral("返回"), red, ui::Rect(20, 20, W - 40, 35), footer, [this] { backPage(); })
            ->setFont(ui::Font::systemFont(16));
    }
    return footer;
}

// The composer reads the name and the user id from these keys when it loads, and the notice id
// when it sends, so all three must be stored before the push.
void ReceviceSMSDetailViewController::doRply()
{
    auto* reply = new ReceviceSMSViewController;
    reply->userName = recevieSMS.fromuname;
    NoticeDefaults::set(keys::reply_username, recevieSMS.fromuname);
    NoticeDefaults::set(keys::reply_userid, recevieSMS.fromuid);
    NoticeDefaults::set(keys::reply_smsid, recevieSMS.sms_id);
    pushScreen(this, reply);
}

void ReceviceSMSDetailViewController::backPage() { popScreen(this); }

// --- what the sent notices share ------------------------------------------------------

void SentNoticeDetail::viewDidLoad()
{
    // The frame that both sent screens run through; they fill in setUpTable(), buildHeader() and
    // loadClassData(). The table must exist before any of the three, since they or their replies
    // use it.
    setTitle(QStringLiteral("通知详情"));
    setBackButton(this, [this] { backPage(); });
    tableView = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    tableView->setAutoresizesWidth(true);
    tableView->setAutoresizesHeight(true);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    auto* bg = new ui::ImageView();
    bg->setImageNamed(QStringLiteral("find_pwd_bg.png"));
    tableView->setBackgroundView(bg);
    // Must come before buildHeader(): the sent notice sets its "0/0" count here, and the header
    // puts that text into its label.
    setUpTable();
    // Only the side effect is wanted: buildHeader() stores the header's height in a member. The
    // view has no parent and would otherwise remain.
    delete buildHeader(); // measures the header once
    QPointer<SentNoticeDetail> self(this);
    // The screen may be closed within that time, so the delayed call checks a guarded pointer
    // before it touches the table.
    platform::MainQueue::after(0.3, [self] {
        if (self)
            self->tableView->reloadData();
    });
    // Last, because a reply reloads the table, which must be fully set up by then.
    loadClassData();
}

// Starts no new request; the list comes from the one made in viewDidLoad(), also after returning
// from a pushed screen.
void SentNoticeDetail::viewWillAppear(bool) {}

void SentNoticeDetail::backPage() { popScreen(this); }

// Adds the notice's text at the top of the header. Both buildHeader() methods place their title
// block at the bottom edge of `sms_content`, so this has to run before that step.
void SentNoticeDetail::addContent(ui::View* header, double width, const QColor& background)
{
    sms_content = detectingText(ui::Rect(0, 6, width, 40), NoticeDefaults::text(keys::send_smscontent), header);
    // Part of the text's height, hence set before it is measured below.
    sms_content->setTextContainerInset(ui::EdgeInsets{8, 10, 8, 10});
    sms_content->setTextColor(Qt::black);
    sms_content->setBackgroundColor(background);
    sms_content->setFrame(ui::Rect(0, 6, width, sms_content->heightThatFits(width)));
}

// --- sent notice --------------------------------------------------------------------

SendSMSDetailViewCell::SendSMSDetailViewCell() : ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("SendSMSDetailViewCell"))
{
    plainRow(this);
    ui::View* c = contentView();
    // The first column starts left of the row, as the rows always have.
    nameLabel = centredLabel(ui::Rect(0, 0, 72, 45), ui::Font::boldSystemFont(13), c);
    // Each column starts from the right edge of the one before, so a changed width moves all that
    // follow. The columns run 0 to 72, 82 to 107, 117 to 189, 189 to 254 and 254 to 295.
    callBtn = new ui::Button(ui::ButtonType::Custom, c);
    callBtn->setFrame(ui::Rect(nameLabel->frame().right() + 10, 10, 25, 25));
    callBtn->setBackgroundImageNamed(QStringLiteral("set_tel"));
    callBtn->setAccessibilityLabel(QStringLiteral("拨打"));
    timeLabel = centredLabel(ui::Rect(callBtn->frame().right() + 10, 0, 72, 45), ui::Font::boldSystemFont(9), c, 2);
    pushLabel = centredLabel(ui::Rect(timeLabel->frame().right(), 0, 65, 45), ui::Font::boldSystemFont(12), c);
    readLabel = centredLabel(ui::Rect(pushLabel->frame().right(), 0, 41, 45), ui::Font::boldSystemFont(12), c);
}

void SendSMSDetailViewController::setUpTable()
{
    tableView->setSeparatorStyle(ui::CellSeparatorStyle::SingleLine);
    tableView->setTableFooterView(new ui::View(ui::Rect()));
    // Stands until a list arrives. If the request fails or is turned down, the header goes on
    // showing it.
    readNumText_ = QStringLiteral("0/0");
}

// Returns a new header without a parent, so the caller has to take it over. The label members are
// pointed at the views of the newest header each time, which is where loadClassData() writes the
// count.
ui::View* SendSMSDetailViewController::buildHeader()
{
    const double W = screenWidth();
    auto* header = new ui::View(ui::Rect(0, 0, W, 160));
    header->setBackgroundColor(Qt::transparent);
    const QString typeName = NoticeDefaults::text(keys::send_msgTypeName);
    addContent(header, W, Qt::transparent);

    // Laid out at the top for now; its real place depends on the height of the content and is set
    // near the end.
    title_view = new ui::View(ui::Rect(0, 0, W, 96), header);
    groupViewbg = new ui::View(ui::Rect(5, 2, W - 10, 90), title_view);
    groupViewbg->setBackgroundColor(QColor(247, 247, 247));
    groupViewbg->setCornerRadius(4);
    schoolL = new ui::Label(ui::Rect(15, 4, W - 30, 20), title_view);
    line1 = new ui::View(ui::Rect(15, 25, W - 30, 0.5), title_view);
    classL = new ui::Label(ui::Rect(15, 27, W - 30, 20), title_view);
    line2 = new ui::View(ui::Rect(15, 48, W - 30, 0.5), title_view);
    smsTypeL = new ui::Label(ui::Rect(15, 50, W - 30, 20), title_view);
    readNumL = new ui::Label(ui::Rect(15, 72, W - 30, 20), title_view);
    for (ui::Label* l : {schoolL.data(), classL.data(), smsTypeL.data(), readNumL.data()})
        l->setFont(ui::Font::systemFont(14)), l->setBackgroundColor(Qt::transparent);
    for (ui::View* line : {line1.data(), line2.data()})
        line->setBackgroundColor(QColor(220, 220, 220));
    // The version for one parent group leaves out school and class, moves the type and the count
    // up into the free space, and shrinks the block from 96 to 62 points. It must run before the
    // header's height is worked out.
    if (isParentsGroup == QLatin1String("YES")) {
        schoolL->setHidden(true);
        classL->setHidden(true);
        line1->setHidden(true);
        line2->setHidden(true);
        groupViewbg->setFrame(ui::Rect(5, 2, W, 58));
        smsTypeL->setFrame(ui::Rect(15, 6, W - 30, 20));
        readNumL->setFrame(ui::Rect(15, 32, W - 30, 20));
        title_view->setFrame(ui::Rect(0, 0, W, 62));
    }
    schoolL->setText(platform::stringWithFormat(QStringLiteral("学校：        %@"),
                                                {NoticeDefaults::text(keys::send_msgSchoolName)}));
    smsTypeL->setText(platform::stringWithFormat(QStringLiteral("通知类型： %@"), {typeName}));
    // Type names without a class. Their line is left blank but keeps its place, so the rows below
    // do not move. The match is on the displayed name, so a renamed type has to be changed here as
    // well.
    static const QStringList noClass = {QStringLiteral("群发家长"), QStringLiteral("办公通知"),
                                        QStringLiteral("学生分组通知"), QStringLiteral("个人通知"),
                                        QStringLiteral("回复通知"), QStringLiteral("回复消息")};
    classL->setText(noClass.contains(typeName)
                        ? QString(QLatin1String(""))
                        : platform::stringWithFormat(QStringLiteral("班级：        %@%@"),
                                                     {NoticeDefaults::text(keys::send_msgGradeName),
                                                      NoticeDefaults::text(keys::send_msgClassName)}));
    // Taken from the stored text and not worked out here, so a header built after the reply shows
    // the right count too.
    readNumL->setText(readNumText_);
    title_view->setFrame(ui::Rect(title_view->frame().x(), sms_content->frame().bottom(), title_view->frame().width(),
                                  title_view->frame().height()));
    // With content 60 points high, which starts at 6, the block begins at 66. The header is then
    // 162 high, or 128 in the parent-group version.
    heightOfHeader = title_view->frame().bottom();
    header->setFrame(ui::Rect(0, 0, W, heightOfHeader));
    headerView = header;
    return header;
}

// Requests the recipients of the notice named by "send_smsid". The type key selects the path;
// gtDetail() sets it to "PARENT_GROUP_MSG" before it opens this screen.
void SendSMSDetailViewController::loadClassData()
{
    hud().showLoading(texts::loading);
    const QString path = NoticeDefaults::text(keys::send_msgType) == QLatin1String("PARENT_GROUP_MSG")
                             ? QStringLiteral("getgroupsmsreceiverdetaillist")
                             : QStringLiteral("getsmsreceiverlist");
    QPointer<SendSMSDetailViewController> self(this);
    client().getSendSMSDetailList(
        NoticeDefaults::text(keys::userid), NoticeDefaults::text(keys::send_smsid), path,
        [self](const SendSMSDetailList& reply) {
            // The loading sign is shared, so it goes before the check for a closed screen;
            // otherwise it would stay up over the next one.
            hud().hideLoading();
            if (!self || reply.code != QLatin1String("0"))
                return;
            // Stored before the table reloads, because cellForRow() reads its rows from this list.
            self->_tablist = reply.list;
            // Counts the rows whose status is exactly "已读"; with 3 of those among 20 recipients
            // the header reads "3/20".
            const auto read = std::count_if(reply.list.begin(), reply.list.end(), [](const SendSMSDetailListInfo& r) {
                return r.gatestatus == QStringLiteral("已读");
            });
            self->readNumText_ = platform::stringWithFormat(QStringLiteral("%ld/%lu"),
                                                            {qint64(read), qint64(reply.list.size())});
            // There may be no header at this moment. The text was saved above, so the next one
            // built picks it up.
            if (self->readNumL)
                self->readNumL->setText(self->readNumText_);
            self->tableView->reloadData();
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hud().hideLoading();
            hud().showContent(texts::transport);
        });
}

ui::TableViewCell* SendSMSDetailViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    auto* cell = qobject_cast<SendSMSDetailViewCell*>(table.dequeueReusableCell(QStringLiteral("SendSMSDetailViewCell")));
    if (!cell)
        cell = new SendSMSDetailViewCell;
    const SendSMSDetailListInfo& r = _tablist[ip.row];
    cell->nameLabel->setText(r.receiverUname);
    cell->timeLabel->setText(withoutSeconds(r.requestDate));
    cell->readLabel->setText(r.gatestatus);
    // Orange for unread; every other status, an empty one included, is grey.
    cell->readLabel->setTextColor(r.gatestatus == QStringLiteral("未读") ? QColor(255, 128, 0) : QColor(128, 128, 128));
    cell->pushLabel->setText(r.status);
    // A reused cell still has the action of its earlier row. Without removing it, one tap would
    // also dial for that row.
    cell->callBtn->removeActions(ui::ControlEvent::TouchUpInside);
    if (!r.mobile.isEmpty()) {
        // The tag is the row plus 10, and callAction() subtracts it again: row 3 gives 13. Both
        // places must use the same offset.
        cell->callBtn->setTag(ip.row + 10);
        cell->callBtn->setHidden(false);
        const int tag = ip.row + 10;
        cell->callBtn->addAction(ui::ControlEvent::TouchUpInside, [this, tag] { callAction(tag); });
    } else {
        // Visibility is set in both branches because a reused cell keeps the state of the row it
        // showed before.
        cell->callBtn->setHidden(true);
    }
    return cell;
}

void SendSMSDetailViewController::callAction(int tag)
{
    const int row = tag - 10;
    // The tag was fixed when the cell was filled, so it is checked against the list as it is now.
    if (row < 0 || row >= _tablist.size())
        return;
    const QString mobile = _tablist[row].mobile;
    // Only a plain number goes into the dial address.
    if (!isDialNumber(mobile)) {
        // The log says that a number was refused but not which one.
        platform::log(QStringLiteral("dial refused: not a phone number"));
        return;
    }
    // Spaces are taken out of a copy after the check, so "12 345" is dialled as 12345 and the list
    // keeps its own form.
    QString digits = mobile;
    digits.remove(QLatin1Char(' '));
    ui::Application::openURL(QUrl(QStringLiteral("tel://") + digits));
}

// --- parent-group notice ------------------------------------------------------------

SendGroupSMSDetailViewCell::SendGroupSMSDetailViewCell()
    : ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("SendGroupSMSDetailViewCell"))
{
    plainRow(this);
    ui::View* c = contentView();
    // Columns are chained as in the other recipient cell: 0 to 102, 117 to 189, 189 to 254, and
    // the button from 264 to 309. The button gets its action in cellForRow(), since it depends on
    // the row.
    nameLabel = centredLabel(ui::Rect(0, 0, 102, 45), ui::Font::boldSystemFont(13), c, 0);
    timeLabel = centredLabel(ui::Rect(nameLabel->frame().right() + 15, 0, 72, 45), ui::Font::boldSystemFont(9), c, 2);
    pushLabel = centredLabel(ui::Rect(timeLabel->frame().right(), 0, 65, 45), ui::Font::boldSystemFont(12), c);
    detailBtn = new ui::Button(ui::ButtonType::Custom, c);
    detailBtn->setFrame(ui::Rect(pushLabel->frame().right() + 10, 10, 45, 25));
    detailBtn->setTitle(QStringLiteral("详情"));
    detailBtn->setFont(ui::Font::boldSystemFont(14));
    detailBtn->setBackgroundColor(QColor(255, 128, 0));
    detailBtn->setCornerRadius(8);
    detailBtn->setClipsToBounds(true);
}

void SendGroupSMSDetailViewController::setUpTable() { tableView->setSeparatorStyle(ui::CellSeparatorStyle::None); }

// Simpler than the other header: three fixed lines and no read count. As there, the caller takes
// over the returned view and the members point into the newest one.
ui::View* SendGroupSMSDetailViewController::buildHeader()
{
    const double W = screenWidth();
    auto* header = new ui::View(ui::Rect(0, 0, W, 120));
    header->setBackgroundColor(Qt::transparent);
    addContent(header, W, Qt::white);
    title_view = new ui::View(ui::Rect(0, 0, W, 72), header);
    schoolL = new ui::Label(ui::Rect(15, 4, W - 30, 20), title_view);
    smsTypeL = new ui::Label(ui::Rect(15, 26, W - 30, 20), title_view);
    classL = new ui::Label(ui::Rect(15, 48, W - 30, 20), title_view);
    for (ui::Label* l : {schoolL.data(), smsTypeL.data(), classL.data()})
        l->setFont(ui::Font::systemFont(14)), l->setBackgroundColor(Qt::transparent);
    schoolL->setText(NoticeDefaults::text(keys::send_msgSchoolName));
    smsTypeL->setText(NoticeDefaults::text(keys::send_msgTypeName));
    classL->setText(platform::stringWithFormat(QStringLiteral("班级：        %@%@"),
                                               {NoticeDefaults::text(keys::send_msgGradeName),
                                                NoticeDefaults::text(keys::send_msgClassName)}));
    title_view->setFrame(ui::Rect(0, sms_content->frame().bottom(), W, title_view->frame().height()));
    // Kept as a whole number, so a fraction is dropped: content ending at 66.6 plus the block of
    // 72 gives 138, and the header is made exactly that high.
    topHeader = int(title_view->frame().bottom());
    header->setFrame(ui::Rect(0, 0, W, topHeader));
    tophead = header;
    return header;
}

void SendGroupSMSDetailViewController::loadClassData()
{
    hud().showLoading(texts::loading);
    QPointer<SendGroupSMSDetailViewController> self(this);
    client().getSendGroupSMSDetailList(
        NoticeDefaults::text(keys::userid), NoticeDefaults::text(keys::send_smsid),
        QStringLiteral("getgroupsmsreceiverlist"),
        [self](const SendGroupSMSDetailList& reply) {
            // The reply code is judged before the check for a closed screen, so that step runs in
            // both cases. The list is taken over only if both tests pass; otherwise the rows stay
            // as they were.
            if (!acceptListReply(reply.code))
                return;
            if (!self)
                return;
            self->_tablist = reply.list;
            self->tableView->reloadData();
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) { hud().showContent(texts::transport); });
}

ui::TableViewCell* SendGroupSMSDetailViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    auto* cell = qobject_cast<SendGroupSMSDetailViewCell*>(
        table.dequeueReusableCell(QStringLiteral("SendGroupSMSDetailViewCell")));
    if (!cell)
        cell = new SendGroupSMSDetailViewCell;
    const SendGroupSMSDetailListInfo& r = _tablist[ip.row];
    // The three parts are joined without a separator; the label may wrap, as the column is narrow.
    cell->nameLabel->setText(platform::stringWithFormat(QStringLiteral("%@%@%@"),
                                                        {idText(r.schoolName), idText(r.gradeName), idText(r.groupName)}));
    cell->pushLabel->setText(r.status);
    // An empty date is shown as empty and is not passed on to be shortened.
    cell->timeLabel->setText(r.requestDate.isEmpty() ? QString(QLatin1String("")) : withoutSeconds(r.requestDate));
    cell->detailBtn->setTag(ip.row);
    // Clears the action of the row this cell showed before, or a tap would open that group as
    // well.
    cell->detailBtn->removeActions(ui::ControlEvent::TouchUpInside);
    const int tag = ip.row;
    // Captures the row number and not the record, because the list may be replaced while the cell
    // exists; gtDetail() checks the number again.
    cell->detailBtn->addAction(ui::ControlEvent::TouchUpInside, [this, tag] { gtDetail(tag); });
    return cell;
}

// Opens the recipients of one group. It points the shared keys at the tapped group's notice; the
// school and type names are not written and stay those of the notice shown here.
void SendGroupSMSDetailViewController::gtDetail(int tag)
{
    if (tag < 0 || tag >= _tablist.size())
        return;
    const SendGroupSMSDetailListInfo& r = _tablist[tag];
    platform::log(platform::stringWithFormat(QStringLiteral("detailInfo=====:%@"), {r.sms_id}));
    NoticeDefaults::set(keys::send_smsid, r.sms_id);
    NoticeDefaults::set(keys::send_smscontent, r.content);
    // Makes the next screen's loadClassData() ask for the recipients of a single group instead of
    // those of an ordinary notice.
    NoticeDefaults::set(keys::send_msgType, QStringLiteral("PARENT_GROUP_MSG"));
    auto* detail = new SendSMSDetailViewController;
    // Has to be set before the push, because the next screen reads it when it builds its header.
    detail->isParentsGroup = QStringLiteral("YES");
    pushScreen(this, detail);
}

} // namespace notices
