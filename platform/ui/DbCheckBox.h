#pragma once
// A data-aware check box: ticked when the field of the current record holds the checked value,
// unticked otherwise (a null included). A click by the user puts the record into edit state and
// writes the checked or unchecked value into the field at once. Values may list alternatives
// separated by ';' (the first is the one written).
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldControl.h"

#include <QCheckBox>

namespace zavra::ui {

class DbCheckBox : public FieldControl<QCheckBox> {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);

    void setValueChecked(const QString& value);
    const QString& valueChecked() const { return m_checked; }
    void setValueUnchecked(const QString& value);
    const QString& valueUnchecked() const { return m_unchecked; }

protected:
    void nextCheckState() override;

private:
    void refresh() override;
    static bool matches(const db::Field& field, const QString& values);

    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
};

} // namespace zavra::ui
