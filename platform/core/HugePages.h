#pragma once
// Large heaps in huge pages. An analysis of a large catalogue touches a hundred megabytes and more
// of fresh heap (the page cache, sorts, the result's rows, the routines' tables); one page fault
// per 4 KB page is a visible share of its time, most of all on virtual machines.
//
// reserveHugePageHeap() grows the heap by `bytes` at once, asks the kernel to back that range with
// transparent huge pages (madvise MADV_HUGEPAGE) and hands it back to malloc, which then serves
// every thread's allocations of up to 32 MB from it (one arena) and keeps what is freed instead of
// returning it to the system. Untouched, the range costs no memory; a page of it that is touched
// costs 2 MB. ZAVRA_HUGEPAGES=0 in the environment leaves the heap as it is (for measuring, or for
// tools that replace malloc).
//
// Process-wide; call at the top of main(), before any thread starts.
#include <cstddef>

namespace zavra {

// True when the range was reserved and advised; false when turned off, refused, or in a build with
// the address sanitizer (the heap then works as before).
bool reserveHugePageHeap(std::size_t bytes);

// The range the last reserveHugePageHeap() advised (tests): its first byte and its length.
struct HugePageRange {
    const void* begin = nullptr;
    std::size_t bytes = 0;
};
HugePageRange hugePageRange();

} // namespace zavra
