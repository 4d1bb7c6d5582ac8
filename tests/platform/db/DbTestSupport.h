#pragma once
// Shared set-up of the data layer's tests: a database file in a temporary folder with a few small
// tables, opened through SqliteConnection, and a Database attached to it.
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace zavra::db::test {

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

// A file with GRUPO (3 groups) and MATERIAL (5 materials), a Database attached to it.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("zavra.db")).toStdString();
        connection = open();
        rawExec(connection->handle(), R"(
            CREATE TABLE GRUPO (CODIGO NUMBER PRIMARY KEY, NOME VARCHAR2(40) NOT NULL);
            CREATE TABLE MATERIAL (CODIGO NUMBER PRIMARY KEY, NOME VARCHAR2(44) NOT NULL,
                                   UNIDADE CHAR(3), PRECO NUMBER(12,2), CADASTRO DATE,
                                   GRUPO NUMBER REFERENCES GRUPO(CODIGO));
            INSERT INTO GRUPO VALUES (1, 'PARAFUSOS'), (2, 'TINTAS'), (3, 'VAZIO');
            INSERT INTO MATERIAL VALUES
              (10, 'PARAFUSO SEXTAVADO', 'UN', 1.5, '2024-01-15 00:00:00', 1),
              (20, 'PORCA', 'UN', 0.25, '2024-02-01 08:30:00', 1),
              (30, 'TINTA BRANCA', 'L', 45.9, NULL, 2),
              (40, 'Tinta Azul', 'L', 47, '2023-12-31 23:59:59', 2),
              (50, 'ARRUELA', NULL, NULL, '2024-03-10 00:00:00', 1);
        )");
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

    // A closed query on the test database with the statement's lines.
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
