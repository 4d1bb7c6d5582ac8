#pragma once
// How PostgreSQL's failures read as the Oracle server's. A message a routine or trigger raised that
// already starts with "ORA-" passes unchanged; otherwise the SQLSTATE picks the Oracle code and
// the Portuguese text the embedded server gives for the same fault (SqliteErrors.h), so the
// windows and the error dialog see one set of messages whichever server runs. Anything unmapped
// is ORA-00600 with the SQLSTATE and the server's text. Secret values (a role's password bound by
// the translator) are blanked out of every message.
// Used by PostgresConnection; pure functions, any thread.
#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteErrors.h"

#include <string>
#include <vector>

namespace zavra::db {

// What the server said about a failed statement (the fields of libpq's error report).
struct PostgresFailure {
    std::string sqlState;    // PG_DIAG_SQLSTATE: "23505"; empty when the server never answered
    std::string message;     // PG_DIAG_MESSAGE_PRIMARY
    std::string detail;      // PG_DIAG_MESSAGE_DETAIL
    std::string column;      // PG_DIAG_COLUMN_NAME (not-null violations)
    std::string constraint;  // PG_DIAG_CONSTRAINT_NAME (check, unique, foreign key)
};

// The statement kind comes from sqliteStatementKind(), which reads the first word of any SQL text.
DatabaseError postgresError(const PostgresFailure& failure, SqliteStatementKind kind,
                            const std::vector<std::string>& secrets = {});

// The connection to the server was lost while a statement ran (ORA-03113), or a statement was
// tried on a connection already lost (ORA-03114).
DatabaseError lostConnectionError();
DatabaseError notConnectedError();

} // namespace zavra::db
