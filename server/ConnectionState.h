#pragma once
// What the server keeps for one database session (one SQLite connection): the connected user,
// the current company, the roles enabled, the language settings, the accounting inconsistencies
// found by the last posting check, the routines' prepared statements and the side handle that
// draws sequence numbers.
//
// Created by the installer (Server.h) for each handle; every SQL function of the server holds a
// shared reference, so the state lives exactly as long as the connection. Used only on the thread
// that runs the connection's statements. The prepared statements are finalized when the connection
// starts closing (so sqlite3_close succeeds) and prepared again if it stays open.
#include "server/RoutineTables.h"
#include "server/Server.h"

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zavra::server {

// One problem the on-line posting check found in a request, kept until it is recorded or cleared.
struct PostingInconsistency {
    double companyCode = 0;
    std::string date;     // 'YYYY-MM-DD HH:MM:SS' of the request, or empty
    double key = 0;       // the request number
    std::string kind;     // "SOLICITAÇÃO DE COMPRA"
    std::string document; // "year/number"
    std::string description;
};

class ConnectionState {
public:
    ConnectionState(sqlite3* db, std::string userName, std::string path);
    ~ConnectionState();
    ConnectionState(const ConnectionState&) = delete;
    ConnectionState& operator=(const ConnectionState&) = delete;

    sqlite3* db() const { return m_db; }
    const std::string& userName() const { return m_userName; }

    double company() const { return m_company; }
    void setCompany(double code) { m_company = code; }

    bool isRoleEnabled(const std::string& role) const { return m_roles.count(role) != 0; }
    void enableRole(const std::string& role) { m_roles.insert(role); }

    std::map<std::string, std::string>& nlsParameters() { return m_nls; }

    RoutineEvaluation routineEvaluation() const { return m_tables.mode(); }
    void setRoutineEvaluation(RoutineEvaluation mode) {
        m_tables.setMode(mode);
        m_tables.clear();
    }
    // The stock and purchasing figures of every material, read in one pass when a statement asks
    // for many (RoutineTables.h).
    RoutineTables& tables() { return m_tables; }

    std::vector<PostingInconsistency>& pendingInconsistencies() { return m_pending; }

    // The last number NEXTVAL drew in this session, per sequence (CURRVAL).
    std::map<std::string, double>& sequenceValues() { return m_sequenceValues; }

    // The cached statement for this SQL text (a string literal of a routine: cached by address).
    // Throws DatabaseError when it cannot be prepared. Use through StatementUse, which resets it.
    sqlite3_stmt* statement(const char* sql);
    void finalizeStatements();

    // A second handle on the same database file for sequence numbers, opened on first use; null
    // when the database has no file or is not in WAL mode (numbers are then drawn on db()).
    sqlite3* sequenceHandle();

private:
    sqlite3* m_db;
    std::string m_userName;
    std::string m_path;
    double m_company = 0;
    std::set<std::string> m_roles;
    std::map<std::string, std::string> m_nls;
    std::vector<PostingInconsistency> m_pending;
    std::map<std::string, double> m_sequenceValues;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
    sqlite3* m_sequenceDb = nullptr;
    bool m_sequenceTried = false;
    RoutineTables m_tables;
};

// Runs a cached statement and resets it when it goes out of scope, also on failure.
class StatementUse {
public:
    StatementUse(ConnectionState& state, const char* sql) : m_db(state.db()), m_stmt(state.statement(sql)) {}
    ~StatementUse() { sqlite3_reset(m_stmt); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    void bindNull(int i) { sqlite3_bind_null(m_stmt, i); }
    void bind(int i, double v);
    void bind(int i, const std::string& v) { sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    // True while there is a row; throws DatabaseError on failure.
    bool step();
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::string text(int col) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

// The Oracle-style error for the last failure of a handle ("ORA-00942: ..." or "ORA-00600: ...").
std::string oracleMessageFor(sqlite3* db, int rc);

} // namespace zavra::server
