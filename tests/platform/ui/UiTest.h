#pragma once
// The kit's tests on the shared screen-test fixture: UiTest is a screen test,
// UiScreenTest one over a blank screen whose view is `root`.

#include "support/ScreenTest.h"

namespace uitest {

class UiTest : public testsupport::ScreenTest {};

class UiScreenTest : public testsupport::BlankScreenTest {};

} // namespace uitest
