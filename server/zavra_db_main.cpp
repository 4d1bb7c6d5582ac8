// zavra-db: creates, checks and describes the embedded server's database files, runs
// statements by hand through the module's own connection and translation, and copies a
// database between a file and a PostgreSQL server.
#include "server/DatabaseCopy.h"
#include "server/DatabaseTool.h"
#include "server/DbToolCommand.h"
#include "server/SqlCommand.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

zavra::server::CalendarDay localToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace

int main(int argc, char** argv) {
    using namespace zavra::server;
    std::optional<std::string> rolePassword;
    if (const char* p = std::getenv(DatabaseTool::kRolePasswordVariable))
        rolePassword = p; // set but empty is refused by init, never taken for the demo password
    const DbToolCommand c = DbToolCommand::parse(std::vector<std::string>(argv + 1, argv + argc), rolePassword, localToday());
    if (!c.error.empty()) {
        std::cerr << "zavra-db: " << c.error << "\n" << DbToolCommand::usage(c.topic);
        return 2;
    }
    switch (c.kind) {
    case DbToolCommand::Kind::Help:
        std::cout << DbToolCommand::usage(c.topic);
        return 0;
    case DbToolCommand::Kind::Init:
        return DatabaseTool::init(c.file, c.init, std::cout, std::cerr);
    case DbToolCommand::Kind::Check:
        return DatabaseTool::check(c.file, std::cout, std::cerr);
    case DbToolCommand::Kind::Stats:
        return DatabaseTool::stats(c.file, std::cout, std::cerr);
    case DbToolCommand::Kind::Copy:
        return DatabaseCopy::copy(c.file, c.copyTo, std::cout, std::cerr);
    case DbToolCommand::Kind::Sql: {
        SqlCommandOptions options = c.sql;
        options.file = c.file;
        return SqlCommand::run(options, std::cin, std::cout, std::cerr);
    }
    }
    return 2;
}
