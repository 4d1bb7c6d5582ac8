/*
 * Keeps the process-wide list of PostgreSQL extensions in a function-local static vector;
 * registering a name already present replaces that entry where it stands, so the list keeps the
 * order of first registration.
 */
#include "platform/db/PostgresExtension.h"

#include <algorithm>

namespace zavra::db {

namespace {
std::vector<PostgresExtension>& registry() {
    static std::vector<PostgresExtension> extensions;
    return extensions;
}
} // namespace

void registerPostgresExtension(PostgresExtension extension) {
    auto& r = registry();
    auto same = std::find_if(r.begin(), r.end(), [&](const PostgresExtension& e) { return e.name == extension.name; });
    if (same != r.end())
        *same = std::move(extension);
    else
        r.push_back(std::move(extension));
}

const std::vector<PostgresExtension>& postgresExtensions() { return registry(); }

} // namespace zavra::db
