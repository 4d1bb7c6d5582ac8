#pragma once
// Creates and checks the embedded server's database: every table, view, index, trigger, the
// sequence, the role, the error messages and the default configuration rows.
// Any thread, on a handle nobody else uses meanwhile. docs/server.md describes every object.
#include <string>
#include <vector>

struct sqlite3;

namespace zavra::server {

struct SchemaOptions {
    // The password of the role ZAVRA_USER. Only a salted hash of it is stored.
    std::string rolePassword;
    int passwordIterations = 20000;
};

class Schema {
public:
    // 2: every DATE value is the text 'YYYY-MM-DD HH:MM:SS' (version 1 files may hold other shapes).
    // 3: the ledger has its day index and the table of newest balances with its triggers.
    // 4: the ledger's triggers write the materials they change to ALTERACAO_ESTOQUE.
    static constexpr int kVersion = 4;

    // Creates everything on an empty database, in one transaction (nothing is left on failure).
    // A file database is switched to WAL mode. Throws zavra::db::DatabaseError.
    static void create(sqlite3* db, const SchemaOptions& options);

    // What is missing or wrong on a database ("table MATERIAL: column NOME missing", ...); empty
    // when the schema is complete.
    static std::vector<std::string> problems(sqlite3* db);

    // The DATE values out of the stored shape or impossible ('2024-02-30 00:00:00'), per column.
    // Reads every date of the file: for zavra-db check, not for opening a file.
    static std::vector<std::string> dateProblems(sqlite3* db);

    // Brings a file of an older version to this one in one transaction: DATE values in another
    // shape SQLite can read ('YYYY-MM-DD', 'YYYY-MM-DDTHH:MM', a Julian day number, fractions of
    // seconds) become 'YYYY-MM-DD HH:MM:SS'; the ledger gets its day index, newest balances and the
    // list of changed materials.
    // Returns how many dates changed; a file already at this version is left alone (0). Throws
    // zavra::db::DatabaseError.
    static long long migrate(sqlite3* db);

    // For a bulk load of the ledger inside the caller's transaction: drops the ledger's day index and
    // the triggers that keep the newest balances and the list of changed materials; resume creates
    // them again, fills the newest balances from the ledger as it then is and lists the ledger as
    // changed whole. Throws zavra::db::DatabaseError.
    static void suspendLedgerUpkeep(sqlite3* db);
    static void resumeLedgerUpkeep(sqlite3* db);

    // Names of the tables and views, as stored, with the Oracle schema they belong to.
    static std::vector<std::pair<std::string, std::string>> tables();
    static std::vector<std::pair<std::string, std::string>> views();

    // Replaces the role's password hash.
    static void setRolePassword(sqlite3* db, const std::string& role, const std::string& password, int iterations = 20000);
};

// Shorthand for Schema::create.
void createSchema(sqlite3* db, const SchemaOptions& options);

} // namespace zavra::server
