// The server on PostgreSQL: the tables and views come from the same catalog as the file's
// (server/SchemaCatalog.cpp), written in PostgreSQL's types; the routines, triggers and session
// objects are the SQL of server/postgres/routines.sql, compiled into the library.
#include "server/postgres/PostgresServer.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/sql/OracleText.h"
#include "platform/db/sql/Quoting.h"
#include "server/PasswordHash.h"
#include "server/Server.h"
#include "server/SchemaCatalog.h"
#include "server/postgres/PostgresSql.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <set>

namespace zavra::server::postgres {

using db::sql::upperAscii;

using db::sql::quotedName;
using db::sql::stringLiteral;

namespace {

// These are the six schemas created at install and granted to the group role, listed in the same
// order as the search path.
const char* const kSchemas[] = {"ZAVRA", "ZAVRA_MAT", "ZAVRA_FIS", "ZAVRA_GER", "ZAVRA_RH", "ZAVRA_MAN"};
// SET LOCAL lasts only until the transaction ends, so callers issue it after BEGIN. ZAVRA_MAT
// comes first for unqualified names. Because pg_catalog is named explicitly after oracle,
// functions in the oracle schema take precedence over built-ins of the same name.
const char* const kSearchPath =
    "SET LOCAL search_path = \"ZAVRA_MAT\", \"ZAVRA\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", \"ZAVRA_MAN\","
    " oracle, pg_catalog, public";
const char* const kGroupRole = "ZAVRA_USUARIOS";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The server's message: its own "ORA-NNNNN: ..." as it is, anything else as PostgreSQL said it.
[[noreturn]] void fail(pg_conn* c, PGresult* r) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary ? primary : PQerrorMessage(c);
    // PQerrorMessage ends its text with a newline. Trailing newlines and spaces are trimmed so the
    // message reads as one line.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    throw db::DatabaseError(message);
}

// Returns the result so callers can read rows. Any status other than command-ok or tuples-ok
// throws.
Result exec(pg_conn* c, const std::string& sql) {
    Result r(PQexec(c, sql.c_str()), &PQclear);
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(c, r.get());
    return r;
}

// Parameters go as text, with their types left for the server to infer, and the result comes back
// in text format. This keeps values such as the password hash out of the SQL text itself.
Result execParams(pg_conn* c, const std::string& sql, const std::vector<const char*>& values) {
    Result r(PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
             &PQclear);
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(c, r.get());
    return r;
}

// For example, qualified("ZAVRA", "PAPEL") gives "ZAVRA"."PAPEL".
std::string qualified(const std::string& schema, const std::string& name) { return quotedName(schema) + "." + quotedName(name); }

// The catalog's clauses are written for the file with unquoted upper-case names; on PostgreSQL
// every name is quoted (the conventions keep Oracle's upper-case names).
std::string quoteNames(const std::string& sql) {
    static const std::set<std::string> keywords = {"SELECT", "FROM",    "WHERE",  "AS",      "JOIN",       "LEFT",
                                                   "INNER",  "ON",      "AND",    "OR",      "NOT",        "NULL",
                                                   "IN",     "IS",      "PRIMARY", "KEY",    "FOREIGN",    "REFERENCES",
                                                   "UNIQUE", "CHECK",   "DEFAULT", "GENERATED", "ALWAYS",  "STORED"};
    std::string out;
    size_t i = 0;
    while (i < sql.size()) {
        const char ch = sql[i];
        // A literal is copied verbatim up to its next quote, or to the end when it is
        // unterminated. A doubled quote inside it just starts a second literal right after, which
        // is copied the same way.
        if (ch == '\'') {
            size_t end = sql.find('\'', i + 1);
            end = end == std::string::npos ? sql.size() : end + 1;
            out += sql.substr(i, end - i);
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
            // Keywords match the set case-sensitively, so only upper-case keywords stay bare.
            // Every other word, function and type names included, becomes a quoted name: CODIGO >
            // 0 AND X IS NULL becomes "CODIGO" > 0 AND "X" IS NULL.
            size_t end = i;
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_'))
                ++end;
            const std::string word = sql.substr(i, end - i);
            out += keywords.count(word) ? word : quotedName(word);
            i = end;
        } else {
            // Digits, operators, spaces and punctuation pass through one character at a time.
            out += ch;
            ++i;
        }
    }
    return out;
}

bool isGenerated(const ColumnSpec& c) { return c.extra.find("GENERATED") != std::string::npos; }

// What differs between the file and PostgreSQL in a column: the type, SQLite's NOCASE collation
// (the routines compare the rights' window and action in upper case instead) and a generated
// column, which PostgreSQL 15 stores.
std::string columnDdl(const ColumnSpec& c) {
    std::string type;
    // INTEGER and REAL both become numeric. Any type not listed here passes through as the catalog
    // writes it.
    if (c.type == "INTEGER" || c.type == "REAL")
        type = "numeric";
    else if (c.type == "DATE")
        type = "oracle.date";
    else if (c.type == "VARCHAR2")
        type = "varchar";
    else if (c.type == "BLOB")
        type = "bytea";
    else
        type = c.type;
    std::string extra = c.extra;
    // 15 is the length of " COLLATE NOCASE" and 8 is the length of " VIRTUAL". Only the first
    // occurrence of each is changed.
    if (auto at = extra.find(" COLLATE NOCASE"); at != std::string::npos)
        extra.erase(at, 15);
    if (auto at = extra.find(" VIRTUAL"); at != std::string::npos)
        extra.replace(at, 8, " STORED");
    std::string ddl = quotedName(c.name) + " " + type + (extra.empty() ? "" : " " + quoteNames(extra));
    // The varchar carries no length, so the catalog's length is enforced by a named check instead.
    // A column NOME of length 60 gets CONSTRAINT "LEN$NOME$60" CHECK (char_length("NOME") <= 60).
    // Generated columns get no check.
    if (c.type == "VARCHAR2" && !isGenerated(c))
        ddl += " CONSTRAINT " + quotedName("LEN$" + c.name + "$" + std::to_string(c.length)) + " CHECK (char_length(" +
               quotedName(c.name) + ") <= " + std::to_string(c.length) + ")";
    return ddl;
}

// rfind from position 0 acts as a starts-with test.
bool isForeignKey(const std::string& constraint) { return constraint.rfind("FOREIGN KEY", 0) == 0; }

std::string tablesDdl() {
    std::string ddl;
    // Foreign keys are gathered separately and appended after every CREATE TABLE, so a key may
    // name any table of the catalog regardless of the order tables are created in.
    std::string foreignKeys;
    for (const auto& t : schemaTables()) {
        ddl += "CREATE TABLE " + qualified(t.schema, t.name) + " (\n";
        std::vector<std::string> parts;
        for (const auto& c : t.columns)
            parts.push_back(columnDdl(c));
        for (const auto& k : t.constraints) {
            if (isForeignKey(k)) // tables may name tables created after them; deferrable for a bulk load
                foreignKeys += "ALTER TABLE " + qualified(t.schema, t.name) + " ADD " + quoteNames(k) + " DEFERRABLE;\n";
            else
                parts.push_back(quoteNames(k));
        }
        for (size_t i = 0; i < parts.size(); ++i)
            ddl += "  " + parts[i] + (i + 1 < parts.size() ? ",\n" : "\n");
        ddl += ");\n";
        // Each index clause begins with the index name; check reads that name back as the text
        // before the first space.
        for (const auto& ix : t.indexes)
            ddl += "CREATE INDEX " + quoteNames(ix) + ";\n";
    }
    ddl += foreignKeys;
    // Views come after all tables and keys, since their selects read the tables.
    for (const auto& v : schemaViews())
        ddl += "CREATE VIEW " + qualified(v.schema, v.name) + " AS " + quoteNames(v.select) + ";\n";
    ddl += "CREATE SEQUENCE \"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\";\n";
    return ddl;
}

std::string rowsDdl() {
    // The two single-row tables each get one row of defaults. The sequence row starts at 0, a
    // value the row copy's setval skips.
    std::string ddl = "INSERT INTO \"ZAVRA\".\"CONFIG_ZAVRA\" DEFAULT VALUES;\n"
                      "INSERT INTO \"ZAVRA_MAT\".\"PARAMETRO_MATERIAIS\" DEFAULT VALUES;\n"
                      "INSERT INTO \"ZAVRA\".\"SEQUENCIA\" (\"NOME\", \"ESQUEMA\", \"ULTIMO_VALOR\", \"INCREMENTO\")"
                      " VALUES ('SQ_SOLICITACAO_COMPRA', 'ZAVRA_MAT', 0, 1);\n"
                      "INSERT INTO \"ZAVRA\".\"PARAMETRO_SERVIDOR\" (\"NOME\", \"VALOR\", \"DESCRICAO\") VALUES ('CTB_ONLINE', '0',"
                      " '1 = verificar a contabilização on-line ao gravar solicitações de compra');\n";
    for (const auto& m : errorMessages())
        ddl += "INSERT INTO \"ZAVRA\".\"ERRO_MENSAGEM\" (\"CODIGO_ERRO\", \"MENSAGEM\", \"MENSAGEM_DETALHE\") VALUES (" +
               stringLiteral(m.code) + ", " + stringLiteral(m.text) + ", " + (m.detail ? stringLiteral(m.detail) : "NULL") + ");\n";
    return ddl;
}

// The group role every buyer's login is granted; the role is the cluster's, made once.
std::string grantsDdl() {
    // Roles belong to the cluster, not the database. Installs running at once in several databases
    // therefore serialize on this transaction-scoped advisory lock until commit, and only the
    // first one creates the role.
    std::string ddl = "SELECT pg_advisory_xact_lock(hashtext('zavra-server-group-role'));\n"
                      "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + std::string(kGroupRole) +
                      "') THEN CREATE ROLE " + quotedName(kGroupRole) + " NOLOGIN; END IF; END $$;\n";
    // ON ALL TABLES and ON ALL FUNCTIONS cover only objects that exist when they run, which is why
    // install runs these grants last. The REVOKE below comes after them, since running the grant
    // afterwards would restore access to those tables.
    for (const char* schema : kSchemas) {
        ddl += "GRANT USAGE ON SCHEMA " + quotedName(schema) + " TO " + quotedName(kGroupRole) + ";\n";
        ddl += "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + quotedName(schema) + " TO " + quotedName(kGroupRole) + ";\n";
        ddl += "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA " + quotedName(schema) + " TO " + quotedName(kGroupRole) + ";\n";
    }
    // The role hashes are read by SET_ROLE alone; the per-session rows through their views alone.
    // The change counter and the log of changed materials are written by their triggers alone and
    // read through VERSAO_DADOS() and MATERIAIS_ALTERADOS().
    ddl += "REVOKE ALL ON \"ZAVRA\".\"PAPEL\", \"ZAVRA\".\"ZAVRA_SESSION_LINHAS\","
           " \"ZAVRA_FIS\".\"INCONSISTENCIA_CONTABILIZACAO_LINHAS\", \"ZAVRA\".\"ALTERACAO_DADOS\","
           " \"ZAVRA\".\"ALTERACAO_MATERIAIS\" FROM " +
           quotedName(kGroupRole) + ";\n";
    // The sequence gets its own grant; USAGE allows nextval.
    ddl += "GRANT USAGE, SELECT ON SEQUENCE \"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\" TO " + quotedName(kGroupRole) + ";\n";
    return ddl;
}

// The routines zavra_pg.so compiles: the PL/pgSQL routine of the same name and arguments becomes
// NAME$PLPGSQL, and the compiled one takes its place. They are parallel restricted: their tables
// are the session's own, so a parallel worker would read them all again for every statement
// (the ledger's whole table) where the session's own process reads them once and keeps them; the
// planner still scans and joins in parallel below the calls.
struct CompiledRoutine {
    const char* name;
    const char* arguments; // as declared (names, types, defaults)
    // Used in ALTER FUNCTION, which identifies the PL/pgSQL routine by its argument types alone.
    // The declared arguments, with names and defaults, are used to create the C function.
    const char* types;     // the types alone
    // The C symbol in the library; two entries may share one symbol.
    const char* symbol;
};
const CompiledRoutine kCompiledRoutines[] = {
    {"ESTOQUE_ATUAL", "material numeric, data timestamp, empresa numeric", "numeric, timestamp, numeric",
     "zavra_estoque_atual"},
    {"ESTOQUE_ATUAL_ALMOXARIFADO", "material numeric, almoxarifado numeric, data timestamp",
     "numeric, numeric, timestamp", "zavra_estoque_atual_almoxarifado"},
    {"CUSTO_MEDIO", "material numeric, data timestamp, empresa numeric", "numeric, timestamp, numeric",
     "zavra_custo_medio"},
    {"CONSUMO_ACUMULADO", "almoxarifado numeric, material numeric, data timestamp, tipo text",
     "numeric, numeric, timestamp, text", "zavra_consumo_acumulado"},
    {"SAIDAS", "material numeric, de timestamp, ate timestamp, empresa numeric", "numeric, timestamp, timestamp, numeric",
     "zavra_saidas"},
    {"CONSUMO_MEDIO_PERIODO", "material numeric, de timestamp, ate timestamp, empresa numeric",
     "numeric, timestamp, timestamp, numeric", "zavra_saidas"},
    {"ENTRADAS", "material numeric, de timestamp, ate timestamp, empresa numeric",
     "numeric, timestamp, timestamp, numeric", "zavra_entradas"},
    {"CONSUMO_MEDIO", "material numeric, data timestamp", "numeric, timestamp", "zavra_consumo_medio"},
    {"CONSUMO_MEDIO_PERIODO_MES", "material numeric, de timestamp, ate timestamp, meses numeric",
     "numeric, timestamp, timestamp, numeric", "zavra_consumo_medio_periodo_mes"},
    {"PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE", "material numeric, empresa numeric DEFAULT 0", "numeric, numeric",
     "zavra_quantidade_pendente"},
    {"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO",
     "material numeric, almoxarifado numeric, empresa numeric, data timestamp, ano numeric, numero numeric",
     "numeric, numeric, numeric, timestamp, numeric, numeric", "zavra_quantidade_solicitacao"},
};

// Requires routines.sql to be installed first, since it renames the PL/pgSQL functions that file
// creates. The rename frees the name and signature for the C function, and the PL/pgSQL routine
// stays callable as NAME$PLPGSQL.
std::string compiledRoutinesDdl(const std::string& library) {
    std::string ddl;
    for (const auto& r : kCompiledRoutines) {
        const std::string name = qualified("ZAVRA_MAT", r.name);
        ddl += "ALTER FUNCTION " + name + "(" + r.types + ") RENAME TO " + quotedName(std::string(r.name) + "$PLPGSQL") + ";\n";
        ddl += "CREATE FUNCTION " + name + "(" + r.arguments + ") RETURNS numeric LANGUAGE C STABLE PARALLEL RESTRICTED AS " +
               stringLiteral(library) + ", " + stringLiteral(r.symbol) + ";\n";
    }
    ddl += "CREATE FUNCTION \"ZAVRA_MAT\".\"ROTINAS_COMPILADAS$LEITURAS\"() RETURNS text LANGUAGE C VOLATILE AS " +
           stringLiteral(library) + ", 'zavra_routine_counts';\n";
    return ddl;
}

// The compiled routines installed (matching `condition` on pg_proc p), as regprocedure.
std::string compiledRoutinesSelect(const std::string& condition) {
    std::string names;
    for (const auto& r : kCompiledRoutines)
        names += std::string(names.empty() ? "" : ", ") + stringLiteral(r.name);
    // Names in pg_proc are the upper-case names the routines were created with. The condition is
    // appended with AND: "p.proparallel = 's'" keeps only those still parallel safe, and "true"
    // keeps them all.
    return "SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang"
           " WHERE l.lanname = 'c' AND p.pronamespace = to_regnamespace('\"ZAVRA_MAT\"') AND p.proname IN (" +
           names + ") AND " + condition;
}

bool hasCompiledRoutines(pg_conn* c) {
    // The renamed PL/pgSQL routine exists only once the compiled ones have replaced it, so its
    // presence marks them as installed. to_regprocedure gives NULL rather than an error when it is
    // absent.
    Result r = exec(c, "SELECT to_regprocedure('\"ZAVRA_MAT\".\"ESTOQUE_ATUAL$PLPGSQL\"(numeric, timestamp, numeric)')"
                       " IS NOT NULL");
    // Booleans come back in text form as "t" or "f".
    return std::string(PQgetvalue(r.get(), 0, 0)) == "t";
}

// The part of routines.sql between its markers "-- @NAME-BEGIN" and "-- @NAME-END".
std::string routinesPart(const std::string& name) {
    const std::string sql = kRoutinesSql;
    // The returned text starts at the begin marker line, which is an SQL comment, and stops just
    // before the end marker. A part missing either marker, or with the markers reversed, throws
    // with code 20005.
    const size_t begin = sql.find("-- @" + name + "-BEGIN");
    const size_t end = sql.find("-- @" + name + "-END");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        throw db::DatabaseError(20005, "routines.sql sem a parte " + name);
    return sql.substr(begin, end - begin);
}

} // namespace

const char* const kRefillNewestBalances =
    "DO $$ BEGIN IF to_regprocedure('\"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE$RECALCULA\"()') IS NOT NULL THEN"
    " PERFORM \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE$RECALCULA\"(); END IF; END $$";

const char* const kInstallChangeCounterTriggers =
    "DO $$ BEGIN IF to_regprocedure('\"ZAVRA\".\"ALTERACAO_DADOS$INSTALA\"()') IS NOT NULL THEN"
    " PERFORM \"ZAVRA\".\"ALTERACAO_DADOS$INSTALA\"(); END IF;"
    " IF to_regprocedure('\"ZAVRA\".\"ALTERACAO_MATERIAIS$INSTALA\"()') IS NOT NULL THEN"
    " PERFORM \"ZAVRA\".\"ALTERACAO_MATERIAIS$INSTALA\"(); END IF; END $$";

std::string routineName(const std::string& oracleName) {
    // Upper-cases the name, splits it at the first dot, and turns any further dots into double
    // underscores. So zavra_mat.pkg_ordem_compra.quantidade_pendente gives
    // "ZAVRA_MAT"."PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE", the name used in kCompiledRoutines. A
    // name without a dot is just quoted.
    const std::string name = upperAscii(oracleName);
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return quotedName(name);
    std::string rest = name.substr(dot + 1);
    for (size_t at; (at = rest.find('.')) != std::string::npos;)
        rest.replace(at, 1, "__");
    return qualified(name.substr(0, dot), rest);
}

void install(pg_conn* c, const InstallOptions& options) {
    if (options.rolePassword.empty())
        throw db::DatabaseError(20005, "a senha da função ZAVRA_USER não foi informada");
    // The hash is computed before BEGIN, so no transaction is open while it iterates.
    const PasswordHash::Record role = PasswordHash::make(options.rolePassword, options.passwordIterations);
    exec(c, "BEGIN");
    try {
        exec(c, kSearchPath);
        exec(c, "SET LOCAL client_min_messages = warning");
        exec(c, "CREATE EXTENSION IF NOT EXISTS orafce; CREATE EXTENSION IF NOT EXISTS pgcrypto");
        // The schema pgcrypto actually lives in is read from the catalog rather than assumed. Row
        // 0 exists because the statement above has just ensured the extension.
        Result where = exec(c, "SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace"
                               " WHERE e.extname = 'pgcrypto'");
        const std::string pgcrypto = quotedName(PQgetvalue(where.get(), 0, 0));
        std::string ddl;
        for (const char* schema : kSchemas)
            ddl += "CREATE SCHEMA " + quotedName(schema) + ";\n";
        exec(c, ddl + tablesDdl());
        std::string routines = kRoutinesSql;
        // Every @PGCRYPTO@ placeholder (10 characters) is replaced by pgcrypto's quoted schema, so
        // the routines call its functions qualified.
        for (size_t at; (at = routines.find("@PGCRYPTO@")) != std::string::npos;)
            routines.replace(at, 10, pgcrypto);
        exec(c, routines);
        // Runs after the routines, because it renames functions they create.
        if (!options.compiledRoutines.empty())
            exec(c, compiledRoutinesDdl(options.compiledRoutines));
        exec(c, rowsDdl());
        const std::string iterations = std::to_string(role.iterations);
        // The salt, hash and iteration count are passed as text parameters.
        execParams(c, "INSERT INTO \"ZAVRA\".\"PAPEL\" (\"NOME\", \"SAL\", \"HASH_SENHA\", \"ITERACOES\") VALUES ('ZAVRA_USER', $1, $2, $3)",
                   {role.saltHex.c_str(), role.hashHex.c_str(), iterations.c_str()});
        // The grants run last, so the ALL TABLES and ALL FUNCTIONS forms cover every object
        // created above.
        exec(c, grantsDdl());
        exec(c, "COMMIT");
    } catch (...) {
        PQclear(PQexec(c, "ROLLBACK"));
        throw;
    }
}

std::vector<std::string> check(pg_conn* c) {
    std::vector<std::string> out;
    // (schema.name -> kind), (schema.name -> columns) and the tables the change counter counts (its
    // trigger enabled always), as the database has them
    Result relations = exec(c, "SELECT n.nspname, r.relname, r.relkind, a.attname, g.tgname IS NOT NULL FROM pg_class r"
                               " JOIN pg_namespace n ON n.oid = r.relnamespace"
                               " LEFT JOIN pg_attribute a ON a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped"
                               " LEFT JOIN pg_trigger g ON g.tgrelid = r.oid AND g.tgname = 'ALTERACAO_DADOS' AND g.tgenabled = 'A'"
                               " WHERE n.nspname IN ('ZAVRA', 'ZAVRA_MAT', 'ZAVRA_FIS', 'ZAVRA_GER', 'ZAVRA_RH', 'ZAVRA_MAN')");
    // The query yields one row per column of each relation, so relations repeat and the sets
    // collapse them. kinds holds keys like ZAVRA.PAPEL/r, columns holds keys like
    // ZAVRA.PAPEL/NOME, and uncounted holds ordinary or partitioned tables lacking the counter's
    // always-enabled trigger.
    std::set<std::string> kinds, columns, uncounted;
    for (int i = 0; i < PQntuples(relations.get()); ++i) {
        const std::string name = std::string(PQgetvalue(relations.get(), i, 0)) + "." + PQgetvalue(relations.get(), i, 1);
        const std::string kind = PQgetvalue(relations.get(), i, 2);
        kinds.insert(name + "/" + kind);
        columns.insert(name + "/" + PQgetvalue(relations.get(), i, 3));
        if ((kind == "r" || kind == "p") && std::string(PQgetvalue(relations.get(), i, 4)) != "t")
            uncounted.insert(name);
    }
    // A missing relation is reported once, and its columns are then not listed.
    auto relationProblems = [&](const std::string& schema, const std::string& name, const char* kind, const char* label,
                                const std::vector<std::string>& wanted) {
        const std::string full = schema + "." + name;
        if (!kinds.count(full + "/" + kind)) {
            out.push_back(std::string(label) + " " + full + " ausente");
            return;
        }
        for (const auto& column : wanted)
            if (!columns.count(full + "/" + column))
                out.push_back(std::string(label) + " " + full + ": coluna " + column + " ausente");
    };
    for (const auto& t : schemaTables()) {
        std::vector<std::string> wanted;
        for (const auto& col : t.columns)
            wanted.push_back(col.name);
        relationProblems(t.schema, t.name, "r", "tabela", wanted);
        for (const auto& ix : t.indexes) {
            // The index name is the text before the first space of its clause, looked up with
            // relkind i in the table's schema.
            const std::string name = ix.substr(0, ix.find(' '));
            if (!kinds.count(t.schema + "." + name + "/i"))
                out.push_back("índice " + t.schema + "." + name + " ausente");
        }
    }
    for (const auto& v : schemaViews())
        relationProblems(v.schema, v.name, "v", "visão", v.columns);
    relationProblems("ZAVRA", "ZAVRA_SESSION", "v", "visão", {"NAME", "C_VALUE", "N_VALUE"});
    relationProblems("ZAVRA_FIS", "INCONSISTENCIA_CONTABILIZACAO", "v", "visão",
                     {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"});
    // The newest balances: the compiled routines read them (a server installed before them works
    // without, until zavra-db check adds them).
    const bool compiled = kinds.count("ZAVRA_MAT.ULTIMO_SALDO_ESTOQUE/r") || hasCompiledRoutines(c);
    // When the compiled routines exist but the balances table does not, this reports the table as
    // missing.
    if (compiled)
        relationProblems("ZAVRA_MAT", "ULTIMO_SALDO_ESTOQUE", "r", "tabela",
                         {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "DATA_SALDO", "SALDO", "CUSTO_MEDIO"});
    // The change counter (a server installed before it works without, until zavra-db check adds
    // it): where it exists, every table of the six schemas but the per-session rows counts.
    if (kinds.count("ZAVRA.ALTERACAO_DADOS/r"))
        for (const std::string& name : uncounted)
            if (name != "ZAVRA.ALTERACAO_DADOS" && name != "ZAVRA.ALTERACAO_MATERIAIS" && name != "ZAVRA.ZAVRA_SESSION_LINHAS" &&
                name != "ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO_LINHAS")
                out.push_back("gatilho ALTERACAO_DADOS ausente ou desligado na tabela " + name);
    // Sequences have relkind S.
    if (!kinds.count("ZAVRA_MAT.SQ_SOLICITACAO_COMPRA/S"))
        out.push_back("seqüência ZAVRA_MAT.SQ_SOLICITACAO_COMPRA ausente");

    Result routines = exec(c, "SELECT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                              " WHERE n.nspname IN ('ZAVRA', 'ZAVRA_MAT', 'ZAVRA_FIS')");
    std::set<std::string> found;
    for (int i = 0; i < PQntuples(routines.get()); ++i)
        found.insert(PQgetvalue(routines.get(), i, 0));
    for (const std::string& name : routineNames()) {
        if (name.find('.') == std::string::npos)
            continue; // USER and SET_ROLE: the data layer's and ZAVRA.SET_ROLE below
        std::string pgName = routineName(name);
        // Catalog names come back unquoted, so the quotes that routineName adds are stripped
        // before comparing: "ZAVRA_MAT"."ESTOQUE_ATUAL" is looked up as ZAVRA_MAT.ESTOQUE_ATUAL.
        pgName.erase(std::remove(pgName.begin(), pgName.end(), '"'), pgName.end());
        if (!found.count(pgName))
            out.push_back("rotina " + name + " ausente");
    }
    if (!found.count("ZAVRA.SET_ROLE"))
        out.push_back("rotina ZAVRA.SET_ROLE ausente");

    // Trigger names are compared by name alone, without their table or schema.
    Result triggers = exec(c, "SELECT tgname FROM pg_trigger WHERE NOT tgisinternal");
    std::set<std::string> triggerNames;
    for (int i = 0; i < PQntuples(triggers.get()); ++i)
        triggerNames.insert(PQgetvalue(triggers.get(), i, 0));
    for (const char* trigger : {"SOLICITACAO_COMPRA_CTB_ONLINE_INS", "SOLICITACAO_COMPRA_CTB_ONLINE_UPD",
                                "CONFIG_ZAVRA_UMA_LINHA", "PARAMETRO_MATERIAIS_UMA_LINHA"})
        if (!triggerNames.count(trigger))
            out.push_back(std::string("gatilho ") + trigger + " ausente");
    if (compiled && !triggerNames.count("CONTA_CORRENTE_ESTOQUE_SALDO"))
        out.push_back("gatilho CONTA_CORRENTE_ESTOQUE_SALDO ausente");
    // Row counts are taken only when the structure is complete, since counting a missing table
    // would make exec throw instead of returning the list.
    if (!out.empty())
        return out;

    // The temporary Result lives to the end of the full expression, so the text PQgetvalue points
    // at is still valid when stoll reads it.
    auto count = [&](const char* sql) { return std::stoll(PQgetvalue(exec(c, sql).get(), 0, 0)); };
    if (count("SELECT count(*) FROM \"ZAVRA\".\"CONFIG_ZAVRA\"") != 1)
        out.push_back("ZAVRA.CONFIG_ZAVRA deve ter exatamente uma linha");
    if (count("SELECT count(*) FROM \"ZAVRA_MAT\".\"PARAMETRO_MATERIAIS\"") != 1)
        out.push_back("ZAVRA_MAT.PARAMETRO_MATERIAIS deve ter exatamente uma linha");
    // The role's hashes are the server's own: a buyer's login cannot read them, and need not.
    if (count("SELECT has_table_privilege('\"ZAVRA\".\"PAPEL\"', 'SELECT')::int") == 1
        && count("SELECT count(*) FROM \"ZAVRA\".\"PAPEL\" WHERE \"NOME\" = 'ZAVRA_USER'") != 1)
        out.push_back("função ZAVRA_USER ausente");
    if (count("SELECT count(*) FROM \"ZAVRA\".\"PARAMETRO_SERVIDOR\" WHERE \"NOME\" = 'CTB_ONLINE'") != 1)
        out.push_back("parâmetro CTB_ONLINE ausente");
    if (count("SELECT count(*) FROM \"ZAVRA\".\"ERRO_MENSAGEM\"") < 1)
        out.push_back("tabela de mensagens de erro vazia");
    if (count("SELECT count(*) FROM pg_roles WHERE rolname = 'ZAVRA_USUARIOS'") != 1)
        out.push_back("papel ZAVRA_USUARIOS ausente");
    return out;
}

std::vector<std::string> upgrade(pg_conn* c) {
    std::vector<std::string> done;
    // Each of the six columns is true when its part is missing, and the parts keyed on a schema
    // are false on a database without that schema. The fifth column is also true whenever
    // ALTERACAO_DADOS is absent, so it overlaps the third.
    Result missing = exec(c, "SELECT to_regnamespace('\"ZAVRA_MAT\"') IS NOT NULL"
                             " AND to_regclass('\"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\"') IS NULL,"
                             " to_regnamespace('\"ZAVRA\"') IS NOT NULL"
                             " AND to_regprocedure('\"ZAVRA\".last_day(oracle.date)') IS NULL,"
                             " to_regnamespace('\"ZAVRA\"') IS NOT NULL"
                             " AND to_regclass('\"ZAVRA\".\"ALTERACAO_DADOS\"') IS NULL,"
                             " EXISTS (" + compiledRoutinesSelect("p.proparallel = 's'") + "),"
                             " to_regnamespace('\"ZAVRA\"') IS NOT NULL"
                             " AND (to_regprocedure('\"ZAVRA\".\"VERSAO_DADOS\"(oid[])') IS NULL"
                             " OR NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('\"ZAVRA\".\"ALTERACAO_DADOS\"')"
                             " AND attname = 'TABELA' AND NOT attisdropped)),"
                             " to_regnamespace('\"ZAVRA\"') IS NOT NULL AND to_regclass('\"ZAVRA\".\"ALTERACAO_MATERIAIS\"') IS NULL");
    auto missingPart = [&](int column) { return std::string(PQgetvalue(missing.get(), 0, column)) == "t"; };
    const bool newestBalances = missingPart(0), lastDay = missingPart(1), changeCounter = missingPart(2),
               compiledInParallel = missingPart(3), countsPerTable = missingPart(4), materialLog = missingPart(5);
    // When nothing is missing, this returns an empty list without opening a transaction.
    if (!newestBalances && !lastDay && !changeCounter && !compiledInParallel && !countsPerTable && !materialLog)
        return done;
    exec(c, "BEGIN");
    try {
        exec(c, kSearchPath);
        exec(c, "SET LOCAL client_min_messages = warning");
        if (newestBalances) {
            exec(c, routinesPart("NEWEST-BALANCES"));
            exec(c, kRefillNewestBalances);
            exec(c, "GRANT SELECT, INSERT, UPDATE, DELETE ON \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\" TO " + quotedName(kGroupRole));
            // Grants EXECUTE on functions that the part just installed, which the install-time
            // grant could not cover.
            exec(c, "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA \"ZAVRA_MAT\" TO " + quotedName(kGroupRole));
        }
        if (lastDay) {
            exec(c, routinesPart("LAST-DAY"));
            exec(c, "GRANT EXECUTE ON FUNCTION \"ZAVRA\".last_day(oracle.date) TO " + quotedName(kGroupRole));
        }
        if (changeCounter) // after the newest balances: their table is counted too
            exec(c, routinesPart("CHANGE-COUNTER")); // its part per table included
        else if (countsPerTable)
            exec(c, routinesPart("CHANGE-COUNTER-TABLES"));
        if (changeCounter || countsPerTable)
            exec(c, "GRANT EXECUTE ON FUNCTION \"ZAVRA\".\"VERSAO_DADOS\"(), \"ZAVRA\".\"VERSAO_DADOS\"(oid[]) TO " +
                        quotedName(kGroupRole));
        if (newestBalances) // their table counts too, and the log of changed materials (where it exists) watches it
            exec(c, kInstallChangeCounterTriggers);
        if (materialLog) { // after the newest balances, whose table it watches too
            if (!changeCounter) // the counter's triggers leave the log out
                exec(c, routinesPart("CHANGE-COUNTER-INSTALL"));
            exec(c, routinesPart("MATERIAL-LOG"));
            exec(c, "GRANT EXECUTE ON FUNCTION \"ZAVRA\".\"MATERIAIS_ALTERADOS\"(oid, text) TO " + quotedName(kGroupRole));
        }
        if (compiledInParallel) // installed when they were parallel safe
            exec(c, "DO $$ DECLARE f regprocedure; BEGIN FOR f IN " + compiledRoutinesSelect("true") +
                    " LOOP EXECUTE format('ALTER FUNCTION %s PARALLEL RESTRICTED', f); END LOOP; END $$");
        exec(c, "COMMIT");
    } catch (...) {
        PQclear(PQexec(c, "ROLLBACK"));
        throw;
    }
    // The messages are built only after COMMIT, so the list describes what was applied only when
    // the whole transaction succeeded.
    if (newestBalances)
        done.push_back("tabela ZAVRA_MAT.ULTIMO_SALDO_ESTOQUE criada e preenchida a partir do razão de estoque");
    if (lastDay)
        done.push_back("função ZAVRA.last_day(oracle.date) criada");
    if (changeCounter)
        done.push_back("contador de alterações ZAVRA.ALTERACAO_DADOS criado, com o seu gatilho em cada tabela");
    // When both were missing, the counter's part already includes the per-table form, so its
    // single message covers both.
    if (countsPerTable && !changeCounter)
        done.push_back("contador de alterações ZAVRA.ALTERACAO_DADOS passa a contar por tabela");
    if (compiledInParallel)
        done.push_back("rotinas compiladas declaradas PARALLEL RESTRICTED (lidas pelo processo da sessão)");
    if (materialLog)
        done.push_back("registro ZAVRA.ALTERACAO_MATERIAIS dos materiais alterados no razão e nos últimos saldos criado");
    return done;
}

std::vector<std::string> checkData(pg_conn* c) {
    std::vector<std::string> out;
    Result table = exec(c, "SELECT to_regclass('\"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\"') IS NOT NULL");
    // Returns no problems on a server without the balances table.
    if (std::string(PQgetvalue(table.get(), 0, 0)) != "t")
        return out;
    // The newest balances the ledger's trigger keeps, against the ledger itself, both ways, in
    // one pass over the ledger.
    Result r = exec(c,
        "WITH N AS MATERIALIZED (SELECT DISTINCT ON (C.\"CODIGO_MATERIAL\", C.\"CODIGO_ALMOXARIFADO\")"
        " C.\"CODIGO_MATERIAL\", C.\"CODIGO_ALMOXARIFADO\", C.\"DATA_SALDO\", C.\"SALDO\", C.\"CUSTO_MEDIO\""
        " FROM \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" C"
        " ORDER BY C.\"CODIGO_MATERIAL\", C.\"CODIGO_ALMOXARIFADO\", C.\"DATA_SALDO\" DESC),"
        " U AS (SELECT \"CODIGO_MATERIAL\", \"CODIGO_ALMOXARIFADO\", \"DATA_SALDO\", \"SALDO\", \"CUSTO_MEDIO\""
        " FROM \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\")"
        " SELECT (SELECT count(*) FROM (SELECT * FROM N EXCEPT ALL SELECT * FROM U) D),"
        " (SELECT count(*) FROM (SELECT * FROM U EXCEPT ALL SELECT * FROM N) D)");
    // EXCEPT ALL compares whole rows, counting duplicates. stale counts newest ledger rows with no
    // equal balance row, and extra counts balance rows with no equal newest ledger row. A pair
    // whose SALDO differs counts once in each.
    const std::string stale = PQgetvalue(r.get(), 0, 0), extra = PQgetvalue(r.get(), 0, 1);
    if (stale != "0" || extra != "0")
        out.push_back("ZAVRA_MAT.ULTIMO_SALDO_ESTOQUE diverge do razão de estoque (" + stale +
                      " par(es) material/almoxarifado ausente(s) ou divergente(s), " + extra + " linha(s) a mais)");
    return out;
}

// The PREPARA_SESSAO call is guarded, so a server without that routine still accepts sessions.
void prepareSession(pg_conn* c, const db::PostgresSessionInfo&) {
    // The user is the login (USER is upper(session_user)); nothing else to take from the info.
    exec(c, "DO $$ BEGIN IF to_regprocedure('\"ZAVRA\".\"PREPARA_SESSAO\"()') IS NOT NULL THEN"
            " PERFORM \"ZAVRA\".\"PREPARA_SESSAO\"(); END IF; END $$");
}

namespace {

std::optional<db::PostgresChangeCounter> changeCounter(pg_conn* c) {
    // Whether the server has the counter, and the tables of the six schemas it does not count
    // (without its trigger enabled always: the per-session rows, its own table, a table added
    // since), in one round trip.
    Result r = exec(c, "SELECT to_regprocedure('\"ZAVRA\".\"VERSAO_DADOS\"()') IS NOT NULL, n.nspname || '.' || c.relname"
                       " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                       " WHERE c.relkind IN ('r', 'p') AND n.nspname IN ('ZAVRA', 'ZAVRA_MAT', 'ZAVRA_FIS', 'ZAVRA_GER',"
                       " 'ZAVRA_RH', 'ZAVRA_MAN') AND NOT EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid"
                       " AND g.tgname = 'ALTERACAO_DADOS' AND g.tgenabled = 'A')");
    // Where the counter exists its own table is always among them.
    if (PQntuples(r.get()) == 0 || std::string(PQgetvalue(r.get(), 0, 0)) != "t")
        return std::nullopt;
    // Every row repeats the same boolean in its first column. The second column names one table
    // without the trigger, unquoted as schema.name.
    db::PostgresChangeCounter counter;
    counter.query = "SELECT \"ZAVRA\".\"VERSAO_DADOS\"()";
    for (int i = 0; i < PQntuples(r.get()); ++i)
        counter.uncountedTables.emplace_back(PQgetvalue(r.get(), i, 1));
    return counter;
}

} // namespace

void registerSessionHook() {
    db::PostgresExtension extension;
    extension.name = "zavra-server";
    extension.prepareSession = prepareSession;
    // The stock and purchasing routines read only their arguments and the tables (as on the file).
    for (const std::string& name : routineNames())
        if (name.rfind("ZAVRA_MAT.", 0) == 0) {
            // Pure routines are recorded unquoted as schema.name, for example
            // ZAVRA_MAT.ESTOQUE_ATUAL; only routines of ZAVRA_MAT and last_day are listed.
            std::string pgName = routineName(name);
            pgName.erase(std::remove(pgName.begin(), pgName.end(), '"'), pgName.end());
            extension.pureRoutines.push_back(pgName);
        }
    extension.pureRoutines.emplace_back("ZAVRA.last_day");
    // The counter lookup is stored as a function, to be called later with a connection rather than
    // here.
    extension.changeCounter = changeCounter;
    db::registerPostgresExtension(std::move(extension));
}

} // namespace zavra::server::postgres
