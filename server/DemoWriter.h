#pragma once
// Internal to the demo generator: prepared inserts bound by position, and the reference rows the
// material generator draws from.
#include "platform/db/DatabaseError.h"
#include "server/ConnectionState.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace zavra::server::demo {

// One prepared INSERT, run again and again with new values.
class Inserter {
public:
    Inserter(sqlite3* db, const std::string& table, const std::vector<std::string>& columns) : m_db(db) {
        std::string names, marks;
        for (const auto& c : columns) {
            names += (names.empty() ? "" : ", ") + c;
            marks += marks.empty() ? "?" : ", ?";
        }
        const std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        int rc = sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            throw db::DatabaseError(oracleMessageFor(m_db, rc));
    }
    ~Inserter() { sqlite3_finalize(m_stmt); }
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    Inserter& null() { sqlite3_bind_null(m_stmt, ++m_index); return *this; }
    Inserter& i(long long v) { sqlite3_bind_int64(m_stmt, ++m_index, v); return *this; }
    Inserter& r(double v) { sqlite3_bind_double(m_stmt, ++m_index, v); return *this; }
    Inserter& t(const std::string& v) { sqlite3_bind_text(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Inserter& b(const std::vector<unsigned char>& v) { sqlite3_bind_blob(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Inserter& optT(const std::string& v) { return v.empty() ? null() : t(v); }
    Inserter& optI(long long v) { return v == 0 ? null() : i(v); }

    void run() {
        int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        m_index = 0;
        if (rc != SQLITE_DONE)
            throw db::DatabaseError(oracleMessageFor(m_db, rc));
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
};

struct Group {
    int family;
    int code;
    std::string name;
    bool active;
    std::vector<std::string> nouns; // what its materials are called
    std::string unit;
    int identification;
    int consumptionAccount; // account number the group's direct purchases post to
    int stockAccount;       // account number of its stock
};

struct Warehouse {
    int code;
    int company;
    bool active;
    int costObject;
};

struct Employee {
    int code;
    int company;
    std::string user;
};

// What the material generator needs from the reference rows.
struct Reference {
    std::vector<Group> groups;
    std::vector<Warehouse> warehouses;
    std::vector<Employee> employees;
    std::vector<int> headOffice; // index: company; value: its head office
};

Reference writeReference(sqlite3* db, std::uint64_t seed, const std::string& today);

} // namespace zavra::server::demo
