#pragma once
// An open session on a database server: runs statements written in the system's Oracle dialect,
// with named parameters, and hands back their rows. Each backend is one subclass with its own
// dialect translation (SqliteConnection on the embedded server; a PostgreSQL one can follow the
// same contract). Translations and prepared statements are cached per connection.
//
// The session state the server keeps (connected user, current company, session rows) belongs to
// the connection, so every statement that should see it runs on the same connection.
//
// Owned by whoever opened it (the host, or a Database that opened its own); a Database attached to
// it does not own it and must be detached before it is destroyed. One thread at a time (the
// user-interface thread); statements run one after another, never nested.
#include "platform/db/Params.h"
#include "platform/db/RowStore.h"
#include "platform/db/Variant.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zavra::db {

// A result column as the server reports it.
struct ResultColumn {
    QString name;                           // as the Oracle client reports it (unquoted names upper case)
    Variant::Type type = Variant::Type::Null; // Null when neither the declaration nor a value tells
    int size = 0;                           // text width: the declared one, else the longest value; 0 = any
};

struct StatementResult {
    bool returnsRows = false;
    std::vector<ResultColumn> columns;
    RowStore rows; // every row, fetched eagerly
    qint64 rowsAffected = 0; // rows changed by an insert, update or delete
};

// Takes a query's rows as they are read (Connection::stream): first its columns, then its rows in
// batches, in the statement's order. Each batch is handed over whole; the receiver may keep it,
// move it to another thread, or drop it.
class RowBatchSink {
public:
    virtual ~RowBatchSink() = default;
    // The result's columns (names as the Oracle client reports them; types and sizes as declared,
    // since no value has been read yet). Called once, before any batch.
    virtual void columns(const std::vector<ResultColumn>& columns) = 0;
    // The next rows, with their texts ready (finishLoading done).
    virtual void rows(RowStore&& batch) = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // "sqlite", "postgresql": which dialect the statements are translated into.
    virtual QString backendName() const = 0;
    // The connected user (what USER returns), upper case.
    virtual QString userName() const = 0;

    // Runs one statement (a SELECT, a DML statement, or a BEGIN ... END block). Parameters are
    // taken from params by name; a parameter the statement uses but params leaves unset is an error
    // naming it, and nothing runs. A block is all or nothing. Throws DatabaseError with an
    // Oracle-style message; the connection stays usable.
    virtual StatementResult execute(const QString& oracleText, const Params& params) = 0;
    // Runs a query and hands its rows to `sink` in batches of about `batchRows` as they are read,
    // instead of keeping them all: for a caller that reads each row once (a file written while the
    // server still reads). Same statements, parameters and errors as execute(); no result is kept or
    // answered from a cache. After an error some batches may already have been handed over. This
    // default runs execute() and hands its rows over as one batch.
    virtual void stream(const QString& oracleText, const Params& params, int batchRows, RowBatchSink& sink);
    // True when the statement returns rows (a query).
    virtual bool returnsRows(const QString& oracleText) = 0;
    // The statement's parameter names, upper case, in order of first use.
    virtual QStringList parameterNames(const QString& oracleText) = 0;

    // Units of work; use the UnitOfWork guard rather than these. Units nest; the outermost one
    // commits.
    virtual void beginUnit() = 0;
    virtual void commitUnit() = 0;
    virtual void rollbackUnit() = 0;
    virtual int unitDepth() const = 0;
};

} // namespace zavra::db
