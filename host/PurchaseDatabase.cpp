#include "host/PurchaseDatabase.h"

#include "platform/db/SqliteConnection.h"
#include "server/Schema.h"

#include <QFileInfo>

namespace zavra::host {

std::unique_ptr<db::Connection> openPurchaseDatabase(const QString& path, const QString& user,
                                                           const PurchaseDatabaseOptions& options, QString& error) {
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("database file not found: %1").arg(path);
        return nullptr;
    }
    db::SqliteConnection::Options co;
    co.path = path.toStdString();
    co.userName = user.toUpper().toStdString();
    co.readOnly = options.readOnly;
    if (options.busyTimeoutMs >= 0)
        co.busyTimeoutMs = options.busyTimeoutMs;
    auto connection = std::make_unique<db::SqliteConnection>(co);
    const auto problems = server::Schema::problems(connection->handle());
    if (!problems.empty()) {
        error = QStringLiteral("%1 is not a purchase module database (%2)")
                    .arg(path, QString::fromStdString(problems.front()));
        return nullptr;
    }
    return connection;
}

} // namespace zavra::host
