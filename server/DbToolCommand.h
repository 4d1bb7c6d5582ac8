#pragma once
// The command line of zavra-db, read into what to do. Reading never runs anything and never
// exits: a wrong line comes back as an error text for the caller to print. Any thread.
#include "server/DatabaseTool.h"
#include "server/SqlCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace zavra::server {

struct DbToolCommand {
    enum class Kind { Help, Init, Check, Stats, Sql, Copy };
    Kind kind = Kind::Help;
    std::string file;
    std::string copyTo; // Copy: the destination (file is the source)
    InitOptions init;
    SqlCommandOptions sql;
    std::string error; // non-empty: the command line is wrong (exit code 2)
    std::string topic; // with Help: the subcommand asked about ("sql" for `zavra-db sql --help`)

    // `args` without the program name; `rolePassword` is the environment's ZAVRA_ROLE_PASSWORD
    // (nothing when unset); `today` the default date of demo data.
    static DbToolCommand parse(const std::vector<std::string>& args, const std::optional<std::string>& rolePassword,
                               const CalendarDay& today);
    // The usage of every subcommand, or of one (`topic`: init, check, stats, sql or copy).
    static std::string usage(const std::string& topic = {});
};

} // namespace zavra::server
