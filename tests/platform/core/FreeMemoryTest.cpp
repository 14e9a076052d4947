#include "platform/core/FreeMemory.h"
#include "support/HeldMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

#if defined(__GLIBC__)
qint64 mappedBytes() { return qint64(mallinfo2().hblkhd); }

void* touched(size_t bytes)
{
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    block[0] = 1;
    block[bytes - 1] = 1;
    return const_cast<char*>(block);
}
#endif

// Kept mapped, a large buffer goes back to the system as it is freed, even
// after a larger one was freed first: the C library would otherwise raise its
// bound to that size and keep the next buffers in a thread's pool.
TEST(FreeMemory, LargeBlocksStayMappedAfterALargerOneIsFreed)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's pools are its own here";
#else
    if (!testsupport::residentMemoryMeasurable())
        GTEST_SKIP() << "the sanitizer allocates here";
    platform::keepLargeBlocksMapped();
    std::free(touched(8 * 1024 * 1024));
    const qint64 before = mappedBytes();
    void* buffer = touched(size_t(platform::kLargeBlockBytes) + 4096);
    EXPECT_GE(mappedBytes() - before, platform::kLargeBlockBytes);
    std::free(buffer);
    EXPECT_EQ(mappedBytes(), before);
#endif
}

} // namespace
