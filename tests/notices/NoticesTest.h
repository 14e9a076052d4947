#pragma once
// A fresh app home, the loopback server loaded with the notice fixtures, a
// logged-in teacher, and the notice screens shown in a navigation controller.

#include "support/ServerScreenTest.h"

#include <QJsonObject>
#include <QString>

namespace noticestest {

class NoticesTest : public testsupport::FixtureScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QStringList formKeys(const QString& path) const;

    void logIn(const QString& userid, const QString& roleid);
    static void set(const QString& key, const QString& value);
    static QString value(const QString& key);
};

} // namespace noticestest
