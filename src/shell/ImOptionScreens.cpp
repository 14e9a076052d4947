/*
 * Runs two settings screens of the chat client. One shows the client's version with an upload
 * button beneath; the other edits the push options. The push screen copies the client's options
 * into its own fields, lets the switch, the rows and an alert change those copies, and hands them
 * back in savePushOptions, so leaving without saving drops the edits. Both screens reuse their
 * cells, and their tables follow the view's bounds on layout.
 */
#include "shell/ImOptionScreens.h"

#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/core/Strings.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/controls/Switch.h"

namespace shell {

namespace {
QString text(const char* key) { return platform::Strings::localized(QString::fromLatin1(key), QString("")); }
} // namespace

// --- diagnostics ----------------------------------------------------------------------

DebugViewController::DebugViewController() = default;

void DebugViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(text("title.debug"));
    const double w = view()->width();
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Grouped, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setDataSource(this);
    table_->setDelegate(this);

    // A custom view takes the place of the bar's left item, so the tap has to pop the screen
    // itself through back().
    auto* back = new ui::Button(ui::Rect(0, 0, 44, 44));
    back->setImageNamed(QStringLiteral("back.png"));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { this->back(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));

    auto* footer = new ui::View(ui::Rect(0, 0, w, 80));
    footer->setBackgroundColor(Qt::transparent);
    auto* line = new ui::View(ui::Rect(10, 0, w - 10, 0.5), footer);
    line->setBackgroundColor(QColor(211, 211, 211));
    upload_ = new ui::Button(ui::Rect(40, 20, w - 80, 40), footer);
    upload_->setBackgroundColor(QColor(87, 186, 205));
    upload_->setTitle(text("setting.uploadLog"));
    upload_->setTitleColor(Qt::white);
    upload_->addAction(ui::ControlEvent::TouchUpInside, [this] { uploadLogAction(); });
    table_->setTableFooterView(footer);
}

// Needs the table from viewDidLoad. The reload makes cellForRow ask the client for its version
// again at each appearance.
void DebugViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    table_->reloadData();
}

ui::TableViewCell* DebugViewController::cellForRow(ui::TableView& table, const ui::IndexPath&)
{
    auto* cell = table.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Value1, QStringLiteral("Cell"));
    cell->textLabel()->setText(text("setting.sdkVersion"));
    cell->detailTextLabel()->setText(platform::im::Client::shared().version());
    return cell;
}

void DebugViewController::back()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

void DebugViewController::uploadLogAction()
{
    // The chat service takes no logs from this client: the screen shows the
    // overlay and leaves with it.
    UIViewControllerHUD::showHudInView(this, view(), text("setting.uploading"));
}

// --- push options -------------------------------------------------------------------------

PushNotificationViewController::PushNotificationViewController() = default;

void PushNotificationViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(text("title.apnsSetting"));
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Grouped, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setTableFooterView(new ui::View(ui::Rect(0, 0, 0, 0)));
    auto* save = new ui::Button(ui::Rect(0, 0, 50, 40));
    save->setTitle(text("save"));
    save->addAction(ui::ControlEvent::TouchUpInside, [this] { savePushOptions(); });
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(save));
    // Loads the options before the reload, so that the rows are drawn with the client's values and
    // not with the field defaults.
    refreshPushOptions();
    table_->reloadData();
}

// Creates the switch on first use, because refreshPushOptions sets it before a cell exists to hold
// it. The one instance is then moved between cells, and its state outlives their reuse.
ui::Switch* PushNotificationViewController::pushDisplaySwitch()
{
    if (!switch_) {
        switch_ = new ui::Switch(ui::Rect(0, 0, 51, 31));
        switch_->addAction(ui::ControlEvent::ValueChanged, [this] { pushDisplayChanged(); });
    }
    return switch_;
}

void PushNotificationViewController::refreshPushOptions()
{
    const platform::im::PushOptions options = platform::im::Client::shared().pushOptions();
    _nickName = options.nickname;
    _pushDisplayStyle = options.displayStyle;
    _isNoDisturbing = options.noDisturbing;
    // Hours are copied only while quiet hours are on. Otherwise the fields keep what they held, -1
    // on a fresh screen, and _isNoDisturbing alone tells that they do not count.
    if (_isNoDisturbing) {
        _noDisturbingStart = options.noDisturbingStartH;
        _noDisturbingEnd = options.noDisturbingEndH;
    }
    // Style 0 is off and any other on, while pushDisplayChanged writes back only 0 or 1.
    pushDisplaySwitch()->setOn(_pushDisplayStyle != 0, true);
}

void PushNotificationViewController::pushDisplayChanged() { _pushDisplayStyle = pushDisplaySwitch()->isOn() ? 1 : 0; }

QString PushNotificationViewController::titleForHeader(ui::TableView&, int section)
{
    return section == 1 ? text("setting.notDisturb") : QString();
}

ui::TableViewCell* PushNotificationViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    auto* cell = table.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("Cell"));
    // Both sections share one reuse identifier, so a cell may arrive with the mark or the switch
    // of another row; each has to be cleared.
    cell->setAccessoryType(ui::CellAccessory::None);
    if (ip.section == 0) {
        cell->textLabel()->setText(text("setting.showDetail"));
        ui::Switch* s = pushDisplaySwitch();
        cell->contentView()->addSubview(s);
        const ui::Rect f = s->frame();
        // Right-aligned with a margin of 10 and centred in the 50 high row of heightForRow: a 51
        // by 31 switch in a table 320 wide lands at x 259, y 9.5.
        s->setFrame(ui::Rect(table.width() - f.width() - 10, (50 - f.height()) / 2, f.width(), f.height()));
        return cell;
    }
    // Taken out only if this very cell holds it; the switch may already sit in another cell, where
    // it must stay.
    if (switch_ && switch_->superview() == cell->contentView())
        switch_->removeFromSuperview();
    bool checked = false;
    // Quiet hours that fit neither preset, such as 23 to 8, leave all three rows unmarked.
    switch (ip.row) {
    case 0:
        cell->textLabel()->setText(text("setting.open"));
        checked = _noDisturbingStart == 0 && _noDisturbingEnd == 24;
        break;
    case 1:
        cell->textLabel()->setText(text("setting.nightOpen"));
        checked = _noDisturbingStart == 22 && _noDisturbingEnd == 7;
        break;
    default:
        cell->textLabel()->setText(text("setting.close"));
        checked = !_isNoDisturbing;
        break;
    }
    // With quiet hours off, only the "off" row carries the mark.
    if (ip.row != 2 && !_isNoDisturbing)
        checked = false;
    cell->setAccessoryType(checked ? ui::CellAccessory::Checkmark : ui::CellAccessory::None);
    return cell;
}

// Changes the fields only; nothing reaches the client before savePushOptions. The row numbers must
// match those in cellForRow.
void PushNotificationViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, true);
    if (ip.section != 1)
        return;
    switch (ip.row) {
    case 2:
        _isNoDisturbing = false;
        _noDisturbingStart = -1;
        _noDisturbingEnd = -1;
        table.reloadData();
        break;
    case 1:
        _isNoDisturbing = true;
        _noDisturbingStart = 22;
        _noDisturbingEnd = 7;
        table.reloadData();
        break;
    // The state stays as it is until the alert is answered, so "no" leaves the earlier mark in
    // place.
    case 0: {
        auto* alert = new ui::AlertView(text("prompt"), text("setting.sureNotDisturb"), this, text("no"), {text("yes")});
        alert->show();
        break;
    }
    default:
        break;
    }
}

void PushNotificationViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex)
{
    // Button 0 is the "no" of the alert opened in didSelectRow; the other one confirms quiet hours
    // from 0 to 24.
    if (buttonIndex == 0)
        return;
    _isNoDisturbing = true;
    _noDisturbingStart = 0;
    _noDisturbingEnd = 24;
    table_->reloadData();
}

void PushNotificationViewController::savePushOptions()
{
    auto& client = platform::im::Client::shared();
    // Starts from the client's present options, so members this screen does not edit go back
    // unchanged.
    platform::im::PushOptions options = client.pushOptions();
    bool changed = false;
    if (_pushDisplayStyle != options.displayStyle) {
        options.displayStyle = int(_pushDisplayStyle);
        changed = true;
    }
    // An empty nickname is not written over the client's.
    if (!_nickName.isEmpty() && _nickName != options.nickname) {
        options.nickname = _nickName;
        changed = true;
    }
    if (_isNoDisturbing != options.noDisturbing || _noDisturbingStart != options.noDisturbingStartH ||
        _noDisturbingEnd != options.noDisturbingEndH) {
        options.noDisturbing = _isNoDisturbing;
        options.noDisturbingStartH = int(_noDisturbingStart);
        options.noDisturbingEndH = int(_noDisturbingEnd);
        changed = true;
    }
    if (changed)
        client.asyncUpdatePushOptions(options);
    // Leaves at once, whether or not something was sent, and does not wait for the update's
    // outcome.
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

void DebugViewController::viewWillLayoutSubviews()
{
    // table_ is null until viewDidLoad has run.
    if (table_)
        table_->setFrame(view()->bounds());
}

void PushNotificationViewController::viewWillLayoutSubviews()
{
    if (table_)
        table_->setFrame(view()->bounds());
}

} // namespace shell
