#include "platform/core/HugePages.h"

#include <gtest/gtest.h>

using zavra::hugePageTunables;

TEST(HugePagesTest, RestartsOnceWithTheTunableAddedToWhatTheUserSet) {
    struct Case {
        const char* current;
        const char* optOut;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "glibc.malloc.hugetlb=1"},
        {"", nullptr, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", nullptr, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1", nullptr, std::nullopt},       // the restarted program itself
        {"glibc.malloc.hugetlb=0", nullptr, std::nullopt},       // the user's own choice stands
        {"a=1:glibc.malloc.hugetlb=2:b=3", nullptr, std::nullopt},
        {"glibc.malloc.hugetlbx=1", nullptr, "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {nullptr, "0", std::nullopt},                            // turned off
        {nullptr, "1", "glibc.malloc.hugetlb=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hugePageTunables(c.current, c.optOut), c.expected)
            << (c.current ? c.current : "(unset)") << " / " << (c.optOut ? c.optOut : "(unset)");
}
