// How fast the data layer brings a large result into memory and how much room it takes:
// 100,000 rows of 30 columns (the shape of a wide analysis), then walking every record, a locate
// to the end, and running a small cached statement many times.
// Prints its figures; not a test.
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace zavra::db;

namespace {

// Row count used by fill, by the per-value average in the report and as the key range (1 to rows)
// for the cached-statement loop.
constexpr int rows = 100000;

// Elapsed seconds since a mark; steady_clock is used so that wall-clock adjustments cannot skew
// the figures.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads Linux /proc/self/statm, whose first field is total size and second is resident size, both
// in pages; times 4 gives kilobytes for 4 KiB pages. If the file cannot be read, both stay 0 and
// the result is 0.
long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

// Creates ANALISE with 30 columns (CODIGO, N1 to N20, then nine text and date columns) and inserts
// rows records through one prepared statement.
void fill(sqlite3* db) {
    std::string create = "CREATE TABLE ANALISE (CODIGO NUMBER PRIMARY KEY";
    for (int c = 1; c <= 20; ++c)
        create += ", N" + std::to_string(c) + " NUMBER";
    create += ", NOME VARCHAR2(250), OBS VARCHAR2(60), FAMILIA VARCHAR2(40), GRUPO VARCHAR2(40), UNIDADE CHAR(3),"
              " XYZ CHAR(1), CLASSE VARCHAR2(10), DATA1 DATE, DATA2 DATE)";
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    // A single transaction around all inserts keeps SQLite from committing each row on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Placeholders ?1 to ?30 match the table's column order, so no column list is needed.
    std::string insert = "INSERT INTO ANALISE VALUES (?1";
    for (int c = 2; c <= 30; ++c)
        insert += ", ?" + std::to_string(c);
    insert += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr);
    for (int r = 0; r < rows; ++r) {
        sqlite3_bind_int(st, 1, r + 1);
        // Parameters 2 to 21 fill N1 to N20 with values that repeat every 977 rows; e.g. r = 1000,
        // c = 5 gives 23 * 1.25 + 5 = 33.75.
        for (int c = 2; c <= 21; ++c)
            sqlite3_bind_double(st, c, (r % 977) * 1.25 + c);
        const std::string name = "MATERIAL DE CONSUMO NUMERO " + std::to_string(r);
        const std::string obs = "observacao " + std::to_string(r % 50);
        const std::string family = "FAMILIA " + std::to_string(r % 40);
        const std::string group = "GRUPO " + std::to_string(r % 200);
        // The per-row strings are locals destroyed each iteration, so SQLITE_TRANSIENT makes
        // SQLite copy them; the literals below live for the whole program and can be
        // SQLITE_STATIC.
        sqlite3_bind_text(st, 22, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 23, obs.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 24, family.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 25, group.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 26, r % 3 ? "UN" : "KG", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 27, r % 3 == 0 ? "X" : r % 3 == 1 ? "Y" : "Z", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 28, "A", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 29, "2024-01-15 00:00:00", -1, SQLITE_STATIC);
        // Odd rows leave DATA2 null, so half of that column's values are nulls.
        if (r % 2)
            sqlite3_bind_null(st, 30);
        else
            sqlite3_bind_text(st, 30, "2024-03-31 12:30:00", -1, SQLITE_STATIC);
        sqlite3_step(st);
        // Reset lets the same prepared statement be stepped again; each parameter is rebound
        // before the next step.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main() {
    QTemporaryDir dir;
    SqliteConnection::Options options;
    options.path = dir.filePath(QStringLiteral("bench.db")).toStdString();
    options.userName = "bench";
    options.create = true;
    SqliteConnection connection(options);
    fill(connection.handle());

    Database database;
    database.attach(connection);
    Query q(database, QStringLiteral("Q_Analise"));
    q.setSql({QStringLiteral("SELECT /*PRG# 2075*/ *"), QStringLiteral("  FROM ANALISE"), QStringLiteral(" ORDER BY CODIGO")});

    // Resident size is sampled around open only, so the growth reflects the fetch into memory.
    const long before = residentKb();
    auto t = std::chrono::steady_clock::now();
    q.open();
    const double open = seconds(t);
    const long after = residentKb();

    // Running the same text and parameters directly on the connection yields a raw result whose
    // row store is measured; it is then replaced by an empty result before the walk.
    StatementResult raw = connection.execute(q.sqlText(), q.params());
    const size_t bytes = raw.rows.memoryBytes();
    raw = StatementResult();

    t = std::chrono::steady_clock::now();
    double sum = 0;
    // Fields 0 to 20 are CODIGO and N1 to N20, the numeric columns; the sum is printed so the
    // walk's work is used.
    for (q.first(); !q.isEof(); q.next())
        for (int f = 0; f < 21; ++f)
            sum += q.field(f).asFloat();
    const double walk = seconds(t);

    t = std::chrono::steady_clock::now();
    // Searches for the name given to r = 99999, which ORDER BY CODIGO places in the last record.
    const bool found = q.locate(QStringLiteral("NOME"), Variant(QStringLiteral("MATERIAL DE CONSUMO NUMERO 99999")));
    const double locate = seconds(t);

    const QString small = QStringLiteral("SELECT NOME FROM ANALISE WHERE CODIGO = :CODIGO");
    Params p;
    constexpr int runs = 20000;
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        // Only the value changes between runs, so the statement text stays identical; i % rows + 1
        // gives keys 1 to 20000.
        p.param(QStringLiteral("CODIGO")).setAsFloat(i % rows + 1);
        connection.execute(small, p);
    }
    // Average per run, in seconds.
    const double cached = seconds(t) / runs;

    std::printf("rows x columns            %d x %d\n", q.recordCount(), q.fieldCount());
    std::printf("open (translate + fetch)  %.3f s\n", open);
    std::printf("row store                 %.1f MB (%.1f bytes per value)\n", bytes / 1048576.0,
                static_cast<double>(bytes) / (rows * 30.0));
    std::printf("resident growth on open   %.1f MB\n", (after - before) / 1024.0);
    std::printf("walk, 21 fields a record  %.3f s (checksum %.0f)\n", walk, sum);
    std::printf("locate of the last record %.4f s (%s)\n", locate, found ? "found" : "not found");
    std::printf("cached small statement    %.2f us per run\n", cached * 1e6);
    return 0;
}
