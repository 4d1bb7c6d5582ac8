#pragma once
// Where one operand of an expression ends, on one level of Nodes: shared by the rewrite steps that
// regroup operators (concatenation, arithmetic), so they agree on what an operand is. Pure; any
// thread.
#include "platform/db/sql/Node.h"

#include <cstddef>

namespace zavra::db::sql {

// Words that end an operand rather than start one (AND, FROM, THEN, ...).
bool isOperandStopWord(const Node& n);

// One primary starting at `at`: a (dotted) name with optional call brackets and (+), a literal, a
// bind, a bracket or a CASE. Returns the index past it, or `at` when nothing starts there.
size_t primaryEnd(const Nodes& seq, size_t at);

} // namespace zavra::db::sql
