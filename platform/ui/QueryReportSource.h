#pragma once
// Feeds a report from a dataset: the report engine walks the query's records from the first to
// the last, and fields print with the query's own display formats. The query stays where it was
// left after production (on its last record). The caller owns both and keeps the query open while
// the report is produced. User-interface thread only.
#include "platform/report/DataSource.h"

namespace zavra::db {
class Query;
}

namespace zavra::ui {

class QueryReportSource : public report::DataSource {
public:
    explicit QueryReportSource(db::Query& query) : m_query(query) {}

    bool first() override;
    bool next() override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int field) const override;
    QString displayText(int field) const override;

private:
    db::Query& m_query;
    int m_row = -1;
};

} // namespace zavra::ui
