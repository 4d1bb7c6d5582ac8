#pragma once
// The Oracle dialect on the system's own servers: turns a statement written for the system's
// Oracle server into the statements that do the same on the embedded SQLite server or on a
// PostgreSQL server (with the orafce extension). Pure: no database access; the catalog answers
// which dotted names are stored routines. Any thread; the connection caches translations per
// statement text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavra::db::sql {

// The server a translation is written for.
enum class Dialect { Sqlite, PostgreSQL };

// Which dotted names (upper case, "ZAVRA_MAT.CONSUMO_MEDIO") are stored routines rather than
// schema.table or alias.column. The default asks the SQLite extension registry.
class Catalog {
public:
    virtual ~Catalog() = default;
    virtual bool isRoutine(const std::string& upperDottedName) const;
};

// One parameter of a translated statement, in the numbering order (SQLite ?1, ?2, ...;
// PostgreSQL $1, $2, ...).
struct ParamRef {
    std::string name;                   // the Oracle bind name, upper case, without the colon ("EMPRESA", "1")
    std::optional<std::string> literal; // a value the translator moved out of the text (a role's
                                        // password); bound as text, never logged or shown
};

struct TranslatedStatement {
    std::string sql;             // SQLite text using ?1..?N, PostgreSQL text using $1..$N
    std::vector<ParamRef> params; // params[i] is ?(i+1) or $(i+1)
    bool returnsRows = false;    // a SELECT (the caller reads its rows)
    bool secret = false;         // carries a literal that must not appear in messages or logs
};

struct Translation {
    // Statements to run in order: one for a plain statement, one per step of a BEGIN ... END block.
    std::vector<TranslatedStatement> statements;
    // Result column names of a query as Oracle reports them: unquoted aliases and columns upper
    // case, quoted aliases as written. Empty for statements that return no rows, and for a query
    // whose * reads a table: SQLite's own names then serve (every item carries an explicit alias,
    // so they are Oracle's for the rest, and a table's columns come back as it declares them).
    std::vector<std::string> columnNames;
};

// Translates one Oracle statement. Throws zavra::db::DatabaseError (ORA-00933, ORA-01756,
// ORA-00907, ...) for text it cannot read; never crashes on any input. The default catalog asks
// the SQLite registry; a PostgreSQL connection passes one that knows the server's routines.
Translation translate(std::string_view oracleText, const Catalog& catalog = Catalog(),
                      Dialect dialect = Dialect::Sqlite);

// True when a step of the translation returns rows (the statement is a query).
bool returnsRows(const Translation& translation);
// The bind names the caller sets, upper case, in order of first use; values the translator moved
// out of the text (a role's password) are not among them.
std::vector<std::string> parameterNames(const Translation& translation);

} // namespace zavra::db::sql

struct sqlite3;

namespace zavra::db::sql {
// Registers the Oracle functions on a connection: NVL, DECODE, TRUNC, LAST_DAY, ADD_MONTHS, TO_CHAR,
// TO_DATE, TO_NUMBER, UPPER, LOWER (accented letters too), SYSDATE(), LIKE (case-sensitive), and the
// || operator's helper. Throws DatabaseError on failure.
void registerOracleFunctions(sqlite3* db);
// True when name (upper case) is a function registerOracleFunctions() registers whose result
// depends on its arguments alone: all of them but SYSDATE.
bool isDeterministicOracleFunction(const char* upperName);
} // namespace zavra::db::sql
