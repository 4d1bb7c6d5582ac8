// Shared set-up of the data layer's tests: a fresh database of either server with a few small
// tables (DbTest, value-parameterised over both), and the same on a file opened through
// SqliteConnection for the tests about the embedded server alone (SqliteDbTest).
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "tests/support/TestBackends.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace zavra::db::test {

using zavra::test::Backend;
// Runs set-up SQL straight on a handle (tables and rows the tests read).
inline void rawExec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error("set-up failed: " + message);
    }
}

inline int countRows(sqlite3* db, const std::string& table) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &st, nullptr);
    sqlite3_step(st);
    const int n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
}

struct LocaleGuard {
    FormatSettings saved = formatSettings();
    explicit LocaleGuard(const char* name) { setFormatLocale(QString::fromLatin1(name)); }
    ~LocaleGuard() { setFormatSettings(saved); }
};

// GRUPO (3 groups) and MATERIAL (5 materials), in each server's own dialect, as the server's schema
// writes them: on the file a trigger refuses a group name longer than its column; PostgreSQL keeps
// upper-case quoted names, NUMBER as numeric, DATE as oracle.date, VARCHAR2(n) as varchar with a
// named length check.
inline std::string fixtureTables(Backend backend) {
    const char* rows = R"(
        INSERT INTO %GRUPO% VALUES (1, 'PARAFUSOS'), (2, 'TINTAS'), (3, 'VAZIO');
        INSERT INTO %MATERIAL% VALUES
          (10, 'PARAFUSO SEXTAVADO', 'UN', 1.5, '2024-01-15 00:00:00', 1),
          (20, 'PORCA', 'UN', 0.25, '2024-02-01 08:30:00', 1),
          (30, 'TINTA BRANCA', 'L', 45.9, NULL, 2),
          (40, 'Tinta Azul', 'L', 47, '2023-12-31 23:59:59', 2),
          (50, 'ARRUELA', NULL, NULL, '2024-03-10 00:00:00', 1);
    )";
    auto named = [&](const char* quote) {
        QString text = QString::fromUtf8(rows);
        text.replace(QStringLiteral("%GRUPO%"), QString::fromLatin1(quote) + QStringLiteral("GRUPO") + QString::fromLatin1(quote));
        text.replace(QStringLiteral("%MATERIAL%"), QString::fromLatin1(quote) + QStringLiteral("MATERIAL") + QString::fromLatin1(quote));
        return text.toStdString();
    };
    if (backend == Backend::Sqlite)
        return std::string(R"(
            CREATE TABLE GRUPO (CODIGO NUMBER PRIMARY KEY, NOME VARCHAR2(40) NOT NULL);
            CREATE TABLE MATERIAL (CODIGO NUMBER PRIMARY KEY, NOME VARCHAR2(44) NOT NULL,
                                   UNIDADE CHAR(3), PRECO NUMBER(12,2), CADASTRO DATE,
                                   GRUPO NUMBER REFERENCES GRUPO(CODIGO));
            CREATE TRIGGER GRUPO_TAMANHO_INS BEFORE INSERT ON GRUPO BEGIN
              SELECT RAISE(ABORT, 'ORA-12899: valor muito grande para a coluna "NOME" (máximo: 40)')
               WHERE length(NEW.NOME) > 40;
            END;
        )") + named("");
    return std::string(R"(
        CREATE TABLE "GRUPO" ("CODIGO" numeric PRIMARY KEY,
                              "NOME" varchar NOT NULL CONSTRAINT "LEN$NOME$40" CHECK (char_length("NOME") <= 40));
        CREATE TABLE "MATERIAL" ("CODIGO" numeric PRIMARY KEY,
                                 "NOME" varchar NOT NULL CONSTRAINT "LEN$NOME$44" CHECK (char_length("NOME") <= 44),
                                 "UNIDADE" char(3), "PRECO" numeric(12,2), "CADASTRO" oracle.date,
                                 "GRUPO" numeric REFERENCES "GRUPO"("CODIGO"));
    )") + named("\"");
}

// A Database attached to a connection on a fresh database of the test's server holding the
// fixture's tables.
class DbTest : public zavra::test::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        connection = open();
        zavra::test::execNative(*connection, fixtureTables(GetParam()));
        database.attach(*connection);
    }

    // Another connection to the same database.
    std::unique_ptr<Connection> open(int busyTimeoutMs = 2000, const std::string& user = "tester") {
        return scratch().open(user, busyTimeoutMs);
    }

    int countRows(const std::string& table) {
        const StatementResult r =
            connection->execute(QStringLiteral("SELECT COUNT(*) N FROM %1").arg(QString::fromStdString(table)), Params());
        return static_cast<int>(r.rows.value(0, 0).toInteger());
    }

    // A closed query on the test database with the statement's lines.
    std::unique_ptr<Query> query(const QStringList& lines, const QString& name = QStringLiteral("Q_Teste")) {
        auto q = std::make_unique<Query>(database, name);
        q->setSql(lines);
        return q;
    }

    std::unique_ptr<Connection> connection;
    Database database;
};

// The same tables in a file of the embedded server, for what only that server has (its result
// cache, its file handling, its raw handle).
class SqliteDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("zavra.db")).toStdString();
        connection = open();
        rawExec(connection->handle(), fixtureTables(Backend::Sqlite));
        database.attach(*connection);
    }

    std::unique_ptr<SqliteConnection> open(int busyTimeoutMs = 2000, const std::string& user = "tester") {
        SqliteConnection::Options options;
        options.path = path;
        options.userName = user;
        options.create = true;
        options.busyTimeoutMs = busyTimeoutMs;
        return std::make_unique<SqliteConnection>(options);
    }

    std::unique_ptr<Query> query(const QStringList& lines, const QString& name = QStringLiteral("Q_Teste")) {
        auto q = std::make_unique<Query>(database, name);
        q->setSql(lines);
        return q;
    }

    QTemporaryDir dir;
    std::string path;
    std::unique_ptr<SqliteConnection> connection;
    Database database;
};

} // namespace zavra::db::test
