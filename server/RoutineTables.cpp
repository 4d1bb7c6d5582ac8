#include "server/RoutineTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <tuple>
#include <limits>

namespace zavra::server {

namespace {

// Calls under one database version before the tables are read. A statement over the catalogue
// passes it within its first few hundred rows; a window opening one line at a time does not, and
// keeps reading only what it needs.
constexpr std::uint64_t kAdaptiveCalls = 4096;
// Calls after which the ledger window is read ahead on a second connection (startReadAhead).
constexpr std::uint64_t kReadAheadCalls = 1024;

// Catching up with the ledger's changes: at most this many materials (each is two indexed reads),
// and at most this many entries of the list read; past either, everything is read again.
constexpr size_t kMaxMaterialsCaughtUp = 2048;
constexpr std::int64_t kMaxChangesRead = 65536;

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
    void bind(int i, std::int64_t value) { sqlite3_bind_int64(m_stmt, i, value); }
    // Ready to run again (the bindings stay).
    void reset() {
        sqlite3_reset(m_stmt);
        m_ok = m_stmt != nullptr;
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
CalendarDay dayOfKey(std::int64_t key) {
    return CalendarDay(static_cast<int>(key / 10000000000), static_cast<int>(key / 100000000 % 100),
                       static_cast<int>(key / 1000000 % 100));
}

// The index of rows read grouped by material: `ranges` holds (material, first, end) in reading order.
template <typename Index>
void indexRanges(const std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>>& ranges, Index& index) {
    index = {};
    if (ranges.empty())
        return;
    std::int64_t low = std::get<0>(ranges.front()), high = low;
    for (const auto& r : ranges) {
        low = std::min(low, std::get<0>(r));
        high = std::max(high, std::get<0>(r));
    }
    // Dense when the codes span little more than the materials, or few enough codes that the array
    // stays small (a quarter of a million codes: 2 MB); a hash table for scattered codes. The open
    // orders and requests name a few thousand materials spread over the whole catalogue: an array
    // lookup there is a fraction of a hash lookup.
    if (static_cast<std::uint64_t>(high - low) <= 4 * ranges.size() + (1u << 18)) {
        index.base = low;
        index.dense.assign(static_cast<size_t>(high - low + 1), {0, 0});
        for (const auto& [material, begin, end] : ranges)
            index.dense[static_cast<size_t>(material - low)] = {begin, end};
    } else {
        index.sparse.reserve(ranges.size());
        for (const auto& [material, begin, end] : ranges)
            index.sparse[material] = {begin, end};
    }
}

// Rows read in material order: each material's rows are one run.
template <typename Row>
class Grouped {
public:
    // `expected`: about how many rows come, so that the rows are not copied as they grow.
    explicit Grouped(std::vector<Row>& rows, size_t expected = 0) : m_rows(rows) {
        m_rows.clear();
        m_rows.reserve(expected);
        m_ranges.reserve(expected);
    }
    // False when the material comes out of order (the caller gives up on the tables).
    bool add(std::int64_t material, Row row) {
        if (m_ranges.empty() || std::get<0>(m_ranges.back()) != material) {
            if (!m_ranges.empty() && std::get<0>(m_ranges.back()) > material)
                return false;
            m_ranges.emplace_back(material, static_cast<std::uint32_t>(m_rows.size()), static_cast<std::uint32_t>(m_rows.size()));
        }
        m_rows.push_back(std::move(row));
        std::get<2>(m_ranges.back()) = static_cast<std::uint32_t>(m_rows.size());
        return true;
    }
    template <typename Index>
    void finish(Index& index) {
        indexRanges(m_ranges, index);
    }

private:
    std::vector<Row>& m_rows;
    std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>> m_ranges;
};

} // namespace

std::optional<std::int64_t> RoutineTables::materialKey(double m) {
    if (!std::isfinite(m) || std::trunc(m) != m || std::fabs(m) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(m);
}

std::int64_t RoutineTables::endKey(const CalendarDay& d) { return dayKey(d) + 235959; }

void RoutineTables::dropLedger() {
    m_newest = {};
    m_warehousesLoaded = false;
    m_warehouseCompany.clear();
    m_window.built = m_window.failed = false;
    m_window.rows = {};
    m_window.index = {};
    m_windowWarehouses.clear();
    m_windowWarehouseIndex.clear();
    m_windowFrom = 0;
    m_windowMisses = 0;
    m_caughtUpRows = 0;
}

RoutineTables::Counters RoutineTables::readCounters(sqlite3* db) {
    Counters c;
    {
        Scan q(db, "PRAGMA schema_version");
        if (!q.ok() || !q.next())
            return c;
        c.schema = q.integer(0);
    }
    Scan q(db, "SELECT NOME, VERSAO FROM VERSAO_DADOS");
    if (!q.ok())
        return c; // a file of an older version: every change drops everything
    int found = 0;
    while (q.next()) {
        const std::string name = q.text(0) ? q.text(0) : "";
        std::int64_t* counter = name == "CONTA_CORRENTE_ESTOQUE" ? &c.ledger
                                : name == "ALMOXARIFADO"         ? &c.warehouses
                                : name == "ORDEM_COMPRA"         ? &c.orders
                                : name == "ITEM_ORDEM_COMPRA"    ? &c.items
                                : name == "SOLICITACAO_COMPRA"   ? &c.requests
                                                                 : nullptr;
        if (counter) {
            *counter = q.integer(1);
            ++found;
        }
    }
    c.ok = !q.failed() && found == 5;
    Scan changes(db, "SELECT MAX(SEQUENCIA) FROM ALTERACAO_ESTOQUE");
    if (changes.ok() && changes.next())
        c.lastChange = changes.isInteger(0) ? changes.integer(0) : 0; // a file of version 3 has no list
    return c;
}

void RoutineTables::newEpoch() {
    // Process-wide, so no two states of any connection share a name.
    static std::atomic<std::uint64_t> next{0};
    m_epoch = ++next;
}

namespace {
void* epochToken(std::uint64_t epoch) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(epoch)); }
} // namespace

RoutineTables::CallScope::CallScope(RoutineTables& tables, sqlite3_context* ctx, int argc, sqlite3_value** argv)
    : m_tables(tables), m_ctx(ctx), m_savedTrusted(tables.m_trusted), m_savedChecked(tables.m_checked) {
    tables.m_trusted = 0;
    tables.m_checked = false;
    for (int i = 0; i < argc; ++i) {
        // A bound parameter is the same through the whole execution: SQLite keeps its auxiliary data.
        if (sqlite3_value_frombind(argv[i])) {
            m_argument = i;
            if (sqlite3_get_auxdata(ctx, i) == epochToken(tables.m_epoch))
                tables.m_trusted = tables.m_epoch;
            break;
        }
    }
}

RoutineTables::CallScope::~CallScope() {
    if (m_argument >= 0 && m_tables.m_checked && m_tables.m_trusted != m_tables.m_epoch)
        sqlite3_set_auxdata(m_ctx, m_argument, epochToken(m_tables.m_epoch), nullptr);
    m_tables.m_trusted = m_savedTrusted;
    m_tables.m_checked = m_savedChecked;
}

void RoutineTables::clear() {
    newEpoch();
    takeReadAhead(); // what it read may be of another version
    m_readAheadTried = false;
    m_calls = 0;
    m_counters = {};
    dropLedger();
    m_earliestAsked = 0;
    m_orders = {};
    m_requests = {};
    m_requestsAt.clear();
    m_requestBuilds = 0;
}

bool RoutineTables::ready() {
    if (m_mode == RoutineEvaluation::OneCallAtATime)
        return false;
    if (m_trusted == m_epoch && sqlite3_total_changes64(m_db) == m_changes)
        return countCall(); // checked earlier in this execution
    // This connection's own writes, before they are committed, are not in the data version.
    if (sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE)
        return false;
    unsigned version = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return false;
    const sqlite3_int64 changes = sqlite3_total_changes64(m_db);
    if (version != m_dataVersion || changes != m_changes) {
        // The database moved: keep what was read of the tables that did not change.
        const Counters now = readCounters();
        if (!now.ok || !m_counters.ok || now.schema != m_counters.schema) {
            clear();
        } else {
            if (now.warehouses != m_counters.warehouses)
                dropLedger();
            else if (now.ledger != m_counters.ledger && !catchUpLedger(m_counters, now))
                dropLedger();
            if (now.orders != m_counters.orders || now.items != m_counters.items)
                m_orders = {};
            if (now.requests != m_counters.requests) {
                m_requests = {};
                m_requestsAt.clear();
                m_requestBuilds = 0;
            }
        }
        m_counters = now;
        m_dataVersion = version;
        m_changes = changes;
        newEpoch();
    }
    m_checked = true;
    return countCall();
}

bool RoutineTables::countCall() {
    ++m_calls;
    if (m_calls >= kReadAheadCalls && !m_readAheadTried && m_mode == RoutineEvaluation::Adaptive && !m_window.built &&
        !m_window.failed && m_earliestAsked != 0)
        startReadAhead();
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

template <typename Query>
bool RoutineTables::newestFrom(const Query& q, int column, Newest& out) const {
    const auto date = dateKey(q.text(column + 1), q.bytes(column + 1));
    if (!q.isInteger(column) || !date || !q.isNumber(column + 2) || !q.isNumber(column + 3))
        return false;
    const auto company = m_warehouseCompany.find(q.integer(column));
    const bool registered = company != m_warehouseCompany.end();
    out = Newest{q.integer(column), *date, q.real(column + 2), q.real(column + 3), registered,
                 registered ? company->second.value_or(0.0) : 0.0, {}};
    std::memcpy(out.dateText, q.text(column + 1), 19);
    out.dateText[19] = '\0';
    return true;
}

bool RoutineTables::buildNewest() {
    if (m_newest.failed || !loadWarehouses())
        return false;
    m_newest.failed = true; // until it is read whole
    ++m_reads.newest;
    Scan q(m_db, "SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO FROM ULTIMO_SALDO_ESTOQUE"
                 " ORDER BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO");
    if (!q.ok())
        return false; // a file of an older version: no newest-row table
    // Counted first (the same pages the read takes next): the table of a large catalogue grown by
    // doubling would be copied and its fresh memory touched about twice over.
    size_t expected = 0;
    {
        Scan count(m_db, "SELECT COUNT(*) FROM ULTIMO_SALDO_ESTOQUE");
        if (count.ok() && count.next() && count.isInteger(0) && count.integer(0) > 0)
            expected = static_cast<size_t>(std::min<std::int64_t>(count.integer(0), std::int64_t(1) << 26));
    }
    Grouped<Newest> read(m_newest.rows, expected);
    while (q.next()) {
        Newest n;
        if (!q.isInteger(0) || !newestFrom(q, 1, n) || !read.add(q.integer(0), n))
            return false;
    }
    if (q.failed())
        return false;
    read.finish(m_newest.index);
    m_newest.failed = false;
    m_newest.built = true;
    return true;
}

std::int32_t RoutineTables::LedgerRows::add(const Ledger& row) {
    const std::int32_t i = count++;
    if ((i & ((1 << kShift) - 1)) == 0)
        blocks.push_back(std::make_unique_for_overwrite<Ledger[]>(size_t(1) << kShift));
    (*this)[i] = row;
    return i;
}

struct RoutineTables::WindowRead {
    std::int64_t firstDay = 0;
    LedgerRows rows;
    // (material, first row, last row + 1) of each material's chain
    std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>> ranges;
    std::vector<std::int64_t> warehouses;
    Counters counters; // read ahead: the counters of the moment the rows were read
    bool ok = false;
};

struct RoutineTables::ReadAhead {
    // The days from the first one up to a middle day, and the days from it on, each read on a
    // connection and a thread of its own.
    std::vector<std::unique_ptr<WindowRead>> parts;
    std::vector<std::thread> threads;
};

namespace {

// Adds the rows of `later` (read from the day `earlier`'s rows end) after those of `earlier`: the
// same rows, chains and order as one read of both.
void appendWindow(RoutineTables::WindowRead& earlier, RoutineTables::WindowRead&& later);

} // namespace

RoutineTables::RoutineTables(sqlite3* db) : m_db(db) { newEpoch(); }

RoutineTables::~RoutineTables() { takeReadAhead(); }

bool RoutineTables::readWindow(sqlite3* db, std::int64_t firstDay, WindowRead& out, std::int64_t untilDay) {
    out.firstDay = firstDay;
    // The day index gives the rows in (day, material, warehouse) order: chained per material, the
    // order a single call reads them in through the primary key.
    const std::string sql =
        std::string("SELECT CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, QUANTIDADE_ENTRADA, QUANTIDADE_SAIDA"
                    "  FROM CONTA_CORRENTE_ESTOQUE WHERE DATA_SALDO >= ?1") +
        (untilDay != 0 ? " AND DATA_SALDO < ?2" : "") + " ORDER BY DATA_SALDO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO";
    Scan q(db, sql.c_str());
    if (!q.ok())
        return false;
    q.bind(1, dayOfKey(firstDay).startText());
    if (untilDay != 0)
        q.bind(2, dayOfKey(untilDay).startText());
    // Each material's chain (first row, last row): an array over the ledger's material codes when
    // they are dense, a hash table otherwise.
    std::int64_t low = 0, high = -1;
    {
        // Two subqueries: each is one seek at an end of the primary key (together they would scan).
        Scan bounds(db, "SELECT (SELECT MIN(CODIGO_MATERIAL) FROM CONTA_CORRENTE_ESTOQUE),"
                        "       (SELECT MAX(CODIGO_MATERIAL) FROM CONTA_CORRENTE_ESTOQUE)");
        if (!bounds.ok() || !bounds.next())
            return false;
        if (bounds.isInteger(0) && bounds.isInteger(1)) {
            low = bounds.integer(0);
            high = bounds.integer(1);
        }
    }
    const bool dense = high >= low && static_cast<std::uint64_t>(high - low) < (std::uint64_t(1) << 22);
    std::vector<std::pair<std::int32_t, std::int32_t>> denseChains(dense ? static_cast<size_t>(high - low + 1) : 0,
                                                                   {-1, -1});
    std::unordered_map<std::int64_t, std::pair<std::int32_t, std::int32_t>> sparseChains;
    auto chainOf = [&](std::int64_t material) -> std::pair<std::int32_t, std::int32_t>& {
        if (dense && material >= low && material <= high)
            return denseChains[static_cast<size_t>(material - low)];
        return sparseChains.try_emplace(material, -1, -1).first->second;
    };
    std::unordered_map<std::int64_t, std::int32_t> warehouseIndex;
    // Rows come day by day: the day's text is read once per day, the warehouse once per code.
    char lastText[19] = {};
    std::int64_t lastDate = -1, lastWarehouse = std::numeric_limits<std::int64_t>::min();
    std::int32_t lastIndex = -1;
    LedgerRows& rows = out.rows;
    while (q.next()) {
        if (!q.isInteger(0) || !q.isInteger(2) || !q.isNumber(3) || !q.isNumber(4))
            return false;
        const char* text = q.text(1);
        if (lastDate < 0 || q.bytes(1) != 19 || std::memcmp(text, lastText, 19) != 0) {
            const auto date = dateKey(text, q.bytes(1));
            if (!date)
                return false;
            lastDate = *date;
            std::memcpy(lastText, text, 19);
        }
        const std::int64_t warehouse = q.integer(2);
        if (warehouse != lastWarehouse) {
            lastWarehouse = warehouse;
            auto [it, added] = warehouseIndex.try_emplace(warehouse, static_cast<std::int32_t>(out.warehouses.size()));
            if (added)
                out.warehouses.push_back(warehouse);
            lastIndex = it->second;
        }
        if (rows.count == std::numeric_limits<std::int32_t>::max())
            return false;
        const std::int32_t i = rows.add(Ledger{lastDate, lastIndex, -1, q.real(3), q.real(4)});
        auto& chain = chainOf(q.integer(0));
        if (chain.first < 0)
            chain.first = i;
        else
            rows[chain.second].next = i;
        chain.second = i;
    }
    if (q.failed())
        return false;
    // (first row, last row + 1): never (0, 0), which reads as no rows
    auto& ranges = out.ranges;
    auto addRange = [&](std::int64_t material, const std::pair<std::int32_t, std::int32_t>& chain) {
        if (chain.first >= 0)
            ranges.emplace_back(material, static_cast<std::uint32_t>(chain.first), static_cast<std::uint32_t>(chain.second) + 1);
    };
    for (size_t m = 0; m < denseChains.size(); ++m)
        addRange(low + static_cast<std::int64_t>(m), denseChains[m]);
    for (const auto& [material, chain] : sparseChains)
        addRange(material, chain);
    out.ok = true;
    return true;
}

namespace {

void appendWindow(RoutineTables::WindowRead& earlier, RoutineTables::WindowRead&& later) {
    auto& rows = earlier.rows;
    // The later rows keep their blocks: the earlier ones end at a block's end (rows past their
    // count are in no chain).
    constexpr std::int32_t kBlock = std::int32_t(1) << RoutineTables::kLedgerBlockShift;
    const std::int32_t offset = static_cast<std::int32_t>(rows.blocks.size()) * kBlock;
    std::vector<std::int32_t> warehouse(later.warehouses.size());
    for (size_t w = 0; w < later.warehouses.size(); ++w) {
        auto at = std::find(earlier.warehouses.begin(), earlier.warehouses.end(), later.warehouses[w]);
        if (at == earlier.warehouses.end())
            at = earlier.warehouses.insert(at, later.warehouses[w]);
        warehouse[w] = static_cast<std::int32_t>(at - earlier.warehouses.begin());
    }
    for (auto& block : later.rows.blocks)
        rows.blocks.push_back(std::move(block));
    rows.count = offset + later.rows.count;
    for (std::int32_t i = offset; i < rows.count; ++i) {
        auto& r = rows[i];
        r.warehouse = warehouse[static_cast<size_t>(r.warehouse)];
        if (r.next >= 0)
            r.next += offset;
    }
    // Each material's earlier chain goes on into its later one.
    std::unordered_map<std::int64_t, size_t> position;
    position.reserve(earlier.ranges.size());
    for (size_t i = 0; i < earlier.ranges.size(); ++i)
        position.emplace(std::get<0>(earlier.ranges[i]), i);
    for (const auto& [material, first, end] : later.ranges) {
        const auto from = first + static_cast<std::uint32_t>(offset), to = end + static_cast<std::uint32_t>(offset);
        if (auto at = position.find(material); at != position.end()) {
            auto& [m, firstEarlier, endEarlier] = earlier.ranges[at->second];
            rows[static_cast<std::int32_t>(endEarlier) - 1].next = static_cast<std::int32_t>(from);
            endEarlier = to;
        } else {
            earlier.ranges.emplace_back(material, from, to);
        }
    }
}

} // namespace

void RoutineTables::startReadAhead() {
    m_readAheadTried = true;
    const char* file = sqlite3_db_filename(m_db, "main");
    if (!file || !*file || m_readAhead)
        return; // a database in memory has no second connection
    const std::int64_t firstDay = m_earliestAsked;
    // Two halves of the days, from the first one asked to the ledger's newest (one seek of the
    // day index): two threads read them while this one waits for them.
    std::vector<std::pair<std::int64_t, std::int64_t>> days{{firstDay, 0}};
    {
        Scan newest(m_db, "SELECT MAX(DATA_SALDO) FROM CONTA_CORRENTE_ESTOQUE");
        if (newest.ok() && newest.next() && newest.type(0) == SQLITE_TEXT)
            if (const auto last = dateKey(newest.text(0), newest.bytes(0))) {
                const std::int64_t from = dayOfKey(firstDay).serial(), to = dayOfKey(*last).serial();
                if (to - from >= 2) {
                    const std::int64_t middle = dayKey(CalendarDay::fromSerial(from + (to - from + 1) / 2));
                    days = {{firstDay, middle}, {middle, 0}};
                }
            }
    }
    auto ahead = std::make_unique<ReadAhead>();
    const std::string path = file;
    try {
        for (const auto& [from, until] : days) {
            ahead->parts.push_back(std::make_unique<WindowRead>());
            WindowRead* out = ahead->parts.back().get();
            ahead->threads.emplace_back([out, path, from, until] {
                sqlite3* db = nullptr;
                try {
                    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
                            SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
                        sqlite3_busy_timeout(db, 1000);
                        // One read transaction: the counters and the rows are of the same moment.
                        out->counters = readCounters(db);
                        if (!out->counters.ok || !readWindow(db, from, *out, until))
                            out->ok = false;
                    }
                } catch (...) { // out of memory: the window is read on the connection instead
                    out->ok = false;
                }
                sqlite3_close_v2(db); // ends the read transaction
            });
        }
    } catch (const std::system_error&) { // no thread to be had: read as before
        for (std::thread& t : ahead->threads)
            t.join();
        return;
    }
    m_readAhead = std::move(ahead);
}

std::unique_ptr<RoutineTables::WindowRead> RoutineTables::takeReadAhead() {
    if (!m_readAhead)
        return nullptr;
    for (std::thread& t : m_readAhead->threads)
        t.join();
    auto parts = std::move(m_readAhead->parts);
    m_readAhead.reset();
    for (const auto& part : parts)
        if (!part->ok || part->counters != parts.front()->counters) // halves of two moments
            return std::make_unique<WindowRead>();
    for (size_t i = 1; i < parts.size(); ++i)
        appendWindow(*parts.front(), std::move(*parts[i]));
    return std::move(parts.front());
}

bool RoutineTables::buildWindow(std::int64_t firstDay) {
    if (!loadWarehouses())
        return false;
    m_window.built = false;
    m_window.failed = true;
    ++m_reads.window;
    m_window.rows = {};
    m_window.index = {};
    m_windowWarehouses.clear();
    m_windowWarehouseIndex.clear();
    std::unique_ptr<WindowRead> read = takeReadAhead();
    // Rows read ahead serve when they start no later than asked and were read at this connection's
    // version of the tables (the counters move with every change); else they are read here.
    if (read && read->ok && read->firstDay <= firstDay && m_counters.ok && read->counters == m_counters) {
        ++m_reads.windowAhead;
    } else {
        if (read)
            ++m_reads.windowAheadRefused;
        read = std::make_unique<WindowRead>();
        if (!readWindow(m_db, firstDay, *read))
            return false;
    }
    m_window.rows = std::move(read->rows);
    indexRanges(read->ranges, m_window.index);
    for (const std::int64_t code : read->warehouses) // indexes in the same order
        windowWarehouse(code);
    m_windowFrom = read->firstDay;
    m_windowMisses = 0;
    m_window.failed = false;
    m_window.built = true;
    return true;
}

std::int32_t RoutineTables::windowWarehouse(std::int64_t code) {
    auto [it, added] = m_windowWarehouseIndex.try_emplace(code, static_cast<std::int32_t>(m_windowWarehouses.size()));
    if (added) {
        auto company = m_warehouseCompany.find(code);
        const bool registered = company != m_warehouseCompany.end();
        m_windowWarehouses.push_back({static_cast<double>(code), registered, registered ? company->second : std::nullopt});
    }
    return it->second;
}

bool RoutineTables::catchUpLedger(const Counters& before, const Counters& now) {
    if ((!m_newest.built && !m_window.built) || m_newest.failed || m_window.failed)
        return false; // nothing read to keep, or a failed read to forget
    if (!before.lastChange || !now.lastChange || *now.lastChange <= *before.lastChange ||
        *now.lastChange - *before.lastChange > kMaxChangesRead)
        return false;
    // Every change since the last one seen, without a gap (older entries are pruned) and each naming
    // a material (NULL: the whole ledger was rewritten).
    std::vector<std::int64_t> materials;
    {
        Scan q(m_db, "SELECT SEQUENCIA, CODIGO_MATERIAL FROM ALTERACAO_ESTOQUE"
                     " WHERE SEQUENCIA > ?1 AND SEQUENCIA <= ?2 ORDER BY SEQUENCIA");
        if (!q.ok())
            return false;
        q.bind(1, *before.lastChange);
        q.bind(2, *now.lastChange);
        std::int64_t expected = *before.lastChange + 1;
        while (q.next()) {
            if (!q.isInteger(0) || q.integer(0) != expected++ || !q.isInteger(1))
                return false;
            materials.push_back(q.integer(1));
        }
        if (q.failed() || expected != *now.lastChange + 1)
            return false;
    }
    std::sort(materials.begin(), materials.end());
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
    if (materials.size() > kMaxMaterialsCaughtUp)
        return false;

    // Each material's rows as a full read gives them: the newest row per warehouse in code order,
    // the window's rows by day then warehouse. The new rows go at the end; the index points at them.
    Scan newest(m_db, "SELECT CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO FROM ULTIMO_SALDO_ESTOQUE"
                      " WHERE CODIGO_MATERIAL = ?1 ORDER BY CODIGO_ALMOXARIFADO");
    Scan window(m_db, "SELECT DATA_SALDO, CODIGO_ALMOXARIFADO, QUANTIDADE_ENTRADA, QUANTIDADE_SAIDA"
                      "  FROM CONTA_CORRENTE_ESTOQUE WHERE CODIGO_MATERIAL = ?1 AND DATA_SALDO >= ?2"
                      " ORDER BY DATA_SALDO, CODIGO_ALMOXARIFADO");
    if ((m_newest.built && !newest.ok()) || (m_window.built && !window.ok()))
        return false;
    if (m_window.built)
        window.bind(2, dayOfKey(m_windowFrom).startText());
    for (const std::int64_t material : materials) {
        if (m_newest.built) {
            newest.reset();
            newest.bind(1, material);
            const auto begin = static_cast<std::uint32_t>(m_newest.rows.size());
            while (newest.next()) {
                Newest n;
                if (!newestFrom(newest, 0, n))
                    return false;
                m_newest.rows.push_back(n);
            }
            if (newest.failed() || m_newest.rows.size() > std::numeric_limits<std::uint32_t>::max())
                return false;
            const auto end = static_cast<std::uint32_t>(m_newest.rows.size());
            m_newest.index.set(material, {begin, end});
            m_caughtUpRows += end - begin;
        }
        if (m_window.built) {
            window.reset();
            window.bind(1, material);
            std::int32_t head = -1, tail = -1;
            LedgerRows& rows = m_window.rows;
            while (window.next()) {
                const auto date = dateKey(window.text(0), window.bytes(0));
                if (!date || !window.isInteger(1) || !window.isNumber(2) || !window.isNumber(3) ||
                    rows.count == std::numeric_limits<std::int32_t>::max())
                    return false;
                const std::int32_t i =
                    rows.add(Ledger{*date, windowWarehouse(window.integer(1)), -1, window.real(2), window.real(3)});
                if (head < 0)
                    head = i;
                else
                    rows[tail].next = i;
                tail = i;
                ++m_caughtUpRows;
            }
            if (window.failed())
                return false;
            m_window.index.set(material, head < 0 ? MaterialIndex::Range{0, 0}
                                                  : MaterialIndex::Range{static_cast<std::uint32_t>(head),
                                                                         static_cast<std::uint32_t>(tail) + 1});
        }
    }
    m_reads.caughtUp += static_cast<int>(materials.size());
    // The rows replaced stay in memory unused: past a quarter of what a full read holds, read it all
    // again instead.
    const std::int64_t held = static_cast<std::int64_t>(m_newest.rows.size()) + m_window.rows.count;
    return m_caughtUpRows <= 65536 + held / 4;
}

bool RoutineTables::buildOrders() {
    if (m_orders.failed)
        return false;
    m_orders.failed = true;
    ++m_reads.orders;
    // Per material in the order of its items (the material index keeps them by item number).
    Scan q(m_db, "SELECT I.CODIGO_MATERIAL, O.CODIGO_EMPRESA, MAX(I.QUANTIDADE - IFNULL(I.QUANTIDADE_RECEBIDA, 0), 0)"
                 "  FROM ITEM_ORDEM_COMPRA I CROSS JOIN ORDEM_COMPRA O"
                 " WHERE O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA"
                 "   AND O.SITUACAO = 'A'"
                 " ORDER BY I.CODIGO_MATERIAL, I.ID_ITEM_COMPRA");
    if (!q.ok())
        return false;
    Grouped<Order> read(m_orders.rows);
    while (q.next()) {
        if (!q.isInteger(0) || !q.isNumber(1))
            return false;
        const Order o{q.real(1), q.type(2) == SQLITE_NULL ? std::nullopt : std::optional<double>(q.real(2))};
        if (!read.add(q.integer(0), o))
            return false;
    }
    if (q.failed())
        return false;
    read.finish(m_orders.index);
    m_orders.failed = false;
    m_orders.built = true;
    return true;
}

bool RoutineTables::buildRequests(const std::string& endText) {
    m_requests = {};
    m_requestsAt = endText;
    m_requests.failed = true;
    ++m_requestBuilds;
    ++m_reads.requests;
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
    Grouped<Request> read(m_requests.rows);
    while (q.next()) {
        if (!q.isInteger(0) || !q.isNumber(2) || !q.isNumber(3) || !q.isNumber(4))
            return false;
        Request r;
        r.warehouse = q.type(1) == SQLITE_NULL ? std::nullopt : std::optional<double>(q.real(1));
        r.company = q.real(2);
        r.year = q.real(3);
        r.number = q.real(4);
        r.quantity = q.type(5) == SQLITE_NULL ? std::nullopt : std::optional<double>(q.real(5));
        if (!read.add(q.integer(0), r))
            return false;
    }
    if (q.failed())
        return false;
    read.finish(m_requests.index);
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

const RoutineTables::Ledger* RoutineTables::firstRow(std::int64_t material, std::int64_t first) const {
    const auto [head, end] = m_window.index.find(material);
    if (end == 0)
        return nullptr; // no rows in the window
    const Ledger* r = &m_window.rows[static_cast<std::int32_t>(head)];
    while (r && r->date < first)
        r = nextRow(*r);
    return r;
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

template <typename Add>
bool RoutineTables::sumWindow(double material, const CalendarDay& from, const CalendarDay& to, Add&& add) {
    const bool go = ready();
    const std::int64_t first = startKey(from);
    if (m_earliestAsked == 0 || first < m_earliestAsked)
        m_earliestAsked = first; // also before the tables serve: the window is read from it
    if (!go || !windowFrom(first))
        return false;
    const auto key = materialKey(material);
    if (!key)
        return true;
    const std::int64_t last = endKey(to);
    for (const Ledger* r = firstRow(*key, first); r && r->date <= last; r = nextRow(*r))
        add(*r, m_windowWarehouses[static_cast<size_t>(r->warehouse)]);
    return true;
}

bool RoutineTables::movementsOfCompany(double material, const CalendarDay& from, const CalendarDay& to, double company,
                                       Movements& out) {
    out = {};
    return sumWindow(material, from, to, [&](const Ledger& r, const WarehouseInfo& w) {
        if (!w.registered)
            return; // a warehouse without its row joins nothing
        if (company != 0 && !(w.company && *w.company == company))
            return;
        out.entries += r.entries;
        out.exits += r.exits;
    });
}

bool RoutineTables::exitsOfWarehouse(double material, const CalendarDay& from, const CalendarDay& to, double warehouse,
                                     double& out) {
    out = 0;
    return sumWindow(material, from, to, [&](const Ledger& r, const WarehouseInfo& w) {
        if (warehouse == 0 || w.code == warehouse)
            out += r.exits;
    });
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
