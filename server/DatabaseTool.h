#pragma once
// The commands of zavra-db that work on a database file directly: init, check and stats. Each
// writes its report to `out`, its errors to `err`, and returns the process exit code.
// Called by zavra-db's main and by tests; one thread.
#include "server/CalendarDay.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace zavra::server {

struct InitOptions {
    bool demo = false;
    int materials = 2000;
    std::uint64_t seed = 1;
    CalendarDay today;          // the demo ledger's last day
    std::string rolePassword;   // of the role ZAVRA_USER; only its salted hash is stored
    bool replace = false;       // replace an existing file
};

class DatabaseTool {
public:
    // The role password of the demo installation when the environment gives none. A setting,
    // not a secret: real installations set ZAVRA_ROLE_PASSWORD.
    static constexpr const char* kDefaultRolePassword = "ZAVRAUSER2024ROLEPASSWORD0001";
    static constexpr const char* kRolePasswordVariable = "ZAVRA_ROLE_PASSWORD";

    // Builds the database in a temporary file beside `file` and moves it into place when
    // complete, so a failure leaves nothing behind and an existing file is never half replaced.
    static int init(const std::string& file, const InitOptions& options, std::ostream& out, std::ostream& err);
    // Schema complete, routines present and callable, file intact.
    static int check(const std::string& file, std::ostream& out, std::ostream& err);
    // Rows per table, the sequence, the ledger's period.
    static int stats(const std::string& file, std::ostream& out, std::ostream& err);
};

} // namespace zavra::server
