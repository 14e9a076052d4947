/*
 * Shows the user's notices in a table, one per section, and loads them from the server page by
 * page. Appearing on screen or pulling down starts over with the first page, while tapping the
 * extra last section asks for the page after msgid, the id of the last notice received. Both paths
 * go through getListData, whose reply closes the loading state and hands the page to goShowList to
 * replace or extend _tablist. b_more decides whether the extra section exists, so the section
 * count, row heights, cells and taps all depend on it together with _tablist. A request counter
 * lets only the newest request's reply take effect.
 */
#include "shell/MyNoticeViewController.h"

#include "foundation/cells/InterfaceCells.h"
#include "platform/core/Log.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/text/TextView.h"
#include "serverclient/OAuthClient.h"
#include "shell/SessionBridge.h"

#include <QPointer>

#include <cmath>

namespace shell {

namespace {
const QFont& contentFont()
{
    // Built on the first call, not during static initialization, because QFont needs the
    // application object to exist. Drawing and measuring share this font, which keeps row heights
    // in step with the text.
    static const QFont f = ui::Font::fontWithName(QStringLiteral("Arial"), 17);
    return f;
}
// heightForRow measures text at this width because it has no cell at hand, while cellForRow uses
// the text view's real width. Change one with the other, or rows will be cut off or leave gaps.
constexpr double kContentWidth = 296;
} // namespace

MyNoticeViewController::MyNoticeViewController() = default;

void MyNoticeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("消息"));
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setSeparatorColor(Qt::transparent);
    auto* background = new ui::ImageView(table_->bounds());
    background->setImageNamed(QStringLiteral("page_bg.png"));
    background->setContentMode(ui::ContentMode::ScaleToFill);
    table_->setBackgroundView(background);
    refreshHeader_ = new ui::RefreshHeader(table_);
    refreshHeader_->onRefresh = [this] { refresh(); };

    auto* back = new ui::Button(ui::Rect(0, 0, 23, 23));
    back->setBackgroundImageNamed(QStringLiteral("back.png"));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { backPage(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

void MyNoticeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Runs on each appearance, so coming back to this screen drops pages loaded earlier and begins
    // again with the first.
    refresh();
}

void MyNoticeViewController::refresh()
{
    ReceCommentViewtype = 0;
    b_more = true;
    // Anchor "0" with an empty direction asks for the first page; loading more sends msgid with
    // "DOWN" instead.
    getListData(QStringLiteral("0"), QString::number(kPageSize), QString(""));
}

void MyNoticeViewController::getListData(const QString& anchorId, const QString& pagesize, const QString& dtype)
{
    table_->setTableHeaderView(nullptr);
    table_->setUserInteractionEnabled(true);
    // A request started while another is pending reuses its overlay. The older reply is then
    // discarded without closing it, so the overlay stays until the newest request is answered.
    if (!overlay_) {
        auto* hud = ui::ProgressOverlay::showAddedTo(view(), true);
        hud->setLabelText(QStringLiteral("正在努力获取中，请稍候"));
        hud->removeFromSuperViewOnHide = true;
        overlay_ = hud;
    }
    // Each reply is applied in the mode of its own request, and only while
    // no later request was started: an older reply must not undo a newer list.
    const quint64 seq = ++requestSeq_;
    const int mode = ReceCommentViewtype;
    QPointer<MyNoticeViewController> self(this);
    serverclient::OAuthClient::sharedClient().getuserpushmsglist(
        anchorId, dtype, pagesize,
        [self, seq, mode](const MyNotifyList& reply) {
            // The null test must come first, since requestSeq_ is read through self. If request 1
            // is followed by request 2, the counter is 2 and the reply to 1 stops here, before it
            // can end the loading state of 2.
            if (!self || seq != self->requestSeq_)
                return;
            self->endLoading();
            if (reply.code != QLatin1String("0"))
                bridge::showContent(QStringLiteral("获取数据失败"));
            else
                self->goShowList(reply.msglist, mode);
        },
        [self, seq](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (!self || seq != self->requestSeq_)
                return;
            self->endLoading();
            bridge::showContent(QStringLiteral("通讯失败，请检查网络是否正常！"));
        });
}

void MyNoticeViewController::endLoading()
{
    if (auto* hud = qobject_cast<ui::ProgressOverlay*>(overlay_.data()))
        hud->hide(true);
    // Cleared at once although the overlay may still be fading out, so a request started meanwhile
    // creates its own.
    overlay_.clear();
    if (refreshHeader_->isRefreshing())
        refreshHeader_->endRefreshing();
}

void MyNoticeViewController::goShowList(const QList<MyNotifyInfo>& page, int mode)
{
    // Mode 0 replaces the list, and other modes append to it. The mode is the one captured with
    // the request, because ReceCommentViewtype may have changed since.
    if (mode == 0) {
        _tablist.clear();
        if (page.isEmpty()) {
            bridge::showContent(QStringLiteral("没有查到数据！"));
            b_more = false;
            table_->reloadData();
            return;
        }
        _tablist = page;
        // The last id of the page becomes the anchor of the next one. An empty page leaves msgid
        // alone in both modes.
        msgid = page.last().notifyid;
        // A first page that is not full means nothing follows, so the load-more section is left
        // out. When appending, it takes an empty page to end the list.
        if (page.size() < kPageSize)
            b_more = false;
    } else {
        _tablist.append(page);
        if (!page.isEmpty())
            msgid = page.last().notifyid;
        if (page.isEmpty()) {
            b_more = false;
            auto* hud = ui::ProgressOverlay::showAddedTo(view(), true);
            hud->setMode(ui::ProgressOverlayMode::Text);
            hud->setLabelText(QStringLiteral("已没有更多数据"));
            hud->setMargin(10);
            hud->setYOffset(150);
            hud->removeFromSuperViewOnHide = true;
            // The message lets touches through, so the table can be used during the 3 seconds it
            // is shown.
            hud->setUserInteractionEnabled(false);
            hud->hide(true, 3);
        }
    }
    table_->reloadData();
}

void MyNoticeViewController::backPage() { dismissViewController(true); }

QString MyNoticeViewController::dateText(const QString& requestdate)
{
    const QStringList parts = requestdate.split(QLatin1Char(' '));
    // Cuts the time off a "day time" text, giving "day". Text that does not split into exactly two
    // parts at spaces is returned unchanged, an empty one included.
    return parts.size() == 2 ? parts.first() : requestdate;
}

bool MyNoticeViewController::isLoadMoreSection(int section) const
{
    // Sections count from 0, so the index equal to the list size is the one just past the last
    // notice. With 3 notices and b_more set there are 4 sections, and section 3 is the load-more
    // row. numberOfSections must use the same condition.
    return b_more && !_tablist.isEmpty() && section == _tablist.size();
}

int MyNoticeViewController::numberOfSections(ui::TableView&)
{
    return int(_tablist.size()) + (b_more && !_tablist.isEmpty() ? 1 : 0);
}

ui::TableViewCell* MyNoticeViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (isLoadMoreSection(ip.section)) {
        auto* cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("CellIdentifier"));
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
        cell->textLabel()->setFont(ui::Font::systemFont(15));
        cell->textLabel()->setText(QStringLiteral("点击加载更多"));
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
        return cell;
    }
    auto* cell = static_cast<NoticeInfoCell*>(table.dequeueReusableCell(QString::fromLatin1(NoticeInfoCell::kReuseIdentifier)));
    if (!cell)
        cell = new NoticeInfoCell();
    cell->setBackgroundView(new ui::View());
    cell->setBackgroundColor(Qt::transparent);
    // A section outside the list gets a bare cell, which keeps at() below within its range;
    // heightForRow answers 80 for the same case.
    if (ip.section < 0 || ip.section >= _tablist.size())
        return cell;
    const MyNotifyInfo& info = _tablist.at(ip.section);
    cell->sms_title->setText(info.title);
    cell->send_time->setText(dateText(info.requestdate));
    cell->sms_content->setFont(contentFont());
    // The view is stretched to its full text height below, so scrolling inside the row is not
    // needed.
    cell->sms_content->setScrollEnabled(false);
    cell->sms_content->setText(info.notify_content);
    const ui::Rect content = cell->sms_content->frame();
    // The text's height at the view's width, the view's padding around it included.
    const double h = cell->sms_content->heightThatFits(content.width());
    cell->sms_content->setFrame(ui::Rect(content.x(), content.y(), content.width(), h));
    const ui::Rect line = cell->sp_line->frame();
    // The separator moves to the lower edge of the text. A reused cell still has its previous
    // notice's frames, so positions are set absolutely instead of being shifted.
    cell->sp_line->setFrame(ui::Rect(line.x(), content.y() + h, line.width(), line.height()));
    for (ui::ImageView* v : {cell->title_bg, cell->bg})
        v->setBorder(1, QColor(210, 210, 210));
    const ui::Rect bg = cell->bg->frame();
    // Ends the background 8 below the text. With the text at y 50 and 40 high, and the background
    // at y 5, the height is 50 + 40 + 8 - 5 = 93, putting its bottom at 98.
    cell->bg->setFrame(ui::Rect(bg.x(), bg.y(), bg.width(), content.y() + h + 8 - bg.y()));
    return cell;
}

double MyNoticeViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip)
{
    if (isLoadMoreSection(ip.section))
        return 30;
    if (ip.section < 0 || ip.section >= _tablist.size())
        return 80;
    // Measured as the row's text view lays it out: with the view's padding.
    const double h = ui::TextView::heightForText(_tablist.at(ip.section).notify_content, contentFont(), kContentWidth);
    // The 80 is room for the parts of the row around the text. A text 40.6 high gives a row of 120
    // after rounding down.
    return std::floor(h + 80);
}

void MyNoticeViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (isLoadMoreSection(ip.section)) {
        ReceCommentViewtype = 1;
        // Tapping again before the reply sends the same msgid, but the first reply is then
        // outdated and dropped, so the page is not appended twice.
        getListData(msgid, QString::number(kPageSize), QStringLiteral("DOWN"));
        return;
    }
    if (ui::TableViewCell* cell = table.cellForRow(ip))
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
}

void MyNoticeViewController::viewWillLayoutSubviews()
{
    if (table_)
        table_->setFrame(view()->bounds());
}

} // namespace shell
