#pragma once
// Rewrite step: dotted names. Oracle schemas are folded into the one database file
// (ZAVRA_MAT.MATERIAL is the table MATERIAL, which then also serves as its own qualifier),
// stored routines become SQLite functions (ZAVRA_MAT.PKG_X.Y(...) -> ZAVRA_MAT__PKG_X__Y(...),
// and "()" added when the catalog knows a routine written without brackets), seq.NEXTVAL becomes
// NEXTVAL('SEQ'), and the pseudo-columns SYSDATE and USER become SYSDATE() and USER().
// A dotted call the catalog does not know raises ORA-00904 naming it.
// PostgreSQL keeps the schemas (the server has them): names stay dotted and are written quoted
// upper case by the emitter, SCHEMA.PKG.ROUTINE is "SCHEMA"."PKG__ROUTINE", seq.NEXTVAL is
// nextval('"SCHEMA"."SEQ"'), SYSDATE the session's local time in whole seconds as orafce's
// oracle.date, USER the login in upper case.
// Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

namespace zavra::db::sql {

// SYSDATE on PostgreSQL: the session's local time, whole seconds, as orafce's DATE.
inline constexpr const char* kPostgresSysdate = "localtimestamp(0)::oracle.date";

class NameRewrite {
public:
    // One level of an expression (the caller walks the brackets).
    static void applyExpression(Nodes& seq, const Catalog& catalog, Dialect dialect);

    // Index one past the dotted name starting at seq[i] (a word or quoted name), or i when none.
    static size_t chainEnd(const Nodes& seq, size_t i);
    // The parts of a dotted name as Oracle reads them: unquoted upper case, quoted as written.
    static std::vector<std::string> chainParts(const Nodes& seq, size_t begin, size_t end);
    static std::string joinParts(const std::vector<std::string>& parts, size_t from, size_t to);

    // A table name in FROM, INTO, UPDATE or DELETE: schema.table -> table on SQLite; on PostgreSQL
    // the name as written, every part quoted. ORA-00903 when it is no table name.
    static Nodes foldTable(const Nodes& chain, Dialect dialect);
    // The name a stored routine ("ZAVRA_MAT.PKG_X.Y", upper case) has on the server.
    static Nodes routineName(const std::string& upperDottedName, Dialect dialect, const std::string& lead);
    static bool isDual(const Nodes& chain);
};

} // namespace zavra::db::sql
