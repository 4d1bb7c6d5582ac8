#pragma once
// The demo data set of the embedded server: companies with head offices and branches,
// warehouses, families and groups with user permissions, identifications, materials with two
// years of stock ledger, purchase orders, requests in every state, employees, cost objects, the
// chart of accounts, budget commitments, observations, service orders, logos and configuration.
// The same options always give the same rows. docs/server.md describes the data set.
// Any thread, on a handle with the server installed (Server.h) and the schema created (Schema.h).
#include "server/CalendarDay.h"

#include <cstdint>

struct sqlite3;

namespace zavra::server {

struct DemoOptions {
    int materials = 2000;
    std::uint64_t seed = 1;
    CalendarDay today; // the last day of the ledger; movements cover the 24 months before it
};

struct DemoSummary {
    long long materials = 0;
    long long ledgerRows = 0;
    long long stockRows = 0;
    long long requests = 0;
    long long orderItems = 0;
    long long observations = 0;
};

class DemoData {
public:
    static constexpr const char* kMainUser = "ZAVRA";       // may use the whole program
    static constexpr const char* kRestrictedUser = "CONSULTA"; // fewer companies, groups and rights

    // Writes the data set in one transaction (nothing is left on failure). Throws DatabaseError.
    static DemoSummary generate(sqlite3* db, const DemoOptions& options);
};

} // namespace zavra::server
