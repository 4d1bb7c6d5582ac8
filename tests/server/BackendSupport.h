#pragma once
// The server's routines on both backends with the same expected figures: a test builds its rows
// in the file with the Fixture, and the PostgreSQL case copies them into a scratch database with
// the server installed. Expressions name routines as Oracle does (ZAVRA_MAT.CUSTO_MEDIO(...));
// each backend calls them by its own name.
#include "PostgresTestSupport.h"
#include "platform/db/sql/OracleText.h"
#include "server/Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace zavra::server::test {

enum class Backend { Sqlite, Postgres };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "File" : "Postgres";
}

inline std::string forBackend(Backend backend, const std::string& expression) {
    static const std::regex call(R"(([A-Za-z_]+(\.[A-Za-z_]+)+)\()");
    std::string out;
    auto last = expression.cbegin();
    for (std::sregex_iterator it(expression.begin(), expression.end(), call), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        std::string name = (*it)[1].str();
        if (backend == Backend::Postgres) {
            name = server::postgres::routineName(name);
        } else {
            std::string joined; // A.B.C is the function A__B__C
            for (char c : name)
                joined += c == '.' ? std::string("__") : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            name = joined;
        }
        out += name + "(";
        last = (*it)[0].second;
    }
    out.append(last, expression.cend());
    return out;
}

// One session on the backend under test. Statements name tables and columns in double quotes
// without a schema ("SOLICITACAO_COMPRA"), which both backends read alike, and routines as Oracle
// does.
class Session {
public:
    Session(Backend backend, sqlite3* file, pg_conn* postgres) : m_backend(backend), m_file(file), m_postgres(postgres) {}

    PgOutcome evaluate(const std::string& expression) const {
        const std::string e = forBackend(m_backend, expression);
        if (m_backend == Backend::Postgres)
            return test::evaluate(m_postgres, e);
        PgOutcome out;
        static_cast<Outcome&>(out) = test::evaluate(m_file, e);
        return out;
    }
    std::optional<double> number(const std::string& expression) const { return evaluate(expression).number; }
    std::optional<std::string> text(const std::string& expression) const { return evaluate(expression).text; }

    // Runs statements; the error text, empty on success.
    std::string run(const std::string& sql) const {
        const std::string s = forBackend(m_backend, sql);
        return m_backend == Backend::Postgres ? test::run(m_postgres, s) : test::run(m_file, s);
    }

    // Calls a routine with its arguments bound as text parameters (nothing: NULL), as the data
    // layer sends a password; the error text, empty on success.
    std::string call(const std::string& routine, const std::vector<std::optional<std::string>>& args) const {
        std::string marks;
        for (size_t i = 0; i < args.size(); ++i)
            marks += (i ? ", " : "") + std::string(m_backend == Backend::Postgres ? "$" : "?") + std::to_string(i + 1);
        const std::string sql = "SELECT " + forBackend(m_backend, routine + "(") + marks + ")";
        if (m_backend == Backend::Postgres) {
            std::vector<const char*> values;
            for (const auto& a : args)
                values.push_back(a ? a->c_str() : nullptr);
            PGresult* r = PQexecParams(m_postgres, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                       nullptr, nullptr, 0);
            std::string error;
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
                error = primary ? primary : PQerrorMessage(m_postgres);
            }
            PQclear(r);
            return error;
        }
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_file, sql.c_str(), -1, &stmt, nullptr);
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i])
                sqlite3_bind_text(stmt, static_cast<int>(i + 1), args[i]->c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        std::string error = rc == SQLITE_ROW ? "" : sqlite3_errmsg(m_file);
        sqlite3_finalize(stmt);
        return error;
    }

    pg_conn* postgres() const { return m_postgres; }

private:
    Backend m_backend;
    sqlite3* m_file;
    pg_conn* m_postgres;
};

// The database under test on either backend: the fixture's file, or a scratch PostgreSQL database
// with the server installed and the fixture's rows copied in by the first open(). A member of a test
// gives each test its own; a static member shares one per test suite (reset() in its teardown).
class Backends {
public:
    // Skips (returns false) a PostgreSQL case when no cluster is configured.
    bool open(Backend backend, Fixture& fixture) {
        m_backend = backend;
        m_fixture = &fixture;
        if (backend == Backend::Sqlite)
            return true;
        if (postgresConninfo().empty())
            return false;
        if (!m_database) {
            auto database = std::make_unique<ScratchDatabase>();
            pg_conn* admin = database->installed();
            fixture.copyTo(admin);
            m_database = std::move(database);
            m_admin = admin;
        }
        return true;
    }
    void reset() {
        m_database.reset();
        m_admin = nullptr;
    }

    Backend backend() const { return m_backend; }
    // The cluster's superuser session on the scratch database (PostgreSQL only).
    pg_conn* connection() const { return m_admin; }

    // The fixture's own session (on PostgreSQL the cluster's superuser).
    Session main() const { return {m_backend, m_fixture->db(), m_admin}; }
    // A new session of the user (on PostgreSQL a login role of that name in upper case).
    Session connect(const std::string& user) {
        if (m_backend == Backend::Sqlite)
            return {m_backend, m_fixture->connect(user), nullptr};
        const std::string login = db::sql::upperAscii(user);
        ScratchDatabase::ensureLogin(m_admin, login);
        return {m_backend, nullptr, m_database->connect(login)};
    }

    PgOutcome evaluate(const std::string& expression) const { return main().evaluate(expression); }

    // Numbers: equal within 1e-9, relative where the figure is large (the file computes in
    // doubles, PostgreSQL in decimals).
    void expectNumber(const std::string& expression, std::optional<double> expected) const {
        const auto r = evaluate(expression);
        ASSERT_TRUE(r.ok) << expression << ": " << r.error;
        if (!expected) {
            EXPECT_FALSE(r.text) << expression << " gave " << *r.text;
            return;
        }
        ASSERT_TRUE(r.number) << expression << " gave " << r.text.value_or("NULL");
        EXPECT_NEAR(*r.number, *expected, 1e-9 * std::max(1.0, std::fabs(*expected))) << expression;
    }

private:
    Backend m_backend = Backend::Sqlite;
    Fixture* m_fixture = nullptr;
    std::unique_ptr<ScratchDatabase> m_database;
    pg_conn* m_admin = nullptr;
};

} // namespace zavra::server::test
