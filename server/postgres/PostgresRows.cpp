// Moves the rows of an embedded database file into the server's tables on PostgreSQL, table by
// table through COPY (text format).
#include "server/postgres/PostgresServer.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/sql/Quoting.h"
#include "server/ConnectionState.h"
#include "server/SchemaCatalog.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <memory>

namespace zavra::server::postgres {

using db::sql::quotedName;

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Prefers the failed result's primary message; with no result, as after a failed send or end of
// COPY, it takes the connection's last error text.
[[noreturn]] void fail(pg_conn* c, PGresult* r) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw db::DatabaseError(primary ? primary : PQerrorMessage(c));
}

void exec(pg_conn* c, const std::string& sql) {
    Result r(PQexec(c, sql.c_str()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        fail(c, r.get());
}

// One value in COPY's text format.
void appendValue(std::string& out, sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
        // \N is COPY's text marker for NULL, distinct from an empty string, which writes nothing
        // between the tabs.
        out += "\\N";
        return;
    case SQLITE_INTEGER:
        out += std::to_string(sqlite3_column_int64(s, i));
        return;
    case SQLITE_FLOAT: {
        char buf[32]; // the shortest text that reads back as the same double: 0.1 stays 0.1
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(s, i));
        out.append(buf, end);
        return;
    }
    case SQLITE_BLOB: {
        static const char* hex = "0123456789abcdef";
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(s, i));
        // These are two backslashes and an x. COPY's text format reads the pair as one backslash,
        // so the column receives \x and then two lowercase hex digits per byte, which is bytea's
        // hex input. For example, bytes 0x0A 0xFF become \\x0aff in the stream.
        out += "\\\\x";
        for (int k = 0; k < sqlite3_column_bytes(s, i); ++k) {
            out += hex[bytes[k] >> 4];
            out += hex[bytes[k] & 15];
        }
        return;
    }
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        for (int k = 0, n = sqlite3_column_bytes(s, i); k < n; ++k) {
            switch (text[k]) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += text[k];
            }
        }
    }
    }
}

void copyTable(sqlite3* from, pg_conn* to, const TableSpec& t) {
    std::string names, pgNames;
    // Generated columns are left out of both lists because PostgreSQL computes them. The two lists
    // share one order, so field i of each row lands in column i.
    for (const auto& col : t.columns) {
        if (col.extra.find("GENERATED") != std::string::npos)
            continue;
        names += (names.empty() ? "" : ", ") + col.name;
        pgNames += (pgNames.empty() ? "" : ", ") + quotedName(col.name);
    }
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(from, ("SELECT " + names + " FROM " + t.name).c_str(), -1, &raw, nullptr);
    if (rc != SQLITE_OK)
        throw db::DatabaseError(oracleMessageFor(from, rc));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> select(raw, &sqlite3_finalize);

    Result start(PQexec(to, ("COPY " + quotedName(t.schema) + "." + quotedName(t.name) + " (" + pgNames + ") FROM STDIN").c_str()),
                 &PQclear);
    // Any status other than PGRES_COPY_IN means the COPY was refused before any row was sent.
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        fail(to, start.get());
    std::string buffer;
    auto flush = [&] {
        if (!buffer.empty() && PQputCopyData(to, buffer.data(), static_cast<int>(buffer.size())) != 1)
            fail(to, nullptr);
        buffer.clear();
    };
    const int n = sqlite3_column_count(select.get());
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (i)
                buffer += '\t';
            appendValue(buffer, select.get(), i);
        }
        buffer += '\n';
        // Rows go out in chunks once the buffer passes 1 << 20 bytes (1,048,576), which bounds
        // memory on large tables. The last chunk goes out in the flush after the loop.
        if (buffer.size() > (1 << 20))
            flush();
    }
    flush();
    // A non-null message makes the server abort the COPY, so an SQLite read error never leaves a
    // partial table loaded.
    const char* problem = rc == SQLITE_DONE ? nullptr : "leitura da base de origem interrompida";
    if (PQputCopyEnd(to, problem) != 1)
        fail(to, nullptr);
    // The first result is the COPY's outcome. The rest are drained until null, as libpq requires
    // before the connection takes another command.
    Result end(PQgetResult(to), &PQclear);
    while (PGresult* more = PQgetResult(to))
        PQclear(more);
    // The SQLite error is reported ahead of the server's, which after an aborted COPY would only
    // echo the message sent above.
    if (rc != SQLITE_DONE)
        throw db::DatabaseError(oracleMessageFor(from, rc));
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK)
        fail(to, end.get());
}

} // namespace

void copyRows(sqlite3* from, pg_conn* to) {
    exec(to, "BEGIN");
    try {
        // The file's rows were checked when written there and come in an order that ignores
        // foreign keys. A superuser loads them with triggers and foreign keys off; the tables'
        // owner with the foreign keys checked at the commit and the server's triggers off meanwhile.
        exec(to, "SAVEPOINT zavra_copia");
        bool replica = true;
        try {
            // For a login without the right, this SET fails. Rolling back to the savepoint clears
            // the error; otherwise the aborted transaction would reject every later command.
            exec(to, "SET LOCAL session_replication_role = replica");
        } catch (const db::DatabaseError&) {
            replica = false;
            exec(to, "ROLLBACK TO SAVEPOINT zavra_copia");
            // This defers only deferrable constraints. The foreign keys are created DEFERRABLE, so
            // they are checked at the IMMEDIATE below instead of row by row.
            exec(to, "SET CONSTRAINTS ALL DEFERRED");
        }
        std::string all;
        for (const auto& t : schemaTables())
            all += (all.empty() ? "" : ", ") + quotedName(t.schema) + "." + quotedName(t.name);
        // One statement truncates every table, since PostgreSQL refuses to truncate a table
        // referenced by a foreign key unless the referencing table is truncated in the same
        // command.
        exec(to, "TRUNCATE " + all);
        auto serverTriggers = [&](const char* state) {
            // DISABLE TRIGGER USER turns off each named table's non-internal triggers and keeps
            // the internal foreign-key ones, so the deferred keys are still checked.
            for (const char* table : {"\"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\"", "\"ZAVRA\".\"CONFIG_ZAVRA\"",
                                      "\"ZAVRA_MAT\".\"PARAMETRO_MATERIAIS\"", "\"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\""})
                exec(to, std::string("ALTER TABLE ") + table + " " + state + " TRIGGER USER");
        };
        if (!replica)
            serverTriggers("DISABLE");
        for (const auto& t : schemaTables())
            copyTable(from, to, t);
        if (!replica) {
            exec(to, "SET CONSTRAINTS ALL IMMEDIATE"); // the foreign keys of every row loaded, now
            serverTriggers("ENABLE");
            // The change counter's triggers fire always, in replica mode too: enabled so again.
            exec(to, kInstallChangeCounterTriggers);
        }
        // The newest balances are rebuilt from the loaded ledger, whose trigger did not keep them
        // during the load.
        exec(to, kRefillNewestBalances);
        // The sequence continues after the file's last number.
        exec(to, "SELECT setval('\"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"', \"ULTIMO_VALOR\"::bigint, true) FROM \"ZAVRA\".\"SEQUENCIA\""
                 " WHERE \"NOME\" = 'SQ_SOLICITACAO_COMPRA' AND \"ULTIMO_VALOR\" > 0");
        exec(to, "COMMIT");
    } catch (...) {
        // The ROLLBACK's own result is discarded, so the original error is the one that
        // propagates.
        PQclear(PQexec(to, "ROLLBACK"));
        throw;
    }
}

} // namespace zavra::server::postgres
