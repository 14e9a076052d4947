/*
 * Gives the contact and group screens their common parts: lookups in the IM client's lists, the
 * cache of friend names, the way into a chat, and small controls. Names travel from a server reply
 * through storeFriendNames into ChatDB, where cachedFriendName reads them back. The helpers that
 * show pictures or texts of this library call ensureResources themselves, so there is no set-up
 * order to keep. enterBelowBars and leaveBelowBars form a pair, linked by a property stored on the
 * screen.
 */
#include "contacts/ContactsSupport.h"

#include "models/store/ChatDB.h"
#include "models/store/StoreOwner.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Strings.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/ViewController.h"
#include "serverclient/OAuthClient.h"
#include "shell/ShellScreens.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QTextBoundaryFinder>

// Q_INIT_RESOURCE does not work inside a namespace, which is why this small function stands
// outside contacts.
static void initContactsResources() { Q_INIT_RESOURCE(contacts); }

namespace contacts {

void ensureResources()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a call that comes back here during the reload returns at once.
    done = true;
    initContactsResources();
    // The strings are read again after the registration, so that a table loaded earlier picks up
    // the resource.
    platform::Strings::reload();
}

QString owner() { return models::currentOwner(); }

QString imUsername()
{
    const QString name = im().loginInfo().value(QStringLiteral("username")).toString();
    return name.isNull() ? QStringLiteral("") : name;
}

platform::im::Client& im() { return platform::im::Client::shared(); }

QString text(const QString& key)
{
    // Our wording where the strings table has none (the table is under
    // :/strings/contacts.json; this keeps a missing resource readable).
    ensureResources();
    return platform::Strings::localized(key, key);
}

QString groupChatTitle(const platform::im::Group& group)
{
    // A group "Team" that lists 4 members becomes "Team(5人)".
    return platform::stringWithFormat(QStringLiteral("%@(%@人)"),
                                      {group.groupSubject, QString::number(qint64(group.members.size()) + 1)});
}

std::optional<platform::im::Group> joinedGroup(const QString& groupId)
{
    for (const auto& g : im().groupList())
        if (g.groupId == groupId)
            return g;
    return std::nullopt;
}

std::optional<platform::im::Buddy> buddy(const QString& username)
{
    for (const auto& b : im().buddyList())
        if (b.username == username)
            return b;
    return std::nullopt;
}

QStringList mutualFriendNames()
{
    QStringList names;
    for (const auto& b : im().buddyList())
        if (b.followState == 3)
            names << b.username;
    return names;
}

bool openChat(ui::ViewController* from, const QString& chatter, bool isGroup, const QString& title, bool animated)
{
    auto& screens = shell::ShellScreens::shared();
    // A hook that is not set and a hook that returns null end the same way: a log line and false.
    ui::ViewController* chat = screens.chat ? screens.chat(chatter, isGroup) : nullptr;
    if (!chat) {
        platform::log(QStringLiteral("contacts: no chat screen to open for %1").arg(chatter));
        return false;
    }
    // A null title leaves the chat's own title in place; an empty but non-null one replaces it.
    if (!title.isNull())
        chat->setTitle(title);
    ui::NavigationController* nav = from ? from->navigationController() : nullptr;
    if (!nav) {
        // The chat was made before the navigation controller was looked up, and nothing has taken
        // it over yet, so it must be deleted here or it would leak.
        delete chat;
        return false;
    }
    nav->pushViewController(chat, animated);
    return true;
}

bool storeFriendNames(const Chat_FriendList& reply)
{
    if (reply.code != QLatin1String("0"))
        return false;
    ChatDB db;
    db.createDataBase();
    const QString me = owner();
    QList<Chat_FriendInfo> kept;
    // A good reply without entries skips the clearing, so the cached names stay as they are and
    // the result is still true.
    if (!reply.friendnicknames.isEmpty()) {
        // The names learnt from applications of the users the reply does not
        // name (friends of one way, whose names the server is not asked for)
        // stay; every other row makes way for the reply.
        QSet<QString> named;
        for (const Chat_FriendInfo& info : reply.friendnicknames)
            named.insert(info.friendsuserid);
        // These rows must be read before deleteAllUser below removes them. With a and b cached in
        // scope "2" and a reply naming b and c, a is put back in scope "2" while b and c are
        // stored in scope "1".
        for (Chat_FriendInfo row : db.findAllFriends(me, QStringLiteral("2")))
            if (!named.contains(row.friendsuserid)) {
                row.userid = row.friendsuserid;
                kept << row;
            }
        db.deleteAllUser(me);
    }
    if (!kept.isEmpty() && !db.saveContactFriends(kept, me, QStringLiteral("2")))
        platform::log(QStringLiteral("contacts: the names from applications could not be kept"));
    QList<Chat_FriendInfo> rows;
    for (Chat_FriendInfo info : reply.friendnicknames) {
        info.userid = info.friendsuserid;
        // The order matters: the server's name is saved as the real name before a remark replaces
        // it. Name "Li" with remark "Boss" gives realname "Li" and name "Boss".
        info.realname = info.name;
        if (!info.nickname.isEmpty())
            info.name = info.nickname;
        info.classname = QStringLiteral("");
        info.roleid = QStringLiteral("");
        info.mobile = QStringLiteral("");
        rows << info;
    }
    // One transaction for the whole reply (a friend is stored once per scope).
    if (!rows.isEmpty() && !db.saveContactFriends(rows, me, QStringLiteral("1")))
        platform::log(QStringLiteral("contacts: the friend names could not be stored"));
    // True means that the reply was accepted; a save that failed has only been logged.
    return true;
}

void renewFriendNames(const QString& friendIds, std::function<void()> done)
{
    serverclient::OAuthClient::sharedClient().getfriendsnicknamebatch(
        friendIds,
        [done](const Chat_FriendList& reply) {
            // The names are stored whether or not a callback was given; an empty one is simply
            // skipped.
            if (storeFriendNames(reply) && done)
                done();
        },
        {});
}

QString cachedFriendName(const QString& userid)
{
    ChatDB db;
    db.createDataBase();
    const Chat_FriendInfo row = db.findNameWithfriendid(userid, owner(), QStringLiteral("-1"));
    // A row with neither id nor name counts as no row and gives null. A row that exists without a
    // name gives the empty, non-null text, so a caller can tell the two apart with isNull.
    if (row.friendsuserid.isEmpty() && row.name.isEmpty())
        return QString();
    return row.name.isNull() ? QStringLiteral("") : row.name;
}

QString cutToUnits(const QString& text, int units)
{
    if (text.size() <= units)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    // Remembers the last cluster end that still fits. For "ab" followed by an emoji of two units
    // and a limit of 3, the ends are 1, 2 and 4, so the result is "ab". If the first cluster alone
    // is too long, the result is empty.
    for (qsizetype next = finder.toNextBoundary(); next > 0 && next <= units; next = finder.toNextBoundary())
        cut = next;
    return text.left(cut);
}

} // namespace contacts

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/text/TextField.h"

namespace contacts {

ui::BarButtonItem* imageBarButton(const QString& image, const QString& spoken, double w, double h,
                                  std::function<void()> action)
{
    ensureResources();
    auto* button = new ui::Button(ui::Rect(0, 0, w, h));
    button->setImageNamed(image);
    button->setAccessibilityLabel(spoken);
    button->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return ui::BarButtonItem::withCustomView(button);
}

ui::BarButtonItem* textBarButton(const QString& title, double w, std::function<void()> action)
{
    auto* button = new ui::Button(ui::Rect(0, 0, w, 44));
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    // The same white for the pressed state keeps the title from changing colour under the finger.
    button->setTitleColor(Qt::white, ui::StateHighlighted);
    button->setFont(ui::Font::systemFont(14));
    button->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return ui::BarButtonItem::withCustomView(button);
}

void setBackButton(ui::ViewController* screen, double size)
{
    // The button's action does not keep the screen alive, and it does nothing when the screen is
    // gone or stands outside a navigation controller.
    QPointer<ui::ViewController> self(screen);
    screen->navigationItem()->setLeftBarButtonItem(imageBarButton(QStringLiteral("back.png"), QStringLiteral("返回"), size, size, [self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    }));
}

void setAvatar(ui::ImageView* view, const QString& url, const QString& placeholder)
{
    ensureResources();
    const ui::Image holder = ui::Image::named(placeholder);
    if (url.isEmpty())
        view->setImage(holder);
    else
        view->setImageWithURL(QUrl(url), holder);
}

ui::TextField* searchField(const QString& placeholder, double width)
{
    auto* field = new ui::TextField(ui::Rect(10, 10, width - 20, 40));
    field->setBackgroundColor(Qt::white);
    field->setBorder(0.5, QColor(Qt::lightGray));
    field->setCornerRadius(3);
    // The left view is blank and serves as the 5-point margin before the text.
    field->setLeftView(new ui::View(ui::Rect(0, 0, 5, 30)), ui::TextFieldViewMode::Always);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setFont(ui::Font::systemFont(15));
    field->setPlaceholder(placeholder);
    field->returnKeyType = ui::ReturnKeyType::Done;
    return field;
}

ui::View* searchHeader(ui::TextField* field, double width)
{
    // The height of 60 fits searchField's frame: 10 above, 40 for the field, 10 below.
    auto* header = new ui::View(ui::Rect(0, 0, width, 60));
    header->setBackgroundColor(QColor::fromRgbF(0.88, 0.88, 0.88));
    header->addSubview(field);
    return header;
}

} // namespace contacts

#include "contacts/BelowBars.h"

namespace contacts {

void enterBelowBars(ui::ViewController* screen)
{
    ui::NavigationController* nav = screen->navigationController();
    if (!nav || !nav->navigationBar())
        return;
    // Recorded on the first entry only. A second entry without a leave in between would find the
    // bar already opaque and overwrite the real state with false.
    if (!screen->property("barWasTranslucent").isValid())
        screen->setProperty("barWasTranslucent", nav->navigationBar()->isTranslucent());
    nav->navigationBar()->setTranslucent(false);
    // The content frame is read after the bar has been made opaque, so the view is placed for that
    // state of the bar.
    screen->view()->setFrame(nav->contentFrame());
}

void leaveBelowBars(ui::ViewController* screen)
{
    ui::NavigationController* nav = screen->navigationController();
    const QVariant was = screen->property("barWasTranslucent");
    if (nav && nav->navigationBar() && was.isValid())
        nav->navigationBar()->setTranslucent(was.toBool());
    // Setting an invalid QVariant removes the dynamic property, so the next enterBelowBars records
    // the bar's state afresh.
    screen->setProperty("barWasTranslucent", QVariant());
}

} // namespace contacts
