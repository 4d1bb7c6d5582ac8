/*
 * Owns or borrows the Connection that queries run on, and tracks those queries. open builds an own
 * connection through the factory, which is openServer by default, then runs the after-connect
 * step; attach borrows a connection instead. close always closes the registered queries before it
 * lets the connection go. Queries add and remove themselves as friends, and the destructor clears
 * their back-pointers.
 */
#include "platform/db/Database.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/Connections.h"

#include <algorithm>

namespace zavra::db {

Database::Database(QString name) : m_name(std::move(name)), m_factory(&Database::openServer) {}

Database::~Database() {
    close();
    for (Query* q : m_datasets) // queries outliving their database fail cleanly when used
        q->m_database = nullptr;
}

void Database::setParams(const QStringList& lines) {
    if (isConnected())
        throw DatabaseError(m_name.toStdString() +
                            ": não é possível alterar os parâmetros de uma conexão aberta");
    m_params = lines;
}

void Database::setParamsText(const QString& text) {
    QString normal = text;
    // With CRLF folded to LF, "A=1\r\nB=2\r\n" splits into "A=1", "B=2" and a trailing empty
    // string, which the next step drops. An empty text ends up as an empty list.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normal.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) // the text's last line break ends a line
        lines.removeLast();
    setParams(lines);
}

std::optional<QString> Database::param(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Only the name is trimmed. The value after the first '=' comes back as written, so
        // "SERVER NAME = x" gives " x". Lines without '=' are skipped.
        if (line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

void Database::open() {
    if (isConnected())
        return;
    if (!m_factory)
        throw DatabaseError(m_name.toStdString() + ": nenhuma forma de abrir a conexão foi definida");
    m_own = m_factory(*this);
    m_connection = m_own.get();
    if (m_afterConnect)
        m_afterConnect(*this);
}

void Database::close() {
    closeDatasets();
    // Datasets close while the connection can still be reached; only after that is the pointer
    // cleared and an own connection destroyed.
    m_connection = nullptr;
    m_own.reset();
}

void Database::attach(Connection& connection) {
    close();
    // m_own stays empty after close(), and that is how isAttached tells a borrowed connection from
    // an own one.
    m_connection = &connection;
}

Connection& Database::connection() {
    // Opening can throw from the factory or from the after-connect step, and the exception reaches
    // the caller of connection().
    if (!m_connection)
        open();
    return *m_connection;
}

void Database::closeDatasets() {
    // A query's close handler may create or release other queries: work on a copy and skip the
    // ones that went away meanwhile.
    const std::vector<Query*> snapshot = m_datasets;
    for (Query* q : snapshot)
        if (std::find(m_datasets.begin(), m_datasets.end(), q) != m_datasets.end() && q->isActive())
            q->close();
}

void Database::removeDataset(Query* query) {
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), query), m_datasets.end());
}

std::unique_ptr<Connection> Database::openServer(const Database& database) {
    ConnectionOptions options;
    const std::string server = database.paramValue(QStringLiteral("SERVER NAME")).trimmed().toStdString();
    // Code 12154 makes the message read "ORA-12154: ..." through DatabaseError's formatting.
    if (server.empty())
        throw DatabaseError(12154, "não foi possível resolver o identificador de conexão especificado (SERVER NAME vazio)");
    options.userName = database.paramValue(QStringLiteral("USER NAME")).trimmed().toStdString();
    // Any OPEN MODE other than READ ONLY, in any case, means read-write.
    options.readOnly =
        database.paramValue(QStringLiteral("OPEN MODE")).trimmed().compare(QStringLiteral("READ ONLY"), Qt::CaseInsensitive) == 0;
    bool ok = false;
    const int timeout = database.paramValue(QStringLiteral("BUSY TIMEOUT")).trimmed().toInt(&ok);
    // A non-number such as "abc", or a negative value, keeps the 10000 ms default; 0 is accepted.
    if (ok && timeout >= 0)
        options.busyTimeoutMs = timeout;
    return openConnection(server, options);
}

} // namespace zavra::db
