#pragma once
// Rewrite step: arithmetic and number comparisons with Oracle's meaning. SQLite divides integers
// as integers, adds a text that is no number as 0, works on dates stored as text as on numbers and
// compares a number with a text as unequal types; Oracle does none of that. Each chain of + - * /
// (Oracle's precedence: * and / first, then left to right) becomes calls of ORA_ADD, ORA_SUB,
// ORA_MUL and ORA_DIV (see OracleArithmetic.h); a text literal used as an operand is read by
// TO_NUMBER (ORA-01722 when it is not a number). In a comparison of a text literal with a number
// (a numeric literal, a product or quotient, a numeric function), the text is read as a number
// too, as Oracle converts it. Runs after ConcatRewrite. Works on one level of Nodes; pure; any
// thread.
#include "platform/db/sql/Node.h"

namespace zavra::db::sql {

class ArithmeticRewrite {
public:
    static void apply(Nodes& seq);
};

} // namespace zavra::db::sql
