#pragma once

#include "ShellTest.h"

#include "FeatureScreens.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/web/WebView.h"
#include "serverclient/http/JSONReplyOperation.h"

#include <QJsonObject>
#include <QPointer>

namespace apptest {

//! The app against the demo server as scripts/run serves it: the demo
//! fixtures, every feature's screens, and the web host, the family-education
//! host and the campus payment address on the server itself.
class DemoServerTest : public shelltest::ShellTest {
protected:
    static constexpr int kEngineWait = 30000;

    void SetUp() override
    {
        ShellTest::SetUp();
        QString error;
        ASSERT_GT(server().loadFixtures(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES), &error), 0) << error.toStdString();
        server().setReply("getcoverimg", QJsonObject{{"code", "0"}, {"coverimg", server().baseUrl().toString() + "cover.svg"}});
        QString base = server().baseUrl().toString();
        base.chop(1);
        qputenv("SCHOOLHOME_WEB_HOST", base.toUtf8());
        qputenv("SCHOOLHOME_EDU_HOST", base.toUtf8());
        qputenv("SCHOOLHOME_PAYMENT_ADDRESS", (base + "/campus/pay").toUtf8());
        app::registerFeatureScreens();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        for (const char* name : {"SCHOOLHOME_WEB_HOST", "SCHOOLHOME_EDU_HOST", "SCHOOLHOME_PAYMENT_ADDRESS"})
            qunsetenv(name);
    }

    //! Lets the screen's requests come back and its transitions finish.
    void letSettle()
    {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(until([] { return serverclient::JSONReplyOperation::outstanding() == 0; }))
                << "a request of the screen got no answer within 20 s";
            ui::TestDriver::waitForMedia();
            ui::TestDriver::settle(0.5);
        }
    }

    //! The text the page of `web` shows now ("" for none or no answer).
    QString pageText(const QPointer<ui::WebView>& web)
    {
        QString text;
        bool done = false;
        if (!web)
            return text;
        web->evaluateJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"), [&](const QString& v) {
            text = v;
            done = true;
        });
        return waitUntil([&] { return done; }, kEngineWait) ? text : QString();
    }
};

} // namespace apptest
