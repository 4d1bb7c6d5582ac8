// How long the consumption analysis takes on demo databases (10,000 and 100,000 materials unless
// counts are given), and what it costs in memory:
//  - the window: the real plug-in's main window, from a click on "Executa" to the grid filled, just
//    after another program wrote to the stock ledger (nothing the connection kept can serve), a
//    second click with data and filters unchanged, and a click after another program changed a
//    purchase request (the routines read the requests again, not the ledger);
//  - "zavra analyse" writing the CSV, the whole process;
//  - the same statement through db::Query without a window (also after a write);
//  - one set-based statement computing the same figures on the same engine (SQLite, no routines),
//    with the ratio, and how many materials it computes differently from the analysis;
//  - the rows the result cache keeps;
//  - resident memory of the host program itself ("zavra --execute --screenshot") with the result
//    in its grid, and of this process with the window's result held.
// Demo files are made once in the temporary folder (zavra-bench-analysis-N.db, with today's date)
// and reused. Prints its figures; asserts nothing.
#include "platform/core/Clock.h"
#include "platform/core/HugePages.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/sql/Translator.h"
#include "purchase/AnaliseConsumo.h"
#include "server/DatabaseTool.h"
#include "server/Server.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace zavra;
namespace analise = zavra::compras::analise;
using Clock_ = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 3;

double seconds(Clock_::time_point since) { return std::chrono::duration<double>(Clock_::now() - since).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The analysis's filters as the window opens: every code, every class, today.
analise::FiltroAnalise defaultFilter() {
    analise::FiltroAnalise f;
    f.hoje = QDate::currentDate();
    f.dataBase = f.hoje;
    f.codigoEmpresa = 1;
    return f;
}

// ---- the same figures, set-based --------------------------------------------------------------
// One statement over the tables: the listed rows (each material's stock row in its own
// warehouse, as the analysis lists them with every warehouse; a material without identification
// fails the analysis's identification condition, NULL = NULL being false); each of the company's
// warehouses' balance and cost on its newest day up to the base date (an index seek per warehouse);
// one pass over the ledger rows of the months the sums need; the open orders and requests grouped
// by material.
const char* kSetBased = R"SQL(
WITH p AS (SELECT ?1 b_end, ?2 b_month, ?3 prev_first, ?4 prev_last, ?5 b_minus_90, ?6 m2_first,
                  ?7 t_month_last, ?8 ent_first, ?9 ent_last, ?10 t_first, ?11 t_last, ?12 company),
base AS MATERIALIZED (
  SELECT M.CODIGO_MATERIAL, M.NOME, M.XYZ, M.CODIGO_UNIDADE_MEDIDA, E.ESTOQUE_MINIMO, E.ESTOQUE_MAXIMO,
         M.CODIGO_ALMOXARIFADO W, A.CODIGO_EMPRESA EMP, M.CODIGO_FAMILIA, F.NOME FAMILIA, M.CODIGO_GRUPO,
         G.NOME GRUPO, M.APLICACAO_DIRETA, M.LEAD_TIME
    FROM MATERIAL M
    JOIN ESTOQUE E ON E.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND E.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO
                  AND E.ATIVO = 1
    JOIN FAMILIA F ON F.CODIGO_FAMILIA = M.CODIGO_FAMILIA
    JOIN GRUPO G ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO AND G.ATIVO = 1
    JOIN ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO
   WHERE M.XYZ IN ('X', 'Y', 'Z') AND M.CODIGO_IDENTIFICACAO IS NOT NULL),
newest AS MATERIALIZED (
  SELECT b.CODIGO_MATERIAL, A.CODIGO_ALMOXARIFADO,
         (SELECT C.DATA_SALDO FROM CONTA_CORRENTE_ESTOQUE C
           WHERE C.CODIGO_MATERIAL = b.CODIGO_MATERIAL AND C.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
             AND C.DATA_SALDO <= p.b_end
           ORDER BY C.DATA_SALDO DESC LIMIT 1) last_day
    FROM base b JOIN ALMOXARIFADO A ON A.CODIGO_EMPRESA = b.EMP, p),
last AS MATERIALIZED (
  SELECT n.CODIGO_MATERIAL, n.CODIGO_ALMOXARIFADO, n.last_day, C.SALDO, C.CUSTO_MEDIO
    FROM newest n JOIN CONTA_CORRENTE_ESTOQUE C ON C.CODIGO_MATERIAL = n.CODIGO_MATERIAL
         AND C.CODIGO_ALMOXARIFADO = n.CODIGO_ALMOXARIFADO AND C.DATA_SALDO = n.last_day),
own AS MATERIALIZED (
  SELECT l.CODIGO_MATERIAL,
         TOTAL(CASE WHEN l.CODIGO_ALMOXARIFADO = b.W THEN l.SALDO END) estoque,
         TOTAL(CASE WHEN A.CODIGO_EMPRESA = b.EMP THEN l.SALDO END) estoque_emp,
         TOTAL(CASE WHEN A.CODIGO_EMPRESA = b.EMP AND l.SALDO > 0 THEN l.SALDO * l.CUSTO_MEDIO END) valor_pos,
         TOTAL(CASE WHEN A.CODIGO_EMPRESA = b.EMP AND l.SALDO > 0 THEN l.SALDO END) saldo_pos,
         -- the cost on the company's newest day (dates are fixed-width text, so the pair sorts by day)
         MAX(CASE WHEN A.CODIGO_EMPRESA = b.EMP THEN l.last_day || '|' || l.CUSTO_MEDIO END) newest
    FROM last l
    JOIN base b ON b.CODIGO_MATERIAL = l.CODIGO_MATERIAL
    JOIN ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = l.CODIGO_ALMOXARIFADO
   GROUP BY l.CODIGO_MATERIAL),
mov AS MATERIALIZED (
  SELECT b.CODIGO_MATERIAL,
         TOTAL(CASE WHEN C.CODIGO_ALMOXARIFADO = b.W AND C.DATA_SALDO BETWEEN p.b_month AND p.b_end
                    THEN C.QUANTIDADE_SAIDA END) at_,
         TOTAL(CASE WHEN C.CODIGO_ALMOXARIFADO = b.W AND C.DATA_SALDO BETWEEN p.prev_first AND p.prev_last
                    THEN C.QUANTIDADE_SAIDA END) an_,
         TOTAL(CASE WHEN C.DATA_SALDO BETWEEN p.b_minus_90 AND p.b_end THEN C.QUANTIDADE_SAIDA END) s91,
         TOTAL(CASE WHEN C.DATA_SALDO BETWEEN p.m2_first AND p.t_month_last THEN C.QUANTIDADE_SAIDA END) s3m,
         TOTAL(CASE WHEN A.CODIGO_EMPRESA = b.EMP AND C.DATA_SALDO BETWEEN p.ent_first AND p.ent_last
                    THEN C.QUANTIDADE_ENTRADA END) ent,
         TOTAL(CASE WHEN A.CODIGO_EMPRESA = b.EMP AND C.DATA_SALDO BETWEEN p.t_first AND p.t_last
                    THEN C.QUANTIDADE_SAIDA END) per
    FROM p, base b
    CROSS JOIN CONTA_CORRENTE_ESTOQUE C ON C.CODIGO_MATERIAL = b.CODIGO_MATERIAL
         AND C.DATA_SALDO >= MIN(p.b_month, p.prev_first, p.b_minus_90, p.m2_first, p.ent_first, p.t_first)
    JOIN ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = C.CODIGO_ALMOXARIFADO
   GROUP BY b.CODIGO_MATERIAL),
oc AS MATERIALIZED (
  SELECT I.CODIGO_MATERIAL, TOTAL(MAX(I.QUANTIDADE - IFNULL(I.QUANTIDADE_RECEBIDA, 0), 0)) todos,
         TOTAL(CASE WHEN p.company = 0 OR O.CODIGO_EMPRESA = p.company
                    THEN MAX(I.QUANTIDADE - IFNULL(I.QUANTIDADE_RECEBIDA, 0), 0) END) emp
    FROM ITEM_ORDEM_COMPRA I
    JOIN ORDEM_COMPRA O ON O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA, p
   WHERE O.SITUACAO = 'A'
   GROUP BY I.CODIGO_MATERIAL),
sol AS MATERIALIZED (
  SELECT S.CODIGO_MATERIAL, S.CODIGO_ALMOXARIFADO,
         TOTAL(MAX(S.QUANTIDADE - CASE WHEN S.DATA_BAIXA IS NOT NULL AND S.DATA_BAIXA <= p.b_end
                                       THEN IFNULL(S.QUANTIDADE_BAIXADA, S.QUANTIDADE) ELSE 0 END, 0)) q
    FROM SOLICITACAO_COMPRA S, p
   WHERE S.DATA <= p.b_end AND S.APROVADO IN ('S', 'P') AND S.ID_ITEM_COMPRA IS NULL
     AND (p.company = 0 OR S.CODIGO_EMPRESA = p.company)
   GROUP BY S.CODIGO_MATERIAL, S.CODIGO_ALMOXARIFADO),
r AS (
  SELECT b.*, IFNULL(own.estoque, 0) estoque, IFNULL(mov.s91, 0) / 13.0 consumo_medio, IFNULL(mov.at_, 0) at_,
         IFNULL(mov.an_, 0) an_, IFNULL(mov.ent, 0) ent, IFNULL(oc.todos, 0) pendente, IFNULL(sol.q, 0) solicitado,
         CASE WHEN own.saldo_pos > 0 THEN own.valor_pos / own.saldo_pos
              WHEN own.newest IS NOT NULL THEN CAST(SUBSTR(own.newest, 21) AS REAL) ELSE 0 END custo,
         IFNULL(own.estoque_emp, 0) - b.ESTOQUE_MINIMO posicao, IFNULL(mov.s3m, 0) / 3.0 media,
         IFNULL(mov.per, 0) per, IFNULL(oc.emp, 0) oc
    FROM base b
    LEFT JOIN own ON own.CODIGO_MATERIAL = b.CODIGO_MATERIAL
    LEFT JOIN mov ON mov.CODIGO_MATERIAL = b.CODIGO_MATERIAL
    LEFT JOIN oc ON oc.CODIGO_MATERIAL = b.CODIGO_MATERIAL
    LEFT JOIN sol ON sol.CODIGO_MATERIAL = b.CODIGO_MATERIAL AND sol.CODIGO_ALMOXARIFADO = b.W)
SELECT CODIGO_MATERIAL, NOME, XYZ, CODIGO_UNIDADE_MEDIDA, estoque, ESTOQUE_MINIMO, ESTOQUE_MAXIMO, W,
       CODIGO_FAMILIA, FAMILIA, CODIGO_GRUPO, GRUPO, APLICACAO_DIRETA, consumo_medio, at_, an_, ent, pendente,
       solicitado, custo, posicao, media, per, LEAD_TIME, oc,
       ORA_MUL(IFNULL(media, 0), IFNULL(LEAD_TIME, 0)),
       ORA_SUB(ORA_ADD(estoque, oc), ORA_MUL(IFNULL(media, 0), IFNULL(LEAD_TIME, 0))),
       CASE WHEN ORA_SUB(ORA_ADD(estoque, oc), ORA_MUL(IFNULL(media, 0), IFNULL(LEAD_TIME, 0))) < ESTOQUE_MINIMO
            THEN ORA_SUB(ESTOQUE_MAXIMO, ORA_SUB(ORA_ADD(estoque, oc), ORA_MUL(IFNULL(media, 0), IFNULL(LEAD_TIME, 0))))
            ELSE 0 END
  FROM r ORDER BY NOME
)SQL";

std::string instant(const QDate& d, bool endOfDay) {
    return d.toString(Qt::ISODate).toStdString() + (endOfDay ? " 23:59:59" : " 00:00:00");
}

// Another program's write (bench::Write) to the file.
void touch(const std::string& path, bench::Write what = bench::Write::Ledger) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    const char* sql = what == bench::Write::Ledger
                          ? "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = SALDO WHERE CODIGO_MATERIAL ="
                            " (SELECT MIN(CODIGO_MATERIAL) FROM CONTA_CORRENTE_ESTOQUE) AND DATA_SALDO ="
                            " (SELECT MIN(DATA_SALDO) FROM CONTA_CORRENTE_ESTOQUE WHERE CODIGO_MATERIAL ="
                            " (SELECT MIN(CODIGO_MATERIAL) FROM CONTA_CORRENTE_ESTOQUE))"
                          : "UPDATE SOLICITACAO_COMPRA SET USO_INTERNO = USO_INTERNO"
                            " WHERE NUMERO_SOLICITACAO = (SELECT MIN(NUMERO_SOLICITACAO) FROM SOLICITACAO_COMPRA)";
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "cannot write to %s: %s\n", path.c_str(), error ? error : "?");
        std::exit(1);
    }
    sqlite3_close(db);
}

using Figures = std::map<long long, std::vector<double>>; // material -> the 28 columns read as numbers

struct SetBased {
    double seconds = 0;
    Figures rows;
};

SetBased runSetBased(const std::string& path, const analise::FiltroAnalise& f) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The purchase suggestion compares with the minimum stock in the analysis's arithmetic (Oracle's
    // decimal results): in binary, 3.3 - 0.2 * 8 falls just under a minimum of 1.7.
    db::sql::registerOracleFunctions(db);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kSetBased, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "set-based statement: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    const QDate b = f.dataBase;
    const QDate bMonth(b.year(), b.month(), 1);
    const QDate t = f.hoje;
    const std::string binds[] = {instant(b, true),
                                 instant(bMonth, false),
                                 instant(bMonth.addMonths(-1), false),
                                 instant(bMonth.addDays(-1), true),
                                 instant(b.addDays(-90), false),
                                 instant(analise::primeiraData(t), false),
                                 instant(QDate(t.year(), t.month(), 1).addMonths(1).addDays(-1), true),
                                 instant(bMonth, false),
                                 instant(bMonth.addMonths(1).addDays(-1), true),
                                 instant(t, false),
                                 instant(t, true)};
    for (int i = 0; i < 11; ++i)
        sqlite3_bind_text(stmt, i + 1, binds[i].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(stmt, 12, f.codigoEmpresa);
    SetBased out;
    const auto started = Clock_::now();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<double> row(28);
        for (int c = 0; c < 28; ++c)
            row[c] = sqlite3_column_type(stmt, c) == SQLITE_NULL ? NAN : sqlite3_column_double(stmt, c);
        out.rows[sqlite3_column_int64(stmt, 0)] = std::move(row);
    }
    out.seconds = seconds(started);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// ---- the statement through db::Query ----------------------------------------------------------

struct Headless {
    std::vector<double> times;
    int rows = 0;
    Figures figures;
};

Headless runHeadless(db::Connection& connection, const std::string& path, const analise::FiltroAnalise& f) {
    Headless out;
    db::Database database;
    database.attach(connection);
    for (int run = 0; run < kRuns; ++run) {
        touch(path);
        db::Query q(database, QStringLiteral("Q_Material"));
        const auto started = Clock_::now();
        q.setSql(analise::sqlAnalise());
        analise::defineParametros(q, f);
        q.open();
        out.times.push_back(seconds(started));
        out.rows = q.recordCount();
        if (run == 0)
            for (int r = 0; r < q.recordCount(); ++r) {
                std::vector<double> row(28);
                for (int c = 0; c < 28; ++c) {
                    const db::Variant v = q.valueAt(r, c);
                    row[c] = v.isNull() ? NAN : v.isNumber() ? v.toFloat() : 0;
                }
                out.figures[static_cast<long long>(q.valueAt(r, 0).toFloat())] = std::move(row);
            }
    }
    database.detach();
    return out;
}

// Materials whose figures differ (text columns are not compared).
int differences(const Figures& a, const Figures& b, bool show) {
    int count = 0;
    static const char* names[] = {"CODIGO_MATERIAL", "NOME", "XYZ", "UNIDADE", "ESTOQUE_ATUAL", "ESTOQUE_MINIMO",
                                  "ESTOQUE_MAXIMO", "CODIGO_ALMOXARIFADO", "CODIGO_FAMILIA", "FAMILIA", "CODIGO_GRUPO",
                                  "GRUPO", "APLICACAO_DIRETA", "CONSUMO_MEDIO", "CONSUMO_MES_ATUAL",
                                  "CONSUMO_MES_ANTERIOR", "ENTRADA_MES", "QUANTIDADE_PENDENTE",
                                  "QUANTIDADE_SOLICITACAO", "CUSTO_MEDIO", "POSICAO", "MEDIA_CONSUMO",
                                  "CONSUMO_PERIODO", "LEAD_TIME", "OC_PENDENTE", "CONSUMO_RESSUPRIMENTOS",
                                  "DISPONIVEL", "SUGESTAO_COMPRA"};
    for (const auto& [code, row] : a) {
        auto it = b.find(code);
        bool differs = it == b.end();
        for (int c = 0; !differs && c < 28; ++c) {
            if (c == 1 || c == 2 || c == 3 || c == 9 || c == 11)
                continue;
            const double x = row[c], y = it->second[c];
            if (std::isnan(x) != std::isnan(y) || (!std::isnan(x) && std::fabs(x - y) > 1e-6 * std::max(1.0, std::fabs(x)))) {
                differs = true;
                if (show && count < 5)
                    std::printf("    material %lld: %s %g (analysis) vs %g (set-based)\n", code, names[c], x, y);
            }
        }
        if (it == b.end() && show && count < 5)
            std::printf("    material %lld: missing from the set-based result\n", code);
        count += differs ? 1 : 0;
    }
    count += static_cast<int>(std::count_if(b.begin(), b.end(), [&](const auto& kv) { return !a.count(kv.first); }));
    return count;
}

// Wall time of "zavra analyse" writing the CSV of the file (default filters, company 1), whole
// process, in seconds; negative when it fails.
double analyseSeconds(const std::string& path) {
    const std::string program = (QApplication::applicationDirPath() + QStringLiteral("/zavra")).toStdString();
    const std::string csv = QDir::temp().filePath(QStringLiteral("zavra-bench-analysis.csv")).toStdString();
    const auto started = Clock_::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("USER", "ZAVRA", 1);
        if (!std::freopen("/dev/null", "w", stderr))
            _exit(126);
        execl(program.c_str(), program.c_str(), "analyse", "--db", path.c_str(), "--csv", csv.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = seconds(started);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// Peak resident memory of the host program showing the analysis of the file, in MiB.
double hostPeakMiB(const std::string& path) {
    const std::string program = (QApplication::applicationDirPath() + QStringLiteral("/zavra")).toStdString();
    const std::string png = QDir::temp().filePath(QStringLiteral("zavra-bench-analysis.png")).toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(program.c_str(), program.c_str(), "--db", path.c_str(), "--user", "ZAVRA", "--execute", "--screenshot",
              png.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zavra::reserveHugePageHeap(std::size_t(256) << 20); // as the host program runs the window
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10000, 100000};
    server::install();

    for (const int materials : counts) {
        const std::string path = bench::demoFile("analysis", materials);
        db::SqliteConnection::Options o;
        o.path = path;
        o.userName = "ZAVRA";
        // The result cache stays on, as in the program: each first Executa follows another
        // program's write, so nothing kept can serve it; the second one is served from the cache.
        db::SqliteConnection connection(o);
        db::Params company;
        company.param(QStringLiteral("e")).setAsFloat(1);
        connection.execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:e); END;"), company);
        const analise::FiltroAnalise filter = defaultFilter();

        std::printf("\n== %d materials (%s)\n", materials, path.c_str());
        const bench::WindowRun window =
            bench::runWindow(connection, kRuns, [&path](bench::Write what) { touch(path, what); });
        const int cacheHits = connection.resultCacheHits();
        const double keptMiB = connection.cachedResultBytes() / 1048576.0;
        if (!window.failure.isEmpty()) {
            std::printf("window: failed (%s)\n", qPrintable(window.failure));
            return 1;
        }
        const Headless headless = runHeadless(connection, path, filter);
        std::vector<double> analyse;
        for (int i = 0; i < kRuns; ++i)
            analyse.push_back(analyseSeconds(path));
        const SetBased setBased = runSetBased(path, filter);
        const double windowTime = median(window.times);
        std::printf("rows listed:                          %d (grid %d, set-based %zu)\n", headless.rows, window.gridRows,
                    setBased.rows.size());
        auto runs = [](const std::vector<double>& v) {
            std::string out;
            for (double t : v)
                out += " " + std::to_string(t).substr(0, 5);
            return out;
        };
        const double analyseTime = median(analyse);
        std::printf("window, Executa to grid filled:       %.3f s (median of %d;%s)\n", windowTime, kRuns,
                    runs(window.times).c_str());
        std::printf("window, Executa again, no change:     %.3f s (median of %d;%s; %d statements from the result cache)\n",
                    median(window.seconds), kRuns, runs(window.seconds).c_str(), cacheHits);
        std::printf("window, Executa after a request:      %.3f s (median of %d;%s)\n", median(window.afterRequest), kRuns,
                    runs(window.afterRequest).c_str());
        std::printf("zavra analyse, whole process:         %.3f s (median of %d;%s)\n", analyseTime, kRuns,
                    runs(analyse).c_str());
        std::printf("same statement through db::Query:     %.3f s (median of %d)\n", median(headless.times), kRuns);
        std::printf("set-based statement, same engine:     %.3f s\n", setBased.seconds);
        std::printf("ratio window / set-based:             %.2f\n", windowTime / setBased.seconds);
        std::printf("ratio zavra analyse / set-based:      %.2f\n", analyseTime / setBased.seconds);
        std::printf("materials computed differently:       %d\n", differences(headless.figures, setBased.rows, true));
        std::printf("this process with the grid filled:    %.0f MiB resident (peak %.0f MiB)\n", window.rss, window.hwm);
        std::printf("zavra --execute, peak resident:       %.0f MiB\n", hostPeakMiB(path));

        std::printf("result cache, kept rows:              %.1f MiB\n", keptMiB);
        std::fflush(stdout);
    }
    return 0;
}
