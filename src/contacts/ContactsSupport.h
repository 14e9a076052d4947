#pragma once
// What the contact and IM-group screens share: the logged-in owner, the
// strings table, opening a chat through the shell's hook, the group chat
// title, and the renewal of the friends' cached names from the server.

#include "models/reply/ChatContactModels.h"
#include "platform/services/im/ImClient.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ui {
class BarButtonItem;
class ImageView;
class TableView;
class TextField;
class View;
class ViewController;
}

namespace contacts {

//! Registers this library's pictures and strings table (once).
void ensureResources();
//! The logged-in user's platform id (user default "userid"), the empty text without one.
QString owner();
//! The user's own IM user name (IM login info "username"), the empty text without a login.
QString imUsername();
//! A text of the app's strings table (our own wording when the table has none).
QString text(const QString& key);
//! The IM client of the app.
platform::im::Client& im();

//! "%@(%@人)" with the subject and the member count plus one.
QString groupChatTitle(const platform::im::Group& group);
//! The joined group of that id, if the IM client lists it.
std::optional<platform::im::Group> joinedGroup(const QString& groupId);
//! The buddy of that user name, if the IM client lists it.
std::optional<platform::im::Buddy> buddy(const QString& username);
//! The user names of the buddies whose follow state is 3 (friends both ways), in list order.
QStringList mutualFriendNames();

//! Makes the chat screen through the shell's hook, titles it and pushes it on
//! `from`'s navigation controller. False (and a log line) when the chat screen
//! is not there.
bool openChat(ui::ViewController* from, const QString& chatter, bool isGroup, const QString& title,
              bool animated = true);

//! The friend names of a "getfriendsnicknamebatch" reply into the contact
//! cache: with entries, every cached friend of the user goes first (but the
//! names kept from applications, scope "2", of users the reply does not name);
//! each entry is stored in scope "1" under its remark, else its name. False
//! when the reply's code is not "0" (nothing changed).
bool storeFriendNames(const Chat_FriendList& reply);
//! Asks the server for the names of `friendIds` (joined with ",") and stores
//! them; `done` runs after a stored reply (not after a refusal or a failure).
void renewFriendNames(const QString& friendIds, std::function<void()> done);

//! The cached name of a friend (any scope), null when the cache has no row.
QString cachedFriendName(const QString& userid);

//! Cuts `text` to at most `units` UTF-16 units without splitting a grapheme
//! cluster (a surrogate pair, an emoji sequence, a letter with its marks).
QString cutToUnits(const QString& text, int units);

// Small pieces of the screens' look.
//! A custom bar button of `w` x `h` showing an image; a reader hears `spoken`.
ui::BarButtonItem* imageBarButton(const QString& image, const QString& spoken, double w, double h,
                                  std::function<void()> action);
//! A custom bar button with a white title in system font 14.
ui::BarButtonItem* textBarButton(const QString& title, double w, std::function<void()> action);
//! The left "back.png" button of `size` that pops `screen` (animated).
void setBackButton(ui::ViewController* screen, double size);
//! Loads `url` into the image view over the placeholder picture (which stays for an empty address).
void setAvatar(ui::ImageView* view, const QString& url, const QString& placeholder);
//! The search field of the search screens: white, thin grey border, corner 3, a 5-pt left margin, clear button.
ui::TextField* searchField(const QString& placeholder, double width);
//! The grey band that holds a search field at the top of a list.
ui::View* searchHeader(ui::TextField* field, double width);

} // namespace contacts
