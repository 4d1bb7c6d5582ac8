#pragma once
// A small database for tests: the server's schema in a temporary file (or in memory), handles
// with the server installed, and short ways to add the rows a test needs. Any test program may
// use it (it links zavra_server).
//
// Owns its handles and its file: the destructor closes every handle it opened and deletes the
// file. Connections the test opens itself on path() (through the data layer) must be closed
// first. One thread.
#include "server/Schema.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct pg_conn;
struct sqlite3;

namespace zavra::server {

using FixtureValue = std::variant<std::nullptr_t, long long, double, std::string>;

struct FixtureColumn {
    std::string name;
    FixtureValue value;
    FixtureColumn(std::string n, std::nullptr_t) : name(std::move(n)), value(nullptr) {}
    FixtureColumn(std::string n, int v) : name(std::move(n)), value(static_cast<long long>(v)) {}
    FixtureColumn(std::string n, long long v) : name(std::move(n)), value(v) {}
    FixtureColumn(std::string n, double v) : name(std::move(n)), value(v) {}
    FixtureColumn(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    FixtureColumn(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
};

class Fixture {
public:
    struct Options {
        bool inMemory = false;
        std::string userName = "ZAVRA";              // the user of db()
        std::string rolePassword = "FIXTURE0ROLE0PASSWORD";
        int passwordIterations = 1000;               // kept low: tests check many passwords
    };

    Fixture();
    explicit Fixture(Options options);
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    sqlite3* db() const { return m_db; }
    const std::string& path() const { return m_path; } // empty when in memory
    const Options& options() const { return m_options; }

    // Another handle on the file with the server installed for `userName`; owned by the fixture.
    sqlite3* connect(const std::string& userName);

    // Runs statements on db(); throws zavra::db::DatabaseError with the server's message.
    void exec(const std::string& sql);
    // The first column of the first row: a number (NULL gives nothing), or a text.
    std::optional<double> number(const std::string& sql, sqlite3* on = nullptr);
    std::optional<std::string> text(const std::string& sql, sqlite3* on = nullptr);

    Fixture& insert(const std::string& table, std::initializer_list<FixtureColumn> row);

    // Company 1, its active warehouse 1, unit "UN", identification 1 (may be bought), family 1
    // with active group 1 that the user may request, and the user's right to see company 1.
    Fixture& basics();
    // A material of family 1, group 1, identification 1, unit "UN", seen for purchase.
    Fixture& material(long long code, const std::string& name, long long warehouse = 1);
    // Adds a day's movement to the stock ledger and recomputes the balances and average unit
    // costs of that material and warehouse from that day on. `day` is 'YYYY-MM-DD'.
    Fixture& movement(long long material, long long warehouse, const std::string& day, double entry, double exit,
                      double unitCost = 0);
    // Sets the session's current company on db().
    Fixture& setCompany(long long company);

    // Writes the fixture's rows, as they are now, into the server's tables on a PostgreSQL
    // database with the server installed (server/postgres/PostgresServer.h), replacing theirs:
    // a test builds its rows once and runs on both backends.
    void copyTo(pg_conn* connection) const;

private:
    void open(sqlite3** handle, const std::string& userName);
    void recomputeLedger(long long material, long long warehouse);

    Options m_options;
    std::string m_path;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3*> m_extra;
};

} // namespace zavra::server
