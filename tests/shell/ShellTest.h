#pragma once

#include "core/LoopbackServer.h"
#include "support/ScreenTest.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace shell {
class AppDelegate;
}
namespace ui {
class NavigationController;
class TableView;
}

namespace shelltest {

//! A screen test with the hosted-service stand-ins answering at once and the
//! loopback platform server of this test program (no fixtures), plus the
//! shell's own helpers: launching the app delegate and reading its root screen.
class ShellTest : public testsupport::ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Runs the event loop, the main queue and the due timers until `done`.
    [[nodiscard]] bool until(const std::function<bool()>& done, int timeoutMs = 20000);
    int requestsTo(const QString& path) const { return server().requestsTo(path).size(); }

    //! The text of the app-wide overlay shown now (empty when none).
    static QString overlayText();
    //! The message of the alert on screen (empty when none).
    static QString alertMessage();
    //! How far below the bottom of the drawn navigation bar of `nav` the first
    //! row (of `section`) of `table` starts on screen (negative: under the bar); NaN when
    //! the row is not on screen.
    static double firstRowBelowBar(ui::TableView* table, ui::NavigationController* nav, int section = 0);

    //! Points the shared chat client at the program's private chat server
    //! (started on first use); false when it cannot run.
    static bool useChatServer();
    //! Back to the local chat stand-in.
    static void leaveChatServer();

    //! Launches a new application delegate.
    shell::AppDelegate& launch();
    //! The screen at the root of the window's navigation controller.
    QObject* rootScreen() const;
    template <typename T>
    T* rootAs() const { return qobject_cast<T*>(rootScreen()); }

    //! Fills the login page at the root as a person does: each field emptied
    //! with its clear button, then typed into (the name first, since a new
    //! name empties the password).
    void fillLogin(const QString& name, const QString& password);
    //! Taps the drawn "登录" of the login page at the root.
    void tapLogin();

    //! A login reply for a user ("code" 0).
    static QJsonObject loginReply(const QString& userid, const QString& roleid, int schools);
    //! Stores a session as a logged-in user of an earlier run would have left it.
    static void storeLoggedInUser(const QString& password);

    std::unique_ptr<shell::AppDelegate> app_;
};

} // namespace shelltest
