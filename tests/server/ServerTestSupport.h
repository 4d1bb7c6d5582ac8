#pragma once
// Helpers shared by the server's tests: run one SQL expression on a handle and read its value or
// its error text.
#include <sqlite3.h>

#include <optional>
#include <string>

namespace zavra::server::test {

struct Outcome {
    bool ok = false;
    std::optional<double> number; // NULL gives nothing
    std::optional<std::string> text;
    std::string error;
};

inline Outcome evaluate(sqlite3* db, const std::string& expression) {
    Outcome out;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT " + expression;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        out.ok = true;
        if (sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
            out.number = sqlite3_column_double(stmt, 0);
            out.text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
    } else {
        out.error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return out;
}

// Runs statements; returns the error text, empty on success.
inline std::string run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string out = rc == SQLITE_OK ? "" : (message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return out;
}

} // namespace zavra::server::test
