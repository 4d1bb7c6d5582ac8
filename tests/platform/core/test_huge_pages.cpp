#include "platform/core/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The VmFlags line of /proc/self/smaps for the mapping that holds `address`.
std::string vmFlagsOf(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

} // namespace

TEST(HugePagesTest, TurnedOffLeavesTheHeapAsItIs) {
    setenv("ZAVRA_HUGEPAGES", "0", 1);
    EXPECT_FALSE(zavra::reserveHugePageHeap(std::size_t(8) << 20));
    unsetenv("ZAVRA_HUGEPAGES");
    EXPECT_EQ(zavra::hugePageRange().bytes, 0u);
}

// The reserved range is advised for huge pages, and malloc serves the next allocations from it.
TEST(HugePagesTest, TheReservedRangeIsAdvisedAndServesTheNextAllocations) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator is not glibc's";
#endif
    ASSERT_TRUE(zavra::reserveHugePageHeap(std::size_t(64) << 20));
    const zavra::HugePageRange range = zavra::hugePageRange();
    ASSERT_GE(range.bytes, std::size_t(60) << 20);
    EXPECT_NE(vmFlagsOf(range.begin).find(" hg"), std::string::npos) << vmFlagsOf(range.begin);

    const auto begin = reinterpret_cast<std::uintptr_t>(range.begin);
    // (Sizes glibc would otherwise map on their own; a small one may be served by a chunk an
    // earlier allocation of the process freed anywhere in the heap.)
    const std::size_t sizes[] = {256 << 10, 1 << 20, 8 << 20};
    for (const std::size_t size : sizes) {
        void* p = std::malloc(size);
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        // The range starts at the first 2 MB boundary of the reserve: a first allocation may begin
        // just before it.
        EXPECT_TRUE(at + size > begin - (std::uintptr_t(2) << 20) && at + size <= begin + range.bytes)
            << size << " bytes at " << p << ", range " << range.begin << " + " << range.bytes;
        std::free(p);
    }
}
