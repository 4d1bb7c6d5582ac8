#pragma once
// The commands of zavra-db that work on a database file directly: init, check and stats. Each
// writes its report to `out`, its errors to `err`, and returns the process exit code.
// Called by zavra-db's main and by tests; one thread.
#include "server/CalendarDay.h"

#include <cstdint>
#include <functional>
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
    std::string compiledRoutines; // PostgreSQL: the path of zavra_pg.so on the server's machine
    // Called as the work reaches each stage ("temporario", "esquema", "dados", "verificado",
    // "substituido"), so tests can stop the process there; empty in normal use.
    std::function<void(const char* stage)> onStage;
};

class DatabaseTool {
public:
    // The role password of the demo installation when the environment gives none. A setting,
    // not a secret: real installations set ZAVRA_ROLE_PASSWORD.
    static constexpr const char* kDefaultRolePassword = "ZAVRAUSER2024ROLEPASSWORD0001";
    static constexpr const char* kRolePasswordVariable = "ZAVRA_ROLE_PASSWORD";

    // The days the demo generator can write a history up to (its ledger reaches years back).
    static CalendarDay earliestDemoDay() { return {1900, 1, 1}; }
    static CalendarDay latestDemoDay() { return {9990, 12, 31}; }

    // Why a role password cannot be used: the module sends it as one word of
    // "SET ROLE ZAVRA_USER IDENTIFIED BY ...", so only letters, digits and "_" can reach the
    // server unchanged. Empty when it can.
    static std::string rolePasswordProblem(const std::string& password);

    // Builds the database in a temporary file beside `file`, checks it and moves it into place,
    // so a failure leaves nothing behind and an existing file is never half replaced. A file that
    // another program has open is not replaced; stale -wal/-shm files of `file` are removed, and
    // so are the half-made files of earlier inits that were killed.
    static int init(const std::string& file, const InitOptions& options, std::ostream& out, std::ostream& err);
    // Schema complete, routines present and callable, file intact. Opens the file read-only.
    static int check(const std::string& file, std::ostream& out, std::ostream& err);
    // Rows per table, the sequence, the ledger's period. Opens the file read-only.
    static int stats(const std::string& file, std::ostream& out, std::ostream& err);
};

} // namespace zavra::server
