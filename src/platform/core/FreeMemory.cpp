#include "platform/core/FreeMemory.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

std::shared_ptr<void> markThreadPool()
{
    // Large enough that freeing it makes its pool trim its top, below the
    // size that gets a mapping of its own (128 KB at least).
    constexpr size_t kMarkBytes = 96 * 1024;
    void* block = std::malloc(kMarkBytes);
    if (!block)
        return {};
    static_cast<volatile char*>(block)[0] = 0;
    return std::shared_ptr<void>(block, [](void* p) { std::free(p); });
}

void returnFreeMemory(std::shared_ptr<void> mark)
{
#if defined(__GLIBC__)
    // Gathers the small free blocks of every pool and gives back the pages
    // that hold none, and the main pool's free top.
    malloc_trim(0);
#endif
    mark.reset();
}

void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(kLargeBlockBytes));
#endif
}

} // namespace platform
