/*
 * Builds a throw-away database for tests: the server is installed, one connection is opened as the
 * configured user and the schema is created on it, either in memory or in a temporary file named
 * by process id and a counter. Tests then run statements with exec, read single values with number
 * and text, and add rows with insert or with the helpers basics, material and movement, the last
 * of which keeps the stock ledger's balance and average cost recomputed. Extra connections from
 * connect share the file and stay owned by the fixture. The destructor closes them, then the main
 * one, then deletes the file and its side files.
 */
#include "server/Fixture.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/sql/Translator.h"
#include "server/ConnectionState.h"
#include "server/Server.h"
#include "server/postgres/PostgresServer.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <unistd.h>

namespace zavra::server {

namespace {

// Numbers the files within one process; together with the process id it keeps parallel fixtures,
// in any thread or process, on different files.
std::atomic<int> g_counter{0};

// Turns a SQLite result code into the server's DatabaseError, with the message read from the
// handle; it never returns.
[[noreturn]] void fail(sqlite3* db, int rc) { throw db::DatabaseError(oracleMessageFor(db, rc)); }

// Binds according to the alternative the variant holds. Text is bound with length -1, so it ends
// at the first NUL, and SQLITE_TRANSIENT makes SQLite copy it.
void bindValue(sqlite3_stmt* stmt, int i, const FixtureValue& v) {
    if (std::holds_alternative<std::nullptr_t>(v))
        sqlite3_bind_null(stmt, i);
    else if (auto* n = std::get_if<long long>(&v))
        sqlite3_bind_int64(stmt, i, *n);
    else if (auto* d = std::get_if<double>(&v))
        sqlite3_bind_double(stmt, i, *d);
    else
        sqlite3_bind_text(stmt, i, std::get<std::string>(v).c_str(), -1, SQLITE_TRANSIENT);
}

} // namespace

Fixture::Fixture() : Fixture(Options()) {}

// install() runs before any handle is opened. m_path stays empty for an in-memory base, and open
// and the destructor both read it.
Fixture::Fixture(Options options) : m_options(std::move(options)) {
    install();
    if (!m_options.inMemory) {
        m_path = (std::filesystem::temp_directory_path()
                  / ("zavra-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter++) + ".db"))
                     .string();
        // Removes a file left under the same name, for example by an earlier process that had the
        // same id.
        std::filesystem::remove(m_path);
    }
    open(&m_db, m_options.userName);
    // The schema takes the role password and the iteration count from the options.
    SchemaOptions schema;
    schema.rolePassword = m_options.rolePassword;
    schema.passwordIterations = m_options.passwordIterations;
    Schema::create(m_db, schema);
}

Fixture::~Fixture() {
    // Extra handles close before the main one. Removal takes an error_code, so a file that is not
    // there does not throw from the destructor; the -wal, -shm and -journal names are SQLite's
    // side files for the same base.
    for (sqlite3* h : m_extra)
        sqlite3_close(h);
    sqlite3_close(m_db);
    if (!m_path.empty()) {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(m_path + suffix, ec);
    }
}

void Fixture::open(sqlite3** handle, const std::string& userName) {
    const std::string file = m_options.inMemory ? ":memory:" : m_path;
    int rc = sqlite3_open_v2(file.c_str(), handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The message is read before the close, because SQLite may hand back a handle even when the
    // open fails.
    if (rc != SQLITE_OK) {
        std::string message = oracleMessageFor(*handle, rc);
        sqlite3_close(*handle);
        *handle = nullptr;
        throw db::DatabaseError(message);
    }
    // Connections to the same file wait up to 5 seconds for each other's locks instead of failing
    // at once with a busy error.
    sqlite3_busy_timeout(*handle, 5000);
    // Every handle, main or extra, gets the Oracle-style functions and its own connection info, so
    // statements behave alike on all of them.
    db::sql::registerOracleFunctions(*handle);
    db::SqliteConnectionInfo info;
    info.path = m_path;
    info.userName = userName;
    installOn(*handle, info);
}

sqlite3* Fixture::connect(const std::string& userName) {
    // Each :memory: open makes a separate empty base, so a second connection could not see the
    // first one's rows.
    if (m_options.inMemory)
        throw db::DatabaseError(20006, "uma base em memória não aceita uma segunda conexão");
    sqlite3* h = nullptr;
    open(&h, userName);
    // The fixture keeps the handle and closes it in its destructor; callers must not close it.
    m_extra.push_back(h);
    return h;
}

void Fixture::exec(const std::string& sql) {
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

// Reads the first column of the first row, on the handle passed as on or else on the main one. No
// row or a NULL value gives an empty optional, and any further rows are ignored.
std::optional<double> Fixture::number(const std::string& sql, sqlite3* on) {
    sqlite3* h = on ? on : m_db;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(h, rc);
    rc = sqlite3_step(stmt);
    std::optional<double> out;
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        out = sqlite3_column_double(stmt, 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::string message = oracleMessageFor(h, rc);
        sqlite3_finalize(stmt);
        throw db::DatabaseError(message);
    }
    sqlite3_finalize(stmt);
    return out;
}

// Works like number, except that the first column is read as text.
std::optional<std::string> Fixture::text(const std::string& sql, sqlite3* on) {
    sqlite3* h = on ? on : m_db;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(h, rc);
    rc = sqlite3_step(stmt);
    std::optional<std::string> out;
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::string message = oracleMessageFor(h, rc);
        sqlite3_finalize(stmt);
        throw db::DatabaseError(message);
    }
    sqlite3_finalize(stmt);
    return out;
}

// Builds and prepares a new statement on every call, with the column names spliced in as given and
// the values bound in the order of row through bindValue.
Fixture& Fixture::insert(const std::string& table, std::initializer_list<FixtureColumn> row) {
    std::string names, marks;
    for (const auto& c : row) {
        names += (names.empty() ? "" : ", ") + c.name;
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    int i = 1;
    for (const auto& c : row)
        bindValue(stmt, i++, c.value);
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        std::string message = oracleMessageFor(m_db, rc);
        sqlite3_finalize(stmt);
        throw db::DatabaseError(message);
    }
    sqlite3_finalize(stmt);
    return *this;
}

// Writes one of each reference row (company 1, warehouse 1, unit UN, identification 1, family 1
// group 1) and grants the fixture's user that group and that company, so material() has rows to
// refer to.
Fixture& Fixture::basics() {
    insert("EMPRESA", {{"CODIGO_EMPRESA", 1}, {"RAZAO_SOCIAL", "EMPRESA DE TESTE LTDA"}});
    insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 1}, {"NOME", "ALMOXARIFADO CENTRAL"}, {"CODIGO_EMPRESA", 1}});
    insert("UNIDADE_MEDIDA", {{"CODIGO_UNIDADE_MEDIDA", "UN"}, {"DESCRICAO", "UNIDADE"}});
    insert("IDENTIFICACAO", {{"CODIGO_IDENTIFICACAO", 1}, {"DESCRICAO", "MATERIAL DE CONSUMO"}, {"CONFIRMA", 0}, {"COMPRA", 1}});
    insert("FAMILIA", {{"CODIGO_FAMILIA", 1}, {"NOME", "FAMÍLIA DE TESTE"}});
    insert("GRUPO", {{"CODIGO_FAMILIA", 1}, {"CODIGO_GRUPO", 1}, {"NOME", "GRUPO DE TESTE"}});
    std::string user = m_options.userName; // USER is upper case
    // For example, a userName of tester is stored as TESTER.
    for (char& c : user)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    insert("GRUPO_USUARIO", {{"USUARIO", user}, {"CODIGO_FAMILIA", 1}, {"CODIGO_GRUPO", 1}, {"SOLICITA_COMPRA", 1}});
    insert("USUARIO_EMPRESA", {{"USUARIO", user}, {"CODIGO_EMPRESA", 1}});
    return *this;
}

// Uses the unit, family, group and identification that basics() writes; only the code, the name
// and the warehouse vary.
Fixture& Fixture::material(long long code, const std::string& name, long long warehouse) {
    return insert("MATERIAL", {{"CODIGO_MATERIAL", code},
                               {"NOME", name},
                               {"CODIGO_UNIDADE_MEDIDA", "UN"},
                               {"CODIGO_FAMILIA", 1},
                               {"CODIGO_GRUPO", 1},
                               {"CODIGO_IDENTIFICACAO", 1},
                               {"CODIGO_ALMOXARIFADO", warehouse},
                               {"XYZ", "X"},
                               {"DATA_VISTO", "2020-01-01 00:00:00"}});
}

Fixture& Fixture::movement(long long material, long long warehouse, const std::string& day, double entry, double exit,
                           double unitCost) {
    // Keeps the first ten characters, the date part, and sets the time to 00:00:00, so every
    // movement on one day lands on the same DATA_SALDO.
    const std::string date = day.substr(0, 10) + " 00:00:00";
    sqlite3_stmt* stmt = nullptr;
    // SALDO starts at 0 and recomputeLedger sets the real value. When the insert hits a uniqueness
    // conflict, a second movement on the same day adds its quantities and value to the row that is
    // already there.
    const char* sql = "INSERT INTO CONTA_CORRENTE_ESTOQUE"
                      " (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)"
                      " ON CONFLICT DO UPDATE SET QUANTIDADE_ENTRADA = QUANTIDADE_ENTRADA + excluded.QUANTIDADE_ENTRADA,"
                      " VALOR_ENTRADA = VALOR_ENTRADA + excluded.VALOR_ENTRADA,"
                      " QUANTIDADE_SAIDA = QUANTIDADE_SAIDA + excluded.QUANTIDADE_SAIDA";
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    sqlite3_bind_int64(stmt, 1, material);
    sqlite3_bind_text(stmt, 2, date.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 3, warehouse);
    sqlite3_bind_double(stmt, 4, entry);
    // The entry value is quantity times unit cost: 10 units at 5.0 give 50.
    sqlite3_bind_double(stmt, 5, entry * unitCost);
    sqlite3_bind_double(stmt, 6, exit);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(m_db, rc);
    // Every movement rewrites the balances of all days of this material and warehouse, so
    // movements may be added in any date order.
    recomputeLedger(material, warehouse);
    return *this;
}

// Walks the days in date order, keeping a running balance and a weighted average cost, and writes
// both to each row. Example: receiving 10 worth 50 gives cost 5 and balance 10; issuing 4 leaves 6
// at cost 5; receiving 6 worth 42 gives (6 * 5 + 42) / 12 = 6 with balance 12.
void Fixture::recomputeLedger(long long material, long long warehouse) {
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(m_db,
                       "SELECT DATA_SALDO, QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA FROM CONTA_CORRENTE_ESTOQUE"
                       " WHERE CODIGO_MATERIAL = ?1 AND CODIGO_ALMOXARIFADO = ?2 ORDER BY DATA_SALDO",
                       -1, &read, nullptr);
    sqlite3_prepare_v2(m_db,
                       "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = ?4, CUSTO_MEDIO = ?5"
                       " WHERE CODIGO_MATERIAL = ?1 AND CODIGO_ALMOXARIFADO = ?2 AND DATA_SALDO = ?3",
                       -1, &write, nullptr);
    struct Row {
        std::string date;
        double in, value, out;
    };
    std::vector<Row> rows;
    sqlite3_bind_int64(read, 1, material);
    sqlite3_bind_int64(read, 2, warehouse);
    // All rows are read and the select is finalized before any update, so no update runs while the
    // select is still stepping.
    while (sqlite3_step(read) == SQLITE_ROW)
        rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(read, 0)), sqlite3_column_double(read, 1),
                        sqlite3_column_double(read, 2), sqlite3_column_double(read, 3)});
    sqlite3_finalize(read);
    double balance = 0, cost = 0;
    for (const auto& r : rows) {
        // Weighted average: receipts move the unit cost, exits leave it.
        const double before = balance > 0 ? balance : 0;
        if (r.in > 0)
            cost = (before * cost + r.value) / (before + r.in);
        balance += r.in - r.out;
        sqlite3_bind_int64(write, 1, material);
        sqlite3_bind_int64(write, 2, warehouse);
        sqlite3_bind_text(write, 3, r.date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(write, 4, balance);
        sqlite3_bind_double(write, 5, cost);
        int rc = sqlite3_step(write);
        sqlite3_reset(write);
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(write);
            fail(m_db, rc);
        }
    }
    sqlite3_finalize(write);
}

// Calls the SQL function ZAVRA__PKG_ZAVRA__SET_EMPRESA on the main connection, with the company
// code spliced into the statement text.
Fixture& Fixture::setCompany(long long company) {
    exec("SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(" + std::to_string(company) + ")");
    return *this;
}

// Hands the main connection and the given PostgreSQL connection to postgres::copyRows.
void Fixture::copyTo(pg_conn* connection) const { postgres::copyRows(m_db, connection); }

} // namespace zavra::server
