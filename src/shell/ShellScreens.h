#pragma once

#include "platform/ui/screens/ViewController.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>

namespace shell {

//! What the main tabs ask of the notices tab's screen. The notices screen
//! implements it; the main tabs find it on the screen of tab position 1.
class NoticesTab {
public:
    virtual ~NoticesTab() = default;
    //! Fetches the unread-notice count and shows it on the tab item and icon.
    virtual void sendRequestToGetUnreadSMSNumber() {}
    //! Restarts the list's pull-down refresh.
    virtual void setupRefresh() {}
    //! Opens the notice search.
    virtual void searchxxtAction() {}
};

//! The screens that the shell opens but that the feature folders build. Each
//! folder puts its maker here at start; an unset tab maker gives an empty
//! screen with the tab's title, an unset screen maker opens nothing.
struct ShellScreens {
    using Maker = std::function<ui::ViewController*()>;
    Maker home;
    Maker notices;
    //! The web-portal tab for an address and a title.
    std::function<ui::ViewController*(const QString& url, const QString& title)> portal;
    Maker settings;
    Maker registration;
    Maker resetPassword;
    Maker changePassword;
    //! A pushed web page of the platform's web host for an address and a title
    //! (the settings tab's favourites and help).
    std::function<ui::ViewController*(const QString& url, const QString& title)> webPage;
    //! The join-a-class screen, opening on the joined classes.
    Maker addClass;
    //! The chat screen of one conversation: the peer's user id, or the IM
    //! group id when `isGroup` is set. The opener sets its title and pushes it.
    std::function<ui::ViewController*(const QString& chatter, bool isGroup)> chat;
    //! The management screen of one IM group (what the chat's "管理" pushes).
    std::function<ui::ViewController*(const QString& groupId)> chatGroupDetail;
    //! Hands a friend request or group application that the IM glue received
    //! to the applications list ("title", "username", "groupId", "groupname",
    //! "applyMessage", "applyStyle"). Unset: the entry is dropped.
    std::function<void(const QVariantMap& entry)> addNewApply;

    //! Screens by name: what the home grid, pushed notices and the app's
    //! "--open <name>" launch option open. A feature folder registers its
    //! screens at start; a later registration under a name replaces the earlier.
    void registerScreen(const QString& name, Maker maker);
    //! A screen that takes one argument, opened as "<name>:<argument>" (the
    //! chat with a peer: "chat:<user id>"). The maker may return null for an
    //! argument it cannot use.
    using ArgumentMaker = std::function<ui::ViewController*(const QString& argument)>;
    void registerScreen(const QString& name, ArgumentMaker maker);
    //! A screen that the app presents modally in a navigation controller of
    //! its own (its back dismisses it), opened that way by name too.
    void registerPresentedScreen(const QString& name, Maker maker);
    bool isPresented(const QString& name) const { return presented_.count(name) > 0; }
    //! A new screen for `name` ("<name>" or "<name>:<argument>"), or null
    //! when nothing is registered under it.
    ui::ViewController* makeScreen(const QString& name) const;
    //! Opens the screen for `name` over `from` as the app opens it: pushed on
    //! `from`'s navigation controller, or presented in a navigation controller
    //! of its own (a navigation controller is presented as it is). Returns the
    //! new screen (null when nothing is registered).
    ui::ViewController* open(const QString& name, ui::ViewController* from, bool animated = true) const;
    bool hasScreen(const QString& name) const;
    QStringList screenNames() const;

    //! The screen the "--open" option asked for; pushed once over the main
    //! tabs when they first appear, then cleared.
    QString launchScreen;

    static ShellScreens& shared();

private:
    std::map<QString, Maker> named_;
    std::map<QString, ArgumentMaker> withArgument_;
    std::map<QString, bool> presented_;
};

//! A tab whose screen is not built yet: its title on a white page.
class EmptyTabViewController : public ui::ViewController {
    Q_OBJECT
public:
    explicit EmptyTabViewController(const QString& title);

protected:
    void viewDidLoad() override;
};

} // namespace shell
