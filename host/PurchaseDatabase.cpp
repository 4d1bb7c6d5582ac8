/*
 * Opens the purchase module's database through the platform data layer and checks that its schema
 * is the module's. Also rewrites a server connection string so it can be shown without its
 * password. openPurchaseDatabase checks that a file exists, opens it with the upper-cased user,
 * then applies two refusals: a server login that differs from a user named on the command line,
 * and any problem schemaProblem reports. On either refusal the connection is destroyed on return.
 */
#include "host/PurchaseDatabase.h"

#include "platform/db/Connections.h"
#include "platform/db/PostgresConnection.h"
#include "platform/db/SqliteConnection.h"
#include "server/Schema.h"
#include "server/postgres/PostgresServer.h"

#include <QFileInfo>

#include <libpq-fe.h>

namespace zavra::host {

bool isServerDatabase(const QString& spec) { return db::isPostgresSpec(spec.toStdString()); }

QString databaseNameWithoutPassword(const QString& spec) {
    if (!isServerDatabase(spec))
        return spec;
    // PQconninfoParse returns an entry for every keyword libpq knows, set or not, so unset and
    // empty ones are skipped along with the password. A spec that does not parse gives an empty
    // string instead of echoing the raw text, which may hold a password.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(spec.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return QString(); // not readable: nothing of it is kept
    }
    QStringList words;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val || QLatin1String(o->keyword) == QLatin1String("password"))
            continue;
        QString value = QString::fromUtf8(o->val);
        // Backslashes are doubled before quotes are escaped; in the other order, the backslashes
        // added for quotes would be doubled too. Example: user O'Brien becomes user='O\'Brien',
        // which parses back to the same value.
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        words << QStringLiteral("%1='%2'").arg(QLatin1String(o->keyword), value);
    }
    PQconninfoFree(options);
    return words.join(QLatin1Char(' '));
}

QString schemaProblem(db::Connection& connection) {
    std::vector<std::string> problems;
    // The checker is chosen by the concrete connection type. A connection of any other type yields
    // no problems and is accepted.
    if (auto* file = dynamic_cast<db::SqliteConnection*>(&connection))
        problems = server::Schema::problems(file->handle());
    else if (auto* server = dynamic_cast<db::PostgresConnection*>(&connection))
        problems = server::postgres::check(server->handle());
    // Only the first problem reaches the message, even when the checker finds several.
    return problems.empty() ? QString() : QString::fromStdString(problems.front());
}

std::unique_ptr<db::Connection> openPurchaseDatabase(const QString& path, const QString& user,
                                                     const PurchaseDatabaseOptions& options, QString& error) {
    const bool server = isServerDatabase(path);
    if (!server && !QFileInfo::exists(path)) {
        error = QStringLiteral("database file not found: %1").arg(path);
        return nullptr;
    }
    db::ConnectionOptions co;
    // The user is upper-cased here, which is why the login comparison below ignores case.
    co.userName = user.toUpper().toStdString();
    co.readOnly = options.readOnly;
    co.resultCache = options.resultCache;
    if (options.busyTimeoutMs >= 0)
        co.busyTimeoutMs = options.busyTimeoutMs;
    auto connection = db::openConnection(path.toStdString(), co);
    // A server's connection string may hold a password: messages name the database otherwise.
    const QString name = server ? QStringLiteral("the PostgreSQL database") : path;
    // This applies only when options.userGiven is set. With the operating system user as the
    // default, the server's login is used without comparison.
    if (server && options.userGiven && connection->userName().compare(user, Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("on a PostgreSQL server the user is the login (%1): name the user %2 in the connection (user=...)")
                    .arg(connection->userName(), user.toUpper());
        return nullptr;
    }
    if (const QString problem = schemaProblem(*connection); !problem.isEmpty()) {
        error = QStringLiteral("%1 is not a purchase module database (%2)").arg(name, problem);
        return nullptr;
    }
    return connection;
}

} // namespace zavra::host
