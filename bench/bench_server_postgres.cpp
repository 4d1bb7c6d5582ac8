// What each stock and purchasing routine costs per call on PostgreSQL beside the embedded file,
// over every material of the same demo data (10,000 materials unless a count is given), and the
// dozen of them in one statement as the analysis calls them. The cluster is the conninfo in
// ZAVRA_BENCH_PG or ZAVRA_TEST_PG (a superuser on the maintenance database); a scratch database
// is made and dropped (kept when ZAVRA_BENCH_KEEP is set). Prints its figures; asserts nothing.
#include "platform/db/sql/Translator.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/Server.h"
#include "server/postgres/PostgresServer.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zavra::server;

namespace {

// Returns wall-clock seconds since the given point, measured on steady_clock.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// SQLite overload: the statement's rows are discarded, and a failure prints the statement and
// message, then exits with status 1.
void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", sql.c_str(), error ? error : "");
        std::exit(1);
    }
}

// libpq overload: both a command result and a tuple result count as success, so the same helper
// serves CREATE, SET, ANALYZE and the timed SELECTs.
void exec(pg_conn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n%s\n", sql.c_str(), PQresultErrorMessage(r));
        std::exit(1);
    }
    PQclear(r);
}

// A failed connection prints libpq's message and exits. The notice processor is replaced with one
// that ignores everything, so server notices cannot interleave with the printed table.
pg_conn* connect(const std::string& info) {
    pg_conn* c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(c));
        std::exit(1);
    }
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
}

// "ZAVRA_MAT.X(...)" as each backend names it; columns are written quoted, which both read.
std::string onFile(std::string call) {
    // Only the text before the first parenthesis is the routine name, so every call must contain
    // one. Each dot in the name becomes a double underscore and the arguments are kept. For
    // example, ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(...) becomes
    // ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE(...).
    const size_t open = call.find('(');
    std::string name = call.substr(0, open);
    for (size_t at; (at = name.find('.')) != std::string::npos;)
        name.replace(at, 1, "__");
    return name + call.substr(open);
}
// The name before the parenthesis is mapped by postgres::routineName, and the argument text is
// appended unchanged.
std::string onPostgres(const std::string& call) {
    const size_t open = call.find('(');
    return postgres::routineName(call.substr(0, open)) + call.substr(open);
}

} // namespace

int main(int argc, char** argv) {
    const int materials = argc > 1 ? std::atoi(argv[1]) : 10000;
    // ZAVRA_BENCH_PG takes precedence; ZAVRA_TEST_PG is read only when it is unset.
    const char* cluster = std::getenv("ZAVRA_BENCH_PG") ? std::getenv("ZAVRA_BENCH_PG") : std::getenv("ZAVRA_TEST_PG");
    if (!cluster) {
        std::fprintf(stderr, "ZAVRA_BENCH_PG (or ZAVRA_TEST_PG): the conninfo of a PostgreSQL superuser\n");
        // Exit status 2 keeps a missing setting distinct from the status 1 of a failed statement
        // or connection.
        return 2;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zavra-bench-pg-" + std::to_string(::getpid()) + ".db")).string();
    install();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    zavra::db::sql::registerOracleFunctions(db);
    installOn(db, {path, DemoData::kMainUser});
    SchemaOptions schema;
    schema.rolePassword = "BEAYN3BEHV5VGSXROYI";
    Schema::create(db, schema);
    DemoOptions options;
    options.materials = materials;
    options.today = CalendarDay(2024, 6, 15);
    // The demo data is generated in the embedded file first. The same rows are later copied to
    // PostgreSQL, so both backends answer over identical data.
    const DemoSummary summary = DemoData::generate(db, options);

    // The process id in the database name keeps concurrent runs on one cluster from colliding.
    const std::string scratch = "bench_pgserver_" + std::to_string(::getpid());
    pg_conn* admin = connect(cluster);
    // Copying template0 with an explicit UTF8 encoding makes the scratch database's encoding
    // independent of how template1 is set up.
    exec(admin, "CREATE DATABASE " + scratch + " TEMPLATE template0 ENCODING 'UTF8'");
    // The scratch database is reached by appending a dbname keyword to the administrator's
    // conninfo.
    pg_conn* pg = connect(std::string(cluster) + " dbname=" + scratch);
    // search_path lets unqualified names inside the installed routines resolve against these
    // schemas in this order.
    exec(pg, "SET search_path = \"ZAVRA_MAT\", \"ZAVRA\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", \"ZAVRA_MAN\", oracle,"
             " pg_catalog, public");
    // The timed span covers installing the server, preparing the session, copying every row and
    // ANALYZE.
    auto started = std::chrono::steady_clock::now();
    postgres::install(pg, {"BEAYN3BEHV5VGSXROYI", 1000, ZAVRA_PG_ROUTINES_LIBRARY});
    postgres::prepareSession(pg, {});
    postgres::copyRows(db, pg);
    // ANALYZE gives the planner statistics on the freshly filled tables before any routine is
    // timed.
    exec(pg, "ANALYZE");
    std::printf("%d materials, %lld ledger rows: copied to PostgreSQL with the server installed in %.1f s\n", materials,
                summary.ledgerRows, seconds(started));

    const std::string day = "'2024-06-15 00:00:00'";
    // These are the same thirteen calls as the embedded benchmark, written with dots and quoted
    // columns. onFile and onPostgres turn each one into its backend's form.
    const std::vector<std::pair<const char*, std::string>> routines = {
        {"ESTOQUE_ATUAL_ALMOXARIFADO", "ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(\"CODIGO_MATERIAL\", \"CODIGO_ALMOXARIFADO\", " + day + ")"},
        {"ESTOQUE_ATUAL", "ZAVRA_MAT.ESTOQUE_ATUAL(\"CODIGO_MATERIAL\", " + day + ", 1)"},
        {"CONSUMO_MEDIO", "ZAVRA_MAT.CONSUMO_MEDIO(\"CODIGO_MATERIAL\", " + day + ")"},
        {"CONSUMO_ACUMULADO 'AT'", "ZAVRA_MAT.CONSUMO_ACUMULADO(\"CODIGO_ALMOXARIFADO\", \"CODIGO_MATERIAL\", " + day + ", 'AT')"},
        {"CONSUMO_ACUMULADO 'AN'", "ZAVRA_MAT.CONSUMO_ACUMULADO(\"CODIGO_ALMOXARIFADO\", \"CODIGO_MATERIAL\", " + day + ", 'AN')"},
        {"Entradas", "ZAVRA_MAT.ENTRADAS(\"CODIGO_MATERIAL\", '2024-06-01 00:00:00', " + day + ", 1)"},
        {"CUSTO_MEDIO", "ZAVRA_MAT.CUSTO_MEDIO(\"CODIGO_MATERIAL\", " + day + ", 1)"},
        {"Consumo_Medio_Periodo_Mes", "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES(\"CODIGO_MATERIAL\", '2024-04-01 00:00:00', " + day + ", 3)"},
        {"CONSUMO_MEDIO_PERIODO", "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO(\"CODIGO_MATERIAL\", '2024-01-01 00:00:00', " + day + ", 0)"},
        {"QUANTIDADE_PENDENTE", "ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(\"CODIGO_MATERIAL\", 1)"},
        {"QUANTIDADE_SOLICITACAO",
         "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(\"CODIGO_MATERIAL\", 0, 0, " + day + ", 0, 0)"},
        {"CONSUMO_MEDIO_TRIMESTRE", "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE(\"CODIGO_MATERIAL\", " + day + ", 1)"},
        {"VALOR_ULTIMA_COMPRA", "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(\"CODIGO_MATERIAL\", " + day + ", 1)"},
    };
    std::printf("%-28s %12s %12s %7s\n", "routine (µs per call)", "file", "PostgreSQL", "ratio");
    std::string allFile, allPostgres;
    // Runs the embedded statement first, then the PostgreSQL one, and prints each as microseconds
    // per material along with the ratio PostgreSQL over file. For example, 1.0 s on the file and
    // 3.0 s on PostgreSQL over 10,000 materials print 100.00, 300.00 and 3.00.
    auto measure = [&](const char* name, const std::string& file, const std::string& pgSql) {
        auto t = std::chrono::steady_clock::now();
        exec(db, file);
        const double f = seconds(t);
        t = std::chrono::steady_clock::now();
        exec(pg, pgSql);
        const double p = seconds(t);
        std::printf("%-28s %12.2f %12.2f %7.2f\n", name, f * 1e6 / materials, p * 1e6 / materials, p / f);
    };
    for (const auto& [name, call] : routines) {
        // Builds one expression term by term; after two routines it reads "TOTAL(a) + TOTAL(b)".
        allFile += (allFile.empty() ? "" : " + ") + std::string("TOTAL(") + onFile(call) + ")";
        // sum over no rows is NULL in PostgreSQL, and one NULL term would make the whole addition
        // NULL. coalesce turns it into 0, matching TOTAL's 0.0 on the embedded side.
        allPostgres += (allPostgres.empty() ? "" : " + ") + std::string("coalesce(sum(") + onPostgres(call) + "), 0)";
        // The table is quoted on PostgreSQL because its name is uppercase there.
        measure(name, "SELECT TOTAL(" + onFile(call) + ") FROM MATERIAL", "SELECT sum(" + onPostgres(call) + ") FROM \"MATERIAL\"");
    }
    // On a fresh connection of each, as the analysis runs: a dozen routines per material in one statement.
    sqlite3_close(db);
    // The reopened file connection repeats the first connection's setup. It carries nothing over
    // from the per-routine runs.
    sqlite3_open(path.c_str(), &db);
    zavra::db::sql::registerOracleFunctions(db);
    installOn(db, {path, DemoData::kMainUser});
    PQfinish(pg);
    pg = connect(std::string(cluster) + " dbname=" + scratch);
    // search_path is a per-session setting, so the new PostgreSQL connection must set it again.
    exec(pg, "SET search_path = \"ZAVRA_MAT\", \"ZAVRA\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", \"ZAVRA_MAN\", oracle,"
             " pg_catalog, public");
    // A single statement per backend evaluates all thirteen routines for each material row. The
    // label's count matches the number of entries in routines.
    measure("all 13 per material", "SELECT " + allFile + " FROM MATERIAL", "SELECT " + allPostgres + " FROM \"MATERIAL\"");

    sqlite3_close(db);
    PQfinish(pg);
    if (std::getenv("ZAVRA_BENCH_KEEP")) // to look at the plans afterwards
        std::printf("database %s kept\n", scratch.c_str());
    else
        exec(admin, "DROP DATABASE " + scratch + " WITH (FORCE)");
    PQfinish(admin);
    // Removes the embedded database and any write-ahead-log or shared-memory files beside it.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
    return 0;
}
