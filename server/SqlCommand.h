#pragma once
// `zavra-db sql`: runs statements written in the system's Oracle dialect, read from a stream,
// through the same connection and translation the module uses, and prints each result as CSV.
// Called by zavra-db's main and by tests; one thread.
#include <iosfwd>
#include <string>
#include <vector>

namespace zavra::server {

struct SqlCommandOptions {
    std::string file;
    std::string userName; // on a file; empty: ZAVRA (on a server the login is the user)
    bool setCompany = false;
    double company = 0;
    // "NAME=VALUE", the value typed by its prefix: "f:" float, "i:" integer, "d:" date
    // (dd/mm/yyyy, optionally with a time), "s:" text (the default).
    std::vector<std::string> params;
    // A statement running longer than this many seconds is interrupted (ORA-01013); 0: no limit.
    double timeoutSeconds = 0;
};

class SqlCommand {
public:
    // Statements are one per line, or, when the input holds a line with only "/", the text between
    // such lines. Rows go to `out` as CSV with a header (dates dd/mm/yyyy hh:mm:ss, numbers with a
    // point, results separated by an empty line); the first error goes to `err` as one line and
    // ends the run.
    //
    // The run is one Oracle session: changes wait in a transaction until COMMIT (or the end of
    // the input, which commits what is left); ROLLBACK, SAVEPOINT name and ROLLBACK TO name work as
    // Oracle's, and a definition (CREATE, DROP, ...) commits before and after itself. When a
    // statement fails, everything since the last COMMIT is undone. Transaction statements inside
    // a BEGIN ... END block, and SQLite's own (BEGIN TRANSACTION, END, RELEASE), are refused before
    // anything runs. Returns 0 when every statement ran and was committed, 1 after an error of a
    // statement (nothing since the last COMMIT kept), 2 for bad options, a bad file or refused
    // input (nothing ran).
    static int run(const SqlCommandOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

    // The statements of an input text, by the rule above.
    static std::vector<std::string> split(const std::string& input);
};

} // namespace zavra::server
