#pragma once
// What several benchmarks share: the demo database they measure on, made once in the temporary
// folder and reused, and painting a window as the screen would. Header-only; benchmarks only.
#include "server/CalendarDay.h"
#include "server/DatabaseTool.h"
#include "server/Schema.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace zavra::bench {

// The demo file "zavra-bench-<name>-<materials>.db" with today's date, created when missing (the
// first run pays for it and says so). A file kept from an older build is first brought to the
// current schema, as zavra-db check would, so it is measured as the program would run on it.
inline std::string demoFile(const char* name, int materials) {
    const std::string path =
        QDir::temp().filePath(QStringLiteral("zavra-bench-%1-%2.db").arg(QLatin1String(name)).arg(materials)).toStdString();
    if (QFileInfo::exists(QString::fromStdString(path))) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            try {
                server::Schema::migrate(db);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
                std::exit(1);
            }
        }
        sqlite3_close(db);
        return path;
    }
    server::InitOptions init;
    init.demo = true;
    init.materials = materials;
    const QDate today = QDate::currentDate();
    init.today = server::CalendarDay(today.year(), today.month(), today.day());
    init.rolePassword = server::DatabaseTool::kDefaultRolePassword;
    std::ostringstream out, err;
    std::printf("creating %s ...\n", path.c_str());
    std::fflush(stdout);
    if (server::DatabaseTool::init(path, init, out, err) != 0) {
        std::fprintf(stderr, "%s\n", err.str().c_str());
        std::exit(1);
    }
    return path;
}

// Paints the whole window once, as the screen would.
inline void paint(QWidget& w) {
    QApplication::processEvents();
    const QPixmap shot = w.grab();
    (void)shot;
}

} // namespace zavra::bench
