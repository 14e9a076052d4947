#pragma once
// A fresh app home, the loopback server loaded with the notice fixtures, a
// logged-in teacher, and the notice screens shown in a navigation controller.

#include "core/LoopbackServer.h"
#include "platform/ui/NavigationController.h"
#include "support/ScreenTest.h"

#include <QJsonObject>
#include <QString>



namespace noticestest {

class NoticesTest : public testsupport::ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Runs the event loop and the platform clock until `done`.
    bool until(const std::function<bool()>& done, int timeoutMs = 5000);
    //! Waits until `path` has been asked `count` times in all.
    bool waitFor(const QString& path, int count = 1);
    int requestsTo(const QString& path) const { return int(server().requestsTo(path).size()); }
    //! The form value of the last request to `path`.
    QString form(const QString& path, const QString& key) const;
    QStringList formKeys(const QString& path) const;

    void logIn(const QString& userid, const QString& roleid);
    static void set(const QString& key, const QString& value);
    static QString value(const QString& key);

    //! Shows `root` in a navigation controller in the phone window.
    ui::NavigationController* show(ui::ViewController* root);
    ui::ViewController* top() const;
    template <class T>
    T* topAs() const { return qobject_cast<T*>(top()); }
    //! Pushes `screen` on the navigation controller and lets it settle.
    void push(ui::ViewController* screen);
    void settle(double seconds = 1.0);
    //! Waits until the server's replies have been handled.
    void replies();

    ui::NavigationController* nav_ = nullptr;
};

} // namespace noticestest
