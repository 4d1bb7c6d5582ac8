#pragma once
// How the Oracle functions registered on SQLite read their arguments and give their results:
// Oracle's empty text is NULL, numbers may come as text (ORA-01722 when they are not numbers),
// dates are the stored text 'YYYY-MM-DD HH:MM:SS', and an exception thrown by a function body
// becomes the statement's error instead of crossing SQLite. Shared by the function files of the
// dialect; any thread.
#include "platform/db/sql/OracleDate.h"
#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/OracleNumber.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

namespace zavra::db::sql::value {

using Args = sqlite3_value**;

inline bool isNull(sqlite3_value* v) {
    int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}
inline bool isNumeric(sqlite3_value* v) {
    int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

inline std::string textOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return OracleNumber::text(sqlite3_value_double(v));
    case SQLITE_NULL: return {};
    default: {
        const char* p = static_cast<const char*>(sqlite3_value_blob(v));
        return p ? std::string(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
    }
    }
}

inline double numberOf(sqlite3_value* v) {
    if (isNumeric(v))
        return sqlite3_value_double(v);
    std::optional<double> d = OracleNumber::parse(textOf(v));
    if (!d)
        raiseOracleError(1722);
    return *d;
}

inline long integerOf(sqlite3_value* v) {
    double d = std::trunc(numberOf(v));
    if (d > LONG_MAX / 2 || d < LONG_MIN / 2)
        raiseOracleError(1722);
    return static_cast<long>(d);
}

[[noreturn]] inline void inconsistentTypes(const char* expected, const char* got) {
    raiseOracleError(932, std::string("tipos de dados inconsistentes: esperava ") + expected + " obteve " + got);
}

inline std::optional<OracleDate> dateOf(sqlite3_value* v) {
    if (isNull(v))
        return std::nullopt;
    if (isNumeric(v))
        inconsistentTypes("DATE", "NUMBER");
    std::optional<OracleDate> d = OracleDate::fromText(textOf(v));
    if (!d)
        raiseOracleError(1861);
    return d;
}

// A stored date: text of the date shape (a text column holding such a text reads as one too).
inline std::optional<OracleDate> storedDate(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const int n = sqlite3_value_bytes(v);
    if (n != 19 && n != 10)
        return std::nullopt;
    return OracleDate::fromText(textOf(v));
}

inline void resultNumber(sqlite3_context* ctx, double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(d));
    else
        sqlite3_result_double(ctx, d);
}

inline void resultText(sqlite3_context* ctx, const std::string& s) {
    if (s.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

inline void resultDate(sqlite3_context* ctx, const OracleDate& d) {
    const std::string s = d.text();
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

inline void needArgs(int argc, int min) {
    if (argc < min)
        raiseOracleError(938, "número de argumentos insuficientes para a função");
}

// Runs a function body; an exception becomes the statement's error, never crosses SQLite.
template <void (*F)(sqlite3_context*, int, Args)>
void guarded(sqlite3_context* ctx, int argc, Args argv) {
    try {
        F(ctx, argc, argv);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// One registered function.
struct Function {
    const char* name;
    int args;
    void (*call)(sqlite3_context*, int, Args);
    bool deterministic = true;
};

} // namespace zavra::db::sql::value
