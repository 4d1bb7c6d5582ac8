// The field-search dialog on a large list: 100,000 materials. Measures, on the offscreen
// platform, the time from Open to the first rows painted, a search over the whole list, a title
// click, and the memory the process holds with the 100,000 rows listed. Targets: 300 ms, 300 ms,
// 150 MB. Prints its figures; not a test.
//   bench_search_dialog [rows]
#include "bench/BenchSupport.h"
#include "framework/C_PesquisaGlobal2.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteConnection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace zavra;

namespace {

// Reads the process's resident memory in kB from the VmRSS line of /proc/self/status. atol skips
// the spaces after the label and stops at " kB". Returns 0 if the file or the line is absent.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Creates the MATERIAL table and inserts `rows` rows in one transaction. A single prepared
// statement is rebound and rerun for each row.
void fill(sqlite3* db, int rows) {
    sqlite3_exec(db,
                 "CREATE TABLE MATERIAL (CODIGO_MATERIAL NUMBER PRIMARY KEY, NOME VARCHAR2(250),"
                 " CODIGO_UNIDADE_MEDIDA CHAR(3), CODIGO_FAMILIA NUMBER, CODIGO_GRUPO NUMBER)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MATERIAL VALUES (?1, ?2, ?3, ?4, ?5)", -1, &st, nullptr);
    static const char* const kinds[] = {"PARAFUSO SEXTAVADO", "PORCA", "ARRUELA LISA", "TINTA ACRILICA",
                                        "LUVA DE RASPA", "CABO FLEXIVEL", "ROLAMENTO", "FILTRO DE OLEO"};
    for (int r = 0; r < rows; ++r) {
        sqlite3_bind_int(st, 1, r + 1);
        // For r = 10 this gives "ARRUELA LISA 10 MM REF 10". The middle number repeats every 997
        // rows, while the REF suffix keeps every name distinct.
        const std::string name = std::string(kinds[r % 8]) + " " + std::to_string(r % 997) + " MM REF " +
                                 std::to_string(r);
        // SQLITE_TRANSIENT makes SQLite copy the text, because `name` is destroyed at the end of
        // each iteration. The unit literals below live for the whole program, so SQLITE_STATIC
        // suffices for them.
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        // Rows whose r is a multiple of 3 (0, 3, 6, …) get "KG"; all others get "UN".
        sqlite3_bind_text(st, 3, r % 3 ? "UN" : "KG", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 4, r % 40);
        sqlite3_bind_int(st, 5, r % 200);
        sqlite3_step(st);
        // Resetting after each step lets the same statement run again with the next row's
        // bindings.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

// Uses offscreen Qt unless a platform is already set. It fills a temporary SQLite database, then
// opens the search dialog twice: a warm-up pass, then a measured pass. Exits 0 only if open time,
// search time and resident memory all meet their targets.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    setFormatLocale(QStringLiteral("pt_BR"));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    db::SqliteConnection::Options options;
    options.path = dir.filePath(QStringLiteral("bench.db")).toStdString();
    options.userName = "bench";
    options.create = true;
    db::SqliteConnection connection(options);
    // The rows are written through the raw SQLite handle before the Database is attached.
    fill(connection.handle(), rows);
    db::Database database;
    database.attach(connection);

    const QString sql = QStringLiteral(
        " select /*PRG# 2075*/ M.CODIGO_MATERIAL as \"Código\", M.NOME as \"Descrição\", "
        "M.CODIGO_UNIDADE_MEDIDA as \"Unid\" from MATERIAL M ORDER BY M.NOME ");

    // One dialog serves both Opens and is deleted only after the second returns.
    auto* dialog = new framework::TF_PesquisaGlobal2(database);
    ui::ModalScope modal;
    double coldMs = 0, openMs = 0, searchMs = 0, titleMs = 0, emptyMs = 0;
    long listedKb = 0;
    int found = 0;
    QElapsedTimer clock;
    const long beforeKb = residentKb();

    // A warm-up lookup (first statement translations, fonts), then the measured one.
    modal->queue([&](QWidget& w) {
        // Paints the dialog, records the warm-up time, then presses Cancel, which ends this first
        // lookup before the measured one.
        bench::paint(w);
        coldMs = clock.nsecsElapsed() / 1e6;
        dialog->B_Cancela->click();
    });
    // The clock starts after the callback is queued, so only Open and the first paint are timed.
    clock.start();
    dialog->Open(sql, 1, 2, 1, framework::pgWordSearch);

    // The measured callback runs every step in order within one showing of the dialog: time to
    // first paint, memory, a word search, a title click, an empty search, then Cancel.
    modal->queue([&](QWidget& w) {
        bench::paint(w); // the first rows are on screen
        openMs = clock.nsecsElapsed() / 1e6;
        // Memory is sampled while the full list is loaded, before the search narrows it.
        listedKb = residentKb();

        dialog->Word_Search->setText(QStringLiteral("rolamento 5"));
        clock.restart();
        dialog->B_Pesquisa->click();
        bench::paint(w);
        searchMs = clock.nsecsElapsed() / 1e6;
        // found is the query's record count after the word search, so it counts matching rows, not
        // rows painted.
        found = dialog->Query.recordCount();

        clock.restart();
        QHeaderView* h = dialog->DBGrid1->horizontalHeader();
        // Emitting sectionClicked directly triggers the dialog's title-click handling for column 0
        // ("Código") without a mouse event.
        emit h->sectionClicked(0);
        bench::paint(w);
        titleMs = clock.nsecsElapsed() / 1e6;

        dialog->Word_Search->clear();
        clock.restart();
        dialog->B_Pesquisa->click(); // every row again, through the filter
        bench::paint(w);
        emptyMs = clock.nsecsElapsed() / 1e6;
        dialog->B_Cancela->click();
    });
    // Restarting right before the measured Open makes openMs cover Open through the first paint in
    // the callback.
    clock.restart();
    dialog->Open(sql, 1, 2, 1, framework::pgWordSearch);
    delete dialog;

    std::printf("search dialog on %d materials (offscreen)\n", rows);
    std::printf("  first Open of the program   %8.1f ms   (statement translated, fonts loaded)\n", coldMs);
    std::printf("  Open to first rows painted  %8.1f ms   target < 300 ms: %s\n", openMs,
                openMs < 300 ? "met" : "MISSED");
    std::printf("  search \"rolamento 5\"        %8.1f ms   (%d rows)  target < 300 ms: %s\n", searchMs, found,
                searchMs < 300 ? "met" : "MISSED");
    std::printf("  title click (order by code) %8.1f ms\n", titleMs);
    std::printf("  empty search (every row)    %8.1f ms\n", emptyMs);
    std::printf("  VmRSS with the rows listed  %8.1f MB   (%.1f MB before Open)  target < 150 MB: %s\n",
                listedKb / 1024.0, beforeKb / 1024.0, listedKb < 150 * 1024 ? "met" : "MISSED");
    // The title-click and empty-search times are printed but do not affect the exit code.
    const bool met = openMs < 300 && searchMs < 300 && listedKb < 150 * 1024;
    return met ? 0 : 1;
}
