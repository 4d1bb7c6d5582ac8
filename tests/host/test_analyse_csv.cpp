// The CSV of the analysis, written while the rows are read: whatever the batch size, the number of
// rows and how many batches may wait, the same text in the same order; a device that refuses a
// write ends it with an error, never a hang.
#include "host/Analyse.h"

#include "platform/core/FormatSettings.h"
#include "platform/db/Params.h"
#include "platform/db/SqliteConnection.h"

#include <QBuffer>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace zavra;

namespace {

// Rows with every kind of field the analysis has: numbers whole and not, a NULL, texts that need
// quotes (a comma, a quote) or carry accents, and the two fields the coverage is made of.
QString statementOf(int rows) {
    return QStringLiteral("SELECT I CODIGO_MATERIAL,"
                          "       DECODE(MOD(I, 3), 0, 'PARAFUSO, M' || I, 1, 'ARRUELA \"' || I || '\"', 'PORCA AÇO') NOME,"
                          "       I / 7 ESTOQUE_ATUAL, DECODE(MOD(I, 5), 0, NULL, MOD(I, 4)) CONSUMO_MEDIO,"
                          "       -I * 1000000.25 DISPONIVEL FROM N WHERE I <= ") +
           QString::number(rows) + QStringLiteral(" ORDER BY I");
}

QByteArray csvOf(db::Connection& connection, int rows, int batchRows, int pending) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    host::AnalysisCsvWriter csv(out, pending);
    connection.stream(statementOf(rows), db::Params(), batchRows, csv);
    EXPECT_TRUE(csv.finish());
    EXPECT_EQ(csv.rowCount(), rows);
    return out.data();
}

// Takes the first `room` bytes, then refuses every write.
class FullDevice : public QIODevice {
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (written + size > m_room)
            return -1;
        written += size;
        return size;
    }

private:
    qint64 m_room;
};

class AnalyseCsv : public ::testing::Test {
protected:
    void SetUp() override {
        saved = formatSettings();
        setFormatLocale(QStringLiteral("pt_BR"));
        db::SqliteConnection::Options options;
        options.path = ":memory:";
        connection = std::make_unique<db::SqliteConnection>(options);
        ASSERT_EQ(sqlite3_exec(connection->handle(),
                               "CREATE TABLE N (I INTEGER PRIMARY KEY);"
                               "WITH RECURSIVE R(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM R WHERE I < 1001)"
                               " INSERT INTO N SELECT I FROM R",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { setFormatSettings(saved); }
    FormatSettings saved;
    std::unique_ptr<db::SqliteConnection> connection;
};

} // namespace

TEST_F(AnalyseCsv, BatchesWrittenOnTheirOwnThreadMakeTheSameTextInOrder) {
    for (const int rows : {0, 1, 6, 7, 100, 1001}) {
        const QByteArray whole = csvOf(*connection, rows, 1 << 20, 8);
        EXPECT_TRUE(whole.startsWith("CODIGO_MATERIAL,NOME,ESTOQUE_ATUAL,CONSUMO_MEDIO,DISPONIVEL,COBERTURA\n"))
            << whole.left(100).constData();
        EXPECT_EQ(whole.count('\n'), rows + 1) << rows << " rows";
        if (rows >= 3) {
            EXPECT_TRUE(whole.contains("\n1,\"ARRUELA \"\"1\"\"\",\"0,142857142857143\",1,\"-1000000,25\",\"0,14285714\"\n"))
                << whole.left(300).constData();
            EXPECT_TRUE(whole.contains("\n3,\"PARAFUSO, M3\",\"0,428571428571429\",3,\"-3000000,75\",\"0,14285714\"\n"))
                << whole.left(300).constData();
        }
        for (const int batch : {1, 2, 3, 7, 64})
            for (const int pending : {1, 8})
                EXPECT_EQ(csvOf(*connection, rows, batch, pending), whole)
                    << rows << " rows in batches of " << batch << ", " << pending << " waiting";
    }
}

TEST_F(AnalyseCsv, RefusedWriteEndsWithAnErrorAndDropsTheRest) {
    for (const qint64 room : {qint64(0), qint64(100), qint64(5000)}) {
        FullDevice out(room);
        host::AnalysisCsvWriter csv(out, 1);
        connection->stream(statementOf(1001), db::Params(), 3, csv); // returns: the reading never waits for good
        EXPECT_FALSE(csv.finish()) << room;
        EXPECT_LE(out.written, room);
    }
}
