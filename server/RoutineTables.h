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
// database as before. Nothing is used while the connection has a write transaction open, and
// everything is dropped when the database's data version or this connection's change count moves,
// so a writer (this connection or another one) is always seen.
//
// One per connection (ConnectionState); used on the thread that runs the connection's statements.
#include "server/CalendarDay.h"
#include "server/Server.h"

#include <sqlite3.h>

#include <cstdint>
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
    explicit RoutineTables(sqlite3* db) : m_db(db) {}

    void setMode(RoutineEvaluation mode) { m_mode = mode; }
    RoutineEvaluation mode() const { return m_mode; }

    // Balances. Each answers true with the figures, or false when the caller must read the database.
    // The newest row of the warehouse up to the day (nullopt: the warehouse has none).
    bool balanceOfWarehouse(double material, const CalendarDay& at, double warehouse,
                            std::optional<WarehouseBalance>& out, bool& older);
    // Every warehouse the material has ledger rows in, in code order, with the warehouse's company
    // (nullopt: the warehouse is not registered); `older` lists the warehouses whose newest row lies
    // after the day, which the caller looks up one by one.
    struct WarehouseOfMaterial {
        double warehouse;
        bool registered;  // the warehouse has its row in ALMOXARIFADO
        double company;   // its company (a NULL company reads 0)
        std::optional<WarehouseBalance> balance; // empty: the newest row lies after the day
    };
    bool warehousesOf(double material, const CalendarDay& at, std::vector<WarehouseOfMaterial>& out);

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

private:
    struct Ledger {
        std::int64_t date; // YYYYMMDDhhmmss
        std::int64_t warehouse;
        double entries;
        double exits;
    };
    struct Newest {
        std::int64_t warehouse;
        std::int64_t date;
        double balance;
        double unitCost;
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
    template <typename Row>
    struct PerMaterial {
        bool built = false;
        bool failed = false;
        std::vector<Row> rows;
        std::unordered_map<std::int64_t, std::pair<std::uint32_t, std::uint32_t>> ranges; // material -> [begin, end)
        std::pair<const Row*, const Row*> of(std::int64_t material) const;
    };

    // Counts the call and says whether tables may serve it; drops them when the database moved.
    bool ready();
    bool buildNewest();
    bool buildWindow(std::int64_t firstDay);
    bool windowFrom(std::int64_t firstDay); // the rows from that day on are read (or false)
    bool buildOrders();
    bool buildRequests(const std::string& endText);

    sqlite3* m_db;
    RoutineEvaluation m_mode = RoutineEvaluation::Adaptive;
    unsigned m_dataVersion = 0;
    sqlite3_int64 m_changes = -1;
    std::uint64_t m_calls = 0;

    bool loadWarehouses();

    PerMaterial<Newest> m_newest;
    bool m_warehousesLoaded = false;
    std::unordered_map<std::int64_t, std::optional<double>> m_warehouseCompany; // NULL company: nullopt

    PerMaterial<Ledger> m_window;
    std::int64_t m_windowFrom = 0;        // first day (YYYYMMDD000000) of the rows read
    std::int64_t m_earliestAsked = 0;     // earliest first day asked under this version (0: none)
    std::uint64_t m_windowMisses = 0;     // calls that asked for earlier days than the rows read

    PerMaterial<Order> m_orders;
    PerMaterial<Request> m_requests;
    std::string m_requestsAt;
    int m_requestBuilds = 0;
};

} // namespace zavra::server
