/*
 * The default stream() runs execute(), sends the columns, then sends all rows as one batch, or no
 * batch when the result is empty.
 */
#include "platform/db/Connection.h"

namespace zavra::db {

void Connection::stream(const QString& oracleText, const Params& params, int /*batchRows*/, RowBatchSink& sink) {
    StatementResult result = execute(oracleText, params);
    sink.columns(result.columns);
    if (result.rows.rowCount() > 0)
        sink.rows(std::move(result.rows));
}

} // namespace zavra::db
