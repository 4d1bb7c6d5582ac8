#pragma once
// zavra-db's init, check and stats on a PostgreSQL server (a postgresql:// URL or a connection
// string where the file commands take a file). Each writes its report to `out`, its errors to
// `err`, and returns the process exit code. Called by DatabaseTool for such a name; one thread.
#include "server/DatabaseTool.h"

#include <iosfwd>
#include <string>

namespace zavra::server::postgres {

class PostgresTool {
public:
    // Creates the server in the database: schemas, tables, routines, roles (postgres::install), in
    // one transaction. A database that already has it is refused unless options.replace, which
    // drops the system's six schemas in that same transaction. With options.demo the demo data
    // set is built in a temporary file and copied in (DatabaseCopy), and the demo's users get
    // login roles of their own ("ZAVRA", "CONSULTA", without a password: they log in where the
    // server trusts them, or once an administrator gives them one) in the group ZAVRA_USUARIOS.
    static int init(const std::string& spec, const InitOptions& options, std::ostream& out, std::ostream& err);
    // The server complete (postgres::check) and every routine callable.
    static int check(const std::string& spec, std::ostream& out, std::ostream& err);
    // Rows per table and the sequence's value.
    static int stats(const std::string& spec, std::ostream& out, std::ostream& err);
};

} // namespace zavra::server::postgres
