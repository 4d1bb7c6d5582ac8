#include "platform/core/HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

namespace zavra {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
// Larger allocations are mapped on their own, as glibc does; 32 MB is the most it takes.
constexpr int kLargestFromHeap = 32 << 20;

HugePageRange g_range;

} // namespace

bool reserveHugePageHeap(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator is not glibc's: it would only keep the reserve in its
    // quarantine.
    (void)bytes;
    return false;
#else
    if (const char* off = std::getenv("ZAVRA_HUGEPAGES"); off && std::strcmp(off, "0") == 0)
        return false;
    // One arena: the threads' allocations come from the same advised heap. Freed memory is kept,
    // so the range is not given back and taken again page by page.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The reserve itself must come from the heap, not from a mapping of its own.
    mallopt(M_MMAP_MAX, 0);
    void* block = std::malloc(bytes);
    mallopt(M_MMAP_MAX, 65536); // glibc's default
    if (!block)
        return false;
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    bool advised = false;
    if (end > first) {
        advised = madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE) == 0;
        if (advised)
            g_range = {reinterpret_cast<const void*>(first), static_cast<std::size_t>(end - first)};
    }
    std::free(block); // back to malloc, at the top of the heap, where the next allocations are cut
    return advised;
#endif
}

HugePageRange hugePageRange() { return g_range; }

} // namespace zavra
