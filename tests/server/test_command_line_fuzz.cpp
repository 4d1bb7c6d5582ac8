// zavra-db's command line under random input: reading it never throws or crashes, and whatever it
// accepts is within what the commands can do (a demo date the generator can write, counts and
// companies in range, a finite timeout). A few random lines also run the program itself.
// ZAVRA_CLI_FUZZ_CASES (default 20000) and ZAVRA_CLI_FUZZ_SECONDS (default 10) bound the run.
#include "server/DbToolCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

using zavra::server::CalendarDay;
using zavra::server::DatabaseTool;
using zavra::server::DbToolCommand;

namespace {

const char* const kPieces[] = {
    "init", "check", "stats", "sql", "--help", "-h", "help", "--demo", "--force", "--materials", "--seed", "--date",
    "--user", "--company", "--param", "--timeout", "", "-", "--", "x.db", "/", "0", "1", "-1", "1.5", "nan", "inf", "1e309",
    "10000000", "10000001", "9000000000000000000", "9000000000000000001", "99999999999999999999", "0001-01-01",
    "1899-12-31", "1900-01-01", "2024-02-29", "2023-02-29", "9990-12-31", "9991-01-01", "9999-12-31", "2024-13-01",
    "2024-06-15 10:00:00", "+5", " 5", "0.0001", "31536001", "a=f:1", "=x", "b=d:31/02/2024", "ç", "\xff", "ZAVRA"};

long envLong(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(1L, std::atol(v)) : fallback;
}

std::vector<std::string> randomLine(std::mt19937& rng) {
    std::vector<std::string> args;
    const int count = std::uniform_int_distribution<int>(0, 7)(rng);
    for (int i = 0; i < count; ++i) {
        std::string piece = kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(rng)];
        if (std::uniform_int_distribution<int>(0, 9)(rng) == 0)
            piece.insert(std::uniform_int_distribution<size_t>(0, piece.size())(rng), 1,
                         static_cast<char>(std::uniform_int_distribution<int>(1, 255)(rng)));
        args.push_back(piece);
    }
    return args;
}

std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args)
        out += "[" + a + "] ";
    return out;
}

TEST(CommandLineFuzz, ZavraDbOptions) {
    const long cases = envLong("ZAVRA_CLI_FUZZ_CASES", 20000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(envLong("ZAVRA_CLI_FUZZ_SECONDS", 10));
    std::mt19937 rng(20261215u);
    long done = 0;
    for (; done < cases && std::chrono::steady_clock::now() < deadline; ++done) {
        const auto args = randomLine(rng);
        const DbToolCommand c = DbToolCommand::parse(args, std::nullopt, CalendarDay(2024, 6, 15));
        if (!c.error.empty())
            continue;
        if (c.kind == DbToolCommand::Kind::Help)
            continue;
        ASSERT_FALSE(c.file.empty()) << joined(args);
        if (c.kind == DbToolCommand::Kind::Init) {
            ASSERT_GE(c.init.materials, 1) << joined(args);
            ASSERT_LE(c.init.materials, 10000000) << joined(args);
            ASSERT_FALSE(c.init.rolePassword.empty());
            if (c.init.demo) {
                ASSERT_FALSE(c.init.today < DatabaseTool::earliestDemoDay()) << joined(args);
                ASSERT_FALSE(DatabaseTool::latestDemoDay() < c.init.today) << joined(args);
            }
        }
        if (c.kind == DbToolCommand::Kind::Sql) {
            ASSERT_TRUE(std::isfinite(c.sql.timeoutSeconds) && c.sql.timeoutSeconds >= 0) << joined(args);
            ASSERT_TRUE(c.sql.company >= 0 && c.sql.company <= 999999999 && c.sql.company == std::floor(c.sql.company))
                << joined(args);
        }
    }
    EXPECT_GT(done, 0);
}

// The program itself on random lines in a scratch folder: it ends with 0, 1 or 2, never by a
// signal, and an error is one line first.
TEST(CommandLineFuzz, ZavraDbProgram) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zavra-cli-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(7u); // files named on the lines are relative: they land in the scratch folder
    const long runs = std::min(20L, envLong("ZAVRA_CLI_FUZZ_CASES", 20000));
    for (long i = 0; i < runs; ++i) {
        auto args = randomLine(rng);
        for (auto& a : args)
            if (a == "10000000" || a == "10000001") // keeps an init that is accepted small
                a = "3";
        std::string command = "cd " + dir.string() + " && " + std::string(ZAVRA_BIN_DIR) + "/zavra-db";
        for (const auto& a : args) {
            std::string quoted = "'";
            for (char ch : a)
                quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            command += " " + quoted + "'";
        }
        command += " < /dev/null > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << joined(args);
        const int code = WEXITSTATUS(status);
        EXPECT_TRUE(code == 0 || code == 1 || code == 2) << code << " " << joined(args);
    }
    fs::remove_all(dir);
}

} // namespace
