#pragma once
// A dataset: a statement (a list of lines that windows edit in place: markers, filters, ORDER BY),
// its named parameters, and, once open, every row of its result in memory with a current record.
//
// - Running: open() for a statement that returns rows, execute() for any other; both run on the
//   query's Database (opening it if closed). Changing the statement closes the query.
// - Parameters: param("Ano") and param("ANO") are one parameter; every occurrence in the
//   statement takes its value; an unset parameter the statement uses is an ORA-01008 naming it.
// - Fields: by position or by name without regard to case; calculated fields are defined before
//   opening and filled by events().onCalcFields for every record (at opening, and for the
//   edited record when one of its values changes and when it is posted).
// - Navigation: first/next/prior/last, eof/bof, recNo, locate; afterScroll after every move.
// - Cached mode (setCachedUpdates(true)): records can be inserted, appended, edited, posted,
//   deleted, cancelled one by one or all at once (cancelAll). The changes stay in memory and are
//   never written to the server: a window that stores a record does so with its own statements.
//   Without cached mode the query is read-only.
// - Events (events()): plain callbacks, run in the order the system's windows expect (see
//   QueryEvents). A before- handler that throws stops the action.
// - DataSources linked to the query hear of every change.
//
// Owned by the window or handler that creates it; it registers with its Database, which closes it
// when the connection closes. User-interface thread only.
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/RowStore.h"

#include <QHash>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zavra::db {

class Database;
class DataSource;
struct DataChange;
struct ResultColumn;

// The dataset's events. Order of the common ones:
//   open:   beforeOpen, afterOpen, afterScroll (when there are rows)
//   close:  beforeClose, afterClose
//   moves:  beforeScroll, afterScroll
//   insert: beforeInsert, beforeScroll, onNewRecord, afterInsert, afterScroll
//   edit:   beforeEdit, afterEdit
//   post:   beforePost, afterPost
//   cancel: beforeCancel, afterCancel (and afterScroll when an insert was dropped)
//   delete: beforeDelete, beforeScroll, afterDelete, afterScroll
struct QueryEvents {
    using Handler = std::function<void(Query&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeScroll, afterScroll;
    Handler beforeInsert, onNewRecord, afterInsert;
    Handler beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete;
    Handler onCalcFields;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // the record's text starts with the value
};

class Query {
public:
    enum class State { Inactive, Browse, Edit, Insert, CalcFields };
    enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
    // A change held in the cache: the record as it is now and as it was when opened.
    struct CachedChange {
        UpdateStatus status;
        std::vector<Variant> values;   // current values (last values of a deleted record)
        std::vector<Variant> original; // values before the first change; empty for an insert
    };

    explicit Query(Database& database, QString name = QStringLiteral("Query"));
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    Database& database() const;

    // Statement. Every change closes the query (parameters keep their values).
    const QStringList& sql() const { return m_sql; }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    void setSql(const QStringList& lines);
    void setSqlText(const QString& text); // split at line breaks
    void clearSql() { setSql(QStringList()); }
    void addSql(const QString& line);
    void setSqlLine(int index, const QString& line);
    void insertSqlLine(int index, const QString& line);
    void removeSqlLine(int index);

    // Parameters.
    Params& params() { return m_params; }
    const Params& params() const { return m_params; }
    Param& param(const QString& name) { return m_params.param(name); }
    QStringList parameterNames(); // those the statement uses, upper case

    // Running.
    void open();
    void close();
    void execute(); // a statement that returns no rows; the query must be closed
    bool isActive() const { return m_active; }
    qint64 rowsAffected() const { return m_rowsAffected; }
    State state() const { return m_state; }
    QueryEvents& events() { return m_events; }

    // Fields: the result's columns in order, then the calculated fields.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& field(int index) const;
    Field& field(const QString& name) const; // DatabaseError when absent
    Field* findField(const QString& name) const;
    QStringList fieldNames() const;
    // The names the data fields of a result with these columns take: the column's name, COLUMNn
    // for a column without one, NOME_1 for the second NOME.
    static QStringList fieldNamesOf(const std::vector<ResultColumn>& columns);
    // Defines a calculated field (query closed). Returns it.
    Field& addCalculatedField(const QString& name, Variant::Type type, int size = 0);

    // Navigation.
    int recordCount() const { return m_active ? m_rows.rowCount() : 0; }
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_current + 1; } // 1-based; 0 when there is no current record
    void setRecNo(int recNo);
    bool isEof() const { return m_eof; }
    bool isBof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    // Moves to the first record whose fields (names separated by ';') hold the values.
    bool locate(const QString& fieldNames, const std::vector<Variant>& values, LocateOptions options = {});
    bool locate(const QString& fieldName, const Variant& value, LocateOptions options = {}) {
        return locate(fieldName, std::vector<Variant>{value}, options);
    }

    // Any record's values without moving (grids). row from 0.
    Variant valueAt(int row, int field) const;
    QString displayTextAt(int row, int field) const;

    // Cached mode and editing.
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool cached); // query closed
    void edit();
    void insert(); // before the current record
    void append(); // after the last record
    void post();
    void cancel();
    void remove(); // deletes the current record
    bool isModified() const { return m_modified; }
    // Undoes every change held in the cache since opening (or since commitUpdates).
    void cancelAll();
    // Accepts the changes held in the cache: they become the records as opened.
    void commitUpdates();
    bool hasCachedChanges() const { return !m_status.empty(); }
    UpdateStatus updateStatus() const; // of the current record
    std::vector<CachedChange> cachedChanges() const;

    // Data-aware controls.
    void disableControls();
    void enableControls();

private:
    friend class Field;
    friend class Database;
    friend class DataSource;

    Variant fieldValue(const Field& field) const;
    void setFieldValue(Field& field, const Variant& value);
    void fieldLookChanged(const Field& field);

    [[noreturn]] void fail(const QString& what) const;
    void requireActive() const;
    void requireEditable() const;
    void checkBrowseMode();
    void buildFields(const std::vector<ResultColumn>& columns);
    void computeCalcFields(int row);
    void moveTo(int row, bool bof, bool eof);
    void beginInsert(bool atEnd);
    void saveOrder();
    void discardEdit();
    void fire(const QueryEvents::Handler& handler) {
        if (handler)
            handler(*this);
    }
    void notify(const DataChange& change);
    void setState(State state);

    Database* m_database;
    QString m_name;
    QStringList m_sql;
    Params m_params;
    QueryEvents m_events;
    std::vector<std::unique_ptr<Field>> m_fields;
    // The fields by their names as written, each leading to the first field of that name in any
    // case; a name written otherwise is sought field by field. Calculated fields look their inputs
    // up on every row.
    QHash<QString, Field*> m_fieldsByName;
    void indexFieldNames();
    int m_dataFields = 0;
    RowStore m_rows;
    bool m_active = false;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    int m_calcRow = -1;
    qint64 m_rowsAffected = 0;

    bool m_cachedUpdates = false;
    bool m_modified = false;
    std::vector<Variant> m_editOriginal; // the record when editing began
    std::unordered_map<RowStore::Slot, UpdateStatus> m_status;
    std::unordered_map<RowStore::Slot, std::vector<Variant>> m_original;
    std::vector<RowStore::Slot> m_savedOrder;
    bool m_orderSaved = false;

    std::vector<DataSource*> m_sources;
    int m_controlsDisabled = 0;
};

} // namespace zavra::db
