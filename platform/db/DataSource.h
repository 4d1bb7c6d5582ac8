#pragma once
// Links a dataset to the controls and grids that show it: they subscribe here and hear of every
// change (opened, closed, rows reloaded, a row inserted, removed or changed, a field changed, the
// current record moved, the edit state changed) without knowing the dataset's events. A data
// source may be switched to another dataset, or left without one.
//
// Owned by the window that declares it (DS_Material); the dataset and the subscribers may go
// first or last: each side lets go of the other when destroyed. User-interface thread only.
#include <functional>
#include <vector>

namespace zavra::db {

class Query;

struct DataChange {
    enum class Kind {
        Opened,       // the dataset opened: columns and rows are new
        Closed,       // the dataset closed (or the data source left it)
        Reset,        // rows reloaded or restored wholesale; columns unchanged
        RowInserted,  // row: the new row's position
        RowRemoved,   // row: the position it had
        RowChanged,   // row: values of that row changed (post, cancel)
        FieldChanged, // row, field: one value changed; row -1: how the whole column shows changed
        Scrolled,     // the current record moved (row: the new position, -1 when none)
        StateChanged, // browse / edit / insert
    };
    Kind kind;
    int row = -1;
    int field = -1;
};

class DataSource {
public:
    using Listener = std::function<void(const DataChange&)>;

    explicit DataSource(Query* dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    Query* dataSet() const { return m_dataSet; }
    // Leaving one dataset for another tells the subscribers Closed, then Opened when the new
    // one is open.
    void setDataSet(Query* dataSet);

    // Returns an id for unsubscribe().
    int subscribe(Listener listener);
    void unsubscribe(int id);

    // A disabled source passes nothing on (a window reshaping a dataset row by row); enabling it
    // again sends Reset and Scrolled so subscribers catch up.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

private:
    friend class Query;
    void deliver(const DataChange& change);
    void dataSetGone();

    Query* m_dataSet = nullptr;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextId = 1;
    bool m_enabled = true;
};

} // namespace zavra::db
