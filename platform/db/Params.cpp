/*
 * Each lookup walks the deque comparing names without regard to case; param() appends an unset
 * parameter on a miss, so the first spelling used stays as its name.
 */
#include "platform/db/Params.h"

namespace zavra::db {

Param& Params::param(const QString& name) {
    if (Param* p = find(name))
        return *p;
    m_params.emplace_back(name);
    return m_params.back();
}

const Param* Params::find(const QString& name) const {
    for (const Param& p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param* Params::find(const QString& name) {
    // The const overload does the search; casting away const is sound because this object was
    // non-const to begin with.
    return const_cast<Param*>(static_cast<const Params&>(*this).find(name));
}

} // namespace zavra::db
