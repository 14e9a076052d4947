#pragma once
// A screen-test fixture run once per phone size: the screen takes the size
// before the fixture sets up, and the default size (320 x 568) comes back after.
//
//   class EditorTest : public testsupport::OnPhoneSize<TimetableTest> {};
//   TEST_P(EditorTest, ...) { ... GetParam().height() ... }
//   INSTANTIATE_TEST_SUITE_P(PhoneSizes, EditorTest, ::testing::Values(QSize(320, 480), QSize(320, 568)),
//                            testsupport::phoneSizeName);

#include "platform/core/Bundle.h"
#include "platform/testing/TestDriver.h"

#include <QSize>
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

template <class Fixture>
class OnPhoneSize : public Fixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        platform::Device::setScreenSize(GetParam());
        ui::TestDriver::resetKit();
        Fixture::SetUp();
    }
    void TearDown() override
    {
        Fixture::TearDown();
        platform::Device::setScreenSize(QSize(320, 568));
        ui::TestDriver::resetKit();
    }
};

//! "w320h480": the name of a size's case.
inline std::string phoneSizeName(const ::testing::TestParamInfo<QSize>& info)
{
    return "w" + std::to_string(info.param.width()) + "h" + std::to_string(info.param.height());
}

} // namespace testsupport
