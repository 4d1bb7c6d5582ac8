// How long the embedded server takes to build the demo database (100,000 materials unless a
// count is given), and what each stock and purchasing routine costs per call over every material
// of it. Prints its figures; asserts nothing.
#include "platform/db/sql/Translator.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/Server.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace zavra::server;

namespace {

// Returns wall-clock seconds since the given point. It uses steady_clock, so a change of the
// system clock during a long generation cannot skew the figure.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs a statement and discards its rows, since no callback is given. Any failure prints the
// statement and SQLite's message, then ends the process with status 1, so a routine that errors
// stops the run instead of being timed.
void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", sql.c_str(), error ? error : "");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The count given here sizes the demo data and is also the divisor of every per-call figure
    // below.
    const int materials = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The process id in the file name gives concurrent runs separate databases in the temporary
    // folder.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zavra-bench-" + std::to_string(::getpid()) + ".db")).string();
    install();
    sqlite3* db = nullptr;
    // The connection gets the Oracle-dialect functions and the server's installation before the
    // schema and data are created on it. The timed routine calls below run through this same
    // connection.
    sqlite3_open(path.c_str(), &db);
    zavra::db::sql::registerOracleFunctions(db);
    installOn(db, {path, DemoData::kMainUser});

    auto started = std::chrono::steady_clock::now();
    // Processor time from std::clock is printed beside wall time, so time spent waiting rather
    // than computing shows as the gap between the two figures.
    std::clock_t cpu = std::clock();
    SchemaOptions schema;
    schema.rolePassword = "BEAYN3BEHV5VGSXROYI";
    Schema::create(db, schema);
    DemoOptions options;
    options.materials = materials;
    options.seed = 1;
    // A fixed seed and a fixed day make each run generate the same data. The routines below take
    // this same day as their reference date, so runs can be compared.
    options.today = CalendarDay(2024, 6, 15);
    DemoSummary summary = DemoData::generate(db, options);
    std::printf("demo generation: %d materials, %lld ledger rows, %lld requests: %.1f s (%.1f s of processor time)\n", materials,
                summary.ledgerRows, summary.requests, seconds(started), double(std::clock() - cpu) / CLOCKS_PER_SEC);
    std::printf("database file: %.0f MiB\n", double(std::filesystem::file_size(path)) / (1024.0 * 1024.0));

    // The reference day is written as a quoted SQL literal so it can be pasted into each call.
    const std::string day = "'2024-06-15 00:00:00'";
    // Each entry pairs a printed label with an expression that is evaluated once per MATERIAL row.
    // Package-qualified routines appear with double underscores, the form the embedded database
    // registers.
    const std::pair<const char*, std::string> routines[] = {
        {"ESTOQUE_ATUAL_ALMOXARIFADO", "ZAVRA_MAT__ESTOQUE_ATUAL_ALMOXARIFADO(CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, " + day + ")"},
        {"ESTOQUE_ATUAL", "ZAVRA_MAT__ESTOQUE_ATUAL(CODIGO_MATERIAL, " + day + ", 1)"},
        {"CONSUMO_MEDIO", "ZAVRA_MAT__CONSUMO_MEDIO(CODIGO_MATERIAL, " + day + ")"},
        {"CONSUMO_ACUMULADO 'AT'", "ZAVRA_MAT__CONSUMO_ACUMULADO(CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, " + day + ", 'AT')"},
        {"CONSUMO_ACUMULADO 'AN'", "ZAVRA_MAT__CONSUMO_ACUMULADO(CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, " + day + ", 'AN')"},
        {"Entradas", "ZAVRA_MAT__ENTRADAS(CODIGO_MATERIAL, '2024-06-01 00:00:00', " + day + ", 1)"},
        {"CUSTO_MEDIO", "ZAVRA_MAT__CUSTO_MEDIO(CODIGO_MATERIAL, " + day + ", 1)"},
        {"Consumo_Medio_Periodo_Mes", "ZAVRA_MAT__CONSUMO_MEDIO_PERIODO_MES(CODIGO_MATERIAL, '2024-04-01 00:00:00', " + day + ", 3)"},
        {"CONSUMO_MEDIO_PERIODO", "ZAVRA_MAT__CONSUMO_MEDIO_PERIODO(CODIGO_MATERIAL, '2024-01-01 00:00:00', " + day + ", 0)"},
        {"QUANTIDADE_PENDENTE", "ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE(CODIGO_MATERIAL, 1)"},
        {"QUANTIDADE_SOLICITACAO",
         "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO(CODIGO_MATERIAL, 0, 0, " + day + ", 0, 0)"},
        {"CONSUMO_MEDIO_TRIMESTRE", "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__CONSUMO_MEDIO_TRIMESTRE(CODIGO_MATERIAL, " + day + ", 1)"},
        {"VALOR_ULTIMA_COMPRA", "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__VALOR_ULTIMA_COMPRA(CODIGO_MATERIAL, " + day + ", 1)"},
    };
    for (const auto& [name, call] : routines) {
        auto t = std::chrono::steady_clock::now();
        // TOTAL folds the per-row calls into a single row, so only routine cost is timed. Each
        // material still calls the routine once.
        exec(db, "SELECT TOTAL(" + call + ") FROM MATERIAL");
        const double s = seconds(t);
        // For example, 2.5 s over 100,000 materials prints 25.00 µs per call.
        std::printf("%-28s %8.2f µs per call (%d calls, %.2f s)\n", name, s * 1e6 / materials, materials, s);
    }
    sqlite3_close(db);
    // Removes the database together with the write-ahead log and shared-memory files SQLite may
    // leave beside it. Removing a file that does not exist only returns false.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
    return 0;
}
