#pragma once
// A fresh app home, the loopback server with the vote fixtures, a logged-in
// teacher, Beijing time on the virtual clock (2026-12-15 10:00), and the vote
// screens in a navigation controller.

#include "core/LoopbackServer.h"
#include "platform/ui/NavigationController.h"
#include "support/ScreenTest.h"

#include <QJsonObject>

namespace votestest {

class VotesTest : public testsupport::ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Runs the event loop and the platform clock until `done`.
    bool until(const std::function<bool()>& done, int timeoutMs = 5000);
    bool waitFor(const QString& path, int count = 1);
    int requestsTo(const QString& path) const { return int(server().requestsTo(path).size()); }
    QString form(const QString& path, const QString& key) const;
    //! Lets replies arrive and animations end.
    void settle(double seconds = 1.0);

    ui::NavigationController* showRoot(ui::ViewController* root);
    void push(ui::ViewController* screen);
    ui::ViewController* top() const { return nav_ ? nav_->topViewController() : nullptr; }
    template <class T>
    T* topAs() const { return qobject_cast<T*>(top()); }
    //! The overlay's text now (message or spinner label), empty when none shows.
    static QString overlayText();

    ui::NavigationController* nav_ = nullptr;
};

} // namespace votestest
