#pragma once
// Rewrite steps of the PostgreSQL dialect alone: what PostgreSQL (with orafce first in the search
// path) reads differently from Oracle. Each works on one level of Nodes, after the brackets' own
// contents were rewritten. Pure; any thread.
// - functions(): NVL is COALESCE (orafce's NVL wants both arguments of one type: varchar and text
//   do not mix); DECODE is CASE WHEN x IS NOT DISTINCT FROM s THEN r ... END (orafce's DECODE
//   wants typed results and evaluates them all); REPLACE reads NULL as ''; the date functions'
//   results are read as oracle.date (so that d1 - d2 is a number of days); the text functions that give '' where Oracle gives NULL (SUBSTR, TRIM, LTRIM,
//   RTRIM, REPLACE, LPAD, RPAD, TRANSLATE) are wrapped in NULLIF(..., ''); the keywords inside
//   TRIM(LEADING c FROM s) and EXTRACT(YEAR FROM d) are kept as keywords (PostgreSQL reads both
//   forms itself).
// - operators(): Oracle divides as decimals, while PostgreSQL divides integers as integers, so the
//   operand before / is read as numeric; a text literal used in arithmetic or compared with a
//   number literal is read as a number ('1.5' > 1), as Oracle converts it.
// - dateLiteral(): DATE 'YYYY-MM-DD' and TIMESTAMP '...' as orafce's oracle.date.
#include "platform/db/sql/Node.h"

namespace zavra::db::sql {

class PostgresRewrite {
public:
    static void functions(Nodes& seq);
    static void operators(Nodes& seq);
    // The literal's text (already checked and in 'YYYY-MM-DD HH:MM:SS' shape) as a date value.
    static Nodes dateLiteral(const std::string& storedText, const std::string& lead);
};

} // namespace zavra::db::sql
