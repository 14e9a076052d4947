#pragma once
// A fresh app home, the loopback server with the vote fixtures, a logged-in
// teacher, Beijing time on the virtual clock (2026-12-15 10:00), and the vote
// screens in a navigation controller.

#include "support/ServerScreenTest.h"

#include <QJsonObject>

namespace votestest {

class VotesTest : public testsupport::FixtureScreenTest {
protected:
    void SetUp() override;
    void beforeKitReset() override;

    //! Lets replies arrive and animations end.
    void settle(double seconds = 1.0) override;

    //! Taps the back button drawn over the top screen, as a person leaves
    //! it, and lets the slide end.
    void goBack(ui::TestDriver::Where where = ui::TestDriver::Where::current());
};

} // namespace votestest
