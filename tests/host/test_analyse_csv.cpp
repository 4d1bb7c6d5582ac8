// The CSV of the analysis: made in blocks on two threads, it is the same text, in the same order,
// as made in one piece, whatever the block size and the number of rows.
#include "host/Analyse.h"

#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"

#include <QBuffer>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace zavra;

namespace {

// Rows with every kind of field the analysis has: numbers whole and not, a NULL, texts that need
// quotes (a comma, a quote) or carry accents, and the two fields the coverage is made of.
QByteArray csvOf(db::Query& q, int blockRows) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(host::writeAnalysisCsv(out, q, blockRows));
    return out.data();
}

} // namespace

TEST(AnalyseCsv, BlocksOnTwoThreadsWriteTheSameTextInOrder) {
    FormatSettings saved = formatSettings();
    setFormatLocale(QStringLiteral("pt_BR"));
    db::SqliteConnection::Options options;
    options.path = ":memory:";
    db::SqliteConnection connection(options);
    db::Database database(QStringLiteral("Data_Base"));
    database.attach(connection);
    ASSERT_EQ(sqlite3_exec(connection.handle(),
                           "CREATE TABLE N (I INTEGER PRIMARY KEY);"
                           "WITH RECURSIVE R(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM R WHERE I < 1001)"
                           " INSERT INTO N SELECT I FROM R",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const int rows : {0, 1, 6, 7, 100, 1001}) {
        db::Query q(database, QStringLiteral("Q_Material"));
        q.setSql({QStringLiteral("SELECT I CODIGO_MATERIAL,"),
                  QStringLiteral("       DECODE(MOD(I, 3), 0, 'PARAFUSO, M' || I, 1, 'ARRUELA \"' || I || '\"', 'PORCA AÇO') NOME,"),
                  QStringLiteral("       I / 7 ESTOQUE_ATUAL, DECODE(MOD(I, 5), 0, NULL, MOD(I, 4)) CONSUMO_MEDIO,"),
                  QStringLiteral("       -I * 1000000.25 DISPONIVEL FROM N WHERE I <= ") + QString::number(rows) +
                      QStringLiteral(" ORDER BY I")});
        q.open();
        ASSERT_EQ(q.recordCount(), rows);
        const QByteArray whole = csvOf(q, 1 << 20);
        EXPECT_EQ(whole.count('\n'), rows + 1) << rows << " rows";
        if (rows >= 3) {
            EXPECT_TRUE(whole.contains("\n1,\"ARRUELA \"\"1\"\"\",\"0,142857142857143\",1,\"-1000000,25\",\"0,14285714\"\n")) << whole.left(300).constData();
        }
        for (const int block : {1, 2, 3, 7, 64})
            EXPECT_EQ(csvOf(q, block), whole) << rows << " rows in blocks of " << block;
        q.close();
    }
    setFormatSettings(saved);
}
