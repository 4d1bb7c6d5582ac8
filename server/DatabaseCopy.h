#pragma once
// zavra-db copy: moves every row of the system's tables from one database to another, between a
// file and a PostgreSQL server in either direction (or file to file, server to server). The
// destination must already hold the schema (zavra-db init without --demo); its rows are replaced
// in one transaction, so a failure leaves it as it was. Afterwards both sides are compared, per
// table, by row count and by the sum of every numeric column; any difference fails the copy.
//
// What each side derives from its rows is not copied but rebuilt: the file's newest balances and
// change counters. The sequence of request numbers is carried over. Triggers of the destination
// (the on-line posting check among them) do not run on the copied rows: they were checked where
// they were written. On PostgreSQL the copying user must own the tables.
//
// Called by zavra-db's main and by tests; one thread.
#include <iosfwd>
#include <string>

namespace zavra::server {

class DatabaseCopy {
public:
    // A database named on the command line: a file path, or a PostgreSQL URL
    // ("postgresql://...", "postgres://...") or connection string ("host=... dbname=...").
    static bool isPostgres(const std::string& spec);

    // Writes what it copied, table by table, to `out` and any problem to `err`; returns the exit
    // code (0 copied and verified, 1 failed: the destination is unchanged unless the verification
    // itself failed, which it reports).
    static int copy(const std::string& from, const std::string& to, std::ostream& out, std::ostream& err);
};

} // namespace zavra::server
