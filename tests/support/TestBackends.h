#pragma once
// Running a test on both database servers: the embedded file and PostgreSQL.
//
//   class MyTest : public zavra::test::BackendTest {};       // a value-parameterised fixture
//   TEST_P(MyTest, Something) { auto c = scratch().open(); ... }
//   INSTANTIATE_TEST_SUITE_P(Backends, MyTest, zavra::test::allBackends(), zavra::test::backendName);
//
// Each test gets a fresh, empty database of its own: on the file server a file in a temporary
// folder; on PostgreSQL a scratch database created on the cluster named by the environment
// variable ZAVRA_TEST_PG (a superuser's conninfo on the maintenance database, set by
// scripts/test) from a template with the orafce extension, and dropped when the test ends, so
// tests may run in parallel processes. Without ZAVRA_TEST_PG the PostgreSQL cases are skipped with
// a message saying so.
//
// Set-up SQL (tables, rows) is written in each server's own dialect and run with execNative().
// Header only; the test's thread.
#include "platform/db/Connection.h"
#include "platform/db/Connections.h"
#include "platform/db/PostgresConnection.h"
#include "platform/db/SqliteConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zavra::test {

enum class Backend { Sqlite, Postgres };

// The parameter's printable name ("Sqlite", "Postgres"): the last argument of INSTANTIATE_TEST_SUITE_P.
inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}
inline void PrintTo(Backend backend, std::ostream* os) { *os << (backend == Backend::Sqlite ? "Sqlite" : "Postgres"); }
inline auto allBackends() { return ::testing::Values(Backend::Sqlite, Backend::Postgres); }

// The test cluster's conninfo (ZAVRA_TEST_PG), or nothing when unset.
inline std::optional<std::string> postgresCluster() {
    const char* v = std::getenv("ZAVRA_TEST_PG");
    if (!v || !*v)
        return std::nullopt;
    return std::string(v);
}

inline constexpr const char* kNoClusterMessage =
    "ZAVRA_TEST_PG is not set: the PostgreSQL cases need a test cluster (scripts/test starts one)";

namespace detail {

inline std::string quoteConninfoValue(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// conninfo (keywords or a URL) with some keywords replaced, as keyword=value pairs.
inline std::string withKeywords(const std::string& conninfo, const std::vector<std::pair<std::string, std::string>>& set) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        throw std::runtime_error("ZAVRA_TEST_PG is not a valid conninfo");
    }
    std::string out;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        bool replaced = false;
        for (const auto& [k, v] : set)
            replaced = replaced || k == o->keyword;
        if (o->val && !replaced)
            out += std::string(o->keyword) + "=" + quoteConninfoValue(o->val) + " ";
    }
    PQconninfoFree(options);
    for (const auto& [k, v] : set)
        out += k + "=" + quoteConninfoValue(v) + " ";
    return out;
}

// A libpq session that runs administrative statements and fails loudly.
class Admin {
public:
    explicit Admin(const std::string& conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const std::string why = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw std::runtime_error("cannot reach the test cluster: " + why);
        }
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    }
    ~Admin() { PQfinish(m_conn); }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    // Runs sql; returns the first value of the first row ("" when none).
    std::string run(const std::string& sql) {
        PGresult* r = PQexec(m_conn, sql.c_str());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const std::string why = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("test cluster: " + why + " (" + sql + ")");
        }
        std::string first = s == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return first;
    }

private:
    PGconn* m_conn;
};

} // namespace detail

// The template the scratch databases copy by default: an empty database with orafce, created on
// the cluster once (several processes may ask at once: an advisory lock makes one create it).
inline constexpr const char* kOrafceTemplate = "zavra_test_orafce";

inline void ensureOrafceTemplate(const std::string& cluster) {
    detail::Admin admin(cluster);
    admin.run("SELECT pg_advisory_lock(4711020)");
    try {
        if (admin.run(std::string("SELECT 1 FROM pg_database WHERE datname = '") + kOrafceTemplate + "'").empty()) {
            admin.run(std::string("CREATE DATABASE ") + kOrafceTemplate + " TEMPLATE template0 ENCODING 'UTF8'");
            detail::Admin inside(detail::withKeywords(cluster, {{"dbname", kOrafceTemplate}}));
            inside.run("CREATE EXTENSION IF NOT EXISTS orafce");
        }
    } catch (...) {
        admin.run("SELECT pg_advisory_unlock(4711020)");
        throw;
    }
    admin.run("SELECT pg_advisory_unlock(4711020)");
}

// A fresh database of either kind, gone when this object goes.
class ScratchDatabase {
public:
    // PostgreSQL: copies pgTemplate (default: the orafce template above); throws when
    // ZAVRA_TEST_PG is unset or the cluster refuses.
    explicit ScratchDatabase(Backend backend, std::string pgTemplate = {}) : m_backend(backend) {
        if (backend == Backend::Sqlite) {
            if (!m_dir.isValid())
                throw std::runtime_error("no temporary folder");
            m_spec = m_dir.filePath(QStringLiteral("zavra.db")).toStdString();
            db::SqliteConnection::Options o; // creates the file
            o.path = m_spec;
            o.create = true;
            db::SqliteConnection created(o);
            return;
        }
        const auto cluster = postgresCluster();
        if (!cluster)
            throw std::runtime_error(kNoClusterMessage);
        m_cluster = *cluster;
        if (pgTemplate.empty()) {
            ensureOrafceTemplate(m_cluster);
            pgTemplate = kOrafceTemplate;
        }
        static std::atomic<int> counter{0};
        m_name = "zt_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" +
                 std::to_string(std::rand() % 100000);
        detail::Admin(m_cluster).run("CREATE DATABASE " + m_name + " TEMPLATE " + pgTemplate);
        m_spec = detail::withKeywords(m_cluster, {{"dbname", m_name}});
    }
    ~ScratchDatabase() {
        if (m_name.empty())
            return;
        try {
            detail::Admin(m_cluster).run("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "scratch database " << m_name << " not dropped: " << e.what();
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    Backend backend() const { return m_backend; }
    // The file's path or the scratch database's conninfo (the cluster's superuser).
    const std::string& spec() const { return m_spec; }
    // PostgreSQL: the conninfo of the scratch database as another login.
    std::string conninfoAs(const std::string& login) const { return detail::withKeywords(m_spec, {{"user", login}}); }

    // A connection through openConnection, as the programs open one. The user is the file
    // server's; on PostgreSQL the login of spec() is the user.
    std::unique_ptr<db::Connection> open(const std::string& user = "tester", int busyTimeoutMs = 2000) const {
        db::ConnectionOptions o;
        o.userName = user;
        o.busyTimeoutMs = busyTimeoutMs;
        return db::openConnection(m_spec, o);
    }

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::string m_spec;
    std::string m_cluster;
    std::string m_name; // the PostgreSQL scratch database
};

// Runs set-up SQL (several statements) in the connection's own dialect, bypassing the translator.
inline void execNative(db::Connection& c, const std::string& sql) {
    if (auto* lite = dynamic_cast<db::SqliteConnection*>(&c)) {
        char* error = nullptr;
        if (sqlite3_exec(lite->handle(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("set-up failed: " + message);
        }
        return;
    }
    auto* pg = dynamic_cast<db::PostgresConnection*>(&c);
    if (!pg)
        throw std::runtime_error("set-up: unknown connection type");
    PGresult* r = PQexec(pg->handle(), sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    const std::string why = PQresultErrorMessage(r);
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw std::runtime_error("set-up failed: " + why);
    pg->refreshCatalog(); // routines it may have created
}

// A value-parameterised fixture over both servers: scratch() is this test's fresh database. A
// PostgreSQL case without a cluster is skipped in SetUp; a fixture deriving from this one calls
// BackendTest::SetUp() first and returns when IsSkipped().
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres && !postgresCluster())
            GTEST_SKIP() << kNoClusterMessage;
        m_scratch = std::make_unique<ScratchDatabase>(GetParam());
    }
    void TearDown() override {} // members go in reverse order: connections before the database
    ScratchDatabase& scratch() { return *m_scratch; }
    const ScratchDatabase& scratch() const { return *m_scratch; }
    bool onPostgres() const { return GetParam() == Backend::Postgres; }

private:
    std::unique_ptr<ScratchDatabase> m_scratch;
};

} // namespace zavra::test
