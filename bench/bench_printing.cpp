// How fast the module's printing is: the request summary of 500 selected requests read from the
// database, laid out and written as PDF (target: at most 2 s), and the preview window opening a
// 200-page observations report (produced and first page shown; target: at most 1 s).
//   bench_printing [requests] [pages]
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteConnection.h"
#include "platform/report/ReportViewer.h"
#include "platform/report/RowsDataSource.h"
#include "platform/ui/Modal.h"
#include "reports/U_Preview.h"
#include "rules/RelatorioObservacaoMaterial.h"
#include "rules/U_Relatorio_Solicitacao_Compra.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace zavra;

namespace {

// Builds a fresh database through the server fixture and fills it with `requests` purchase
// requests over 20 materials. It then times the summary from opening its query to writing the PDF,
// and hands the page count back through `pages`. The returned seconds leave out the first query
// open: they cover gera (which reopens the query and lays out) plus writePdf.
double summarySeconds(int requests, int& pages) {
    server::install();
    server::Fixture fixture;
    fixture.basics();
    // Material codes 1 to 20 are exactly the values 1 + n % 20 takes below, so every request
    // points at an existing material.
    for (int m = 1; m <= 20; ++m)
        fixture.material(m, "MATERIAL DE CONSUMO NUMERO " + std::to_string(m));
    // The inserts run inside one explicit transaction, so they are committed together at COMMIT
    // rather than one by one.
    fixture.exec("BEGIN");
    // Quantities cycle from 1 to 37. For example, n = 40 gives material 1 + 40 % 20 = 1 and
    // quantity 40 % 37 + 1 = 4.
    for (int n = 1; n <= requests; ++n)
        fixture.insert("SOLICITACAO_COMPRA",
                       {{"ANO_SOLICITACAO", 2024}, {"NUMERO_SOLICITACAO", n}, {"CODIGO_EMPRESA", 1},
                        {"CODIGO_MATERIAL", 1 + n % 20}, {"DATA", "2024-03-05 00:00:00"}, {"QUANTIDADE", n % 37 + 1},
                        {"CODIGO_UNIDADE_MEDIDA", "UN"}, {"OBSERVACAO", "ENTREGAR NO ALMOXARIFADO CENTRAL"}});
    fixture.exec("COMMIT");
    // The connection opens the file the fixture just wrote, so the layout's query sees the rows
    // inserted above.
    db::SqliteConnection::Options o;
    o.path = fixture.path();
    o.userName = "ZAVRA";
    db::SqliteConnection connection(o);
    db::Database database;
    database.attach(connection);

    // The selection has one entry per inserted request, keyed by year 2024 and number n. The stock
    // figures are fixed pt_BR decimal strings. seleciona receives it before the query is opened.
    std::vector<compras::SolicitacaoResumo> selecao;
    for (int n = 1; n <= requests; ++n) {
        compras::SolicitacaoResumo s;
        s.ano = 2024;
        s.numero = n;
        s.mediaConsumo = QStringLiteral("12,50");
        s.estoqueMinimo = QStringLiteral("5,00");
        s.estoqueAtual = QStringLiteral("40,00");
        s.sugestaoCompra = QStringLiteral("10,00");
        selecao.push_back(s);
    }
    // The temporary folder, and the PDF written into it, are removed when the function returns.
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    compras::TF_Relatorio_Solicitacao_Compra layout(database);
    layout.seleciona(selecao);
    // This first open is timed alone as queryS. It is later subtracted, because gera opens the
    // query again.
    layout.Q_Relatorio.open();
    const double queryS = clock.nsecsElapsed() / 1e9;
    const report::ReportDocument doc = layout.gera(); // opens the query again and lays out
    const double producedS = clock.nsecsElapsed() / 1e9;
    doc.writePdf(dir.filePath(QStringLiteral("resumo.pdf")));
    // Worked example: query done at 0.3 s, gera done at 1.1 s and PDF done at 1.6 s give seconds =
    // 1.3. This prints as layout 0.8 s and PDF 0.5 s.
    const double seconds = clock.nsecsElapsed() / 1e9 - queryS;
    std::printf("summary: query %.2f s, query + layout %.2f s, PDF %.2f s\n", queryS, producedS - queryS,
                seconds - (producedS - queryS));
    pages = doc.pageCount();
    return seconds;
}

// Fills the observation report with pages × 43 in-memory rows. It then times constructing
// TF_Preview and calling Execute, until Execute returns. The callback is queued before Execute is
// called; it activates the window, repaints the viewer and stores the viewer's page count in
// `shown`.
double previewSeconds(int pages, int& shown) {
    compras::RelatorioObservacaoMaterial relatorio;
    report::RowsDataSource rows({QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("NOME"), QStringLiteral("OBSERVACAO")});
    // About 43 one-line observations fill a page under the 33.9 mm header.
    for (int i = 0; i < pages * 43; ++i)
        rows.addRow({10.0, QStringLiteral("LUVA DE RASPA"), QStringLiteral("Observação número %1 do material").arg(i)});
    ui::ModalScope modal;
    modal->queue([&](QWidget& window) {
        window.activateWindow();
        QApplication::processEvents();
        // The window passed to the callback is cast to the TF_Preview created below. The page
        // count is read after the repaint.
        auto& preview = static_cast<compras::TF_Preview&>(window);
        preview.ppViewer1->repaint();
        shown = preview.ppViewer1->pageCount();
    });
    QElapsedTimer clock;
    clock.start();
    compras::TF_Preview preview;
    preview.Execute(relatorio.report(), rows);
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

// Uses the offscreen platform unless QT_QPA_PLATFORM is already set, and fixes number formatting
// to pt_BR. It runs the summary and then the preview, and exits 0 only if the summary takes at
// most 2 s and the preview at most 1 s.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    setFormatLocale(QStringLiteral("pt_BR"));
    // An argument atoi cannot read gives 0, so the run uses zero requests or pages.
    const int requests = argc > 1 ? std::atoi(argv[1]) : 500;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 200;

    int summaryPages = 0;
    const double summary = summarySeconds(requests, summaryPages);
    std::printf("summary: %d requests, %d pages, query + layout + PDF %.2f s (target <= 2 s)\n", requests,
                summaryPages, summary);
    int shown = 0;
    const double preview = previewSeconds(pages, shown);
    std::printf("preview: %d pages produced and first page shown in %.2f s (target <= 1 s)\n", shown, preview);
    return summary <= 2.0 && preview <= 1.0 ? 0 : 1;
}
