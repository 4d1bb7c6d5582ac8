#pragma once
// Oracle's arithmetic on the embedded server. The translator turns a + b, a - b, a * b and a / b
// into ORA_ADD, ORA_SUB, ORA_MUL and ORA_DIV (ArithmeticRewrite), whose values follow Oracle:
// real division, decimal results (0.1 + 0.2 is 0.3), text operands read as numbers (ORA-01722
// when they are not), a stored date plus or minus days (fractions are hours, minutes, seconds),
// date minus date in days, ORA-01476 for a zero divisor, ORA-00932 for a date where a number is
// needed. Also MOD (MOD(n, 0) is n), REPLACE with two arguments or a NULL replacement,
// ORA_EXTRACT (EXTRACT(YEAR|MONTH|DAY FROM date)) and ORA_SINGLE, the aggregate that checks a
// single-row subquery (ORA-01427), and ORA_SUM, SUM with decimal results. Registered by registerOracleFunctions(); any thread.
struct sqlite3;

namespace zavra::db::sql {

inline constexpr const char* kSingleRowFunction = "ORA_SINGLE";
// SUM of the dialect's statements (the server's own statements keep SQLite's).
inline constexpr const char* kSumFunction = "ORA_SUM";

void registerOracleArithmetic(sqlite3* db);

// True when name (upper case) is one of the functions above: their results depend on their
// arguments alone.
bool isArithmeticFunction(const char* upperName);

} // namespace zavra::db::sql
