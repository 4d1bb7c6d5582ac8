/*
 * Connects SQLite user functions to the server's routine bodies. define wraps each body and its
 * shared connection state in a Binding that SQLite owns. dispatch opens a call scope on the
 * routine tables, runs the body and turns C++ exceptions into SQL errors. number, day and text
 * read arguments, treating empty text as NULL, and resultNumber returns whole values as integers.
 * ROUTINE_TOTAL adds values in row order.
 */
#include "server/RoutineSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zavra::server::routine {

namespace {

struct Binding {
    // This shared_ptr keeps the connection state alive for as long as any function registered with
    // it exists.
    std::shared_ptr<ConnectionState> state;
    Body body;
};

void dispatch(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* binding = static_cast<Binding*>(sqlite3_user_data(ctx));
    // The scope is created before the try, so it spans the whole body, including one that throws.
    RoutineTables::CallScope scope(binding->state->tables(), ctx, argc, argv);
    try {
        binding->body(*binding->state, ctx, argc, argv);
    } catch (const db::DatabaseError& e) {
        // The server's own error text is passed to SQL unchanged. Any other exception is wrapped
        // below as error 600.
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, db::DatabaseError::format(600, std::string("erro interno: ") + e.what()).c_str(), -1);
    }
}

// SQLite calls this when the function is replaced or the connection closes, and also when
// registration fails.
void destroy(void* p) { delete static_cast<Binding*>(p); }

} // namespace

std::optional<double> number(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    default: {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // A null text pointer is treated as empty, which yields NULL.
        std::string s = t ? t : "";
        size_t b = s.find_first_not_of(" \t");
        if (b == std::string::npos)
            return std::nullopt; // '' is NULL
        size_t e = s.find_last_not_of(" \t");
        s = s.substr(b, e - b + 1);
        char* end = nullptr;
        // The trimmed text must parse in full to a finite number. For example, " 12 " gives 12,
        // while "12abc" or "1e999" raise 1722.
        double d = std::strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size() || !std::isfinite(d))
            throw db::DatabaseError(1722, "número inválido");
        return d;
    }
    }
}

namespace {

// The last few date texts read and their days: a statement over many rows passes the same few
// dates (its parameters) to every call.
class RecentDays {
public:
    std::optional<CalendarDay> find(std::string_view text) const {
        for (const Entry& e : m_entries)
            if (e.length == text.size() && e.length != 0 && std::memcmp(e.text, text.data(), text.size()) == 0)
                return e.day;
        return std::nullopt;
    }
    void add(std::string_view text, const CalendarDay& day) {
        // Texts longer than 24 bytes are still parsed by the caller, just not cached.
        if (text.size() > sizeof(Entry::text))
            return;
        Entry& e = m_entries[m_next];
        // Slots are reused in turn, so a fifth distinct text overwrites the oldest entry.
        m_next = (m_next + 1) % kEntries;
        std::memcpy(e.text, text.data(), text.size());
        e.length = text.size();
        e.day = day;
    }

private:
    static constexpr size_t kEntries = 4;
    struct Entry {
        char text[24];
        size_t length = 0;
        CalendarDay day;
    };
    Entry m_entries[kEntries];
    size_t m_next = 0;
};

} // namespace

std::optional<CalendarDay> day(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return std::nullopt;
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // An empty text is NULL, as in text().
        if (t && !*t)
            return std::nullopt;
        const std::string_view text(t ? t : "");
        // Each thread has its own cache, so no locking is needed.
        thread_local RecentDays recent;
        if (auto d = recent.find(text))
            return d;
        if (auto d = CalendarDay::parse(text)) {
            recent.add(text, *d);
            return d;
        }
    }
    // Non-text values, such as numbers and blobs, end up here along with texts that do not parse.
    throw db::DatabaseError(1861, "o literal não corresponde à string de formato");
}

std::optional<std::string> text(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return std::nullopt;
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!t || !*t)
        return std::nullopt;
    // The length comes from sqlite3_value_bytes rather than from the first NUL byte.
    return std::string(t, static_cast<size_t>(sqlite3_value_bytes(v)));
}


void resultNumber(sqlite3_context* ctx, double v) {
    double whole;
    // Whole values below 9e15 in magnitude are returned as integers: 3.0 gives 3. A value of 2.5
    // or 1e16 stays a real.
    if (std::modf(v, &whole) == 0.0 && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else
        sqlite3_result_double(ctx, v);
}

void define(sqlite3* db, const std::shared_ptr<ConnectionState>& state, const char* name, int argc, Body body) {
    // From here on, SQLite owns the binding and frees it through destroy.
    auto* binding = new Binding{state, body};
    // On failure SQLite calls destroy itself.
    int rc = sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8, binding, dispatch, nullptr, nullptr, destroy);
    if (rc != SQLITE_OK)
        throw db::DatabaseError(oracleMessageFor(db, rc));
}

namespace {

void routineTotalStep(sqlite3_context* ctx, int, sqlite3_value** args) {
    // SQLite zero-fills the context on the first call, so the sum starts at 0.0.
    auto* sum = static_cast<double*>(sqlite3_aggregate_context(ctx, sizeof(double)));
    if (!sum)
        return sqlite3_result_error_nomem(ctx);
    // Numeric-looking text counts as its number. Other text adds sqlite3_value_double's 0.0.
    switch (sqlite3_value_numeric_type(args[0])) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        *sum += static_cast<double>(sqlite3_value_int64(args[0]));
        return;
    default:
        *sum += sqlite3_value_double(args[0]);
    }
}

void routineTotalFinal(sqlite3_context* ctx) {
    // Asking for size 0 gives null when no row was stepped, so an empty sum is 0.0 rather than
    // NULL.
    const auto* sum = static_cast<const double*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_double(ctx, sum ? *sum : 0.0);
}

} // namespace

void defineRoutineTotal(sqlite3* db) {
    // The function has no user data and no destructor. Its state lives only in each aggregate's
    // context.
    const int rc = sqlite3_create_function_v2(db, "ROUTINE_TOTAL", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              nullptr, routineTotalStep, routineTotalFinal, nullptr);
    if (rc != SQLITE_OK)
        throw db::DatabaseError(oracleMessageFor(db, rc));
}

} // namespace zavra::server::routine
