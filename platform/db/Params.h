#pragma once
// The named parameters of a query, looked up without regard to case (":Ano", ":ANO" and ":ano"
// are one parameter). A parameter is created the first time a window names it; its value stays
// when the statement text changes, so a window may set values before or after editing lines.
//
// A value type (copying keeps every value); owned by a Query or by whoever runs a statement.
// User-interface thread.
#include "platform/db/Param.h"

#include <QString>

#include <deque>

namespace zavra::db {

class Params {
public:
    // The parameter of that name, created unset when absent.
    Param& param(const QString& name);
    Param& operator[](const QString& name) { return param(name); }
    // The parameter of that name, or null.
    const Param* find(const QString& name) const;
    Param* find(const QString& name);

    int count() const { return static_cast<int>(m_params.size()); }
    const Param& at(int index) const { return m_params[static_cast<size_t>(index)]; }
    void clear() { m_params.clear(); }

private:
    std::deque<Param> m_params; // few, so a linear search; a deque keeps references valid
};

} // namespace zavra::db
