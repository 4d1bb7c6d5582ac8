// The multi-select search dialog on a large list: 100,000 warehouses-like rows with a status
// column, in multiple selection. Measures, on the offscreen platform, the time from Open to the
// first rows painted (statement wrapped, opened, columns bound, the search on showing with the
// "Ativos" line), "Inverter Seleção" over every listed row, and a search. Target: Open in 300 ms.
// Prints its figures; not a test.
//   bench_multiselect_dialog [rows]
#include "bench/BenchSupport.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteConnection.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zavra;

namespace {

// Fills LOCAL; e.g. r = 7 gives "PATIO 7 SETOR 7". ATIVO is 0 when r % 10 == 0, so one row in ten
// is inactive (10,000 of 100,000).
void fill(sqlite3* db, int rows) {
    sqlite3_exec(db, "CREATE TABLE LOCAL (CODIGO NUMBER PRIMARY KEY, NOME VARCHAR2(60), ATIVO NUMBER)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO LOCAL VALUES (?1, ?2, ?3)", -1, &st, nullptr);
    static const char* const kinds[] = {"ALMOXARIFADO", "DEPOSITO", "PATIO", "OBRA", "OFICINA"};
    for (int r = 0; r < rows; ++r) {
        sqlite3_bind_int(st, 1, r + 1);
        const std::string name = std::string(kinds[r % 5]) + " " + std::to_string(r % 991) + " SETOR " + std::to_string(r);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, r % 10 ? 1 : 0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller already chose one, so the program runs without
    // a display.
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
    fill(connection.handle(), rows);
    db::Database database;
    database.attach(connection);

    // A constant 0 column named sel comes first; the quoted aliases name the other columns.
    const QString sql = QStringLiteral("select 0 sel, codigo \"Código\", nome \"Nome\", ativo from LOCAL order by nome");
    auto* dialog = new framework::TF_PesquisaGlobal5Report(database);
    // Starts from an empty search text, so the first searches are not narrowed by a leftover word.
    dialog->Word_Search->clear();
    ui::ModalScope modal;
    double coldMs = 0, openMs = 0, invertMs = 0, searchMs = 0;
    int listed = 0, found = 0;
    QElapsedTimer clock;

    // Called before each Open, so both Opens get the same statement and multiple selection.
    auto prepare = [&] {
        dialog->parametrosPesquisa.Sql = sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    };
    // Runs once the dialog is shown. This first Open is timed apart, so its one-time costs stay
    // out of the second figure; cancelling closes the dialog and lets Open return.
    modal->queue([&](QWidget& w) {
        bench::paint(w);
        coldMs = clock.nsecsElapsed() / 1e6;
        dialog->B_Cancela->click();
    });
    prepare();
    clock.start();
    dialog->Open();

    // For the second Open, this records the time to the first paint and the rows listed after the
    // search on showing. It then times inverting every listed row and a search for "patio 5".
    modal->queue([&](QWidget& w) {
        bench::paint(w);
        openMs = clock.nsecsElapsed() / 1e6;
        listed = dialog->Query.recordCount();
        // The clock is restarted before each action, so each figure covers only that action and
        // its repaint.
        clock.restart();
        dialog->b_InverterSelecao->click();
        bench::paint(w);
        invertMs = clock.nsecsElapsed() / 1e6;
        dialog->Word_Search->setText(QStringLiteral("patio 5"));
        clock.restart();
        dialog->B_Localiza->click();
        bench::paint(w);
        searchMs = clock.nsecsElapsed() / 1e6;
        found = dialog->Query.recordCount();
        dialog->B_Cancela->click();
    });
    prepare();
    clock.restart();
    // Returns after B_Cancela is clicked in the queued callback, so the dialog can then be
    // deleted.
    dialog->Open();
    delete dialog;

    std::printf("multi-select search dialog on %d rows (offscreen)\n", rows);
    std::printf("  first Open of the program    %8.1f ms\n", coldMs);
    std::printf("  Open to first rows painted   %8.1f ms   (%d active rows)  target < 300 ms: %s\n", openMs, listed,
                openMs < 300 ? "met" : "MISSED");
    std::printf("  Inverter Seleção, every row  %8.1f ms\n", invertMs);
    std::printf("  search \"patio 5\"             %8.1f ms   (%d rows)\n", searchMs, found);
    // The exit status is 1 when Open missed the 300 ms target, so a script can tell the result
    // without reading the output.
    return openMs < 300 ? 0 : 1;
}
