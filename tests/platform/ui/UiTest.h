#pragma once

#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "support/AppTest.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace uitest {

//! A fresh kit per test on top of the app fixture.
class UiTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ui::TestDriver::resetKit();
    }
    void TearDown() override
    {
        ui::TestDriver::resetKit();
        AppTest::TearDown();
    }
};

//! A plain screen shown in the phone window; `root` is its view.
class UiScreenTest : public UiTest {
protected:
    ui::View* root = nullptr;
    void SetUp() override
    {
        UiTest::SetUp();
        auto* vc = new ui::ViewController;
        ui::TestDriver::showInWindow(vc);
        root = vc->view();
    }
};

} // namespace uitest
