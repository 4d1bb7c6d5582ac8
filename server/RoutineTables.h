#pragma once
// The stock and purchasing routines' figures for every material at once. A statement such as the
// consumption analysis calls a dozen routines per material; answered one call at a time that is
// a dozen small statements per row. Once the routines have been called often enough under one
// version of the database, these tables are read in one pass each and later calls are lookups:
//  - the newest ledger row of every material and warehouse (ULTIMO_SALDO_ESTOQUE, kept by the
//    ledger's triggers) and the company of every warehouse;
//  - the ledger rows from a first day on (read through the ledger's day index), per material in
//    the order a single call adds them up, so every sum is the same to the last bit;
//  - the quantities still open on purchase orders, per material, in the order a call adds them;
//  - the quantities still open on purchase requests up to one instant, likewise.
// Whatever the tables cannot answer exactly (a balance older than the newest row, a period that
// starts before the rows read, a database without the newest-row table) the caller reads from the
// database as before. Nothing is used while the connection has a write transaction open. When the
// database's data version or this connection's change count moves, what was read from a table
// whose change counter (VERSAO_DADOS) moved is dropped, and everything on a schema change or a file
// without the counters, so a writer (this connection or another one) is always seen. A change to
// the ledger alone is caught up instead when its list of changes (ALTERACAO_ESTOQUE) names every
// change since the last one seen and few materials: only their rows are read again.
//
// One per connection (ConnectionState); used on the thread that runs the connection's statements.
#include "server/CalendarDay.h"
#include "server/Server.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zavra::server {

// The newest ledger row of a warehouse up to some day.
struct WarehouseBalance {
    double warehouse = 0;
    double balance = 0;
    double unitCost = 0;
    std::string date;
};

struct Movements {
    double entries = 0;
    double exits = 0;
};

class RoutineTables {
public:
    explicit RoutineTables(sqlite3* db);
    ~RoutineTables();
    RoutineTables(const RoutineTables&) = delete;
    RoutineTables& operator=(const RoutineTables&) = delete;

    void setMode(RoutineEvaluation mode) {
        m_mode = mode;
        newEpoch();
    }
    RoutineEvaluation mode() const { return m_mode; }

    // One call of a server function; the dispatcher opens one around every call. Within one
    // execution of a statement the database does not move under its read: once a call has
    // checked the database's version, the later calls of that execution compare only this
    // connection's change count. What the check found is kept as SQLite's auxiliary data of a
    // bound-parameter argument of the call, which SQLite keeps for the rest of the execution and
    // drops when the statement is reset, so the next execution checks again.
    class CallScope {
    public:
        CallScope(RoutineTables& tables, sqlite3_context* ctx, int argc, sqlite3_value** argv);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        RoutineTables& m_tables;
        sqlite3_context* m_ctx;
        int m_argument = -1; // the bound-parameter argument that carries the check
        std::uint64_t m_savedTrusted;
        bool m_savedChecked;
    };

    // Balances. Each answers true with the figures, or false when the caller must read the database.
    // The newest row of the warehouse up to the day (nullopt: the warehouse has none).
    bool balanceOfWarehouse(double material, const CalendarDay& at, double warehouse,
                            std::optional<WarehouseBalance>& out, bool& older);
    // Every warehouse the material has ledger rows in, in code order, with its newest row; `older`
    // when that row lies after the day (the caller then looks the warehouse up on its own).
    struct NewestRow {
        double warehouse;
        bool registered; // the warehouse has its row in ALMOXARIFADO
        double company;  // its company (a NULL company reads 0)
        bool older;
        double balance;
        double unitCost;
        const char* dateText; // 19 characters, as stored
    };
    template <typename Visit>
    bool forEachWarehouse(double material, const CalendarDay& at, Visit&& visit);

    // Sums over the ledger rows of the days from..to: entries and exits of the company's warehouses
    // (0: every registered warehouse), or exits of one warehouse (0: every warehouse).
    bool movementsOfCompany(double material, const CalendarDay& from, const CalendarDay& to, double company,
                            Movements& out);
    bool exitsOfWarehouse(double material, const CalendarDay& from, const CalendarDay& to, double warehouse,
                          double& out);

    // Open purchase orders of the material (company 0: every company).
    bool pendingOnOrders(double material, double company, double& out);
    // Open purchase requests up to the day, leaving one request out.
    bool pendingOnRequests(double material, double warehouse, double company, const CalendarDay& at, double year,
                           double number, double& out);

    // Drops everything (the connection is closing, or a test asks).
    void clear();

    // How many times each table was read since the connection opened (tests).
    struct Reads {
        int newest = 0, window = 0, orders = 0, requests = 0;
        int caughtUp = 0; // materials whose ledger rows were read again after a change
        int windowAhead = 0; // of `window`: rows read ahead on other connections, and taken
        int windowAheadRefused = 0; // rows read ahead that were not of this connection's data
    };
    const Reads& reads() const { return m_reads; }

    // A material code as the ledger stores it (nothing for a code no row can have, 5.5), and the
    // first and last instants of a day as YYYYMMDDhhmmss.
    static std::optional<std::int64_t> materialKey(double material);
    static std::int64_t endKey(const CalendarDay& d);

private:
    // A ledger row of the window. A material's rows are chained in the order they were read (by
    // day, then warehouse): the order a single call adds them in.
    struct Ledger {
        std::int64_t date;      // YYYYMMDDhhmmss
        std::int32_t warehouse; // index in m_windowWarehouses
        std::int32_t next;      // the material's next row, -1 at the end
        double entries;
        double exits;
    };
public:
    // (Public for the joining of a window read in halves, in RoutineTables.cpp.)
    static constexpr int kLedgerBlockShift = 14;
    struct WindowRead;

private:
    // The window's rows in blocks that never move (a large read touches its memory once).
    struct LedgerRows {
        static constexpr int kShift = kLedgerBlockShift;
        std::vector<std::unique_ptr<Ledger[]>> blocks;
        std::int32_t count = 0;
        Ledger& operator[](std::int32_t i) { return blocks[static_cast<size_t>(i) >> kShift][i & ((1 << kShift) - 1)]; }
        const Ledger& operator[](std::int32_t i) const {
            return blocks[static_cast<size_t>(i) >> kShift][i & ((1 << kShift) - 1)];
        }
        std::int32_t add(const Ledger& row);
    };
    // A warehouse the ledger rows read name, and its row in ALMOXARIFADO.
    struct WarehouseInfo {
        double code;
        bool registered;
        std::optional<double> company; // NULL: nullopt
    };
    struct Newest {
        std::int64_t warehouse;
        std::int64_t date;
        double balance;
        double unitCost;
        bool registered; // the warehouse has its row in ALMOXARIFADO
        double company;  // its company (NULL reads 0)
        char dateText[20]; // as stored, 'YYYY-MM-DD HH:MM:SS'
    };
    struct Order {
        double company;
        std::optional<double> quantity;
    };
    struct Request {
        std::optional<std::int64_t> warehouse;
        double company;
        double year;
        double number;
        std::optional<double> quantity;
    };
    // Where each material's rows are: a plain array over the codes when they are dense (the usual
    // case), a hash table otherwise.
    struct MaterialIndex {
        using Range = std::pair<std::uint32_t, std::uint32_t>; // [begin, end)
        std::int64_t base = 0;
        std::vector<Range> dense;
        std::unordered_map<std::int64_t, Range> sparse;
        // A material outside the dense array (one added by a later change) is in the hash table.
        Range find(std::int64_t material) const {
            if (!dense.empty()) {
                const std::int64_t i = material - base;
                if (i >= 0 && i < static_cast<std::int64_t>(dense.size()))
                    return dense[static_cast<size_t>(i)];
            }
            if (sparse.empty())
                return Range{0, 0};
            auto it = sparse.find(material);
            return it == sparse.end() ? Range{0, 0} : it->second;
        }
        void set(std::int64_t material, Range range) {
            const std::int64_t i = material - base;
            if (!dense.empty() && i >= 0 && i < static_cast<std::int64_t>(dense.size()))
                dense[static_cast<size_t>(i)] = range;
            else
                sparse[material] = range;
        }
    };
    template <typename Row>
    struct PerMaterial {
        bool built = false;
        bool failed = false;
        std::vector<Row> rows;
        MaterialIndex index;
        std::pair<const Row*, const Row*> of(std::int64_t material) const {
            const auto [begin, end] = index.find(material);
            return {rows.data() + begin, rows.data() + end};
        }
    };

    // Counts the call and says whether tables may serve it; drops them when the database moved.
    bool ready();
    // Counts a call whose version is checked; starts the read ahead when its time has come.
    bool countCall();
    // The change counters of the tables read (VERSAO_DADOS) and the schema's version.
    struct Counters {
        bool ok = false;
        std::int64_t schema = 0, ledger = 0, warehouses = 0, orders = 0, items = 0, requests = 0;
        std::optional<std::int64_t> lastChange; // newest entry of ALTERACAO_ESTOQUE (0: none; nothing: no list)
        bool operator==(const Counters&) const = default;
    };
    static Counters readCounters(sqlite3* db);
    Counters readCounters() { return readCounters(m_db); }
    void dropLedger();
    // Reads again the rows of the materials the ledger's list of changes names between the two
    // versions; false when it cannot (a gap in the list, the whole ledger rewritten, too many
    // materials): the caller then drops what was read.
    bool catchUpLedger(const Counters& before, const Counters& now);
    bool buildNewest();
    // The newest-balance row of a query whose columns from `column` on are warehouse, date,
    // balance and unit cost (false: not of the stored shape; the tables then give way).
    template <typename Query>
    bool newestFrom(const Query& q, int column, Newest& out) const;
    // The window's rows of the days from firstDay on (before untilDay when it is not 0) as one
    // read gives them; Ledger::warehouse indexes `warehouses` (codes, in the order the rows first
    // name them).
    static bool readWindow(sqlite3* db, std::int64_t firstDay, WindowRead& out, std::int64_t untilDay = 0);
    bool buildWindow(std::int64_t firstDay);
    // Reading the window ahead. A statement over the catalogue asks for it after its first few
    // thousand calls; from the first thousand on, two more connections on the same file read its
    // two halves of the days on two threads while this one goes on, and the halves are joined and
    // taken when the window is asked for if their change counters are this connection's (the same
    // data), else it is read here as before.
    struct ReadAhead;
    void startReadAhead();
    std::unique_ptr<WindowRead> takeReadAhead(); // waits for the threads; null when none were started
    std::unique_ptr<ReadAhead> m_readAhead;
    bool m_readAheadTried = false; // once per connection, until everything is dropped
    bool windowFrom(std::int64_t firstDay); // the rows from that day on are read (or false)
    // Adds up the material's window rows of the days from..to in their order (false: the window
    // cannot serve the call).
    template <typename Add>
    bool sumWindow(double material, const CalendarDay& from, const CalendarDay& to, Add&& add);
    // The material's first window row on or after the instant, and the row after one.
    const Ledger* firstRow(std::int64_t material, std::int64_t first) const;
    const Ledger* nextRow(const Ledger& r) const { return r.next < 0 ? nullptr : &m_window.rows[r.next]; }
    bool buildOrders();
    bool buildRequests(const std::string& endText);

    sqlite3* m_db;
    RoutineEvaluation m_mode = RoutineEvaluation::Adaptive;
    // Names one state of what was read and checked (never 0); a new one each time it changes.
    // `m_trusted`: the state the current call's statement execution was checked at (CallScope; 0:
    // none); `m_checked`: the current call checked the version in full.
    std::uint64_t m_epoch = 0;
    std::uint64_t m_trusted = 0;
    bool m_checked = false;
    void newEpoch();
    unsigned m_dataVersion = 0;
    sqlite3_int64 m_changes = -1;
    std::uint64_t m_calls = 0;
    Counters m_counters;
    Reads m_reads;

    bool loadWarehouses();

    PerMaterial<Newest> m_newest;
    bool m_warehousesLoaded = false;
    std::unordered_map<std::int64_t, std::optional<double>> m_warehouseCompany; // NULL company: nullopt
    std::int64_t m_caughtUpRows = 0; // rows added by catching up since the tables were read (the
                                     // rows they replaced stay unused until the next full read)

    struct Window {
        bool built = false;
        bool failed = false;
        LedgerRows rows;
        MaterialIndex index; // [first row, last row] of each material's chain
    } m_window;
    std::vector<WarehouseInfo> m_windowWarehouses;
    std::unordered_map<std::int64_t, std::int32_t> m_windowWarehouseIndex; // code -> m_windowWarehouses
    std::int32_t windowWarehouse(std::int64_t code);
    std::int64_t m_windowFrom = 0;        // first day (YYYYMMDD000000) of the rows read
    std::int64_t m_earliestAsked = 0;     // earliest first day asked under this version (0: none)
    std::uint64_t m_windowMisses = 0;     // calls that asked for earlier days than the rows read

    PerMaterial<Order> m_orders;
    PerMaterial<Request> m_requests;
    std::string m_requestsAt;
    int m_requestBuilds = 0;
};

template <typename Visit>
bool RoutineTables::forEachWarehouse(double material, const CalendarDay& at, Visit&& visit) {
    if (!ready() || (!m_newest.built && !buildNewest()))
        return false;
    const auto key = materialKey(material);
    if (!key)
        return true;
    const std::int64_t last = endKey(at);
    auto [begin, end] = m_newest.of(*key);
    for (const Newest* n = begin; n != end; ++n)
        visit(NewestRow{static_cast<double>(n->warehouse), n->registered, n->company, n->date > last, n->balance,
                        n->unitCost, n->dateText});
    return true;
}

} // namespace zavra::server
