#pragma once
// Helpers of the PostgreSQL dialect tests: a scratch database on the test cluster (ZAVRA_TEST_PG,
// a superuser's conninfo on the maintenance database), created with orafce for one test and
// dropped after it, on which translated statements run with their binds by Oracle name, through
// raw libpq, as the data layer sends them: every parameter as untyped text, the search path the
// connections set. Answers come back as the probes write them.
#include "platform/db/sql/Translator.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace zavra::db::sql::test {

// The conninfo of the test cluster, or empty when the PostgreSQL cases are to be skipped.
inline std::string testClusterConninfo() {
    const char* c = std::getenv("ZAVRA_TEST_PG");
    return c ? std::string(c) : std::string();
}

inline const char* skipWithoutCluster() { return "ZAVRA_TEST_PG is not set: no PostgreSQL cluster to test on"; }

class PgConn {
public:
    explicit PgConn(const std::string& conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw std::runtime_error("connect: " + msg);
        }
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    }
    ~PgConn() { PQfinish(m_conn); }
    PgConn(const PgConn&) = delete;
    PgConn& operator=(const PgConn&) = delete;

    PGconn* handle() const { return m_conn; }

    void exec(const std::string& sql) {
        PGresult* r = PQexec(m_conn, sql.c_str());
        const ExecStatusType s = PQresultStatus(r);
        std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw std::runtime_error(msg + " in: " + sql);
    }

private:
    PGconn* m_conn;
};

inline std::string conninfoWithDatabase(const std::string& conninfo, const std::string& db) {
    return conninfo + " dbname=" + db; // a later keyword wins in a conninfo string
}

// Bind values by Oracle name, as text (nullopt: NULL), as the data layer sends them.
using PgBinds = std::map<std::string, std::optional<std::string>>;

// The answer of a failed statement: its SQLSTATE.
struct PgFailure : std::runtime_error {
    PgFailure(std::string state, const std::string& message)
        : std::runtime_error(message), sqlState(std::move(state)) {}
    std::string sqlState;
};

class PgScratch {
public:
    PgScratch() : m_admin(testClusterConninfo()) {
        static std::atomic<int> counter{0};
        m_name = "pgdialect_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        m_admin.exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        // From template0: a template a parallel test holds open cannot be copied.
        m_admin.exec("CREATE DATABASE " + m_name + " TEMPLATE template0 ENCODING 'UTF8'");
        m_conn = std::make_unique<PgConn>(conninfoWithDatabase(testClusterConninfo(), m_name));
        m_conn->exec("CREATE EXTENSION orafce");
        for (const char* schema : {"ZAVRA", "ZAVRA_MAT", "ZAVRA_FIS", "ZAVRA_GER", "ZAVRA_RH", "ZAVRA_MAN"})
            m_conn->exec(std::string("CREATE SCHEMA \"") + schema + "\"");
        m_conn->exec("SET search_path = \"ZAVRA_MAT\", \"ZAVRA\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", "
                      "\"ZAVRA_MAN\", oracle, pg_catalog, public");
        m_conn->exec("SET datestyle = ISO");
        PGresult* r = PQexec(m_conn->handle(), "SELECT 'oracle.date'::regtype::oid");
        m_dateOid = static_cast<Oid>(std::stoul(PQgetvalue(r, 0, 0)));
        PQclear(r);
    }
    ~PgScratch() {
        m_conn.reset();
        try {
            m_admin.exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    PgScratch(const PgScratch&) = delete;
    PgScratch& operator=(const PgScratch&) = delete;

    // Plain PostgreSQL text (tables and rows of a test).
    void exec(const std::string& sql) { m_conn->exec(sql); }
    PGconn* handle() const { return m_conn->handle(); }

    // Translates and runs an Oracle statement; the rows of its last step, rows joined by ';' and
    // columns by '|', NULL as "NULL", numbers without trailing decimal zeros, dates as
    // "date Y-M-D h:m:s". A failure throws PgFailure with the SQLSTATE.
    std::string run(const std::string& oracle, const PgBinds& binds = {},
                    const Catalog& catalog = Catalog()) {
        Translation t = translate(oracle, catalog, Dialect::PostgreSQL);
        std::string out;
        for (const TranslatedStatement& s : t.statements)
            out = step(s, binds);
        return out;
    }

    std::string step(const TranslatedStatement& s, const PgBinds& binds) {
        std::vector<std::optional<std::string>> values;
        for (const ParamRef& p : s.params) {
            if (p.literal) {
                values.push_back(*p.literal);
                continue;
            }
            auto it = binds.find(p.name);
            if (it == binds.end())
                throw std::runtime_error("no value for :" + p.name + " in: " + s.sql);
            values.push_back(it->second);
        }
        std::vector<const char*> pointers;
        for (const std::optional<std::string>& v : values)
            pointers.push_back(v ? v->c_str() : nullptr);
        PGresult* r = PQexecParams(handle(), s.sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                                   pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            PgFailure f(state ? state : "?????", std::string(PQresultErrorMessage(r)) + " in: " + s.sql);
            PQclear(r);
            throw f;
        }
        std::string out;
        for (int row = 0; row < PQntuples(r); ++row) {
            if (row > 0)
                out += ';';
            for (int c = 0; c < PQnfields(r); ++c)
                out += (c > 0 ? "|" : "") + show(r, row, c);
        }
        PQclear(r);
        return out;
    }

    // The result column names of a translated query, as the server reports them.
    std::vector<std::string> columnNames(const std::string& oracle, const Catalog& catalog = Catalog()) {
        Translation t = translate(oracle, catalog, Dialect::PostgreSQL);
        const TranslatedStatement& s = t.statements.back();
        std::vector<const char*> none(s.params.size(), nullptr);
        PGresult* r = PQexecParams(handle(), s.sql.c_str(), static_cast<int>(none.size()), nullptr, none.data(),
                                   nullptr, nullptr, 0);
        std::vector<std::string> names;
        for (int c = 0; c < PQnfields(r); ++c)
            names.emplace_back(PQfname(r, c));
        PQclear(r);
        return names;
    }

private:
    std::string show(PGresult* r, int row, int c) const {
        if (PQgetisnull(r, row, c))
            return "NULL";
        std::string v = PQgetvalue(r, row, c);
        const Oid type = PQftype(r, c);
        if (type == 1114 || type == 1082 || type == m_dateOid)
            return "date " + (v.size() == 10 ? v + " 00:00:00" : v);
        if ((type == 1700 || type == 701 || type == 700) && v.find('.') != std::string::npos &&
            v.find_first_of("eE") == std::string::npos) {
            while (v.back() == '0')
                v.pop_back();
            if (v.back() == '.')
                v.pop_back();
        }
        return v;
    }

    PgConn m_admin;
    std::string m_name;
    std::unique_ptr<PgConn> m_conn;
    Oid m_dateOid = 0;
};

} // namespace zavra::db::sql::test
