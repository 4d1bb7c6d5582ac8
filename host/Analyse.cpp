/*
 * Runs the purchase request window's consumption analysis from the command line and writes its
 * rows as CSV. parseAnalyseOptions turns the arguments into AnalyseOptions. runAnalyse then opens
 * the database, checks the user's company rights, builds the window's statement and parameters,
 * and streams its rows into an AnalysisCsvWriter. The stream feeds the writer through columns()
 * and rows() on the calling thread, while the writer's own thread turns each batch into CSV text
 * and writes the batches in order. finish() must follow the stream, to make the lines still
 * waiting and report the outcome; both threads share the pending deque and its flags under one
 * mutex and one condition variable.
 */
#include "host/Analyse.h"
#include "host/PurchaseDatabase.h"
#include "host/SystemUser.h"

#include "host/OptionValue.h"

#include "platform/core/FormatSettings.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "purchase/AnaliseConsumo.h"
#include "server/Schema.h"
#include "server/Server.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zavra::host {

namespace analise = compras::analise;

namespace {

// Collapses the message's whitespace, line breaks included, so each error is one line on standard
// error.
void fail(const QString& message) { std::fprintf(stderr, "zavra analyse: %s\n", qPrintable(message.simplified())); }

// dd/mm/yyyy (the system's date format) or yyyy-mm-dd.
std::optional<QDate> parseDate(const QString& text) {
    // The ISO form is tried first; anything else goes to textToDateTime, which follows the
    // process's date format and may throw, so a text it cannot read gives no date instead of an
    // exception.
    QDate iso = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (iso.isValid())
        return iso;
    try {
        // A value with a time other than midnight is refused: only whole days count as dates here.
        if (const auto dt = textToDateTime(text.trimmed()); dt && dt->time() == QTime(0, 0))
            return dt->date();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Appends a CSV field: as it is, or quoted (quotes doubled) when it holds a comma, a quote or a
// line break. One pass over the text; the line is built in place, in UTF-8 (a large analysis
// writes millions of fields).
void appendCsvField(std::string& line, std::string_view text) {
    // quote: a comma or line break needs the field quoted; quotes: a quote also needs every quote
    // doubled, so the slower character-by-character copy runs only then.
    bool quote = false, quotes = false;
    for (const char c : text) {
        if (c == '"')
            quotes = true;
        else if (c == ',' || c == '\n' || c == '\r')
            quote = true;
    }
    // The common case, a field with nothing to escape, is appended unchanged; for example 12 stays
    // 12.
    if (!quote && !quotes) {
        line.append(text);
        return;
    }
    line.push_back('"');
    // Example: a,b becomes "a,b" and a"b becomes "a""b". With a comma as the decimal separator, a
    // number such as 1,5 is quoted as well.
    if (!quotes) {
        line.append(text);
    } else {
        for (const char c : text) {
            if (c == '"')
                line.push_back('"');
            line.push_back(c);
        }
    }
    line.push_back('"');
}

void appendCsvText(std::string& line, QStringView text, std::string& scratch) {
    // scratch is reused across fields, so the ASCII path allocates only when a field is longer
    // than any before it.
    scratch.clear();
    bool ascii = true;
    // Pure ASCII is copied one byte per character; the first character at or above 0x80 abandons
    // the copy and the whole text is converted to UTF-8 instead.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        scratch.push_back(static_cast<char>(c.unicode()));
    }
    if (ascii) {
        appendCsvField(line, scratch);
    } else {
        const QByteArray utf8 = text.toUtf8();
        appendCsvField(line, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    }
}

void appendCsvValue(std::string& line, const db::Variant& value, std::string& scratch) {
    switch (value.type()) {
    // A null value leaves the field empty; the caller still adds its comma, so the columns stay
    // aligned.
    case db::Variant::Type::Null:
        return;
    case db::Variant::Type::Float:
    case db::Variant::Type::Integer: {
        // floatToUtf8 writes the number into the stack buffer and its return value is the length
        // used; integers take the same path through toFloat.
        char number[kFloatTextMax];
        appendCsvField(line, std::string_view(number, static_cast<size_t>(floatToUtf8(value.toFloat(), number))));
        return;
    }
    default:
        // Every other type is written as its text form.
        appendCsvText(line, value.toText(), scratch);
    }
}

// The CSV lines of the rows of a batch, each field as the window shows it and the coverage last.
std::string csvLines(const db::RowStore& rows, int estoque, int consumo) {
    // The 256 bytes reserved per row are an estimate; the string grows past them when needed.
    std::string out, scratch;
    out.reserve(static_cast<size_t>(rows.rowCount()) * 256);
    for (int row = 0; row < rows.rowCount(); ++row) {
        // Every field is followed by a comma and the coverage comes last, so a line has one field
        // more than the statement returns, matching the COBERTURA header.
        for (int f = 0; f < rows.columnCount(); ++f) {
            appendCsvValue(out, rows.value(row, f), scratch);
            out.push_back(',');
        }
        // When ESTOQUE_ATUAL or CONSUMO_MEDIO is not in the result (index -1), its value is taken
        // as 0 for the coverage.
        const double stock = estoque >= 0 ? rows.value(row, estoque).toFloat() : 0;
        const double use = consumo >= 0 ? rows.value(row, consumo).toFloat() : 0;
        appendCsvText(out, analise::cobertura(stock, use), scratch);
        out.push_back('\n');
    }
    return out;
}

} // namespace

// A pendingBatches below 1 is raised to 1, so rows() can always queue a batch once the queue is
// empty.
AnalysisCsvWriter::AnalysisCsvWriter(QIODevice& out, int pendingBatches, std::function<bool()> open)
    : m_out(out), m_open(std::move(open)), m_pendingLimit(std::max(1, pendingBatches)) {
    formatSettings(); // read once here: the writing thread only reads it
    // The thread starts at once and sleeps in writeBatches until a batch arrives, closing is asked
    // for or a failure is set.
    m_thread = std::thread([this] { writeBatches(); });
}

bool AnalysisCsvWriter::start() {
    // m_started is set before opening, so open and the header are tried at most once, whichever of
    // the writing thread or finish() calls first.
    if (m_started)
        return true;
    m_started = true;
    if (m_open && !m_open())
        return false;
    // Success only when every byte of the header was accepted.
    return m_out.write(m_header) == m_header.size();
}

AnalysisCsvWriter::~AnalysisCsvWriter() { stop(); }

void AnalysisCsvWriter::stop() {
    {
        // m_closing is set under the lock, so the writing thread cannot miss it between checking
        // its condition and starting to wait.
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    // The writing thread returns only once the queue is empty or a failure is set. stop runs from
    // finish() and again from the destructor; the second join is skipped because the thread is no
    // longer joinable.
    if (m_thread.joinable())
        m_thread.join();
}

void AnalysisCsvWriter::columns(const std::vector<db::ResultColumn>& columns) {
    const QStringList names = db::Query::fieldNamesOf(columns);
    QStringList header = names;
    header << QStringLiteral("COBERTURA");
    // The header joins the field names as they are, without quoting, and ends with the same line
    // break as the rows.
    QByteArray headerLine = header.join(QLatin1Char(',')).toUtf8() + '\n';
    // Matches field names case-insensitively and gives -1 when the field is absent, which csvLines
    // treats as a value of 0.
    auto indexOf = [&](QLatin1StringView name) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    };
    m_estoque = indexOf(QLatin1StringView("ESTOQUE_ATUAL"));
    m_consumo = indexOf(QLatin1StringView("CONSUMO_MEDIO"));
    // Handed to the writing thread with the first batch, through the queue's lock.
    std::lock_guard lock(m_mutex);
    m_header = headerLine;
}

void AnalysisCsvWriter::rows(db::RowStore&& batch) {
    std::unique_lock lock(m_mutex);
    // A writer that is far behind holds back the reading, so the batches waiting stay few.
    m_changed.wait(lock, [&] { return m_pending.size() < m_pendingLimit || m_failed; });
    if (m_failed)
        return; // nothing more is written: the rows are dropped
    // Only accepted batches count toward rowCount, so rows dropped after a failure are not
    // reported as written.
    m_rowCount += batch.rowCount();
    // Appending to a deque keeps references to the other batches valid, which writeBatches and
    // finish() rely on while they work on a batch outside the lock.
    m_pending.push_back(Batch{std::move(batch), {}, false, false});
    lock.unlock();
    // Wakes the writing thread, which may be waiting for a batch.
    m_changed.notify_all();
}

bool AnalysisCsvWriter::makeLines(Batch& batch) {
    try {
        // The lines are made outside the lock, the costly part, so the other thread can queue or
        // write meanwhile; only the results are published under it.
        std::string text = csvLines(batch.rows, m_estoque, m_consumo);
        std::lock_guard lock(m_mutex);
        batch.text = std::move(text);
        // The rows are released once their text exists, so a waiting batch holds either its rows
        // or its text, not both.
        batch.rows = db::RowStore();
        batch.made = true;
        return true;
    } catch (...) {
        std::lock_guard lock(m_mutex);
        // Only the first exception is kept; finish() rethrows it on the calling thread.
        if (!m_error)
            m_error = std::current_exception();
        m_failed = true;
        return false;
    }
}

void AnalysisCsvWriter::writeBatches() {
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_pending.empty() || m_closing || m_failed; });
        if (m_failed || m_pending.empty())
            return; // a failure, or closing with every batch written
        // Batches stay where they are until written: the reading thread may be making the lines
        // of a later one (finish()).
        Batch& batch = m_pending.front();
        // An untaken front batch gets its lines made here; a taken one is being made by finish(),
        // so this thread waits for it below.
        if (!batch.taken) {
            batch.taken = true;
            lock.unlock();
            if (!makeLines(batch)) {
                // Wakes rows() and finish(), which both test m_failed.
                m_changed.notify_all();
                return;
            }
            lock.lock();
        }
        // Waits for the lines of a batch that finish() took, unless a failure was set.
        m_changed.wait(lock, [&] { return batch.made || m_failed; });
        if (m_failed)
            return;
        // The text is moved out and the batch popped under the lock, and the write happens after
        // unlocking, so rows() can queue the next batch during a slow write.
        const std::string text = std::move(batch.text);
        m_pending.pop_front();
        lock.unlock();
        // Freeing a slot may release rows() waiting at the limit.
        m_changed.notify_all();
        bool written = false;
        try {
            // start() opens the output and writes the header before the first batch's lines; a
            // short write counts as a failure.
            written = start() &&
                      m_out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
        } catch (...) {
            // An exception from the device is kept like one from making lines, and the write
            // counts as refused.
            std::lock_guard failure(m_mutex);
            m_error = std::current_exception();
        }
        if (!written) {
            {
                std::lock_guard failure(m_mutex);
                // With m_failed set, rows() drops further batches and finish() stops making lines.
                m_failed = true;
            }
            m_changed.notify_all();
            return;
        }
    }
}

bool AnalysisCsvWriter::finish() {
    // The rows are all read: this thread makes the lines of the batches still waiting, from the
    // last one back, while the writing thread goes on from the first.
    for (;;) {
        Batch* batch = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_failed)
                break;
            // Searches from the back down to index 1; the front batch is left to the writing
            // thread, which takes it next. Example: with five untaken batches, finish takes 4,
            // then 3, 2 and 1 while the writer works on 0.
            for (size_t i = m_pending.size(); i-- > 1 && !batch;)
                if (!m_pending[i].taken)
                    batch = &m_pending[i];
            if (!batch)
                break;
            // Marked taken under the lock, so the writing thread never makes the same lines twice.
            batch->taken = true;
        }
        const bool made = makeLines(*batch);
        // Wakes the writing thread in case it waits for this batch.
        m_changed.notify_all();
        if (!made)
            break;
    }
    // stop() lets the writing thread drain the queue and joins it; after the join, m_error and
    // m_failed are read without the lock.
    stop();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    // When no batch was written, start() still opens the output and writes the header alone; after
    // written batches start() returns at once. Without a columns() call the header is empty and
    // nothing is written.
    if (!m_failed && !m_header.isEmpty() && !start()) // no rows: the header alone
        m_failed = true;
    return !m_failed;
}

namespace {

// The company rights the host applies when it opens the window: the session's company must be
// one the user may see (the server refuses others with ORA-20003). Company 0 stands for every
// company here, so it needs the right to every one. Empty when allowed.
QString companyRefusal(db::Connection& connection, double company) {
    // A single company is checked by the server's own procedure, which raises the refusal as an
    // exception to the caller.
    if (company != 0) {
        db::Params p;
        p.param(QStringLiteral("empresa")).setAsFloat(company);
        connection.execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"), p); // throws when refused
        return QString();
    }
    // Counts the companies the user may not see; company 0 is allowed only when the query gives
    // one row with a count of 0.
    const db::StatementResult hidden = connection.execute(
        QStringLiteral("SELECT COUNT(*) FROM ZAVRA_FIS.EMPRESA WHERE ZAVRA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 0"), db::Params());
    if (hidden.rows.rowCount() == 1 && hidden.rows.value(0, 0).toFloat() == 0)
        return QString();
    return QStringLiteral("the user %1 may not see every company: give --company with one the user may see")
        .arg(connection.userName());
}

} // namespace

QString analyseUsage() {
    return QStringLiteral(
        "Usage: zavra analyse --db FILE [options]\n"
        "Runs the consumption analysis of the purchase request window and writes it as CSV.\n"
        "\n"
        "Options (codes: 0 means every code):\n"
        "  --db FILE             database file (required)\n"
        "  --company N           company of the open orders and requests (default 1; 0: every company);\n"
        "                        the user ($USER) must have the right to it, as in the window\n"
        "  --material N          material code\n"
        "  --family N            family code\n"
        "  --group N             group code\n"
        "  --warehouse N         warehouse code\n"
        "  --identification N    identification code\n"
        "  --xyz CLASSES         XYZ classes to keep, e.g. XZ (default XYZ; \"\" keeps none)\n"
        "  --period FROM TO      only materials with a stock movement in the period\n"
        "  --minimum             only materials that reached their minimum stock\n"
        "  --base-date D         base date of stock, consumption and cost (default today)\n"
        "  --csv OUT             output file (default: standard output)\n"
        "  --decimal-point       numbers with a point instead of the system's decimal separator\n"
        "  --help                show this text\n"
        "Dates as dd/mm/yyyy or yyyy-mm-dd.\n");
}

// Arguments are read in order and parsing stops at the first error, leaving r.error set. --help
// does not stop the reading, so a later wrong option still reports its error.
AnalyseParse parseAnalyseOptions(const QStringList& args) {
    AnalyseParse r;
    AnalyseOptions& o = r.options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // takeOptionValue reads the option's value using the index i and fills r.error when it
        // cannot; the code and date readers below build on it.
        auto value = [&](QString& out) { return takeOptionValue(args, i, out, r.error); };
        auto code = [&](double& out) {
            QString text;
            if (!value(text))
                return false;
            // wholeCode accepts only whole numbers from 0 to kMaxCode; anything else is refused
            // with the option, the limit and the text in the message.
            const std::optional<double> v = wholeCode(text);
            if (!v) {
                r.error = QStringLiteral("%1 needs a code (a whole number from 0 to %2), not '%3'").arg(a).arg(kMaxCode).arg(text);
                return false;
            }
            out = *v;
            return true;
        };
        auto date = [&](std::optional<QDate>& out) {
            QString text;
            if (!value(text))
                return false;
            out = parseDate(text);
            if (!out)
                r.error = QStringLiteral("%1 needs a date (dd/mm/yyyy), not '%2'").arg(a, text);
            return out.has_value();
        };
        bool ok = true;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--db")) {
            ok = value(o.dbPath);
        } else if (a == QLatin1String("--company")) {
            ok = code(o.company);
        } else if (a == QLatin1String("--material")) {
            ok = code(o.material);
        } else if (a == QLatin1String("--family")) {
            ok = code(o.family);
        } else if (a == QLatin1String("--group")) {
            ok = code(o.group);
        } else if (a == QLatin1String("--warehouse")) {
            ok = code(o.warehouse);
        } else if (a == QLatin1String("--identification")) {
            ok = code(o.identification);
        } else if (a == QLatin1String("--xyz")) {
            // The classes are upper-cased before the check, so xz is taken as XZ; an empty value
            // has nothing to check and keeps no class.
            ok = value(o.xyz);
            o.xyz = o.xyz.toUpper();
            for (const QChar c : o.xyz)
                if (ok && c != QLatin1Char('X') && c != QLatin1Char('Y') && c != QLatin1Char('Z')) {
                    r.error = QStringLiteral("--xyz takes the classes X, Y and Z, not '%1'").arg(args[i]);
                    ok = false;
                }
        } else if (a == QLatin1String("--period")) {
            // Both values must be present and neither may start with --, checked before either is
            // read, so --period FROM --csv fails here with the two-date message.
            if (i + 2 >= args.size() || args[i + 1].startsWith(QLatin1String("--")) || args[i + 2].startsWith(QLatin1String("--"))) {
                r.error = QStringLiteral("--period needs two dates, FROM and TO (dd/mm/yyyy)");
                return r;
            }
            ok = date(o.periodFrom) && date(o.periodTo);
            // Equal dates pass, so the period may be a single day.
            if (ok && *o.periodFrom > *o.periodTo) {
                r.error = QStringLiteral("--period: the end date is before the start date");
                ok = false;
            }
        } else if (a == QLatin1String("--minimum")) {
            o.minimum = true;
        } else if (a == QLatin1String("--base-date")) {
            ok = date(o.baseDate);
        } else if (a == QLatin1String("--csv")) {
            ok = value(o.csvPath);
        } else if (a == QLatin1String("--decimal-point")) {
            o.decimalPoint = true;
        } else {
            r.error = QStringLiteral("unknown option '%1'").arg(a);
            ok = false;
        }
        if (!ok)
            return r;
    }
    // --db is required unless help was asked for.
    if (!o.help && o.dbPath.isEmpty())
        r.error = QStringLiteral("--db FILE is required");
    return r;
}

// Exit codes: 2 for a wrong command line, 1 for any failure after parsing, 0 otherwise, help
// included.
int runAnalyse(const QStringList& arguments) {
    const AnalyseParse parsed = parseAnalyseOptions(arguments);
    if (!parsed.error.isEmpty()) {
        fail(parsed.error + QStringLiteral(" (see zavra analyse --help)"));
        return 2;
    }
    const AnalyseOptions& o = parsed.options;
    if (o.help) {
        std::fputs(qPrintable(analyseUsage()), stdout);
        return 0;
    }
    // The separators are changed before the writer is constructed, because its constructor reads
    // the settings its thread then uses.
    if (o.decimalPoint) {
        FormatSettings s = formatSettings();
        s.decimalSeparator = QLatin1Char('.');
        s.thousandSeparator = QLatin1Char(',');
        setFormatSettings(s);
    }

    server::install();
    QElapsedTimer timer;
    timer.start();
    try {
        QString error;
        // The analysis runs once: a copy of its rows kept for a second run would only cost memory.
        PurchaseDatabaseOptions options;
        options.resultCache = false;
        // openPurchaseDatabase opens the file as the operating system user; on failure it fills
        // error.
        const auto aberta = openPurchaseDatabase(o.dbPath, operatingSystemUser(), options, error);
        if (!aberta) {
            fail(error);
            return 1;
        }
        db::Connection& connection = *aberta;
        // The rights are checked before the query runs, so a refused company stops with one
        // message and no output file.
        if (const QString refusal = companyRefusal(connection, o.company); !refusal.isEmpty()) {
            fail(refusal);
            return 1;
        }
        db::Database database(QStringLiteral("Data_Base"));
        database.attach(connection);

        analise::FiltroAnalise filtro;
        filtro.hoje = QDate::currentDate();
        // The base date defaults to today when --base-date is not given.
        filtro.dataBase = o.baseDate.value_or(filtro.hoje);
        filtro.estoqueMinimo = o.minimum;
        filtro.codigoMaterial = o.material;
        filtro.codigoEmpresa = o.company;
        filtro.codigoIdentificacao = o.identification;
        filtro.codigoFamilia = o.family;
        filtro.codigoGrupo = o.group;
        filtro.codigoAlmoxarifado = o.warehouse;
        // Each XYZ class is kept when its letter appears; with --xyz "" all three are false.
        filtro.x = o.xyz.contains(QLatin1Char('X'));
        filtro.y = o.xyz.contains(QLatin1Char('Y'));
        filtro.z = o.xyz.contains(QLatin1Char('Z'));
        filtro.dataInicial = o.periodFrom;
        filtro.dataFinal = o.periodTo;

        // The statement and its parameters are the window's query's; its rows are written as
        // they are read instead of kept.
        db::Query q(database, QStringLiteral("Q_Material"));
        QStringList sql = analise::sqlAnalise();
        // With a period, the filter marker in every line of the statement is replaced by the
        // period filter; without one, the lines stay as they are.
        if (filtro.temPeriodo())
            for (QString& line : sql)
                line.replace(analise::marcadorFiltro, analise::filtroPeriodo());
        q.setSql(sql);
        analise::defineParametros(q, filtro);

        // The output is opened with the first rows: an analysis that fails before them leaves the
        // file as it was; one that fails after them leaves no half-written file.
        QFile file;
        // An empty path or - writes to standard output, which is never removed on failure.
        const bool toStdout = o.csvPath.isEmpty() || o.csvPath == QLatin1String("-");
        const QString outputName = toStdout ? QStringLiteral("standard output") : o.csvPath;
        auto openOutput = [&] {
            if (toStdout)
                return file.open(stdout, QIODevice::WriteOnly);
            file.setFileName(o.csvPath);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        };
        // Declared after file and before the writer, so it is destroyed after the writer, whose
        // destructor joins its thread first, and before file. It acts only when the file was
        // opened, so a failure before the first rows leaves an existing file untouched.
        struct RemoveUnfinished {
            QFile& file;
            bool removable;
            bool finished = false;
            ~RemoveUnfinished() {
                if (!finished && removable && file.isOpen()) {
                    file.close();
                    file.remove();
                }
            }
        } unfinished{file, !toStdout};
        // At most 8 batches of kCsvBatchRows rows wait for the writer, that is 8192 rows.
        AnalysisCsvWriter csv(file, 8, openOutput);
        // Rows arrive through columns() and rows() on this thread, kCsvBatchRows at a time.
        connection.stream(q.sqlText(), q.params(), kCsvBatchRows, csv);
        // Both the writer's result and the final flush must succeed; the device's error text is
        // appended when there is one.
        if (!csv.finish() || !file.flush()) {
            fail(QStringLiteral("cannot write %1%2")
                     .arg(outputName, file.errorString().isEmpty() ? QString() : QStringLiteral(": ") + file.errorString()));
            return 1;
        }
        // Only after success is the file kept; every earlier return or exception leaves finished
        // false.
        unfinished.finished = true;
        // The summary goes to standard error, and only for a file, so CSV on standard output stays
        // alone.
        if (!toStdout)
            std::fprintf(stderr, "zavra analyse: %lld materials written to %s in %.2f s\n", csv.rowCount(),
                         qPrintable(o.csvPath), timer.elapsed() / 1000.0);
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

} // namespace zavra::host
