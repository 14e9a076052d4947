#include "platform/core/ResetRegistry.h"

#include <gtest/gtest.h>

using platform::ResetRegistry;
using platform::ResetStage;

namespace {

QStringList ranInOrder;

// Registered the way a single instance does it, from its own file.
const platform::RegisteredReset fileScope(ResetStage::Features, "test: feature cache", [] { ranInOrder << "feature"; });

TEST(ResetRegistryTest, RunsScreensFirstThenTheLayersFromTheBottomUp)
{
    ResetRegistry::add(ResetStage::Core, "test: defaults", [] { ranInOrder << "core"; });
    ResetRegistry::add(ResetStage::Screens, "test: windows", [] { ranInOrder << "screens"; });
    ResetRegistry::add(ResetStage::Models, "test: cache", [] { ranInOrder << "models"; });
    ranInOrder.clear();
    ResetRegistry::resetAll();
    EXPECT_EQ(ranInOrder, QStringList({"screens", "core", "models", "feature"}));
}

TEST(ResetRegistryTest, SameNameReplacesAndLateAdditionsWaitForTheNextRun)
{
    int first = 0, second = 0, late = 0;
    ResetRegistry::add(ResetStage::Shell, "test: replaced", [&] { ++first; });
    ResetRegistry::add(ResetStage::Shell, "test: replaced", [&] {
        ++second;
        // A single instance made by another's reset registers itself now.
        ResetRegistry::add(ResetStage::Screens, "test: made during reset", [&] { ++late; });
    });
    EXPECT_EQ(ResetRegistry::names().count("test: replaced"), 1);
    ResetRegistry::resetAll();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(late, 0);
    ResetRegistry::resetAll();
    EXPECT_EQ(late, 1);
    // The entries capture this test's locals: make them harmless for later runs.
    ResetRegistry::add(ResetStage::Shell, "test: replaced", {});
    ResetRegistry::add(ResetStage::Screens, "test: made during reset", {});
}

} // namespace
