/*
 * Implements `zavra report requests`. It parses the arguments into a report filter and one output
 * choice, opens the database read-only, runs the report query, and writes either a PDF through the
 * report layout or CSV rows. parseReportOptions only validates. runReport maps results to exit
 * codes: 2 for a bad command line; 1 for a database, query or write failure; 0 for success, help,
 * or an empty PDF report. Every error is printed as one line on standard error, prefixed "zavra
 * report:". The period, family and group checks call the window's own validation functions, so
 * their messages match the window's.
 */
#include "host/ReportCommand.h"
#include "host/PurchaseDatabase.h"
#include "host/SystemUser.h"

#include "host/OptionValue.h"
#include "rules/U_Relatorio_Solicitacao_Material_Compra.h"

#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "platform/report/ReportDocument.h"
#include "platform/ui/QueryReportSource.h"
#include "server/Schema.h"
#include "server/Server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace zavra::host {

namespace relatorio = compras::relatorio;

namespace {

// simplified() turns newlines and runs of whitespace into single spaces, so a multi-line exception
// message still prints as one line.
void fail(const QString& message) {
    std::fprintf(stderr, "zavra report: %s\n", qPrintable(message.simplified()));
}

// dd/mm/yyyy (the system's date format) or yyyy-mm-dd.
std::optional<QDate> parseDate(const QString& text) {
    // ISO text is tried first. Otherwise textToDateTime must yield a midnight time, so text that
    // carries a time of day is refused. An exception it throws counts as "not a date".
    const QDate iso = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (iso.isValid())
        return iso;
    try {
        if (const auto dt = textToDateTime(text.trimmed()); dt && dt->time() == QTime(0, 0))
            return dt->date();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

QString reportUsage() {
    return QStringLiteral(
        "Usage: zavra report requests --db FILE --from D --to D [options] (--pdf OUT | --csv OUT)\n"
        "Produces the material purchase request report of the purchase request window: the requests\n"
        "of the period grouped by requester, with their value at average cost and totals.\n"
        "\n"
        "Options (codes: 0 means every code):\n"
        "  --db FILE            database file (required)\n"
        "  --user U             whose company rights apply (default: the operating system user)\n"
        "  --from D, --to D     the period, dd/mm/yyyy or yyyy-mm-dd (required)\n"
        "  --requester N        requester (employee) code\n"
        "  --material N         material code\n"
        "  --family N           family code (1 to 99)\n"
        "  --group N            group code (1 to 99)\n"
        "  --warehouse N        warehouse code\n"
        "  --company N          company code\n"
        "  --served             requests attached to a purchase process (the default)\n"
        "  --not-served         requests not attached to a purchase process\n"
        "  --written-off        requests written off\n"
        "  --not-written-off    requests not written off\n"
        "  --pdf OUT            write the printed report as PDF\n"
        "  --csv OUT            write the report's rows as CSV (\"-\": standard output)\n"
        "  --help               show this text\n");
}

ReportParse parseReportOptions(const QStringList& args) {
    ReportParse r;
    ReportOptions& o = r.options;
    relatorio::FiltroRelatorio& f = o.filtro;
    // The report name must be the first argument. An empty list, or help given before the name,
    // shows the usage.
    if (args.isEmpty() || args.front() == QLatin1String("--help") || args.front() == QLatin1String("-h")) {
        o.help = true;
        return r;
    }
    if (args.front() != QLatin1String("requests")) {
        r.error = QStringLiteral("unknown report '%1' (there is: requests)").arg(args.front());
        return r;
    }
    // Listing options are counted so that more than one can be refused after the loop. With none
    // given, f.listagem keeps the filter's default.
    int listings = 0;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& out) { return takeOptionValue(args, i, out, r.error); };
        auto code = [&](double& out) {
            QString text;
            if (!value(text))
                return false;
            bool ok = false;
            const double v = text.trimmed().toDouble(&ok);
            if (!ok || v < 0 || v != static_cast<double>(static_cast<qint64>(v))) {
                r.error = QStringLiteral("%1 needs a code, not '%2'").arg(a, text);
                return false;
            }
            out = v;
            return true;
        };
        // On bad text this sets the error and returns false, which stops parsing at once.
        auto date = [&](std::optional<QDate>& out) {
            QString text;
            if (!value(text))
                return false;
            out = parseDate(text);
            if (!out)
                r.error = QStringLiteral("%1 needs a date (dd/mm/yyyy), not '%2'").arg(a, text);
            return out.has_value();
        };
        auto listing = [&](relatorio::Listagem l) {
            f.listagem = l;
            ++listings;
            return true;
        };
        // Flag options leave ok true; only value-taking options can turn it false.
        bool ok = true;
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.help = true;
        else if (a == QLatin1String("--db"))
            ok = value(o.dbPath);
        else if (a == QLatin1String("--user"))
            ok = value(o.user);
        else if (a == QLatin1String("--from"))
            ok = date(f.dataInicial);
        else if (a == QLatin1String("--to"))
            ok = date(f.dataFinal);
        else if (a == QLatin1String("--requester"))
            ok = code(f.funcionario);
        else if (a == QLatin1String("--material"))
            ok = code(f.material);
        else if (a == QLatin1String("--family"))
            ok = code(f.familia);
        else if (a == QLatin1String("--group"))
            ok = code(f.grupo);
        else if (a == QLatin1String("--warehouse"))
            ok = code(f.almoxarifado);
        else if (a == QLatin1String("--company"))
            ok = code(f.empresa);
        else if (a == QLatin1String("--served"))
            ok = listing(relatorio::Listagem::Atendidas);
        else if (a == QLatin1String("--not-served"))
            ok = listing(relatorio::Listagem::NaoAtendidas);
        else if (a == QLatin1String("--written-off"))
            ok = listing(relatorio::Listagem::Baixadas);
        else if (a == QLatin1String("--not-written-off"))
            ok = listing(relatorio::Listagem::NaoBaixadas);
        else if (a == QLatin1String("--pdf"))
            ok = value(o.pdfPath);
        else if (a == QLatin1String("--csv"))
            ok = value(o.csvPath);
        else {
            r.error = QStringLiteral("unknown option '%1'").arg(a);
            ok = false;
        }
        if (!ok)
            return r;
    }
    // Help found anywhere after the report name wins over missing required options.
    if (o.help)
        return r;
    if (o.dbPath.isEmpty())
        r.error = QStringLiteral("--db FILE is required");
    else if (!f.dataInicial || !f.dataFinal)
        r.error = QStringLiteral("--from and --to are required");
    else if (listings > 1)
        r.error = QStringLiteral("choose one of --served, --not-served, --written-off, --not-written-off");
    else if (o.pdfPath.isEmpty() == o.csvPath.isEmpty())
        r.error = QStringLiteral("choose one of --pdf OUT and --csv OUT");
    // The window's own refusals, with its messages.
    else if (const auto period = relatorio::verificaPeriodo(f.dataInicial, f.dataFinal))
        r.error = *period;
    else if (const auto family = relatorio::verificaFamilia(f.familia))
        r.error = *family;
    else if (const auto group = relatorio::verificaGrupo(f.grupo))
        r.error = *group;
    return r;
}

int runReport(const QStringList& arguments) {
    const ReportParse parsed = parseReportOptions(arguments);
    if (!parsed.error.isEmpty()) {
        fail(parsed.error + QStringLiteral(" (see zavra report --help)"));
        return 2;
    }
    const ReportOptions& o = parsed.options;
    if (o.help) {
        std::fputs(qPrintable(reportUsage()), stdout);
        return 0;
    }

    server::install();
    // The timer starts before the database is opened, so the reported seconds include opening it
    // and running the query.
    QElapsedTimer timer;
    timer.start();
    try {
        QString error;
        const auto aberta =
            openPurchaseDatabase(o.dbPath, o.user.isEmpty() ? operatingSystemUser() : o.user, {}, error);
        if (!aberta) {
            fail(error);
            return 1;
        }
        db::Connection& connection = *aberta;
        db::Database database(QStringLiteral("Data_Base"));
        // The query is created only after the connection is attached, since it runs through this
        // database. preparaConsulta fills it from the filter before open() executes it.
        database.attach(connection);

        db::Query q(database, QStringLiteral("Q_Solicitacao"));
        relatorio::preparaConsulta(q, o.filtro);
        q.open();

        if (!o.pdfPath.isEmpty()) {
            // The logo callback captures database by reference; both live in this scope, so the
            // database outlives the layout.
            compras::TF_Relatorio_Solicitacao_Material_Compra layout(
                [&database] { return relatorio::logotipoEmpresaAtual(database); });
            ui::QueryReportSource source(q);
            const report::ReportDocument document = layout.produce(source);
            // Nothing is written and the exit code stays 0, so a period with no requests is not
            // treated as a failure.
            if (document.isEmpty()) {
                // As the window: an empty report is not printed.
                std::fprintf(stderr, "zavra report: no request matches; %s not written\n", qPrintable(o.pdfPath));
                return 0;
            }
            if (!document.writePdf(o.pdfPath)) {
                fail(QStringLiteral("cannot write %1").arg(o.pdfPath));
                return 1;
            }
            std::fprintf(stderr, "zavra report: %d requests, %d pages written to %s in %.2f s\n", q.recordCount(),
                         document.pageCount(), qPrintable(o.pdfPath), timer.elapsed() / 1000.0);
            return 0;
        }

        QFile file;
        const bool toStdout = o.csvPath == QLatin1String("-");
        // The comma expression sets the file name before opening. Truncate replaces an existing
        // file, and "-" wraps the process's stdout instead.
        const bool opened = toStdout ? file.open(stdout, QIODevice::WriteOnly)
                                     : (file.setFileName(o.csvPath), file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!opened) {
            fail(QStringLiteral("cannot write %1: %2").arg(toStdout ? QStringLiteral("standard output") : o.csvPath,
                                                           file.errorString()));
            return 1;
        }
        QTextStream out(&file);
        // CSV is always UTF-8, whatever the locale's encoding.
        out.setEncoding(QStringConverter::Utf8);
        relatorio::writeCsv(q, out);
        out.flush();
        // Both the stream status and the device flush are checked, so a full disk or a closed pipe
        // ends with exit code 1 instead of a silently short file.
        if (out.status() != QTextStream::Ok || !file.flush()) {
            fail(QStringLiteral("cannot write %1").arg(toStdout ? QStringLiteral("standard output") : o.csvPath));
            return 1;
        }
        // The summary line is printed only when the CSV went to a file.
        if (!toStdout)
            std::fprintf(stderr, "zavra report: %d requests written to %s in %.2f s\n", q.recordCount(),
                         qPrintable(o.csvPath), timer.elapsed() / 1000.0);
    } catch (const std::exception& e) {
        // Any std::exception ends here as a one-line message with exit code 1, including the
        // database errors thrown while opening, querying or writing.
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

} // namespace zavra::host
