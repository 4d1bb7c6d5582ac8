#pragma once
// Shared set-up of the window-layer tests: a database file in a temporary folder opened through
// SqliteConnection, a Database attached to it, plain statements to create the rows a test reads,
// and a recorder for the exception hook.
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace zavra::ui::test {

// Records what reaches the exception hook while it lives.
struct HookRecorder {
    QStringList messages;
    HookRecorder() {
        Application::instance().setExceptionHook(
            [this](QObject*, std::exception_ptr e) { messages.append(Application::messageOf(e)); });
    }
    ~HookRecorder() { Application::instance().clearExceptionHook(); }
};

struct LocaleScope {
    FormatSettings saved = formatSettings();
    explicit LocaleScope(const char* name) { setFormatLocale(QString::fromLatin1(name)); }
    ~LocaleScope() { setFormatSettings(saved); }
};

class UiDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db::SqliteConnection::Options options;
        options.path = dir.filePath(QStringLiteral("ui.db")).toStdString();
        options.userName = "tester";
        options.create = true;
        connection = std::make_unique<db::SqliteConnection>(options);
        database.attach(*connection);
    }

    // Runs set-up SQL straight on the file (tables and rows the tests read).
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(connection->handle(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("set-up failed: " + message);
        }
    }

    std::unique_ptr<db::Query> query(const QStringList& lines, const QString& name = QStringLiteral("Q_Teste")) {
        auto q = std::make_unique<db::Query>(database, name);
        q->setSql(lines);
        return q;
    }

    QTemporaryDir dir;
    std::unique_ptr<db::SqliteConnection> connection;
    db::Database database;
};

} // namespace zavra::ui::test
