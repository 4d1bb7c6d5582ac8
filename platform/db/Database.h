#pragma once
// The module's one database connection (Data_Base): every query names it. It either works on a
// connection another part of the program opened (attach: the host's session, which it does not
// own), or opens its own from its parameter list, a list of NAME=value lines (names without
// regard to case; with a name twice, the first line counts).
//
// Opening its own connection, the default factory reads:
//   SERVER NAME   the database file of the embedded server, or a PostgreSQL server's conninfo or
//                 postgresql:// URL (required; see Connections.h)
//   USER NAME     the connected user (the embedded server's; on PostgreSQL the login is the user)
//   OPEN MODE     READ/WRITE (default) or READ ONLY
//   BUSY TIMEOUT  milliseconds a statement waits for another program's (session's) lock (default 10000)
// Other lines (the host's own settings, PASSWORD, DEFAULT COMPANY, ...) stay in the list for
// whoever reads them; the after-connect step, when set, runs right after each opening of an own
// connection (not after attach) and sets up the session (role, language, company).
//
// A statement that runs while the database is closed opens it (connection()), so before the host
// attaches its session the module still works on its own connection.
//
// Queries register themselves; closing, attaching or detaching closes every open query first.
// Owned by the data module; user-interface thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavra::db {

class Connection;
class Query;

class Database {
public:
    using ConnectionFactory = std::function<std::unique_ptr<Connection>(const Database&)>;
    using AfterConnect = std::function<void(Database&)>;

    explicit Database(QString name = QStringLiteral("Data_Base"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& name() const { return m_name; }

    // The parameter list. Changing it while connected is an error: detach or close first.
    const QStringList& params() const { return m_params; }
    void setParams(const QStringList& lines);
    void setParamsText(const QString& text); // one line per line break
    // The value of the first line named so (without regard to case); nothing when absent.
    std::optional<QString> param(const QString& name) const;
    QString paramValue(const QString& name) const { return param(name).value_or(QString()); }

    void setConnectionFactory(ConnectionFactory factory) { m_factory = std::move(factory); }
    void setAfterConnect(AfterConnect step) { m_afterConnect = std::move(step); }

    // Opens an own connection from the parameter list and runs the after-connect step. When that
    // step fails its error propagates and the connection stays open. Nothing when connected.
    void open();
    // Closes every open query, then drops the own connection or lets go of the attached one.
    void close();
    // Works on a connection opened elsewhere (closing first whatever was open).
    void attach(Connection& connection);
    void detach() { close(); }

    bool isConnected() const { return m_connection != nullptr; }
    bool isAttached() const { return m_connection && !m_own; }

    // The connection statements run on, opening the own one when closed.
    Connection& connection();

    void closeDatasets();
    const std::vector<Query*>& datasets() const { return m_datasets; }

    // The default factory: a connection to the server the parameter list names (see above).
    static std::unique_ptr<Connection> openServer(const Database& database);

private:
    friend class Query;
    void addDataset(Query* query) { m_datasets.push_back(query); }
    void removeDataset(Query* query);

    QString m_name;
    QStringList m_params;
    ConnectionFactory m_factory;
    AfterConnect m_afterConnect;
    std::unique_ptr<Connection> m_own;
    Connection* m_connection = nullptr;
    std::vector<Query*> m_datasets;
};

} // namespace zavra::db
