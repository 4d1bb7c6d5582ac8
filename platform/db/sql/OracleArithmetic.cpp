/*
 * Implements Oracle-style arithmetic, MOD, REPLACE, EXTRACT and two aggregates as SQLite user
 * functions. Each arithmetic function first turns its arguments into an Operand (null, integer,
 * real or date) and then chooses a result by kind. Either side NULL gives NULL. A date on either
 * side gives day arithmetic. Two integers give an exact 64-bit result when nothing overflows, and
 * anything else gives a double passed through resultReal. The aggregates keep their state in
 * SQLite's aggregate context between the step and final calls. registerOracleArithmetic installs
 * the functions on a connection, and isArithmeticFunction answers from the same table.
 */
#include "platform/db/sql/OracleArithmetic.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/sql/OracleText.h"
#include "platform/db/sql/SqliteValue.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace zavra::db::sql {

namespace {

using namespace value;

// One operand of an arithmetic operator.
struct Operand {
    enum class Kind { Null, Integer, Real, Date } kind = Kind::Null;
    sqlite3_int64 integer = 0;
    double real = 0;
    OracleDate date;

    // For Date and Null operands this gives the untouched real field, 0. Every caller branches on
    // dates or rejects them before it asks for the number.
    double number() const { return kind == Kind::Integer ? static_cast<double>(integer) : real; }
};

Operand operand(sqlite3_value* v) {
    Operand o;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: break;
    case SQLITE_INTEGER:
        o.kind = Operand::Kind::Integer;
        o.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        o.kind = Operand::Kind::Real;
        o.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT: {
        // Empty text counts as NULL, as in Oracle.
        if (sqlite3_value_bytes(v) == 0)
            break;
        // Text is tried as a stored date before it is tried as a number, so a date-shaped string
        // becomes a Date operand and "12.5" becomes a Real. Text that is neither raises 1722.
        if (std::optional<OracleDate> d = storedDate(v)) {
            o.kind = Operand::Kind::Date;
            o.date = *d;
            break;
        }
        std::optional<double> d = OracleNumber::parse(textOf(v));
        if (!d)
            raiseOracleError(1722);
        o.kind = Operand::Kind::Real;
        o.real = *d;
        break;
    }
    // Blobs raise the inconsistent-types error, whichever operator is evaluated.
    default: inconsistentTypes("NUMBER", "BINARY");
    }
    return o;
}

constexpr std::int64_t kSecondsPerDay = 86400;

// Seconds counted from day number zero. Each day weighs 86400 seconds, so two dates subtract as
// plain integers.
std::int64_t secondsOf(const OracleDate& d) {
    return d.dayNumber() * kSecondsPerDay + d.hour * 3600 + d.minute * 60 + d.second;
}

// The range test runs before llround so the conversion stays inside int64. The year test after
// conversion keeps the result within 1 to 9999.
OracleDate dateFromSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 4e11) // far beyond year 9999
        raiseOracleError(1841);
    const auto s = static_cast<std::int64_t>(std::llround(seconds));
    // Uses floor division. For s = -1, s / 86400 is 0 and s % 86400 is -1, so rest becomes 86399
    // and days becomes -1: the last second of the day before day zero.
    std::int64_t days = s / kSecondsPerDay;
    std::int64_t rest = s % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    OracleDate d = OracleDate::fromDayNumber(days);
    if (d.year < 1 || d.year > 9999)
        raiseOracleError(1841);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}

void resultReal(sqlite3_context* ctx, double d, double magnitude = 0) {
    // magnitude is passed on to OracleNumber::normalize. multiply, divide and mod leave it at 0.
    resultNumber(ctx, OracleNumber::normalize(d, magnitude));
}

// Date plus days; `sign` -1 subtracts.
void resultDatePlus(sqlite3_context* ctx, const OracleDate& d, double days, int sign) {
    // Example: 2024-01-01 00:00:00 plus 1.5 days adds 129600 seconds and gives 2024-01-02
    // 12:00:00. With sign -1 and 0.25 days the result is 2023-12-31 18:00:00.
    resultDate(ctx, dateFromSeconds(static_cast<double>(secondsOf(d)) + sign * days * kSecondsPerDay));
}

void add(sqlite3_context* ctx, int, Args a) {
    const Operand x = operand(a[0]);
    const Operand y = operand(a[1]);
    // The NULL test comes before the date tests, so NULL plus a date is NULL rather than an error.
    if (x.kind == Operand::Kind::Null || y.kind == Operand::Kind::Null)
        return sqlite3_result_null(ctx);
    if (x.kind == Operand::Kind::Date && y.kind == Operand::Kind::Date)
        raiseOracleError(975, "não é permitido data + data");
    if (x.kind == Operand::Kind::Date)
        return resultDatePlus(ctx, x.date, y.number(), 1);
    if (y.kind == Operand::Kind::Date)
        return resultDatePlus(ctx, y.date, x.number(), 1);
    // Integers that overflow int64, and any real operand, fall back to a double. The larger
    // operand magnitude goes to resultReal as the scale for reading the result, so ORA_ADD(0.1,
    // 0.2) is read at the magnitude of 0.2.
    sqlite3_int64 sum = 0;
    if (x.kind == Operand::Kind::Integer && y.kind == Operand::Kind::Integer &&
        !__builtin_add_overflow(x.integer, y.integer, &sum))
        return sqlite3_result_int64(ctx, sum);
    resultReal(ctx, x.number() + y.number(), std::max(std::fabs(x.number()), std::fabs(y.number())));
}

void subtract(sqlite3_context* ctx, int, Args a) {
    const Operand x = operand(a[0]);
    const Operand y = operand(a[1]);
    if (x.kind == Operand::Kind::Null || y.kind == Operand::Kind::Null)
        return sqlite3_result_null(ctx);
    if (x.kind == Operand::Kind::Date && y.kind == Operand::Kind::Date)
        return resultReal(ctx, static_cast<double>(secondsOf(x.date) - secondsOf(y.date)) / kSecondsPerDay);
    if (x.kind == Operand::Kind::Date)
        return resultDatePlus(ctx, x.date, y.number(), -1);
    // Date minus number was handled just above; number minus date raises the type error.
    if (y.kind == Operand::Kind::Date)
        inconsistentTypes("NUMBER", "DATE");
    sqlite3_int64 difference = 0;
    if (x.kind == Operand::Kind::Integer && y.kind == Operand::Kind::Integer &&
        !__builtin_sub_overflow(x.integer, y.integer, &difference))
        return sqlite3_result_int64(ctx, difference);
    resultReal(ctx, x.number() - y.number(), std::max(std::fabs(x.number()), std::fabs(y.number())));
}

// The operands of * and /: numbers only.
bool numbers(sqlite3_context* ctx, Args a, Operand& x, Operand& y) {
    x = operand(a[0]);
    y = operand(a[1]);
    // The date test runs before the NULL test, so a date times NULL raises instead of giving NULL.
    // After a NULL result has been written the function returns false, so callers simply return.
    if (x.kind == Operand::Kind::Date || y.kind == Operand::Kind::Date)
        inconsistentTypes("NUMBER", "DATE");
    if (x.kind == Operand::Kind::Null || y.kind == Operand::Kind::Null) {
        sqlite3_result_null(ctx);
        return false;
    }
    return true;
}

void multiply(sqlite3_context* ctx, int, Args a) {
    Operand x, y;
    if (!numbers(ctx, a, x, y))
        return;
    sqlite3_int64 product = 0;
    if (x.kind == Operand::Kind::Integer && y.kind == Operand::Kind::Integer &&
        !__builtin_mul_overflow(x.integer, y.integer, &product))
        return sqlite3_result_int64(ctx, product);
    resultReal(ctx, x.number() * y.number());
}

void divide(sqlite3_context* ctx, int, Args a) {
    Operand x, y;
    if (!numbers(ctx, a, x, y))
        return;
    // The zero test goes through number(), so an integer 0 and a real 0.0 both raise 1476.
    if (y.number() == 0)
        raiseOracleError(1476);
    // An integer result is given only for an exact division: 6 / 3 gives integer 2, while 7 / 2
    // takes the double path and gives 3.5. Excluding -1 keeps the int64 minimum divided by -1, the
    // one quotient that overflows, away from % and /. Such divisions go through doubles.
    if (x.kind == Operand::Kind::Integer && y.kind == Operand::Kind::Integer && y.integer != -1 &&
        x.integer % y.integer == 0)
        return sqlite3_result_int64(ctx, x.integer / y.integer);
    resultReal(ctx, x.number() / y.number());
}

// MOD(m, n) = m - n * TRUNC(m / n), with the sign of m; MOD(m, 0) = m.
void mod(sqlite3_context* ctx, int, Args a) {
    Operand x, y;
    if (!numbers(ctx, a, x, y))
        return;
    if (y.number() == 0)
        return sqlite3_result_value(ctx, a[0]);
    // C++ % truncates toward zero, so the sign follows m: MOD(-7, 3) is -1 and MOD(7, -3) is 1.
    // std::fmod keeps the same sign rule for reals.
    if (x.kind == Operand::Kind::Integer && y.kind == Operand::Kind::Integer && y.integer != -1)
        return sqlite3_result_int64(ctx, x.integer % y.integer);
    resultReal(ctx, std::fmod(x.number(), y.number()));
}

// REPLACE(s, search[, replacement]): a NULL or missing replacement removes every occurrence; a
// NULL search leaves s as it is.
void replace(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    std::string s = textOf(a[0]);
    if (isNull(a[1]))
        return resultText(ctx, s);
    const std::string search = textOf(a[1]);
    // A missing or NULL third argument becomes empty text, so every match is removed.
    const std::string with = argc > 2 && !isNull(a[2]) ? textOf(a[2]) : std::string();
    std::string out;
    size_t at = 0;
    // Scans from left to right without overlap. Each match appends the text before it and then the
    // replacement, and the search resumes just past the match. Example: REPLACE('a..b', '.', '-')
    // gives 'a--b'.
    for (size_t found; (found = s.find(search, at)) != std::string::npos; at = found + search.size())
        out.append(s, at, found - at).append(with);
    out.append(s, at, std::string::npos);
    resultText(ctx, out);
}

// ORA_EXTRACT(field, date): EXTRACT(YEAR | MONTH | DAY FROM date).
void extract(sqlite3_context* ctx, int, Args a) {
    // The field is upper-cased before comparison, so 'year' is accepted.
    const std::string field = upperText(textOf(a[0]));
    if (isNull(a[1]))
        return sqlite3_result_null(ctx);
    std::optional<OracleDate> d = storedDate(a[1]);
    // A value that is not a stored date raises the same error as an unknown field name.
    if (!d)
        raiseOracleError(30076, "campo de extração inválido para a origem da extração");
    if (field == "YEAR")
        return sqlite3_result_int(ctx, d->year);
    if (field == "MONTH")
        return sqlite3_result_int(ctx, d->month);
    if (field == "DAY")
        return sqlite3_result_int(ctx, d->day);
    raiseOracleError(30076, "campo de extração inválido para a origem da extração");
}

// ORA_SUM(value): SUM with decimal results: whole numbers add exactly; others by a compensated
// sum, the result read as a decimal at the magnitude of the largest value (ten times 0.1 is 1).
struct Sum {
    // any separates a group of only NULLs, which gives NULL, from a true sum of zero. real marks
    // the one-way switch from the exact integer total to the compensated double.
    bool any = false;
    bool real = false;
    sqlite3_int64 integer = 0;
    double sum = 0, compensation = 0, largest = 0;

    void add(double x) {
        // Compensated summation: the rounding lost in each addition is taken from whichever of sum
        // and x is larger in magnitude and collected in compensation. sumFinal adds it back once.
        // largest keeps the biggest absolute value for reading the final decimal.
        const double t = sum + x;
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
        largest = std::max(largest, std::fabs(x));
    }
};

void sumStep(sqlite3_context* ctx, int, Args a) {
    // SQLite zeroes the context when it first allocates it, so the first row sees any false and
    // integer 0. A null pointer means allocation failed.
    auto* state = static_cast<Sum*>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
    if (!state)
        return sqlite3_result_error_nomem(ctx);
    const Operand x = operand(a[0]);
    if (x.kind == Operand::Kind::Null)
        return;
    if (x.kind == Operand::Kind::Date)
        inconsistentTypes("NUMBER", "DATE");
    state->any = true;
    // Stays on exact integers while every value is an integer and no addition overflows: 5 and 7
    // give integer 12.
    if (!state->real && x.kind == Operand::Kind::Integer &&
        !__builtin_add_overflow(state->integer, x.integer, &state->integer))
        return;
    // The first non-integer value, or the first overflow, moves state->integer into the
    // compensated sum once. Every later row, integers included, goes through add. Example: 5 then
    // 0.5 gives real 5.5.
    if (!state->real) {
        state->real = true;
        state->add(static_cast<double>(state->integer));
    }
    state->add(x.number());
}

void sumFinal(sqlite3_context* ctx) {
    // Size 0 allocates nothing, so a group where no step ran gives a null pointer and a NULL
    // result.
    auto* state = static_cast<Sum*>(sqlite3_aggregate_context(ctx, 0));
    if (!state || !state->any)
        return sqlite3_result_null(ctx);
    if (!state->real)
        return sqlite3_result_int64(ctx, state->integer);
    resultReal(ctx, state->sum + state->compensation, state->largest);
}

// ORA_SINGLE(value): the value of the one row a scalar subquery gives (NULL for none);
// ORA-01427 when it gives more than one.
struct SingleRow {
    // Holds a copy made by sqlite3_value_dup; singleFinal frees it.
    sqlite3_value* value = nullptr;
    bool tooMany = false;
};

void singleStep(sqlite3_context* ctx, int, Args a) {
    auto* state = static_cast<SingleRow*>(sqlite3_aggregate_context(ctx, sizeof(SingleRow)));
    if (!state)
        return sqlite3_result_error_nomem(ctx);
    // Later rows only set tooMany. The first copy is kept so the final call can free it.
    if (state->value) {
        state->tooMany = true;
        return;
    }
    state->value = sqlite3_value_dup(a[0]);
    if (!state->value)
        sqlite3_result_error_nomem(ctx);
}

void singleFinal(sqlite3_context* ctx) {
    auto* state = static_cast<SingleRow*>(sqlite3_aggregate_context(ctx, 0));
    // No rows gives NULL, as a scalar subquery without a row does.
    if (!state || !state->value)
        return sqlite3_result_null(ctx);
    if (state->tooMany) {
        const std::string message = DatabaseError::format(
            1427, "a subconsulta de uma única linha retorna mais de uma linha");
        sqlite3_result_error(ctx, message.c_str(), -1);
    } else {
        // sqlite3_result_value makes its own copy, so the value can be freed right after.
        sqlite3_result_value(ctx, state->value);
    }
    sqlite3_value_free(state->value);
    state->value = nullptr;
}

// Wraps guarded<F> in a plain function. ORA_SUM's step is registered through this wrapper, while
// ORA_SINGLE's step is registered directly.
template <void (*F)(sqlite3_context*, int, Args)>
void guardedStep(sqlite3_context* ctx, int argc, Args argv) {
    guarded<F>(ctx, argc, argv);
}

// REPLACE is listed once per argument count because SQLite registers functions by name and arity.
// Both entries call the same C++ function, which reads argc. MOD and REPLACE take the place of
// SQLite's built-ins of the same name and arity on this connection.
const Function functions[] = {
    {"ORA_ADD", 2, guarded<add>},
    {"ORA_SUB", 2, guarded<subtract>},
    {"ORA_MUL", 2, guarded<multiply>},
    {"ORA_DIV", 2, guarded<divide>},
    {"MOD", 2, guarded<mod>},
    {"REPLACE", 2, guarded<replace>},
    {"REPLACE", 3, guarded<replace>},
    {"ORA_EXTRACT", 2, guarded<extract>},
};

} // namespace

// The comparison is exact, so the name must arrive upper-cased. Only table entries marked
// deterministic count, plus the two aggregates by name.
bool isArithmeticFunction(const char* upperName) {
    const std::string_view name(upperName);
    if (name == kSingleRowFunction || name == kSumFunction)
        return true;
    return std::any_of(std::begin(functions), std::end(functions),
                       [&](const Function& f) { return f.deterministic && name == f.name; });
}

void registerOracleArithmetic(sqlite3* db) {
    for (const Function& f : functions) {
        // Only entries marked deterministic get SQLITE_DETERMINISTIC. That flag lets SQLite use
        // them in indexes and factor out repeated calls with equal arguments.
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DatabaseError(600, std::string("não foi possível registrar a função ") + f.name + ": " +
                                         sqlite3_errstr(rc));
    }
    // The aggregates use the same registration call with an empty scalar slot and step/final
    // pointers. ORA_SINGLE is not flagged deterministic, while ORA_SUM is. The second registration
    // runs only if the first succeeded, and either failure throws with code 600.
    int rc = sqlite3_create_function_v2(db, kSingleRowFunction, 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, nullptr,
                                        singleStep, singleFinal, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, kSumFunction, 1, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC,
                                        nullptr, nullptr, guardedStep<sumStep>, sumFinal, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError(600, std::string("não foi possível registrar as funções de agregação: ") + sqlite3_errstr(rc));
}

} // namespace zavra::db::sql
