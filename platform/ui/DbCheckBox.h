#pragma once
// A data-aware check box: ticked when the field of the current record holds the checked value,
// unticked otherwise (a null included). A click by the user puts the record into edit state and
// writes the checked or unchecked value into the field at once. Values may list alternatives
// separated by ';' (the first is the one written).
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldDataLink.h"

#include <QCheckBox>

namespace zavra::ui {

class DbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source) { m_link.setDataSource(source); }
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }
    FieldDataLink& link() { return m_link; }

    void setValueChecked(const QString& value);
    const QString& valueChecked() const { return m_checked; }
    void setValueUnchecked(const QString& value);
    const QString& valueUnchecked() const { return m_unchecked; }
    void setDataReadOnly(bool readOnly);

protected:
    void nextCheckState() override;

private:
    void refresh();
    static bool matches(const db::Field& field, const QString& values);

    FieldDataLink m_link;
    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
};

} // namespace zavra::ui
