#pragma once
// The fixture of the contact and IM-group screens: the loopback platform
// server answering from a contacts state, the app's IM client logged in to
// the program's private Prosody as a fresh user, and a second engine client
// as the peer.

#include "ProsodyServer.h"
#include "TcpProxy.h"
#include "core/ContactsState.h"
#include "core/LoopbackServer.h"
#include "support/ScreenTest.h"

#include "platform/services/im/ImClient.h"
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/screens/ViewController.h"

#include <QTemporaryDir>

#include <memory>

namespace contactstest {

using platform::im::xmpp::XmppClient;

//! Stores a received friend request as the shell's IM glue does.
struct RequestGlue : platform::im::Delegate {
    void didReceiveBuddyRequest(const QString& username, const QString& message) override;
};

//! What the chat screen hook made: a plain screen that remembers its conversation.
class ChatStub : public ui::ViewController {
    Q_OBJECT
public:
    ChatStub(const QString& chatter, bool isGroup) : chatter(chatter), isGroup(isGroup) {}
    QString chatter;
    bool isGroup;
};

class ContactsTest : public testsupport::ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Logs the app's IM client in as a fresh user through `port` (0: straight
    //! to the server) and stores the login state the screens read.
    void loginApp(const QString& displayName, int port = 0);
    //! The app's user belongs to one school, 实验小学 (301), on the server too.
    void atSchool();
    //! A fresh peer account, logged in; its user name in `name`.
    XmppClient& peer(const QString& displayName, QString* name);
    //! A peer who is a friend of the app's user both ways.
    XmppClient& friendPeer(const QString& displayName, QString* name);
    //! A group `owner` made, `invitees` in it.
    platform::im::Group create(XmppClient& owner, const QString& subject, platform::im::GroupStyle style,
                               const QStringList& invitees = {},
                               const QString& description = QStringLiteral("每周一次的兴趣活动"));
    //! The app's client.
    XmppClient& app() { return *app_; }
    QString me() const { return me_; }
    //! Pushes `screen` in a navigation controller shown in the window.
    ui::NavigationController* open(ui::ViewController* screen);
    //! Requests the server got for a path.
    int countOf(const QString& path) { return int(server().requestsTo(path).size()); }
    //! Waits for the IM client and the server (real time), then the run loop.
    [[nodiscard]] bool until(const std::function<bool()>& done, int timeoutMs = 15000);
    testsupport::TcpProxy& proxy();

    loopback::ContactsState state;
    QList<ChatStub*> chats;

private:
    std::unique_ptr<QTemporaryDir> appDir_;
    XmppClient* app_ = nullptr;
    QString me_;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs_;
    std::vector<std::unique_ptr<XmppClient>> peers_;
    std::unique_ptr<testsupport::TcpProxy> proxy_;
};

} // namespace contactstest
