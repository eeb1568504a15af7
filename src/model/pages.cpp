/*
 * Prefaults the whole pages inside a buffer with a single best-effort madvise call.
 */
#include "pages.h"

#include <cstdint>
#include <sys/mman.h>

void populatePages(void* start, std::size_t length) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = 4096;
    // Start rounds up and end rounds down, leaving out partial edge pages: 5000 to 13000 becomes
    // 8192 to 12288.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(page - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)length;
#endif
}
