#pragma once
// The server's routines on both backends with the same expected figures: a test builds its rows
// in the file with the Fixture, and the PostgreSQL case copies them into a scratch database with
// the server installed. Expressions name routines as Oracle does (ZAVRA_MAT.CUSTO_MEDIO(...));
// each backend calls them by its own name.
#include "PostgresTestSupport.h"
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

// The file's rows copied once into PostgreSQL (per test suite), and the evaluation on either.
class BothBackends {
public:
    // Call from SetUp: skips a PostgreSQL case when no cluster is configured.
    bool attach(Backend backend, Fixture& fixture) {
        m_backend = backend;
        m_fixture = &fixture;
        if (backend == Backend::Sqlite)
            return true;
        if (postgresConninfo().empty())
            return false;
        if (!m_database) {
            auto database = std::make_unique<ScratchDatabase>();
            pg_conn* admin = database->installed();
            server::postgres::copyRows(fixture.db(), admin);
            m_database = std::move(database);
            m_connection = admin;
        }
        return true;
    }
    void reset() { m_database.reset(); m_connection = nullptr; }

    Backend backend() const { return m_backend; }
    pg_conn* connection() const { return m_connection; }

    PgOutcome evaluate(const std::string& expression) const {
        const std::string e = forBackend(m_backend, expression);
        if (m_backend == Backend::Postgres)
            return test::evaluate(m_connection, e);
        PgOutcome out;
        static_cast<Outcome&>(out) = test::evaluate(m_fixture->db(), e);
        return out;
    }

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
    pg_conn* m_connection = nullptr;
};

} // namespace zavra::server::test
