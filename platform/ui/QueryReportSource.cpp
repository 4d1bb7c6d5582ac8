/*
 * Adapts a query to the report engine through its own row counter rather than setRecNo. first()
 * and next() move the counter and report whether it is still below recordCount(). value() and
 * displayText() read that row through valueAt and displayTextAt.
 */
#include "platform/ui/QueryReportSource.h"

#include "platform/db/Query.h"

namespace zavra::ui {

bool QueryReportSource::first() {
    m_row = 0;
    return m_row < m_query.recordCount();
}

bool QueryReportSource::next() {
    ++m_row;
    return m_row < m_query.recordCount();
}

int QueryReportSource::fieldIndex(const QString& name) const {
    const QStringList names = m_query.fieldNames();
    // The first field name that matches without regard to case wins; -1 when none matches.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant QueryReportSource::value(int field) const {
    const db::Variant v = m_query.valueAt(m_row, field);
    switch (v.type()) {
    case db::Variant::Type::Null: return QVariant();
    case db::Variant::Type::Float:
    // Integer fields reach the report as floating values too, through toFloat().
    case db::Variant::Type::Integer: return v.toFloat();
    case db::Variant::Type::Text: return v.toText();
    case db::Variant::Type::DateTime: return v.toDateTime();
    case db::Variant::Type::Blob: return v.toBlob();
    }
    return QVariant();
}

QString QueryReportSource::displayText(int field) const { return m_query.displayTextAt(m_row, field); }

} // namespace zavra::ui
