#include "server/RoutineTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zavra::server {

namespace {

// Calls under one database version before the tables are read. A statement over the catalogue
// passes it within its first few hundred rows; a window opening one line at a time does not, and
// keeps reading only what it needs.
constexpr std::uint64_t kAdaptiveCalls = 4096;

// A prepared statement of a build, finalized at the end of the scope.
class Scan {
public:
    Scan(sqlite3* db, const char* sql) { m_ok = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK; }
    ~Scan() { sqlite3_finalize(m_stmt); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;
    bool ok() const { return m_ok; }
    void bind(int i, const std::string& text) {
        sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // True on a row; false at the end, and on an error (`failed` tells).
    bool next() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        m_ok = m_ok && rc == SQLITE_DONE;
        return false;
    }
    bool failed() const { return !m_ok; }
    int type(int c) const { return sqlite3_column_type(m_stmt, c); }
    bool isInteger(int c) const { return type(c) == SQLITE_INTEGER; }
    bool isNumber(int c) const { return type(c) == SQLITE_INTEGER || type(c) == SQLITE_FLOAT; }
    std::int64_t integer(int c) const { return sqlite3_column_int64(m_stmt, c); }
    double real(int c) const { return sqlite3_column_double(m_stmt, c); }
    const char* text(int c) const { return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c)); }
    int bytes(int c) const { return sqlite3_column_bytes(m_stmt, c); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_ok = false;
};

// The stored date 'YYYY-MM-DD HH:MM:SS' as YYYYMMDDhhmmss: ordered as the texts are. Nothing for
// any other shape (the tables then give way to single calls, which compare the texts themselves).
std::optional<std::int64_t> dateKey(const char* t, int bytes) {
    if (!t || bytes != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    std::int64_t key = 0;
    for (int i = 0; i < 19; ++i) {
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16)
            continue;
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        key = key * 10 + (t[i] - '0');
    }
    return key;
}

std::int64_t dayKey(const CalendarDay& d) {
    return (static_cast<std::int64_t>(d.year()) * 10000 + d.month() * 100 + d.day()) * 1000000;
}
std::int64_t startKey(const CalendarDay& d) { return dayKey(d); }
std::int64_t endKey(const CalendarDay& d) { return dayKey(d) + 235959; }

// A material code as the ledger stores it; nothing for a code no row can have (5.5).
std::optional<std::int64_t> materialKey(double m) {
    if (!std::isfinite(m) || std::trunc(m) != m || std::fabs(m) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(m);
}

// Groups rows read in some order by material, keeping that order within each material.
template <typename Row>
void groupByMaterial(std::vector<std::pair<std::int64_t, Row>>& read, std::vector<Row>& rows,
                     std::unordered_map<std::int64_t, std::pair<std::uint32_t, std::uint32_t>>& ranges) {
    ranges.clear();
    for (const auto& [material, row] : read)
        ++ranges[material].second; // count
    std::uint32_t next = 0;
    for (auto& [material, range] : ranges) { // counts become [begin, begin) to be filled
        const std::uint32_t count = range.second;
        range = {next, next};
        next += count;
    }
    rows.resize(read.size());
    for (auto& [material, row] : read) {
        auto& range = ranges[material];
        rows[range.second++] = std::move(row);
    }
    read.clear();
    read.shrink_to_fit();
}

} // namespace

template <typename Row>
std::pair<const Row*, const Row*> RoutineTables::PerMaterial<Row>::of(std::int64_t material) const {
    auto it = ranges.find(material);
    if (it == ranges.end())
        return {nullptr, nullptr};
    return {rows.data() + it->second.first, rows.data() + it->second.second};
}

void RoutineTables::clear() {
    m_calls = 0;
    m_newest = {};
    m_warehousesLoaded = false;
    m_warehouseCompany.clear();
    m_window = {};
    m_windowFrom = 0;
    m_earliestAsked = 0;
    m_windowMisses = 0;
    m_orders = {};
    m_requests = {};
    m_requestsAt.clear();
    m_requestBuilds = 0;
}

bool RoutineTables::ready() {
    if (m_mode == RoutineEvaluation::OneCallAtATime)
        return false;
    // This connection's own writes, before they are committed, are not in the data version.
    if (sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE)
        return false;
    unsigned version = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return false;
    const sqlite3_int64 changes = sqlite3_total_changes64(m_db);
    if (version != m_dataVersion || changes != m_changes) {
        clear();
        m_dataVersion = version;
        m_changes = changes;
    }
    ++m_calls;
    return m_mode == RoutineEvaluation::SetAtATime || m_calls > kAdaptiveCalls;
}

bool RoutineTables::loadWarehouses() {
    if (m_warehousesLoaded)
        return true;
    Scan q(m_db, "SELECT CODIGO_ALMOXARIFADO, CODIGO_EMPRESA FROM ALMOXARIFADO");
    if (!q.ok())
        return false;
    m_warehouseCompany.clear();
    while (q.next()) {
        if (!q.isInteger(0))
            return false;
        m_warehouseCompany[q.integer(0)] = q.type(1) == SQLITE_NULL ? std::nullopt : std::optional<double>(q.real(1));
    }
    m_warehousesLoaded = !q.failed();
    return m_warehousesLoaded;
}

bool RoutineTables::buildNewest() {
    if (m_newest.failed || !loadWarehouses())
        return false;
    m_newest.failed = true; // until it is read whole
    Scan q(m_db, "SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO FROM ULTIMO_SALDO_ESTOQUE"
                 " ORDER BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO");
    if (!q.ok())
        return false; // a file of an older version: no newest-row table
    std::vector<std::pair<std::int64_t, Newest>> read;
    while (q.next()) {
        const auto date = dateKey(q.text(2), q.bytes(2));
        if (!q.isInteger(0) || !q.isInteger(1) || !date || !q.isNumber(3) || !q.isNumber(4))
            return false;
        Newest n{q.integer(1), *date, q.real(3), q.real(4), {}};
        std::memcpy(n.dateText, q.text(2), 19);
        n.dateText[19] = '\0';
        read.emplace_back(q.integer(0), n);
    }
    if (q.failed())
        return false;
    groupByMaterial(read, m_newest.rows, m_newest.ranges);
    m_newest.failed = false;
    m_newest.built = true;
    return true;
}

bool RoutineTables::buildWindow(std::int64_t firstDay) {
    if (!loadWarehouses())
        return false;
    m_window = {};
    m_window.failed = true;
    // The day index gives the rows in (day, material, warehouse) order: per material, the order a
    // single call reads them in through the primary key.
    Scan q(m_db, "SELECT CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, QUANTIDADE_ENTRADA, QUANTIDADE_SAIDA"
                 "  FROM CONTA_CORRENTE_ESTOQUE WHERE DATA_SALDO >= ?1"
                 " ORDER BY DATA_SALDO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO");
    if (!q.ok())
        return false;
    const CalendarDay first(static_cast<int>(firstDay / 10000000000), static_cast<int>(firstDay / 100000000 % 100),
                            static_cast<int>(firstDay / 1000000 % 100));
    q.bind(1, first.startText());
    std::vector<std::pair<std::int64_t, Ledger>> read;
    while (q.next()) {
        const auto date = dateKey(q.text(1), q.bytes(1));
        if (!q.isInteger(0) || !date || !q.isInteger(2) || !q.isNumber(3) || !q.isNumber(4))
            return false;
        read.emplace_back(q.integer(0), Ledger{*date, q.integer(2), q.real(3), q.real(4)});
    }
    if (q.failed())
        return false;
    groupByMaterial(read, m_window.rows, m_window.ranges);
    m_windowFrom = firstDay;
    m_windowMisses = 0;
    m_window.failed = false;
    m_window.built = true;
    return true;
}

bool RoutineTables::buildOrders() {
    if (m_orders.failed)
        return false;
    m_orders.failed = true;
    // Per material in the order of its items (the material index keeps them by item number).
    Scan q(m_db, "SELECT I.CODIGO_MATERIAL, O.CODIGO_EMPRESA, MAX(I.QUANTIDADE - IFNULL(I.QUANTIDADE_RECEBIDA, 0), 0)"
                 "  FROM ITEM_ORDEM_COMPRA I CROSS JOIN ORDEM_COMPRA O"
                 " WHERE O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA"
                 "   AND O.SITUACAO = 'A'"
                 " ORDER BY I.CODIGO_MATERIAL, I.ID_ITEM_COMPRA");
    if (!q.ok())
        return false;
    std::vector<std::pair<std::int64_t, Order>> read;
    while (q.next()) {
        if (!q.isInteger(0) || !q.isNumber(1))
            return false;
        read.emplace_back(q.integer(0), Order{q.real(1), q.type(2) == SQLITE_NULL ? std::nullopt
                                                                                  : std::optional<double>(q.real(2))});
    }
    if (q.failed())
        return false;
    groupByMaterial(read, m_orders.rows, m_orders.ranges);
    m_orders.failed = false;
    m_orders.built = true;
    return true;
}

bool RoutineTables::buildRequests(const std::string& endText) {
    m_requests = {};
    m_requestsAt = endText;
    m_requests.failed = true;
    ++m_requestBuilds;
    // Per material in the order of the material index: by day, then as they were stored.
    Scan q(m_db, "SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, ANO_SOLICITACAO, NUMERO_SOLICITACAO,"
                 "       MAX(QUANTIDADE - CASE WHEN DATA_BAIXA IS NOT NULL AND DATA_BAIXA <= ?1"
                 "                             THEN IFNULL(QUANTIDADE_BAIXADA, QUANTIDADE) ELSE 0 END, 0)"
                 "  FROM SOLICITACAO_COMPRA"
                 " WHERE DATA <= ?1 AND APROVADO IN ('S', 'P') AND ID_ITEM_COMPRA IS NULL"
                 " ORDER BY CODIGO_MATERIAL, DATA, ROWID");
    if (!q.ok())
        return false;
    q.bind(1, endText);
    std::vector<std::pair<std::int64_t, Request>> read;
    while (q.next()) {
        if (!q.isInteger(0) || !q.isNumber(2) || !q.isNumber(3) || !q.isNumber(4))
            return false;
        Request r;
        r.warehouse = q.type(1) == SQLITE_NULL ? std::nullopt : std::optional<double>(q.real(1));
        r.company = q.real(2);
        r.year = q.real(3);
        r.number = q.real(4);
        r.quantity = q.type(5) == SQLITE_NULL ? std::nullopt : std::optional<double>(q.real(5));
        read.emplace_back(q.integer(0), r);
    }
    if (q.failed())
        return false;
    groupByMaterial(read, m_requests.rows, m_requests.ranges);
    m_requests.failed = false;
    m_requests.built = true;
    return true;
}

bool RoutineTables::balanceOfWarehouse(double material, const CalendarDay& at, double warehouse,
                                       std::optional<WarehouseBalance>& out, bool& older) {
    if (!ready() || (!m_newest.built && !buildNewest()))
        return false;
    out.reset();
    older = false;
    const auto key = materialKey(material);
    if (!key)
        return true;
    auto [begin, end] = m_newest.of(*key);
    for (const Newest* n = begin; n != end; ++n) {
        if (static_cast<double>(n->warehouse) != warehouse)
            continue;
        if (n->date > endKey(at))
            older = true;
        else
            out = WarehouseBalance{static_cast<double>(n->warehouse), n->balance, n->unitCost, n->dateText};
        return true;
    }
    return true;
}

bool RoutineTables::warehousesOf(double material, const CalendarDay& at, std::vector<WarehouseOfMaterial>& out) {
    if (!ready() || (!m_newest.built && !buildNewest()))
        return false;
    out.clear();
    const auto key = materialKey(material);
    if (!key)
        return true;
    const std::int64_t last = endKey(at);
    auto [begin, end] = m_newest.of(*key);
    for (const Newest* n = begin; n != end; ++n) {
        WarehouseOfMaterial w{static_cast<double>(n->warehouse), false, 0, std::nullopt};
        auto it = m_warehouseCompany.find(n->warehouse);
        if (it != m_warehouseCompany.end()) {
            w.registered = true;
            w.company = it->second.value_or(0.0);
        }
        if (n->date <= last)
            w.balance = WarehouseBalance{w.warehouse, n->balance, n->unitCost, n->dateText};
        out.push_back(std::move(w));
    }
    return true;
}

bool RoutineTables::windowFrom(std::int64_t first) {
    if (m_window.built && first >= m_windowFrom)
        return true;
    if (m_window.failed)
        return false;
    // A call for earlier days than the rows read goes to the database; when many do, the rows are
    // read again from the earliest day asked.
    if (m_window.built && ++m_windowMisses <= kAdaptiveCalls && m_mode != RoutineEvaluation::SetAtATime)
        return false;
    return buildWindow(m_earliestAsked);
}

bool RoutineTables::movementsOfCompany(double material, const CalendarDay& from, const CalendarDay& to, double company,
                                       Movements& out) {
    const bool go = ready();
    const std::int64_t first = startKey(from);
    if (m_earliestAsked == 0 || first < m_earliestAsked)
        m_earliestAsked = first;
    if (!go)
        return false;
    if (!windowFrom(first))
        return false;
    out = {};
    const auto key = materialKey(material);
    if (!key)
        return true;
    const std::int64_t last = endKey(to);
    auto [begin, end] = m_window.of(*key);
    const Ledger* r = std::lower_bound(begin, end, first, [](const Ledger& l, std::int64_t d) { return l.date < d; });
    for (; r != end && r->date <= last; ++r) {
        auto it = m_warehouseCompany.find(r->warehouse);
        if (it == m_warehouseCompany.end())
            continue; // a warehouse without its row joins nothing
        if (company != 0 && !(it->second && *it->second == company))
            continue;
        out.entries += r->entries;
        out.exits += r->exits;
    }
    return true;
}

bool RoutineTables::exitsOfWarehouse(double material, const CalendarDay& from, const CalendarDay& to, double warehouse,
                                     double& out) {
    const bool go = ready();
    const std::int64_t first = startKey(from);
    if (m_earliestAsked == 0 || first < m_earliestAsked)
        m_earliestAsked = first;
    if (!go)
        return false;
    if (!windowFrom(first))
        return false;
    out = 0;
    const auto key = materialKey(material);
    if (!key)
        return true;
    const std::int64_t last = endKey(to);
    auto [begin, end] = m_window.of(*key);
    const Ledger* r = std::lower_bound(begin, end, first, [](const Ledger& l, std::int64_t d) { return l.date < d; });
    for (; r != end && r->date <= last; ++r)
        if (warehouse == 0 || static_cast<double>(r->warehouse) == warehouse)
            out += r->exits;
    return true;
}

bool RoutineTables::pendingOnOrders(double material, double company, double& out) {
    if (!ready() || (!m_orders.built && !buildOrders()))
        return false;
    out = 0;
    const auto key = materialKey(material);
    if (!key)
        return true;
    auto [begin, end] = m_orders.of(*key);
    for (const Order* o = begin; o != end; ++o)
        if (o->quantity && (company == 0 || o->company == company))
            out += *o->quantity;
    return true;
}

bool RoutineTables::pendingOnRequests(double material, double warehouse, double company, const CalendarDay& at,
                                      double year, double number, double& out) {
    if (!ready())
        return false;
    const std::string last = at.endText();
    if (!m_requests.built || m_requestsAt != last) {
        // Statements ask for one day at a time; a caller that keeps changing it reads the database.
        if ((m_requestsAt == last && m_requests.failed) || m_requestBuilds >= 4 || !buildRequests(last))
            return false;
    }
    out = 0;
    const auto key = materialKey(material);
    if (!key)
        return true;
    auto [begin, end] = m_requests.of(*key);
    for (const Request* r = begin; r != end; ++r) {
        if (!r->quantity)
            continue;
        if (warehouse != 0 && !(r->warehouse && *r->warehouse == warehouse))
            continue;
        if (company != 0 && r->company != company)
            continue;
        if (r->year == year && r->number == number)
            continue;
        out += *r->quantity;
    }
    return true;
}

} // namespace zavra::server
