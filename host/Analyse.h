#pragma once
// "zavra analyse": the consumption analysis of the main window without a window, for scripts and
// measurement. It runs the window's own statement (purchase/AnaliseConsumo.h) through db::Query on
// the database file, with the filters given on the command line, and writes CSV: a header with the
// result's field names in the statement's order and COBERTURA, then one line per material.
//
// Called by main() with the arguments after "analyse"; returns the exit code (0 done, 1 failed,
// 2 wrong command line). Errors are one line on standard error. Called on one thread; the CSV
// lines are made and written on a second one while the first still reads rows.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QIODevice;

namespace zavra::host {

struct AnalyseOptions {
    QString dbPath;
    double company = 1; // the company box's default: the session's company, 1 unless told
    double material = 0, family = 0, group = 0, warehouse = 0, identification = 0;
    QString xyz = QStringLiteral("XYZ");
    std::optional<QDate> periodFrom, periodTo;
    bool minimum = false;
    std::optional<QDate> baseDate; // default: today
    QString csvPath;               // empty or "-": standard output
    bool decimalPoint = false;
    bool help = false;
};

struct AnalyseParse {
    AnalyseOptions options;
    QString error; // non-empty: the command line is wrong
};

AnalyseParse parseAnalyseOptions(const QStringList& arguments);
QString analyseUsage();

// Rows the analysis hands to the CSV at a time.
constexpr int kCsvBatchRows = 1024;

// Writes the analysis as CSV while its rows are read (Connection::stream): the header, then a line
// per row, each field as the window shows it (numbers with the process's decimal separator) and
// the coverage last, in UTF-8. Each batch's lines are made and written, in order, on a thread of
// the writer's own while the reading goes on; once every row is read, finish() also makes the
// lines of the batches still waiting, from the last one back. At most `pendingBatches` batches
// wait; past that the reading waits. After a refused write the rest is dropped.
//
// Nothing is written before the first rows (or finish(), for a result without rows): `open`, when
// given, opens `out` then, so a statement that fails before its first row leaves the file as it
// was.
class AnalysisCsvWriter : public db::RowBatchSink {
public:
    explicit AnalysisCsvWriter(QIODevice& out, int pendingBatches = 8, std::function<bool()> open = {});
    ~AnalysisCsvWriter() override; // stops the thread (the lines still waiting are written)
    AnalysisCsvWriter(const AnalysisCsvWriter&) = delete;
    AnalysisCsvWriter& operator=(const AnalysisCsvWriter&) = delete;

    void columns(const std::vector<db::ResultColumn>& columns) override;
    void rows(db::RowStore&& batch) override;

    // Waits until every batch is written. False when the device refused a write; rethrows what
    // making the lines threw (out of memory).
    bool finish();
    // Rows handed over so far.
    long long rowCount() const { return m_rowCount; }

private:
    // A batch waiting to be written, and its lines once made (by either thread).
    struct Batch {
        db::RowStore rows;
        std::string text;
        bool taken = false; // a thread is making its lines
        bool made = false;
    };
    bool makeLines(Batch& batch); // false (the error kept) when it threw
    void writeBatches();
    void stop();
    bool start(); // opens the output and writes the header, once

    QIODevice& m_out;
    std::function<bool()> m_open;
    QByteArray m_header;   // set by columns(), before any batch
    bool m_started = false; // the writing thread's, then finish()'s once it is joined
    const size_t m_pendingLimit;
    int m_estoque = -1, m_consumo = -1; // set before the thread starts, then only read
    long long m_rowCount = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_pending; // written from the front; finish() may make lines from the back
    bool m_closing = false;
    bool m_failed = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// The whole command.
int runAnalyse(const QStringList& arguments);

} // namespace zavra::host
