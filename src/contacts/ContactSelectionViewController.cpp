/*
 * Lets the user tick several friends and hands the ticked user names to a delegate. loadDataSource
 * fills the list from the IM buddy list, and a tap on a row goes through choose, which edits
 * selectedContacts and has reloadFooterView draw the bottom strip and the button's count from it.
 * done reads the same list, reports it and pops the screen. What a row shows comes from the local
 * friend cache through pickerName, while the records themselves stay bare user names.
 */
#include "contacts/ContactSelectionViewController.h"

#include "contacts/ContactsSupport.h"
#include "foundation/cells/BaseTableViewCell.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "models/store/ContactCache.h"
#include "models/store/ChatDB.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/ScrollView.h"

#include <QPointer>

namespace contacts {

// A cached real name wins, even for the user's own name; "我" comes next, and an unknown name gives
// the empty text. On each of the three ways out headurl, when given, is written, so a caller never
// keeps a picture address from an earlier call.
QString pickerName(const QString& username, QString* headurl)
{
    ChatDB db;
    db.createDataBase();
    const Chat_FriendInfo row = db.findNameWithfriendid(username, owner(), QStringLiteral("-1"));
    if (!row.realname.isEmpty()) {
        if (headurl)
            *headurl = row.headurl;
        return row.realname;
    }
    if (username == owner()) {
        if (headurl)
            *headurl = platform::UserDefaults::standard().stringForKey(QStringLiteral("user_pic"));
        return QStringLiteral("我");
    }
    if (headurl)
        *headurl = QString();
    return QStringLiteral("");
}

ContactSelectionViewController::ContactSelectionViewController()
{
    // The records are plain user names, so the text handed over for comparing is the user name and
    // not the name the row shows.
    objectComparisonStringBlock = [](const QVariant& v) { return v.toString(); };
    comparisonObjectSelector = [](const QVariant& a, const QVariant& b) {
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    };
}

ContactSelectionViewController::ContactSelectionViewController(const QStringList& names)
    : ContactSelectionViewController()
{
    blockSelectedUsernames = names;
}

void ContactSelectionViewController::viewDidLoad()
{
    // Set before the base class loads, so that the value is in place while its viewDidLoad runs.
    defaultEditing = true;
    TSChooseViewController::viewDidLoad();
    setTitle(QStringLiteral("选择群成员"));
    setBackButton(this, 26);
    navigationItem()->setRightBarButtonItem(nullptr);
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    footer_ = new ui::View(ui::Rect(0, h - 50, w, 50), view());
    footer_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleRightMargin);
    footer_->setBackgroundColor(QColor(207, 210, 213, 178));
    // The strip leaves room for the button: with a width of 320 it covers 10 to 230 and the button
    // 240 to 310.
    strip_ = new ui::ScrollView(ui::Rect(10, 0, w - 100, 45), footer_);
    strip_->setBackgroundColor(Qt::transparent);
    done_ = new ui::Button(ui::Rect(w - 80, 8, 70, 34), footer_);
    done_->setBackgroundColor(QColor(10, 82, 104));
    done_->setTitleColor(Qt::white);
    done_->setFont(ui::Font::systemFont(14));
    done_->setTitle(QStringLiteral("确定"));
    // The action holds the screen weakly, so a press that arrives after the screen is gone does
    // nothing.
    QPointer<ContactSelectionViewController> self(this);
    done_->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->done();
    });
    tableView()->allowsMultipleSelectionDuringEditing = true;
    tableView()->setEditing(true, false);
    // The list ends where the 50-point footer begins; at full height its last rows would lie under
    // the footer.
    tableView()->setFrame(ui::Rect(0, 0, w, h - 50));
}

void ContactSelectionViewController::loadDataSource()
{
    UIViewControllerHUD::showHudInView(this, view(), QStringLiteral("加载联系人..."));
    dataSource().clear();
    // Both lists are emptied first because the loop and the append below only add; a second load
    // would otherwise show each friend twice.
    contactsSource.clear();
    // Without a list of names to leave out this is empty, and nobody is filtered.
    const QStringList blocked = blockSelectedUsernames.value_or(QStringList());
    QVariantList records;
    for (const auto& b : im().buddyList())
        if (b.followState == 3 && !blocked.contains(b.username)) {
            contactsSource << b.username;
            records << b.username;
        }
    dataSource().append(sortRecords(records));
    UIViewControllerHUD::hideHud(this);
    tableView()->reloadData();
}

// A position outside the sections or rows gives a null string, which choose ignores, so the row
// handlers need no range check of their own.
QString ContactSelectionViewController::usernameAt(const ui::IndexPath& ip)
{
    if (ip.section < 0 || ip.section >= dataSource().size())
        return QString();
    const QVariantList& rows = dataSource().at(ip.section);
    return ip.row >= 0 && ip.row < rows.size() ? rows.at(ip.row).toString() : QString();
}

ui::TableViewCell* ContactSelectionViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    auto* cell = static_cast<BaseTableViewCell*>(t.dequeueReusableCell(QStringLiteral("ContactListCell")));
    if (!cell)
        cell = new BaseTableViewCell(ui::CellStyle::Default, QStringLiteral("ContactListCell"));
    cell->imageView()->setCornerRadius(18);
    cell->imageView()->setClipsToBounds(true);
    QString head;
    const QString name = pickerName(usernameAt(ip), &head);
    cell->textLabel()->setText(name);
    // An empty address sets the placeholder, so a recycled cell does not keep the picture of the
    // friend it showed before.
    setAvatar(cell->imageView(), head, QStringLiteral("chatListCellHead.png"));
    return cell;
}

// Keeps selectedContacts free of duplicates and in the order of choosing: choosing a, b and then a
// again leaves a, b. Unchoosing a name that is not in the list changes nothing.
void ContactSelectionViewController::choose(const QString& username, bool chosen)
{
    if (username.isEmpty())
        return;
    if (chosen && !selectedContacts.contains(username))
        selectedContacts << username;
    else if (!chosen)
        selectedContacts.removeAll(username);
    reloadFooterView();
}

void ContactSelectionViewController::didSelectRow(ui::TableView&, const ui::IndexPath& ip) { choose(usernameAt(ip), true); }

void ContactSelectionViewController::didDeselectRow(ui::TableView&, const ui::IndexPath& ip)
{
    choose(usernameAt(ip), false);
}

void ContactSelectionViewController::reloadFooterView()
{
    // Before viewDidLoad there is no strip; a choice made that early is still kept in
    // selectedContacts.
    if (!strip_)
        return;
    // The old tiles go with deleteLater, since deleting one here would change the child list while
    // the loop walks it. The new tiles are made after the loop and so are not caught by it.
    for (QObject* child : strip_->contentView()->children())
        if (auto* v = qobject_cast<ui::View*>(child))
            v->deleteLater();
    const double h = 45;
    // Tiles are 45 wide and laid edge to edge, so three chosen friends need a content width of
    // 135.
    strip_->setContentSize(ui::Size(h * selectedContacts.size(), h));
    for (int i = 0; i < selectedContacts.size(); ++i) {
        auto* tile = new TSRemarkImageView(ui::Rect(i * h, 0, h, h), strip_->contentView());
        QString head;
        const QString name = pickerName(selectedContacts[i], &head);
        tile->setRemark(name);
        // A tile without a name, or the user's own tile labelled "我", gets no picture here.
        const bool known = !name.isEmpty() && !(selectedContacts[i] == owner() && name == QStringLiteral("我"));
        if (known)
            setAvatar(tile->image_arv(), ContactCache::getUserHeadurl(selectedContacts[i]),
                      QStringLiteral("chatListCellHead.png"));
        tile->show();
    }
    done_->setTitle(selectedContacts.isEmpty() ? QStringLiteral("确定")
                                               : QStringLiteral("确定(%1)").arg(selectedContacts.size()));
}

// Without a delegate that answers, the press neither reports nor closes, and since finished_ is
// still false it can be repeated later.
void ContactSelectionViewController::done()
{
    if (finished_)
        return;
    if (!delegate || !delegate->answersDidFinishSelectedSources())
        return;
    QVariantList chosen;
    for (const QString& name : selectedContacts)
        chosen << name;
    const bool hasBlocked = blockSelectedUsernames && !blockSelectedUsernames->isEmpty();
    // Set before the delegate is called, so that a second press or a call of done from within the
    // delegate returns at once and the choice is reported one time.
    finished_ = true;
    // With names left out, an empty choice closes the picker without a report; with none left out,
    // the delegate receives the empty list.
    if (!hasBlocked || !chosen.isEmpty())
        delegate->viewControllerDidFinishSelectedSources(*this, chosen);
    if (navigationController())
        navigationController()->popViewController(false);
}

} // namespace contacts
