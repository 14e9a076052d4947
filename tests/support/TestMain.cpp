// Test entry: a headless Qt application around GoogleTest.
#include "platform/testing/TestDriver.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A child run that checks the engine's own start (WebViewTest) leaves it as a user's start does.
    if (qEnvironmentVariableIsEmpty("SCHOOLHOME_TEST_ENGINE_CHILD"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As in the app, GL is set up by the web view on its first page.
    QApplication app(argc, argv);
    // The caret of a focused field stays drawn: its blink runs on the wall
    // clock, which a screen's picture must not depend on.
    QApplication::setCursorFlashTime(0);
    ::testing::InitGoogleTest(&argc, argv);
    // A driver action that hits nothing fails the test at the line that called it.
    ui::TestDriver::setMissHandler([](const char* file, int line, const QString& message) {
        ADD_FAILURE_AT(file, line) << message.toStdString();
    });
    return RUN_ALL_TESTS();
}
