#pragma once
// PostgreSQL for the server's tests: a scratch database of its own per use, made on the cluster
// ZAVRA_TEST_PG names (a superuser's conninfo on the maintenance database) and dropped at the
// end, so test programs can run in parallel. Without ZAVRA_TEST_PG the PostgreSQL cases skip.
#include "ServerTestSupport.h"
#include "server/postgres/PostgresServer.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace zavra::server::test {

inline std::string postgresConninfo() {
    const char* v = std::getenv("ZAVRA_TEST_PG");
    return v ? v : "";
}
inline constexpr const char* kNoPostgres = "ZAVRA_TEST_PG is not set: no PostgreSQL cluster to test on";

inline const char* kSessionSearchPath =
    "SET search_path = \"ZAVRA_MAT\", \"ZAVRA\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", \"ZAVRA_MAN\", oracle, pg_catalog, public";

struct PgOutcome : Outcome {
    std::string sqlstate;
};

inline PgOutcome evaluate(pg_conn* c, const std::string& expression) {
    PgOutcome out;
    PGresult* r = PQexec(c, ("SELECT " + expression).c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        out.ok = true;
        if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) {
            out.text = PQgetvalue(r, 0, 0);
            char* end = nullptr;
            const double d = std::strtod(out.text->c_str(), &end);
            if (end && *end == '\0' && end != out.text->c_str())
                out.number = d;
        }
    } else {
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        out.error = primary ? primary : PQerrorMessage(c);
        out.sqlstate = state ? state : "";
    }
    PQclear(r);
    return out;
}

// Runs statements; the server's message (primary text), empty on success.
inline std::string run(pg_conn* c, const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const auto& p : params)
        values.push_back(p.c_str());
    PGresult* r = params.empty() ? PQexec(c, sql.c_str())
                                 : PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                                nullptr, nullptr, 0);
    std::string out;
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        out = primary ? primary : PQerrorMessage(c);
    }
    PQclear(r);
    return out;
}

// A database of its own on the test cluster, dropped with the object; connections it opens are
// closed first.
class ScratchDatabase {
public:
    ScratchDatabase() {
        static std::atomic<int> counter{0};
        m_name = "pgserver_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        pg_conn* admin = adminConnection();
        run(admin, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        const std::string error = run(admin, "CREATE DATABASE " + m_name + " TEMPLATE template0 ENCODING 'UTF8'");
        PQfinish(admin);
        if (!error.empty())
            throw std::runtime_error("CREATE DATABASE: " + error);
    }
    ~ScratchDatabase() {
        for (pg_conn* c : m_connections)
            PQfinish(c);
        pg_conn* admin = adminConnection();
        run(admin, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        PQfinish(admin);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // A session as the data layer opens one: the search path set and the server's session
    // preparation run. An empty user is the cluster's superuser of ZAVRA_TEST_PG.
    pg_conn* connect(const std::string& user = "") {
        std::string info = postgresConninfo() + " dbname=" + m_name;
        if (!user.empty())
            info += " user=" + user;
        pg_conn* c = PQconnectdb(info.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            std::string error = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("connect: " + error);
        }
        m_connections.push_back(c);
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        if (std::string e = run(c, kSessionSearchPath); !e.empty())
            throw std::runtime_error(e);
        server::postgres::prepareSession(c, {});
        return c;
    }

    // The compiled routines the cluster loads: scripts/test copies them where the server's user can
    // read them; this build's own otherwise.
    static std::string compiledRoutines() {
        const char* copied = std::getenv("ZAVRA_TEST_PG_ROUTINES");
        return copied && *copied ? copied : ZAVRA_PG_ROUTINES_LIBRARY;
    }

    // Installs the server with the compiled routines of this build, with few password iterations
    // (tests check many passwords).
    pg_conn* installed(const std::string& rolePassword = "FIXTURE0ROLE0PASSWORD") {
        pg_conn* c = connect();
        server::postgres::install(c, {rolePassword, 1000, compiledRoutines()});
        server::postgres::prepareSession(c, {});
        return c;
    }

    // A login role of the cluster in the group role of the server (made once, whoever runs first).
    static void ensureLogin(pg_conn* superuser, const std::string& name) {
        const std::string error = run(superuser,
            "DO $$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('zavra-test-login-roles'));"
            " IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + name + "') THEN"
            " CREATE ROLE \"" + name + "\" LOGIN; END IF;"
            " EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
            " GRANT \"ZAVRA_USUARIOS\" TO \"" + name + "\"");
        if (!error.empty())
            throw std::runtime_error("login role " + name + ": " + error);
    }

    // Hands the database to a login that is not a superuser, as a company's administrator
    // would: the extensions made, the login role and the server's group role present, the
    // database and the public schema the login's.
    void ownedBy(const std::string& login) {
        pg_conn* superuser = connect();
        auto must = [&](const std::string& sql) {
            if (const std::string error = run(superuser, sql); !error.empty())
                throw std::runtime_error(error);
        };
        must("CREATE EXTENSION IF NOT EXISTS orafce; CREATE EXTENSION IF NOT EXISTS pgcrypto");
        must("DO $$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('zavra-test-login-roles'));"
             " IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + login + "') THEN"
             " CREATE ROLE \"" + login + "\" LOGIN; END IF;"
             " EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
             " ALTER DATABASE " + m_name + " OWNER TO \"" + login + "\"");
        if (evaluate(superuser, "count(*) FROM pg_roles WHERE rolname = 'ZAVRA_USUARIOS'").number != 1.0) {
            server::postgres::install(superuser, {"SENHA0DE0TESTE", 1000, {}}); // the cluster's group role, made once
            must("DROP SCHEMA \"ZAVRA\", \"ZAVRA_MAT\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", \"ZAVRA_MAN\" CASCADE");
        }
        must("GRANT CREATE ON SCHEMA public TO \"" + login + "\"");
    }

    const std::string& name() const { return m_name; }

private:
    static pg_conn* adminConnection() {
        pg_conn* c = PQconnectdb(postgresConninfo().c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            std::string error = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("ZAVRA_TEST_PG: " + error);
        }
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        return c;
    }

    std::string m_name;
    std::vector<pg_conn*> m_connections;
};

} // namespace zavra::server::test
