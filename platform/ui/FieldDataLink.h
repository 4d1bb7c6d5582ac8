#pragma once
// What binds a data-aware control to one field of the current record of a data source:
//  - tells the control when what it shows may have changed (record moved, dataset opened or
//    closed, the field's value or look changed, editing cancelled);
//  - edit(): the user started changing the control, so the record goes into edit state (or insert,
//    on an empty dataset);
//  - the control's text is written into the field when the user leaves it (commit), or when a
//    window that is about to post asks for it (updateRecord(query)): tool bar buttons do not take
//    the focus, so "&Grava" clicked while a box still holds typed text must collect it first.
//
// Owned by its control (a member); the data source may be destroyed first. User-interface thread
// only.
#include "platform/ui/DataSourceSubscription.h"

#include <QString>

#include <functional>

class QWidget;

namespace zavra::db {
class Field;
class Query;
class Variant;
} // namespace zavra::db

namespace zavra::ui {

class FieldDataLink {
public:
    // control: the control (sender of its failures). refresh: shows the field's value again.
    // commit: writes the control's content into the field (may throw).
    FieldDataLink(QWidget* control, std::function<void()> refresh, std::function<void(db::Field&)> commit);
    ~FieldDataLink();
    FieldDataLink(const FieldDataLink&) = delete;
    FieldDataLink& operator=(const FieldDataLink&) = delete;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_subscription.source(); }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return m_fieldName; }

    // The dataset, when the data source has one.
    db::Query* dataSet() const { return m_subscription.dataSet(); }
    // The field on the current record; null without data source, with the dataset closed, or
    // when the dataset has no such field.
    db::Field* field() const;

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    // The user may change the field: an open dataset that keeps changes in memory, a stored
    // (not calculated) field, a control that is not read-only.
    bool canModify() const;

    // The user started changing the control: the dataset goes into edit state. False (after the
    // failure went to the exception hook) when it cannot; the control should show the field again.
    bool edit();
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // Writes the control's content into the field when it was changed. Throws what the field
    // throws (a text that is not a number or a date); the control stays modified then.
    void commit();
    // The same as an event: a failure goes to the exception hook. True when nothing failed.
    bool commitGuarded();

    // Writes the pending content of every control linked to the dataset.
    static void updateRecord(db::Query& dataSet);

private:
    void onChange(const db::DataChange& change);

    QWidget* m_control;
    std::function<void()> m_refresh;
    std::function<void(db::Field&)> m_commit;
    DataSourceSubscription m_subscription;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_ownChange = false; // the dataset is changing because of this control
};

// True when a field value equals a control's value text (check box, radio item, tick box):
// numbers by value ("1" is 1.0), anything else as text without regard to case. Null equals nothing.
bool sameFieldValue(const db::Variant& value, const QString& text);

// Shorthand for windows: collect what the data-aware controls on the dataset still hold.
inline void updateRecord(db::Query& dataSet) { FieldDataLink::updateRecord(dataSet); }

} // namespace zavra::ui
