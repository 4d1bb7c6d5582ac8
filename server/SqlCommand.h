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
    std::string userName = "ZAVRA";
    bool setCompany = false;
    double company = 0;
    // "NAME=VALUE", the value typed by its prefix: "f:" float, "i:" integer, "d:" date
    // (dd/mm/yyyy, optionally with a time), "s:" text (the default).
    std::vector<std::string> params;
};

class SqlCommand {
public:
    // Statements are one per line, or, when the input holds a line with only "/", the text between
    // such lines. Rows go to `out` as CSV with a header (dates dd/mm/yyyy hh:mm:ss, numbers with a
    // point, results separated by an empty line); the first error goes to `err` as one line and
    // ends the run. Returns 0, 1 after an error of a statement, 2 for bad options.
    static int run(const SqlCommandOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

    // The statements of an input text, by the rule above.
    static std::vector<std::string> split(const std::string& input);
};

} // namespace zavra::server
