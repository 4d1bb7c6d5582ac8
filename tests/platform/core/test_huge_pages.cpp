#include "platform/core/HugePages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zavra::hugePageTunables;
using zavra::hugePagesWorthwhile;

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

// Only a database file large enough for a large analysis is worth the restart.
TEST(HugePagesTest, ASmallDatabaseFileIsNotWorthTheRestart) {
    QTemporaryDir dir;
    const std::string small = dir.filePath(QStringLiteral("small.db")).toStdString();
    const std::string large = dir.filePath(QStringLiteral("large.db")).toStdString();
    {
        QFile f(QString::fromStdString(small));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        QFile g(QString::fromStdString(large));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        ASSERT_TRUE(g.resize(zavra::kHugePagesFileBytes)); // sparse: no disk used
    }
    const std::string missing = dir.filePath(QStringLiteral("missing.db")).toStdString();
    const std::string dbEqualsSmall = "--db=" + small;
    struct Case {
        std::vector<std::string> args;
        bool worthwhile;
    };
    const Case cases[] = {
        {{"zavra"}, true},                                    // the default database: unknown
        {{"zavra", "analyse", "--db", small}, false},
        {{"zavra", "--db", small, "--execute"}, false},
        {{"zavra", "analyse", dbEqualsSmall}, false},
        {{"zavra", "analyse", "--db", large}, true},
        {{"zavra", "analyse", "--db", missing}, true},        // a demo about to be made
        {{"zavra", "analyse", "--db", "host=/tmp dbname=zavra"}, true}, // a server
        {{"zavra", "analyse", "--db"}, true},                 // no value: the command says so later
        {{"zavra", "analyse", "--db", dir.path().toStdString()}, true}, // a folder
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const std::string& a : c.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(hugePagesWorthwhile(static_cast<int>(c.args.size()), argv.data()), c.worthwhile)
            << c.args.back();
    }
}
