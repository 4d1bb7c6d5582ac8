#pragma once
// A static data text: the display text of a field of the current record (display format
// included), read-only. Empty without a record.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldDataLink.h"

#include <QLabel>

namespace zavra::ui {

class DbText : public QLabel {
    Q_OBJECT
public:
    explicit DbText(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source) { m_link.setDataSource(source); }
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }

private:
    void refresh();

    FieldDataLink m_link;
};

} // namespace zavra::ui
