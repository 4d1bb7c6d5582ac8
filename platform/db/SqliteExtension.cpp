/*
 * Keeps one process-wide list of extensions and answers name lookups over it. Registering a name
 * already present replaces that entry, so each name appears once. The routine checks scan every
 * extension in order and compare whole upper-case strings.
 */
#include "platform/db/SqliteExtension.h"

#include <algorithm>

namespace zavra::db {

namespace {
std::vector<SqliteExtension>& registry() {
    // A function-local static is built on first use, whatever order other static objects start in.
    static std::vector<SqliteExtension> extensions;
    return extensions;
}
} // namespace

void registerSqliteExtension(SqliteExtension extension) {
    auto& r = registry();
    auto same = std::find_if(r.begin(), r.end(), [&](const SqliteExtension& e) { return e.name == extension.name; });
    if (same != r.end())
        *same = std::move(extension); // registering twice replaces: install() may run more than once
    else
        r.push_back(std::move(extension));
}

const std::vector<SqliteExtension>& sqliteExtensions() { return registry(); }

bool isRegisteredRoutine(const std::string& upperDottedName) {
    for (const auto& e : registry())
        if (std::find(e.routines.begin(), e.routines.end(), upperDottedName) != e.routines.end())
            return true;
    return false;
}

bool isPureRoutine(const std::string& upperSqliteName) {
    for (const auto& e : registry())
        if (std::find(e.pureRoutines.begin(), e.pureRoutines.end(), upperSqliteName) != e.pureRoutines.end())
            return true;
    return false;
}

std::string sqliteRoutineName(const std::string& upperDottedName) {
    // Each dot becomes two underscores, so "A.B.C" gives "A__B__C"; the reserve covers the two
    // extra characters a two-dot name needs.
    std::string out;
    out.reserve(upperDottedName.size() + 4);
    for (char c : upperDottedName) {
        if (c == '.')
            out += "__";
        else
            out += c;
    }
    return out;
}

} // namespace zavra::db
