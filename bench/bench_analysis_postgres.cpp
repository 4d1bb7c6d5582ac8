// The consumption analysis on PostgreSQL beside the same on the embedded file: "zavra analyse"
// writing the CSV of the same demo data (10,000 materials unless a count is given), whole
// process, median of three runs each (on the compiled server also each after another program's
// ledger write, so that the run reads the ledger rather than what the run before left), and their
// ratio, with the PL/pgSQL routines alone and with the compiled ones (whose CSV must be the
// PL/pgSQL one byte for byte); and beside one set-based statement on PostgreSQL computing the same
// figures from the tables (no routines), checked
// against the analysis's CSV material by material; and the real plug-in's window on the compiled
// server (bench/BenchWindow.h: Executa after another program's write, again with nothing
// changed, and after a request changed). The cluster is the conninfo in ZAVRA_BENCH_PG
// or ZAVRA_TEST_PG (a superuser on the maintenance database): the databases
// "zavra_bench_analysis_<materials>_plpgsql" and "..._compiled" are made there with zavra-db init
// and copy, and kept for the next run; the server loads this build's zavra_pg.so, or the one in
// ZAVRA_BENCH_PG_ROUTINES. Prints its figures; asserts nothing.
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "platform/db/Params.h"
#include "platform/db/PostgresConnection.h"
#include "purchase/AnaliseConsumo.h"
#include "server/Server.h"

#include <QApplication>
#include <QDir>

#include <libpq-fe.h>

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Full path of a program built beside this one, since run() hands it to execv, which does not
// search PATH.
std::string program(const char* name) { return (QApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name)).toStdString(); }

// Runs a program quietly; its exit code (-1 when it did not end normally).
int run(const std::vector<std::string>& args) {
    std::fflush(nullptr); // the child's freopen would write our buffered lines again
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child only: USER is set to ZAVRA as for the demo's user, and both outputs go to
        // /dev/null, so nothing the program prints mixes with these figures; exit 126 means the
        // redirection failed, 127 that the program could not be started, and the parent sees
        // either as a nonzero code.
        setenv("USER", "ZAVRA", 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so it reads as -1, which every caller treats as
    // a failure like any nonzero code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The median of three runs of "zavra analyse" on `db`, each after `before` when given.
double medianAnalyse(const std::string& db, const std::function<void()>& before = {}) {
    const std::string csv = QDir::temp().filePath(QStringLiteral("zavra-bench-analysis-pg.csv")).toStdString();
    std::vector<double> times;
    // `before` runs outside the timed span, so only the process itself is measured; the first
    // failing run returns -1 at once and the times gathered so far are dropped.
    for (int i = 0; i < 3; ++i) {
        if (before)
            before();
        const auto started = Clock::now();
        if (run({program("zavra"), "analyse", "--db", db, "--csv", csv}) != 0)
            return -1;
        times.push_back(std::chrono::duration<double>(Clock::now() - started).count());
    }
    // With three runs the middle of the sorted times is the median: 1.2, 0.9 and 1.0 give 1.0.
    std::sort(times.begin(), times.end());
    return times[1];
}

// Another program's write to the ledger (a row rewritten as it was).
const char* kLedgerWrite = "UPDATE \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" SET \"SALDO\" = \"SALDO\" WHERE ctid ="
                           " (SELECT ctid FROM \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\""
                           " ORDER BY \"CODIGO_MATERIAL\", \"DATA_SALDO\" LIMIT 1)";

// First column of the first row as text, or empty when there is no row or the statement failed;
// failures are printed, commands that return no rows stay silent. Callers read an empty answer as
// "not there".
std::string query(pg_conn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
        out = PQgetvalue(r, 0, 0);
    else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        std::fprintf(stderr, "%s", PQresultErrorMessage(r));
    PQclear(r);
    return out;
}


// ---- the same figures, set-based, on PostgreSQL ------------------------------------------------
// As bench_analysis's statement for the file: the listed rows, each of the company's warehouses'
// newest balance up to the base date, one pass over the ledger rows of the months the sums need,
// open orders and requests grouped by material. Written with upper-case names, quoted below.
const char* kSetBased = R"SQL(
with p as (select $1::timestamp b_end, $2::timestamp b_month, $3::timestamp prev_first, $4::timestamp prev_last,
                  $5::timestamp b_minus_90, $6::timestamp m2_first, $7::timestamp t_month_last,
                  $8::timestamp ent_first, $9::timestamp ent_last, $10::timestamp t_first, $11::timestamp t_last,
                  $12::numeric company),
base as materialized (
  select M.CODIGO_MATERIAL, M.NOME, M.XYZ, M.CODIGO_UNIDADE_MEDIDA, E.ESTOQUE_MINIMO, E.ESTOQUE_MAXIMO,
         M.CODIGO_ALMOXARIFADO w, A.CODIGO_EMPRESA emp, M.CODIGO_FAMILIA, F.NOME familia, M.CODIGO_GRUPO,
         G.NOME grupo, M.APLICACAO_DIRETA, M.LEAD_TIME
    from MATERIAL M
    join ESTOQUE E on E.CODIGO_MATERIAL = M.CODIGO_MATERIAL and E.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO
                  and E.ATIVO = 1
    join FAMILIA F on F.CODIGO_FAMILIA = M.CODIGO_FAMILIA
    join GRUPO G on G.CODIGO_FAMILIA = M.CODIGO_FAMILIA and G.CODIGO_GRUPO = M.CODIGO_GRUPO and G.ATIVO = 1
    join ALMOXARIFADO A on A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO
   where M.XYZ in ('X', 'Y', 'Z') and M.CODIGO_IDENTIFICACAO is not null),
newest as materialized (
  select b.CODIGO_MATERIAL, A.CODIGO_ALMOXARIFADO,
         (select C.DATA_SALDO from CONTA_CORRENTE_ESTOQUE C
           where C.CODIGO_MATERIAL = b.CODIGO_MATERIAL and C.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
             and C.DATA_SALDO <= p.b_end
           order by C.DATA_SALDO desc limit 1) last_day
    from base b join ALMOXARIFADO A on A.CODIGO_EMPRESA = b.emp, p),
last as materialized (
  select n.CODIGO_MATERIAL, n.CODIGO_ALMOXARIFADO, n.last_day, C.SALDO, C.CUSTO_MEDIO
    from newest n join CONTA_CORRENTE_ESTOQUE C on C.CODIGO_MATERIAL = n.CODIGO_MATERIAL
         and C.CODIGO_ALMOXARIFADO = n.CODIGO_ALMOXARIFADO and C.DATA_SALDO = n.last_day),
own as materialized (
  select l.CODIGO_MATERIAL,
         coalesce(sum(case when l.CODIGO_ALMOXARIFADO = b.w then l.SALDO end), 0) estoque,
         coalesce(sum(case when A.CODIGO_EMPRESA = b.emp then l.SALDO end), 0) estoque_emp,
         coalesce(sum(case when A.CODIGO_EMPRESA = b.emp and l.SALDO > 0 then l.SALDO * l.CUSTO_MEDIO end), 0) valor_pos,
         coalesce(sum(case when A.CODIGO_EMPRESA = b.emp and l.SALDO > 0 then l.SALDO end), 0) saldo_pos,
         max(case when A.CODIGO_EMPRESA = b.emp then to_char(l.last_day, 'YYYY-MM-DD') || '|' || l.CUSTO_MEDIO end) newest
    from last l
    join base b on b.CODIGO_MATERIAL = l.CODIGO_MATERIAL
    join ALMOXARIFADO A on A.CODIGO_ALMOXARIFADO = l.CODIGO_ALMOXARIFADO
   group by l.CODIGO_MATERIAL),
mov as materialized (
  select b.CODIGO_MATERIAL,
         coalesce(sum(case when C.CODIGO_ALMOXARIFADO = b.w and C.DATA_SALDO between p.b_month and p.b_end
                           then C.QUANTIDADE_SAIDA end), 0) at_,
         coalesce(sum(case when C.CODIGO_ALMOXARIFADO = b.w and C.DATA_SALDO between p.prev_first and p.prev_last
                           then C.QUANTIDADE_SAIDA end), 0) an_,
         coalesce(sum(case when C.DATA_SALDO between p.b_minus_90 and p.b_end then C.QUANTIDADE_SAIDA end), 0) s91,
         coalesce(sum(case when C.DATA_SALDO between p.m2_first and p.t_month_last then C.QUANTIDADE_SAIDA end), 0) s3m,
         coalesce(sum(case when A.CODIGO_EMPRESA = b.emp and C.DATA_SALDO between p.ent_first and p.ent_last
                           then C.QUANTIDADE_ENTRADA end), 0) ent,
         coalesce(sum(case when A.CODIGO_EMPRESA = b.emp and C.DATA_SALDO between p.t_first and p.t_last
                           then C.QUANTIDADE_SAIDA end), 0) per
    from p cross join base b
    join CONTA_CORRENTE_ESTOQUE C on C.CODIGO_MATERIAL = b.CODIGO_MATERIAL
         and C.DATA_SALDO >= least(p.b_month, p.prev_first, p.b_minus_90, p.m2_first, p.ent_first, p.t_first)
    join ALMOXARIFADO A on A.CODIGO_ALMOXARIFADO = C.CODIGO_ALMOXARIFADO
   group by b.CODIGO_MATERIAL),
oc as materialized (
  select I.CODIGO_MATERIAL, coalesce(sum(greatest(I.QUANTIDADE - coalesce(I.QUANTIDADE_RECEBIDA, 0), 0)), 0) todos,
         coalesce(sum(case when p.company = 0 or O.CODIGO_EMPRESA = p.company
                           then greatest(I.QUANTIDADE - coalesce(I.QUANTIDADE_RECEBIDA, 0), 0) end), 0) emp
    from ITEM_ORDEM_COMPRA I
    join ORDEM_COMPRA O on O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA and O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA
    cross join p
   where O.SITUACAO = 'A'
   group by I.CODIGO_MATERIAL),
sol as materialized (
  select S.CODIGO_MATERIAL, S.CODIGO_ALMOXARIFADO,
         coalesce(sum(greatest(S.QUANTIDADE - case when S.DATA_BAIXA is not null and S.DATA_BAIXA <= p.b_end
                                       then coalesce(S.QUANTIDADE_BAIXADA, S.QUANTIDADE) else 0 end, 0)), 0) q
    from SOLICITACAO_COMPRA S cross join p
   where S.DATA <= p.b_end and S.APROVADO in ('S', 'P') and S.ID_ITEM_COMPRA is null
     and (p.company = 0 or S.CODIGO_EMPRESA = p.company)
   group by S.CODIGO_MATERIAL, S.CODIGO_ALMOXARIFADO),
r as (
  select b.*, coalesce(own.estoque, 0) estoque, coalesce(mov.s91, 0) / 13.0 consumo_medio, coalesce(mov.at_, 0) at_,
         coalesce(mov.an_, 0) an_, coalesce(mov.ent, 0) ent, coalesce(oc.todos, 0) pendente, coalesce(sol.q, 0) solicitado,
         case when own.saldo_pos > 0 then own.valor_pos / own.saldo_pos
              when own.newest is not null then substr(own.newest, 12)::numeric else 0 end custo,
         coalesce(own.estoque_emp, 0) - b.ESTOQUE_MINIMO posicao, coalesce(mov.s3m, 0) / 3.0 media,
         coalesce(mov.per, 0) per, coalesce(oc.emp, 0) oc
    from base b
    left join own on own.CODIGO_MATERIAL = b.CODIGO_MATERIAL
    left join mov on mov.CODIGO_MATERIAL = b.CODIGO_MATERIAL
    left join oc on oc.CODIGO_MATERIAL = b.CODIGO_MATERIAL
    left join sol on sol.CODIGO_MATERIAL = b.CODIGO_MATERIAL and sol.CODIGO_ALMOXARIFADO = b.w)
select CODIGO_MATERIAL, estoque, consumo_medio, at_, an_, ent, pendente, solicitado, custo, posicao, media, per, oc,
       case when estoque + oc - coalesce(media, 0) * coalesce(LEAD_TIME, 0) < ESTOQUE_MINIMO
            then ESTOQUE_MAXIMO - (estoque + oc - coalesce(media, 0) * coalesce(LEAD_TIME, 0)) else 0 end sugestao
  from r order by NOME
)SQL";

// The statement with every upper-case name quoted (the server keeps the system's names in upper
// case); texts in quotes are left alone.
std::string quoteUpperNames(const char* sql) {
    std::string out;
    // Scans once, copying everything and quoting upper-case words: M.CODIGO_MATERIAL becomes
    // "M"."CODIGO_MATERIAL", while select, b.w and $1::timestamp pass unchanged, because unquoted
    // names fold to lower case in PostgreSQL.
    for (const char* p = sql; *p;) {
        // A quoted text is copied whole with its closing quote, so 'X' and 'YYYY-MM-DD' stay as
        // written; a text with no closing quote copies the rest of the statement.
        if (*p == '\'') {
            const char* end = std::strchr(p + 1, '\'');
            end = end ? end + 1 : p + std::strlen(p);
            out.append(p, end);
            p = end;
        } else if (std::isupper(static_cast<unsigned char>(*p)) && (p == sql || !(std::isalnum(static_cast<unsigned char>(p[-1])) || p[-1] == '_'))) {
            const char* end = p;
            while (std::isupper(static_cast<unsigned char>(*end)) || std::isdigit(static_cast<unsigned char>(*end)) || *end == '_')
                ++end;
            if (std::islower(static_cast<unsigned char>(*end))) { // a mixed-case word: not a name of ours
                out.append(p, end);
            } else {
                out += '"';
                out.append(p, end);
                out += '"';
            }
            p = end;
        } else {
            out += *p++;
        }
    }
    return out;
}

// Midnight or the day's last second of a date in ISO form, which the statement's $n::timestamp
// casts read.
std::string instant(const QDate& d, bool endOfDay) {
    return d.toString(Qt::ISODate).toStdString() + (endOfDay ? " 23:59:59" : " 00:00:00");
}

struct SetBased {
    double seconds = -1;
    std::map<long long, std::pair<double, double>> stockAndSuggestion;
};

SetBased runSetBased(const std::string& conninfo) {
    // Left with seconds -1 and no rows when the connection or the statement fails.
    SetBased out;
    pg_conn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(c));
        PQfinish(c);
        return out;
    }
    // Unqualified table names resolve in ZAVRA_MAT; the result is cleared unread, so a failure
    // here only shows when the statement runs.
    PQclear(PQexec(c, "SET search_path = \"ZAVRA_MAT\", oracle, pg_catalog"));
    // Base date and today are both the current date, as in the analysis's default filter.
    const QDate t = QDate::currentDate(), b = t, bMonth(b.year(), b.month(), 1);
    // In the order of $1 to $12; the company goes as the text "1", cast to numeric by the
    // statement.
    const std::string values[] = {instant(b, true),
                                  instant(bMonth, false),
                                  instant(bMonth.addMonths(-1), false),
                                  instant(bMonth.addDays(-1), true),
                                  instant(b.addDays(-90), false),
                                  instant(zavra::compras::analise::primeiraData(t), false),
                                  instant(QDate(t.year(), t.month(), 1).addMonths(1).addDays(-1), true),
                                  instant(bMonth, false),
                                  instant(bMonth.addMonths(1).addDays(-1), true),
                                  instant(t, false),
                                  instant(t, true),
                                  "1"};
    const char* params[12];
    for (int i = 0; i < 12; ++i)
        params[i] = values[i].c_str();
    const std::string sql = quoteUpperNames(kSetBased);
    const auto started = Clock::now();
    // With no parameter types the server takes them from the casts; results come back as text. The
    // timed span covers sending, executing and receiving every row.
    PGresult* r = PQexecParams(c, sql.c_str(), 12, nullptr, params, nullptr, nullptr, 0);
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "set-based statement: %s", PQresultErrorMessage(r));
    } else {
        out.seconds = elapsed;
        // Column 1 is the stock and column 13 the suggestion; a NULL comes back as an empty
        // string, which strtod reads as 0.
        for (int i = 0; i < PQntuples(r); ++i)
            out.stockAndSuggestion[std::atoll(PQgetvalue(r, i, 0))] = {std::strtod(PQgetvalue(r, i, 1), nullptr),
                                                                       std::strtod(PQgetvalue(r, i, 13), nullptr)};
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

// Material -> (stock, suggestion) of the analysis's CSV (points for decimals).
std::map<long long, std::pair<double, double>> csvFigures(const std::string& path) {
    // A missing or unreadable file gives an empty map, and then the comparison in main counts no
    // material as differing.
    std::map<long long, std::pair<double, double>> out;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    f.readLine(); // the header
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        QStringList cells; // a name may hold commas and quotes
        QString cell;
        bool quoted = false;
        // Splits on commas outside quotes; a doubled quote inside quotes is one quote: 1,"A,
        // ""B""",X gives 1, A, "B" and X.
        for (int i = 0; i < line.size(); ++i) {
            const QChar ch = line[i];
            if (ch == QLatin1Char('"')) {
                if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (ch == QLatin1Char(',') && !quoted) {
                cells << cell;
                cell.clear();
            } else {
                cell += ch;
            }
        }
        cells << cell;
        // Lines with fewer than 28 cells are skipped; cell 4 is the current stock and cell 27 the
        // purchase suggestion, read with points because the CSVs are written with --decimal-point.
        if (cells.size() > 27)
            out[cells[0].toLongLong()] = {cells[4].toDouble(), cells[27].toDouble()};
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A count that is not a number reads as 0 and ends in the usage message with exit code 2.
    const int materials = argc > 1 ? std::atoi(argv[1]) : 10000;
    // ZAVRA_BENCH_PG wins when both are set.
    const char* cluster = std::getenv("ZAVRA_BENCH_PG") ? std::getenv("ZAVRA_BENCH_PG") : std::getenv("ZAVRA_TEST_PG");
    if (!cluster || materials <= 0) {
        std::fprintf(stderr, "usage: ZAVRA_BENCH_PG='host=... user=... dbname=postgres' %s [materials]\n", argv[0]);
        return 2;
    }
    // The file is made, or brought to the current schema, before anything else: it is both what
    // zavra-db copy loads into each database and what the file run measures.
    const std::string file = zavra::bench::demoFile("analysis", materials);
    // The same data twice: with the PL/pgSQL routines alone, and with the compiled ones.
    const char* library = std::getenv("ZAVRA_BENCH_PG_ROUTINES") ? std::getenv("ZAVRA_BENCH_PG_ROUTINES")
                                                                  : ZAVRA_PG_ROUTINES_LIBRARY;
    const std::string base = "zavra_bench_analysis_" + std::to_string(materials);
    const std::string plpgsqlName = base + "_plpgsql", compiledName = base + "_compiled";
    // The appended dbname replaces the maintenance database of the cluster's conninfo, since libpq
    // keeps the last value of a repeated keyword.
    const std::string plpgsql = std::string(cluster) + " dbname=" + plpgsqlName;
    const std::string server = std::string(cluster) + " dbname=" + compiledName;

    pg_conn* admin = PQconnectdb(cluster);
    if (PQstatus(admin) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(admin));
        return 1;
    }
    // A database is made only when pg_database lacks it, so later runs reuse both and pay nothing
    // for setup.
    for (const auto& [name, spec] : {std::pair{plpgsqlName, plpgsql}, std::pair{compiledName, server}}) {
        if (!query(admin, "SELECT 1 FROM pg_database WHERE datname = '" + name + "'").empty())
            continue;
        std::printf("creating %s on the cluster ...\n", name.c_str());
        std::fflush(stdout);
        // The name holds only lower-case letters, digits and underscores, so it needs no quoting.
        query(admin, "CREATE DATABASE " + name);
        const auto started = Clock::now();
        std::vector<std::string> init = {program("zavra-db"), "init", spec};
        // Only the compiled database gets the library; the other keeps the PL/pgSQL routines
        // alone.
        if (name == compiledName)
            init.insert(init.end(), {"--compiled-routines", library});
        if (run(init) != 0 || run({program("zavra-db"), "copy", file, spec}) != 0) {
            std::fprintf(stderr, "zavra-db init or copy failed on %s\n", name.c_str());
            // Dropping the half-made database makes the next run create it again instead of
            // skipping it as present.
            query(admin, "DROP DATABASE " + name + " WITH (FORCE)");
            return 1;
        }
        std::printf("init and copy: %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
    }
    // The demo's main user logs in as itself.
    query(admin, "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ZAVRA') THEN CREATE ROLE \"ZAVRA\" LOGIN; "
                 "END IF; END $$");
    // Notices are silenced before the GRANT, which may report that ZAVRA already holds the role.
    PQsetNoticeProcessor(admin, [](void*, const char*) {}, nullptr);
    query(admin, "GRANT \"ZAVRA_USUARIOS\" TO \"ZAVRA\"");
    PQfinish(admin);

    // The window on the compiled server, on a connection of the demo's user (its company 1), while
    // a superuser's session plays the other program.
    zavra::server::install();
    zavra::bench::WindowRun window;
    int windowHits = 0;
    {
        // The connection lives only inside this block, so it is closed before the analyse runs
        // below start.
        zavra::db::PostgresConnection::Options options;
        options.conninfo = server + " user=ZAVRA";
        zavra::db::PostgresConnection connection(options);
        zavra::db::Params company;
        company.param(QStringLiteral("e")).setAsFloat(1);
        connection.execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:e); END;"), company);
        // The conninfo without user=ZAVRA: the cluster's superuser, playing the other program that
        // writes.
        pg_conn* other = PQconnectdb(server.c_str());
        auto touch = [other](zavra::bench::Write what) {
            query(other, what == zavra::bench::Write::Ledger
                             ? kLedgerWrite
                             : "UPDATE \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\" SET \"USO_INTERNO\" = \"USO_INTERNO\""
                               " WHERE \"NUMERO_SOLICITACAO\" = (SELECT min(\"NUMERO_SOLICITACAO\")"
                               " FROM \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\")");
        };
        window = zavra::bench::runWindow(connection, 3, touch);
        // Read while the connection is still open, since it is gone after the block.
        windowHits = connection.resultCacheHits();
        PQfinish(other);
    }
    if (!window.failure.isEmpty()) {
        std::fprintf(stderr, "window: failed (%s)\n", qPrintable(window.failure));
        return 1;
    }
    // Median of three clicks, as in medianAnalyse; a failed window has already returned above.
    auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    // The same data three ways: the embedded file, then each PostgreSQL database as the demo's
    // user.
    const double onFile = medianAnalyse(file);
    const double onPlpgsql = medianAnalyse(plpgsql + " user=ZAVRA");
    const double onServer = medianAnalyse(server + " user=ZAVRA");
    // Each run after another program's ledger write: the ledger and the newest balances are read
    // from the tables, not from what the run before left on the server.
    pg_conn* writer = PQconnectdb(server.c_str());
    // The write runs on a separate superuser session before each timed run, outside the timed
    // span.
    const double onServerAfterWrite = medianAnalyse(server + " user=ZAVRA", [writer] { query(writer, kLedgerWrite); });
    PQfinish(writer);
    const std::string csv = QDir::temp().filePath(QStringLiteral("zavra-bench-analysis-pg.csv")).toStdString();
    const std::string csvPlpgsql = QDir::temp().filePath(QStringLiteral("zavra-bench-analysis-plpgsql.csv")).toStdString();
    // Both CSVs are written with the same options so they can be compared byte for byte; exit
    // codes are not checked here, and an empty or missing CSV makes the comparison print
    // DIFFERENT.
    run({program("zavra"), "analyse", "--db", server + " user=ZAVRA", "--csv", csv, "--decimal-point"});
    run({program("zavra"), "analyse", "--db", plpgsql + " user=ZAVRA", "--csv", csvPlpgsql, "--decimal-point"});
    const auto analysed = csvFigures(csv);
    auto contents = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const bool sameCsv = !contents(csv).isEmpty() && contents(csv) == contents(csvPlpgsql);
    std::vector<double> setTimes;
    SetBased set;
    // Three runs of the statement; only the last one's rows are compared, and the sorted times
    // give the median at index 1.
    for (int i = 0; i < 3; ++i) {
        set = runSetBased(server);
        setTimes.push_back(set.seconds);
    }
    std::sort(setTimes.begin(), setTimes.end());
    std::printf("materials:                                  %d\n", materials);
    std::printf("zavra analyse on the file, whole process:   %.3f s (median of 3)\n", onFile);
    std::printf("zavra analyse on PostgreSQL, PL/pgSQL:      %.3f s (median of 3)\n", onPlpgsql);
    std::printf("zavra analyse on PostgreSQL, compiled:      %.3f s (median of 3)\n", onServer);
    std::printf("  the same, each after a ledger write:      %.3f s (median of 3)\n", onServerAfterWrite);
    std::printf("the two PostgreSQL CSVs byte for byte:      %s\n", sameCsv ? "the same" : "DIFFERENT");
    if (onFile > 0 && onServer > 0)
        std::printf("ratio PostgreSQL compiled / file:           %.2f (target 2.00)\n", onServer / onFile);
    std::printf("one set-based statement on PostgreSQL:      %.3f s (median of 3)\n", setTimes[1]);
    if (setTimes[1] > 0 && onServer > 0)
        std::printf("ratio zavra analyse / set-based, PostgreSQL: %.2f\n", onServer / setTimes[1]);
    int differ = 0;
    // Walks the analysis's materials only: one missing from the set-based result counts as
    // differing, while extra set-based rows show only in the two counts printed below.
    for (const auto& [code, figures] : analysed) {
        const auto it = set.stockAndSuggestion.find(code);
        // Relative tolerance with a floor of 1: for 1000 the gap may reach 0.001, for 0.5 only
        // 0.000001.
        auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); };
        if (it == set.stockAndSuggestion.end() || !near(it->second.first, figures.first) || !near(it->second.second, figures.second))
            ++differ;
    }
    std::printf("materials listed: %zu by the analysis, %zu set-based; stock or suggestion differing: %d\n", analysed.size(),
                set.stockAndSuggestion.size(), differ);
    std::printf("window on PostgreSQL, compiled (grid %d rows, median of 3):\n", window.gridRows);
    std::printf("  Executa after another program's write:   %.3f s\n", middle(window.times));
    std::printf("  Executa again, nothing changed:           %.3f s (%d statements from the kept results)\n",
                middle(window.seconds), windowHits);
    std::printf("  Executa after a request changed:          %.3f s\n", middle(window.afterRequest));
    std::printf("  this process with the grid filled:        %.0f MiB resident (peak %.0f MiB)\n", window.rss, window.hwm);
    // Exits with 0 only when all three analyse medians succeeded; a window failure has already
    // returned 1.
    return onFile > 0 && onServer > 0 && onPlpgsql > 0 ? 0 : 1;
}
