// How long the request detail rules take on a demo database (100,000 materials unless a count is
// given): the opening steps of a new line (configuration, defaults, labels, stock panel, warehouse,
// lead time, rights), loading the pending requests list, and recording a line (every check, the
// unit of work). These are the statements the detail window, its pending list and "&Grava" run;
// the window adds only the copying of values into its controls. The demo file is made once in the
// temporary folder (zavra-bench-detail-N.db) and reused. Prints its figures; asserts nothing.
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "rules/GravaSolicitacao.h"
#include "server/CalendarDay.h"
#include "server/DatabaseTool.h"
#include "server/DemoData.h"
#include "server/Server.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <vector>

using namespace zavra;
using namespace zavra::compras;
using Clock_ = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 30;

double ms(Clock_::time_point since) { return std::chrono::duration<double, std::milli>(Clock_::now() - since).count(); }

struct Figures {
    double median = 0, worst = 0;
};

Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int materials = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string path = bench::demoFile("detail", materials);
    server::install();
    db::SqliteConnection::Options o;
    o.path = path;
    o.userName = server::DemoData::kMainUser;
    db::SqliteConnection connection(o);
    db::Params p;
    p.param(QStringLiteral("e")).setAsFloat(1);
    connection.execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:e); END;"), p);
    db::Database database;
    database.attach(connection);

    // A material with requests, in a warehouse of company 1, as a buyer would pick it.
    db::Query pick(database);
    pick.setSqlText(QStringLiteral("SELECT S.CODIGO_MATERIAL, S.CODIGO_ALMOXARIFADO FROM ZAVRA_MAT.SOLICITACAO_COMPRA S"
                                   " WHERE S.CODIGO_EMPRESA = 1 AND S.CODIGO_ALMOXARIFADO > 0 ORDER BY S.NUMERO_SOLICITACAO"));
    pick.open();
    const double material = pick.field(0).asFloat();
    const double almoxarifado = pick.field(1).asFloat();
    pick.close();

    std::vector<double> abertura, pendentes, gravacao;
    for (int i = 0; i < kRuns; ++i) {
        DetalheContexto ctx(database);
        ctx.usuario = QString::fromLatin1(server::DemoData::kMainUser);
        ctx.situacao = QStringLiteral("N");
        ctx.filtroAlmoxarifado = QString::number(static_cast<qint64>(almoxarifado));
        LinhaSolicitacao& l = ctx.linha;
        l.ano = QDate::currentDate().year();
        l.numero = 900000 + i;
        l.empresa = 1;
        l.material = material;
        l.unidade = QStringLiteral("UN");
        l.data = QDateTime(QDate::currentDate(), QTime(0, 0));
        l.aprovado = QStringLiteral("S");
        l.quantidade = 1;
        auto t = Clock_::now();
        abreDetalhe(ctx);
        abertura.push_back(ms(t));
        if (ctx.parada && i == 0)
            std::printf("opening stopped: %s\n", qPrintable(ctx.parada->mensagem));

        t = Clock_::now();
        db::Query lista(database);
        abreSolicitacoesPendentes(lista, l.material, l.empresa, l.almoxarifado, l.data, l.ano, l.numero);
        pendentes.push_back(ms(t));

        GravacaoOpcoes g;
        g.confirma = [](const QString&) { return true; };
        t = Clock_::now();
        const Resultado r = gravaSolicitacao(ctx, g);
        gravacao.push_back(ms(t));
        if (r)
            std::printf("recording refused: %s\n", qPrintable(r->mensagem));
    }
    {
        db::Query limpa(database);
        limpa.setSqlText(QStringLiteral("DELETE FROM ZAVRA_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO >= 900000"));
        limpa.execute();
    }
    const auto show = [](const char* what, const std::vector<double>& v) {
        const Figures f = figures(v);
        std::printf("%-44s median %7.2f ms   worst %7.2f ms\n", what, f.median, f.worst);
    };
    std::printf("detail rules on %d materials (material %.0f, warehouse %.0f), %d runs\n", materials, material,
                almoxarifado, kRuns);
    show("opening a new line (all steps, panel)", abertura);
    show("loading the pending requests list", pendentes);
    show("recording a line (checks and unit of work)", gravacao);
    return 0;
}
