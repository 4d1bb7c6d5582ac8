/*
 * Builds, checks and upgrades the SQLite schema of the server. Schema::create writes every
 * catalogue table, view, trigger and seed row as one script inside a single transaction.
 * Schema::migrate brings an older file up to kVersion by reshaping stored dates and installing the
 * ledger upkeep. Schema::problems and Schema::dateProblems report what a file lacks or holds in
 * the wrong shape. The ledger upkeep is a day index, a newest-balance table, per-table change
 * counters in VERSAO_DADOS and the change list ALTERACAO_ESTOQUE, all kept by triggers;
 * suspendLedgerUpkeep drops them and resumeLedgerUpkeep restores them, refilling the newest
 * balances and moving the ledger's counter so readers read everything again.
 */
#include "server/Schema.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/sql/Quoting.h"
#include "server/ConnectionState.h"
#include "server/PasswordHash.h"
#include "server/SchemaCatalog.h"

#include <sqlite3.h>

#include <set>

namespace zavra::server {

using db::sql::stringLiteral;

namespace {

// Runs a script of one or more statements. On failure the thrown message comes from
// oracleMessageFor and not from SQLite's own error text, whose buffer is only freed. Callers that
// opened a transaction roll it back themselves.
void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = oracleMessageFor(db, rc);
        sqlite3_free(error);
        throw db::DatabaseError(message);
    }
}

// Only VARCHAR2 carries its length in the declaration: column DESCRICAO, type VARCHAR2, length 40,
// extra NOT NULL gives "DESCRICAO VARCHAR2(40) NOT NULL". Other types are written as named, and
// extra is appended only when it is not empty.
std::string columnDdl(const ColumnSpec& c) {
    std::string type = c.type == "VARCHAR2" ? "VARCHAR2(" + std::to_string(c.length) + ")" : c.type;
    return c.name + " " + type + (c.extra.empty() ? "" : " " + c.extra);
}

// A column whose extra clause contains GENERATED is computed by SQLite, so lengthTrigger gives it
// no check.
bool isGenerated(const ColumnSpec& c) { return c.extra.find("GENERATED") != std::string::npos; }

// Oracle refuses a text longer than its column and stores nothing; these triggers do the same.
std::string lengthTrigger(const TableSpec& t, bool update) {
    std::string body;
    for (const auto& c : t.columns) {
        if (c.type != "VARCHAR2" || isGenerated(c))
            continue;
        // One SELECT per checked column. RAISE(ABORT) stops the statement and undoes its row
        // change, so a 41-character value in a VARCHAR2(40) column leaves the table as it was.
        // SQLite's length() counts characters of text, not bytes.
        body += "  SELECT RAISE(ABORT, 'ORA-12899: valor muito grande para a coluna \"" + c.name + "\" (máximo: "
                + std::to_string(c.length) + ")') WHERE length(NEW." + c.name + ") > " + std::to_string(c.length) + ";\n";
    }
    // A table with no checked text column gets no trigger. problems() relies on this same empty
    // result so that it does not expect one.
    if (body.empty())
        return {};
    // problems() rebuilds this name to look the trigger up, so the two suffixes must stay in step.
    const std::string name = t.name + (update ? "_TAMANHO_UPD" : "_TAMANHO_INS");
    return "CREATE TRIGGER " + name + " BEFORE " + (update ? "UPDATE" : "INSERT") + " ON " + t.name + "\nBEGIN\n" + body + "END;\n";
}

// The two CTB_ONLINE triggers call their server function only while PARAMETRO_SERVIDOR holds '1'
// under that name. The UPDATE trigger fires only when one of the three listed columns is set. Each
// _UMA_LINHA trigger aborts any insert into its table once it already holds a row.
const char* kPostingTriggers = R"(
CREATE TRIGGER SOLICITACAO_COMPRA_CTB_ONLINE_INS BEFORE INSERT ON SOLICITACAO_COMPRA
WHEN (SELECT VALOR FROM PARAMETRO_SERVIDOR WHERE NOME = 'CTB_ONLINE') = '1'
BEGIN
  SELECT ZAVRA_FIS__PKG_CTB_ONLINE__VERIFICA_SOLICITACAO(NEW.ANO_SOLICITACAO, NEW.NUMERO_SOLICITACAO,
         NEW.CODIGO_EMPRESA, NEW.CODIGO_EMPENHO, NEW.CODIGO_OBJETO_CUSTO_ORCAMENTO, NEW.DATA);
END;
CREATE TRIGGER SOLICITACAO_COMPRA_CTB_ONLINE_UPD
BEFORE UPDATE OF CODIGO_EMPRESA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO_ORCAMENTO ON SOLICITACAO_COMPRA
WHEN (SELECT VALOR FROM PARAMETRO_SERVIDOR WHERE NOME = 'CTB_ONLINE') = '1'
BEGIN
  SELECT ZAVRA_FIS__PKG_CTB_ONLINE__VERIFICA_SOLICITACAO(NEW.ANO_SOLICITACAO, NEW.NUMERO_SOLICITACAO,
         NEW.CODIGO_EMPRESA, NEW.CODIGO_EMPENHO, NEW.CODIGO_OBJETO_CUSTO_ORCAMENTO, NEW.DATA);
END;
CREATE TRIGGER CONFIG_ZAVRA_UMA_LINHA BEFORE INSERT ON CONFIG_ZAVRA
WHEN (SELECT COUNT(*) FROM CONFIG_ZAVRA) > 0
BEGIN
  SELECT RAISE(ABORT, 'ORA-20004: a configuração ZAVRA.CONFIG_ZAVRA tem uma única linha');
END;
CREATE TRIGGER PARAMETRO_MATERIAIS_UMA_LINHA BEFORE INSERT ON PARAMETRO_MATERIAIS
WHEN (SELECT COUNT(*) FROM PARAMETRO_MATERIAIS) > 0
BEGIN
  SELECT RAISE(ABORT, 'ORA-20004: a configuração ZAVRA_MAT.PARAMETRO_MATERIAIS tem uma única linha');
END;
)";

// Version 3: what the stock routines read when a statement asks for every material at once. The
// ledger's day index reads the rows of a period without the rest of each material's history; the
// newest ledger row of each material and warehouse is kept by the ledger's own triggers, whoever
// writes it. Deleting the older row first and inserting only when none is left keeps the table
// right whatever conflict clause the writing statement carries.
const char* kLedgerIndexDdl =
    "CREATE INDEX IF NOT EXISTS CONTA_CORRENTE_ESTOQUE_DATA ON CONTA_CORRENTE_ESTOQUE"
    " (DATA_SALDO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE_ENTRADA, QUANTIDADE_SAIDA);\n";
// With WITHOUT ROWID, the primary key on material and warehouse is the table's storage order. This
// allows one row per pair, clustered by material.
const char* kNewestBalanceTableDdl = R"(
CREATE TABLE IF NOT EXISTS ULTIMO_SALDO_ESTOQUE (
  CODIGO_MATERIAL INTEGER NOT NULL,
  CODIGO_ALMOXARIFADO INTEGER NOT NULL,
  DATA_SALDO DATE NOT NULL,
  SALDO REAL NOT NULL,
  CUSTO_MEDIO REAL NOT NULL,
  PRIMARY KEY (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO)
) WITHOUT ROWID;
)";
// Rebuilds the table from the ledger. With MAX() as the only aggregate, SQLite takes SALDO and
// CUSTO_MEDIO from the row that holds each pair's latest DATA_SALDO. resumeLedgerUpkeep runs it
// because, while the triggers were dropped, the table may lag behind the ledger.
const char* kNewestBalanceFill = R"(
DELETE FROM ULTIMO_SALDO_ESTOQUE;
INSERT INTO ULTIMO_SALDO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO)
SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, MAX(DATA_SALDO), SALDO, CUSTO_MEDIO
  FROM CONTA_CORRENTE_ESTOQUE GROUP BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO;
)";
// On insert, an entry dated the same or earlier is replaced, while a later one survives, because
// the NOT EXISTS then finds it: an earlier-dated insert leaves the entry as it was. A delete
// clears the pair and takes its newest remaining ledger row, or nothing when none is left. An
// update clears both the old and the new pair and refills the old one. When old and new are the
// same pair, the NOT EXISTS in the second insert keeps that pair at one row.
const char* kNewestBalanceTriggers = R"(
CREATE TRIGGER IF NOT EXISTS CONTA_CORRENTE_ESTOQUE_SALDO_INS AFTER INSERT ON CONTA_CORRENTE_ESTOQUE
BEGIN
  DELETE FROM ULTIMO_SALDO_ESTOQUE WHERE CODIGO_MATERIAL = NEW.CODIGO_MATERIAL
     AND CODIGO_ALMOXARIFADO = NEW.CODIGO_ALMOXARIFADO AND DATA_SALDO <= NEW.DATA_SALDO;
  INSERT INTO ULTIMO_SALDO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO)
  SELECT NEW.CODIGO_MATERIAL, NEW.CODIGO_ALMOXARIFADO, NEW.DATA_SALDO, NEW.SALDO, NEW.CUSTO_MEDIO
   WHERE NOT EXISTS (SELECT 1 FROM ULTIMO_SALDO_ESTOQUE WHERE CODIGO_MATERIAL = NEW.CODIGO_MATERIAL
                        AND CODIGO_ALMOXARIFADO = NEW.CODIGO_ALMOXARIFADO);
END;
CREATE TRIGGER IF NOT EXISTS CONTA_CORRENTE_ESTOQUE_SALDO_DEL AFTER DELETE ON CONTA_CORRENTE_ESTOQUE
BEGIN
  DELETE FROM ULTIMO_SALDO_ESTOQUE WHERE CODIGO_MATERIAL = OLD.CODIGO_MATERIAL
     AND CODIGO_ALMOXARIFADO = OLD.CODIGO_ALMOXARIFADO;
  INSERT INTO ULTIMO_SALDO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO)
  SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO FROM CONTA_CORRENTE_ESTOQUE
   WHERE CODIGO_MATERIAL = OLD.CODIGO_MATERIAL AND CODIGO_ALMOXARIFADO = OLD.CODIGO_ALMOXARIFADO
   ORDER BY DATA_SALDO DESC LIMIT 1;
END;
CREATE TRIGGER IF NOT EXISTS CONTA_CORRENTE_ESTOQUE_SALDO_UPD AFTER UPDATE ON CONTA_CORRENTE_ESTOQUE
BEGIN
  DELETE FROM ULTIMO_SALDO_ESTOQUE
   WHERE (CODIGO_MATERIAL = OLD.CODIGO_MATERIAL AND CODIGO_ALMOXARIFADO = OLD.CODIGO_ALMOXARIFADO)
      OR (CODIGO_MATERIAL = NEW.CODIGO_MATERIAL AND CODIGO_ALMOXARIFADO = NEW.CODIGO_ALMOXARIFADO);
  INSERT INTO ULTIMO_SALDO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO)
  SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO FROM CONTA_CORRENTE_ESTOQUE
   WHERE CODIGO_MATERIAL = OLD.CODIGO_MATERIAL AND CODIGO_ALMOXARIFADO = OLD.CODIGO_ALMOXARIFADO
   ORDER BY DATA_SALDO DESC LIMIT 1;
  INSERT INTO ULTIMO_SALDO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO)
  SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO FROM CONTA_CORRENTE_ESTOQUE C
   WHERE CODIGO_MATERIAL = NEW.CODIGO_MATERIAL AND CODIGO_ALMOXARIFADO = NEW.CODIGO_ALMOXARIFADO
     AND NOT EXISTS (SELECT 1 FROM ULTIMO_SALDO_ESTOQUE U WHERE U.CODIGO_MATERIAL = C.CODIGO_MATERIAL
                        AND U.CODIGO_ALMOXARIFADO = C.CODIGO_ALMOXARIFADO)
   ORDER BY DATA_SALDO DESC LIMIT 1;
END;
)";
// The trigger names in the DDL above, listed so that suspendLedgerUpkeep can drop them and
// problems() can look them up. They must match the DDL text.
const char* const kLedgerTriggerNames[] = {"CONTA_CORRENTE_ESTOQUE_SALDO_INS", "CONTA_CORRENTE_ESTOQUE_SALDO_DEL",
                                           "CONTA_CORRENTE_ESTOQUE_SALDO_UPD"};

// Version 4: the materials whose ledger rows changed, in the order of the changes, written by the
// ledger's own triggers whoever writes it. A reader that kept figures read from the ledger reads
// again only the materials listed after the last change it saw (the stock routines' tables). The
// numbers are never reused (AUTOINCREMENT); the 100,000 newest changes are kept, so a reader
// further behind finds a gap and reads everything again. A NULL material means the whole ledger
// changed (a bulk load with the triggers suspended).
constexpr long long kLedgerChangesKept = 100000;
// AUTOINCREMENT makes SEQUENCIA only grow, even after pruning deletes the newest row. A reader
// that remembers the last number it saw can therefore tell whether the entries after it were
// pruned.
const char* kLedgerChangesTableDdl = R"(
CREATE TABLE IF NOT EXISTS ALTERACAO_ESTOQUE (
  SEQUENCIA INTEGER PRIMARY KEY AUTOINCREMENT,
  CODIGO_MATERIAL INTEGER
);
)";
std::string ledgerChangesTriggers() {
    // Each trigger keeps only the newest kLedgerChangesKept entries: adding entry 100,001 gives
    // 100001 - 100000 = 1, and entries numbered 1 or less are deleted.
    const std::string prune = "  DELETE FROM ALTERACAO_ESTOQUE WHERE SEQUENCIA <= (SELECT MAX(SEQUENCIA) FROM ALTERACAO_ESTOQUE) - " +
                              std::to_string(kLedgerChangesKept) + ";\n";
    // Each ledger row written adds its own entries, so one statement over many rows adds many. An
    // update logs the old material and, when it differs, also the new one; IS NOT treats a change
    // to or from NULL as a difference too.
    return "CREATE TRIGGER IF NOT EXISTS CONTA_CORRENTE_ESTOQUE_ALTERACAO_INS AFTER INSERT ON CONTA_CORRENTE_ESTOQUE\n"
           "BEGIN\n"
           "  INSERT INTO ALTERACAO_ESTOQUE (CODIGO_MATERIAL) VALUES (NEW.CODIGO_MATERIAL);\n" +
           prune +
           "END;\n"
           "CREATE TRIGGER IF NOT EXISTS CONTA_CORRENTE_ESTOQUE_ALTERACAO_DEL AFTER DELETE ON CONTA_CORRENTE_ESTOQUE\n"
           "BEGIN\n"
           "  INSERT INTO ALTERACAO_ESTOQUE (CODIGO_MATERIAL) VALUES (OLD.CODIGO_MATERIAL);\n" +
           prune +
           "END;\n"
           "CREATE TRIGGER IF NOT EXISTS CONTA_CORRENTE_ESTOQUE_ALTERACAO_UPD AFTER UPDATE ON CONTA_CORRENTE_ESTOQUE\n"
           "BEGIN\n"
           "  INSERT INTO ALTERACAO_ESTOQUE (CODIGO_MATERIAL) VALUES (OLD.CODIGO_MATERIAL);\n"
           "  INSERT INTO ALTERACAO_ESTOQUE (CODIGO_MATERIAL) SELECT NEW.CODIGO_MATERIAL\n"
           "   WHERE NEW.CODIGO_MATERIAL IS NOT OLD.CODIGO_MATERIAL;\n" +
           prune + "END;\n";
}
const char* const kLedgerChangesTriggerNames[] = {"CONTA_CORRENTE_ESTOQUE_ALTERACAO_INS",
                                                  "CONTA_CORRENTE_ESTOQUE_ALTERACAO_DEL",
                                                  "CONTA_CORRENTE_ESTOQUE_ALTERACAO_UPD"};

// Version 3: a change counter per table the stock and purchasing routines read, moved by each
// table's own triggers, so a reader can tell which of them changed since it last read them
// (recording a request leaves what it read of the ledger valid).
const char* const kCountedTables[] = {"CONTA_CORRENTE_ESTOQUE", "ALMOXARIFADO", "ORDEM_COMPRA", "ITEM_ORDEM_COMPRA",
                                      "SOLICITACAO_COMPRA"};
// Each pair holds the SQL event keyword and the suffix that event gives to trigger names.
const char* const kCountEvents[][2] = {{"INSERT", "INS"}, {"UPDATE", "UPD"}, {"DELETE", "DEL"}};

// For example, CONTA_CORRENTE_ESTOQUE with the UPDATE pair gives
// CONTA_CORRENTE_ESTOQUE_VERSAO_UPD.
std::string counterTrigger(const std::string& table, const char* const event[2]) {
    return table + "_VERSAO_" + event[1];
}

// INSERT OR IGNORE and IF NOT EXISTS let resumeLedgerUpkeep run this on a file that already has
// some or all of it without resetting any counter. SQLite triggers run per row, so a counter moves
// once for each row changed, not once per statement.
std::string changeCountersDdl() {
    std::string ddl = "CREATE TABLE IF NOT EXISTS VERSAO_DADOS (NOME VARCHAR2(30) NOT NULL, VERSAO INTEGER NOT NULL,"
                      " PRIMARY KEY (NOME)) WITHOUT ROWID;\n";
    for (const std::string table : kCountedTables) {
        ddl += "INSERT OR IGNORE INTO VERSAO_DADOS (NOME, VERSAO) VALUES ('" + table + "', 0);\n";
        for (const auto& event : kCountEvents)
            ddl += "CREATE TRIGGER IF NOT EXISTS " + counterTrigger(table, event) + " AFTER " + event[0] + " ON " + table +
                   " BEGIN UPDATE VERSAO_DADOS SET VERSAO = VERSAO + 1 WHERE NOME = '" + table + "'; END;\n";
    }
    return ddl;
}

// Returns the names of all schema objects of one type. If the prepare fails the set is empty, and
// problems() then reports every object of that type as missing.
std::set<std::string> namesOf(sqlite3* db, const char* type) {
    std::set<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, type, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

std::set<std::string> columnsOf(sqlite3* db, const std::string& table) {
    std::set<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_xinfo(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

// Returns the first column of the first row as an integer, or -1 when the statement cannot be
// prepared or yields no row. Given how the callers compare it, -1 reads as a missing row (!= 1, <
// 1), as a version below 3, and as no wrong dates (> 0).
long long countOf(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

} // namespace

// The role password is required up front because the role's hash is part of the script. The whole
// schema goes through one BEGIN…COMMIT, so a failure leaves no half-built file.
void Schema::create(sqlite3* db, const SchemaOptions& options) {
    if (options.rolePassword.empty())
        throw db::DatabaseError(20005, "a senha da função ZAVRA_USER não foi informada");
    const char* file = sqlite3_db_filename(db, "main");
    // WAL is set only for a file on disk, since an in-memory database has an empty name. It is set
    // before BEGIN because SQLite does not switch into WAL inside a transaction.
    if (file && *file)
        exec(db, "PRAGMA journal_mode = WAL");
    std::string ddl = "BEGIN;\n";
    for (const auto& t : schemaTables()) {
        ddl += "CREATE TABLE " + t.name + " (\n";
        for (size_t i = 0; i < t.columns.size(); ++i)
            ddl += "  " + columnDdl(t.columns[i]) + (i + 1 < t.columns.size() || !t.constraints.empty() ? ",\n" : "\n");
        for (size_t i = 0; i < t.constraints.size(); ++i)
            ddl += "  " + t.constraints[i] + (i + 1 < t.constraints.size() ? ",\n" : "\n");
        ddl += std::string(")") + (t.withoutRowid ? " WITHOUT ROWID" : "") + ";\n";
        // Each index spec begins with its name; problems() reads the name back as the text before
        // the first space.
        for (const auto& ix : t.indexes)
            ddl += "CREATE INDEX " + ix + ";\n";
        ddl += lengthTrigger(t, false) + lengthTrigger(t, true);
    }
    for (const auto& v : schemaViews())
        ddl += "CREATE VIEW " + v.name + " AS " + v.select + ";\n";
    // The upkeep pieces come after the tables: each trigger's ON table must exist when the trigger
    // is created.
    ddl += kPostingTriggers;
    ddl += kLedgerIndexDdl;
    ddl += kNewestBalanceTableDdl;
    ddl += kNewestBalanceTriggers;
    ddl += changeCountersDdl();
    ddl += kLedgerChangesTableDdl;
    ddl += ledgerChangesTriggers();

    // Seeds the single rows that the _UMA_LINHA triggers then guard. These inserts pass because
    // both tables are still empty at this point.
    ddl += "INSERT INTO CONFIG_ZAVRA DEFAULT VALUES;\n";
    ddl += "INSERT INTO PARAMETRO_MATERIAIS DEFAULT VALUES;\n";
    ddl += "INSERT INTO SEQUENCIA (NOME, ESQUEMA, ULTIMO_VALOR, INCREMENTO) VALUES ('SQ_SOLICITACAO_COMPRA', 'ZAVRA_MAT', 0, 1);\n";
    // CTB_ONLINE starts at '0', so the posting triggers do nothing until someone turns the
    // parameter on.
    ddl += "INSERT INTO PARAMETRO_SERVIDOR (NOME, VALOR, DESCRICAO) VALUES ('CTB_ONLINE', '0', "
           "'1 = verificar a contabilização on-line ao gravar solicitações de compra');\n";
    // A message without a detail stores NULL in MENSAGEM_DETALHE.
    for (const auto& m : errorMessages())
        ddl += std::string("INSERT INTO ERRO_MENSAGEM (CODIGO_ERRO, MENSAGEM, MENSAGEM_DETALHE) VALUES (") + stringLiteral(m.code) + ", "
               + stringLiteral(m.text) + ", " + (m.detail ? stringLiteral(m.detail) : "NULL") + ");\n";
    // Only the salt, hash and iteration count are written into the script, not the password
    // itself.
    const PasswordHash::Record role = PasswordHash::make(options.rolePassword, options.passwordIterations);
    ddl += "INSERT INTO PAPEL (NOME, SAL, HASH_SENHA, ITERACOES) VALUES ('ZAVRA_USER', " + stringLiteral(role.saltHex) + ", "
           + stringLiteral(role.hashHex) + ", " + std::to_string(role.iterations) + ");\n";
    // Stamping kVersion lets migrate() skip the file and makes problems() require the objects of
    // versions 3 and 4.
    ddl += "PRAGMA user_version = " + std::to_string(kVersion) + ";\n";
    ddl += "PRAGMA application_id = 1514296897;\n"; // 'ZAVA'
    ddl += "COMMIT;\n";
    try {
        exec(db, ddl);
    } catch (...) {
        // ROLLBACK's result is not checked, so the exception the caller sees is the one from the
        // script.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

namespace {
// A stored date: 'YYYY-MM-DD HH:MM:SS'.
const char* const kDateShape =
    "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'";

// Every non-generated DATE column of the catalogue, as (table, column) pairs; both migrate and
// dateProblems walk this list.
std::vector<std::pair<std::string, std::string>> dateColumns() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& t : schemaTables())
        for (const auto& c : t.columns)
            if (c.type == "DATE" && c.extra.find("GENERATED") == std::string::npos)
                out.emplace_back(t.name, c.name);
    return out;
}

std::string offShape(const std::string& column) {
    // True for a non-NULL value that is not text in the stored shape, or that has the shape but is
    // no real moment. date(x, '+0 days') normalises the day, so a 30th of February rolls into
    // March and no longer equals the first ten characters. An hour of 25 makes time() return NULL,
    // which IS NOT also catches.
    return column + " IS NOT NULL AND (typeof(" + column + ") <> 'text' OR " + column + " NOT GLOB " + kDateShape +
           " OR date(" + column + ", '+0 days') IS NOT substr(" + column + ", 1, 10) OR time(" + column +
           ") IS NOT substr(" + column + ", 12))"; // an impossible day (30/02) or hour
}
} // namespace

std::vector<std::string> Schema::dateProblems(sqlite3* db) {
    std::vector<std::string> out;
    for (const auto& [table, column] : dateColumns()) {
        // Runs one COUNT per column. A count that cannot be read (-1) is not reported.
        const long long wrong = countOf(db, "SELECT COUNT(*) FROM " + table + " WHERE " + offShape(column));
        if (wrong > 0)
            out.push_back("tabela " + table + ": coluna " + column + " com " + std::to_string(wrong) +
                          " data(s) fora do formato AAAA-MM-DD HH:MM:SS");
    }
    return out;
}

// Returns the number of date values rewritten. It also returns 0, without touching the file, when
// the file is already at kVersion or newer. BEGIN IMMEDIATE takes the write lock before the first
// update.
long long Schema::migrate(sqlite3* db) {
    if (countOf(db, "PRAGMA user_version") >= kVersion)
        return 0;
    exec(db, "BEGIN IMMEDIATE");
    try {
        long long changed = 0;
        for (const auto& [table, column] : dateColumns()) {
            // Only values of another shape: an impossible date in the stored shape stays for check to report.
            exec(db, "UPDATE " + table + " SET " + column + " = strftime('%Y-%m-%d %H:%M:%S', " + column + ") WHERE " +
                         column + " IS NOT NULL AND (typeof(" + column + ") <> 'text' OR " + column + " NOT GLOB " +
                         kDateShape + ") AND strftime('%Y-%m-%d %H:%M:%S', " + column + ") IS NOT NULL");
            // Counts only the rows of this UPDATE; changes made by triggers it fires are not
            // included.
            changed += sqlite3_changes64(db);
        }
        // Versions 3 and 4: the ledger's day index and newest balances, filled from the ledger as it
        // is, and the list of its changes.
        resumeLedgerUpkeep(db);
        for (const auto& m : errorMessages()) // messages added with this version
            exec(db, std::string("INSERT OR IGNORE INTO ERRO_MENSAGEM (CODIGO_ERRO, MENSAGEM, MENSAGEM_DETALHE) VALUES (") +
                         stringLiteral(m.code) + ", " + stringLiteral(m.text) + ", " + (m.detail ? stringLiteral(m.detail) : "NULL") + ")");
        // The version is raised inside the transaction, so a failure anywhere leaves the old
        // version in place and the next migrate() starts over.
        exec(db, "PRAGMA user_version = " + std::to_string(kVersion));
        exec(db, "COMMIT");
        return changed;
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Gathers every missing object first. The row and version checks run only when nothing is missing,
// because their queries would fail on absent tables.
std::vector<std::string> Schema::problems(sqlite3* db) {
    std::vector<std::string> out;
    const auto tablesFound = namesOf(db, "table");
    const auto viewsFound = namesOf(db, "view");
    const auto indexesFound = namesOf(db, "index");
    const auto triggersFound = namesOf(db, "trigger");
    for (const auto& t : schemaTables()) {
        if (!tablesFound.count(t.name)) {
            out.push_back("tabela " + t.name + " ausente");
            continue;
        }
        const auto cols = columnsOf(db, t.name);
        for (const auto& c : t.columns)
            if (!cols.count(c.name))
                out.push_back("tabela " + t.name + ": coluna " + c.name + " ausente");
        for (const auto& ix : t.indexes) {
            const std::string name = ix.substr(0, ix.find(' '));
            if (!indexesFound.count(name))
                out.push_back("índice " + name + " ausente");
        }
        // Expects a length trigger only where lengthTrigger would have created one for that table
        // and event.
        for (bool update : {false, true}) {
            if (lengthTrigger(t, update).empty())
                continue;
            const std::string name = t.name + (update ? "_TAMANHO_UPD" : "_TAMANHO_INS");
            if (!triggersFound.count(name))
                out.push_back("gatilho " + name + " ausente");
        }
    }
    for (const auto& v : schemaViews()) {
        if (!viewsFound.count(v.name)) {
            out.push_back("visão " + v.name + " ausente");
            continue;
        }
        const auto cols = columnsOf(db, v.name);
        for (const auto& c : v.columns)
            if (!cols.count(c))
                out.push_back("visão " + v.name + ": coluna " + c + " ausente");
    }
    for (const char* trigger : {"SOLICITACAO_COMPRA_CTB_ONLINE_INS", "SOLICITACAO_COMPRA_CTB_ONLINE_UPD"})
        if (!triggersFound.count(trigger))
            out.push_back(std::string("gatilho ") + trigger + " ausente");
    // A file of version 2 works without them (the routines then read the ledger call by call).
    if (countOf(db, "PRAGMA user_version") >= 3) {
        // The upkeep objects are required only from version 3 on, and a version-2 file passes
        // without them.
        if (!indexesFound.count("CONTA_CORRENTE_ESTOQUE_DATA"))
            out.push_back("índice CONTA_CORRENTE_ESTOQUE_DATA ausente");
        if (!tablesFound.count("ULTIMO_SALDO_ESTOQUE"))
            out.push_back("tabela ULTIMO_SALDO_ESTOQUE ausente");
        for (const char* trigger : kLedgerTriggerNames)
            if (!triggersFound.count(trigger))
                out.push_back(std::string("gatilho ") + trigger + " ausente");
        if (!tablesFound.count("VERSAO_DADOS"))
            out.push_back("tabela VERSAO_DADOS ausente");
        // Five tables times three events: fifteen counter triggers are expected.
        for (const std::string table : kCountedTables)
            for (const auto& event : kCountEvents)
                if (!triggersFound.count(counterTrigger(table, event)))
                    out.push_back("gatilho " + counterTrigger(table, event) + " ausente");
    }
    // The change list and its triggers are required only from version 4 on.
    if (countOf(db, "PRAGMA user_version") >= 4) {
        if (!tablesFound.count("ALTERACAO_ESTOQUE"))
            out.push_back("tabela ALTERACAO_ESTOQUE ausente");
        for (const char* trigger : kLedgerChangesTriggerNames)
            if (!triggersFound.count(trigger))
                out.push_back(std::string("gatilho ") + trigger + " ausente");
    }
    if (out.empty()) {
        if (countOf(db, "SELECT COUNT(*) FROM CONFIG_ZAVRA") != 1)
            out.push_back("ZAVRA.CONFIG_ZAVRA deve ter exatamente uma linha");
        if (countOf(db, "SELECT COUNT(*) FROM PARAMETRO_MATERIAIS") != 1)
            out.push_back("ZAVRA_MAT.PARAMETRO_MATERIAIS deve ter exatamente uma linha");
        if (countOf(db, "SELECT COUNT(*) FROM SEQUENCIA WHERE NOME = 'SQ_SOLICITACAO_COMPRA'") != 1)
            out.push_back("seqüência ZAVRA_MAT.SQ_SOLICITACAO_COMPRA ausente");
        if (countOf(db, "SELECT COUNT(*) FROM PAPEL WHERE NOME = 'ZAVRA_USER'") != 1)
            out.push_back("função ZAVRA_USER ausente");
        if (countOf(db, "SELECT COUNT(*) FROM PARAMETRO_SERVIDOR WHERE NOME = 'CTB_ONLINE'") != 1)
            out.push_back("parâmetro CTB_ONLINE ausente");
        if (countOf(db, "SELECT COUNT(*) FROM ERRO_MENSAGEM") < 1)
            out.push_back("tabela de mensagens de erro vazia");
        // An older file works as it is (zavra-db check migrates it); a newer one may not.
        const long long version = countOf(db, "PRAGMA user_version");
        // A file stamped newer than this program is reported. An older one passes, and its -1 or
        // lower version is left to migrate.
        if (version > kVersion)
            out.push_back("versão do esquema " + std::to_string(version) + ", mais nova que a deste programa (" +
                          std::to_string(kVersion) + ")");
    }
    return out;
}

// Drops the ledger's upkeep: the newest-balance and change-list triggers, the ledger's three
// counter triggers and its day index. The other tables' counters keep working. Until
// resumeLedgerUpkeep runs, ULTIMO_SALDO_ESTOQUE, ALTERACAO_ESTOQUE and the ledger's counter no
// longer follow the ledger.
void Schema::suspendLedgerUpkeep(sqlite3* db) {
    for (const char* trigger : kLedgerTriggerNames)
        exec(db, std::string("DROP TRIGGER IF EXISTS ") + trigger);
    for (const char* trigger : kLedgerChangesTriggerNames)
        exec(db, std::string("DROP TRIGGER IF EXISTS ") + trigger);
    for (const auto& event : kCountEvents)
        exec(db, "DROP TRIGGER IF EXISTS " + counterTrigger("CONTA_CORRENTE_ESTOQUE", event));
    exec(db, "DROP INDEX IF EXISTS CONTA_CORRENTE_ESTOQUE_DATA");
}

// Every step can run on a file that already has it: the DDL uses IF NOT EXISTS and the fill starts
// with DELETE. The same call therefore serves both migrate and the end of a bulk load.
void Schema::resumeLedgerUpkeep(sqlite3* db) {
    exec(db, kLedgerIndexDdl);
    exec(db, kNewestBalanceTableDdl);
    exec(db, kNewestBalanceFill);
    exec(db, kNewestBalanceTriggers);
    exec(db, changeCountersDdl());
    exec(db, kLedgerChangesTableDdl);
    exec(db, ledgerChangesTriggers());
    // Rewritten in bulk: every reader reads the whole ledger again.
    exec(db, "UPDATE VERSAO_DADOS SET VERSAO = VERSAO + 1 WHERE NOME = 'CONTA_CORRENTE_ESTOQUE'");
    // A NULL material marks the whole ledger as changed, so a reader cannot catch up material by
    // material across this entry.
    exec(db, "INSERT INTO ALTERACAO_ESTOQUE (CODIGO_MATERIAL) VALUES (NULL)");
}

// Pairs each catalogue table's name with its schema, in catalogue order.
std::vector<std::pair<std::string, std::string>> Schema::tables() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& t : schemaTables())
        out.emplace_back(t.name, t.schema);
    return out;
}

// Pairs each catalogue view's name with its schema, in catalogue order.
std::vector<std::pair<std::string, std::string>> Schema::views() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& v : schemaViews())
        out.emplace_back(v.name, v.schema);
    return out;
}

// rc ends as SQLITE_DONE only when both prepare and step succeed; otherwise the error text comes
// from oracleMessageFor. Zero changed rows means no PAPEL row has that name, which is reported as
// error 1919.
void Schema::setRolePassword(sqlite3* db, const std::string& role, const std::string& password, int iterations) {
    const PasswordHash::Record r = PasswordHash::make(password, iterations);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "UPDATE PAPEL SET SAL = ?1, HASH_SENHA = ?2, ITERACOES = ?3 WHERE NOME = ?4", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, r.saltHex.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, r.hashHex.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, r.iterations);
        sqlite3_bind_text(stmt, 4, role.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw db::DatabaseError(oracleMessageFor(db, rc));
    if (sqlite3_changes(db) == 0)
        throw db::DatabaseError(1919, "a função '" + role + "' não existe");
}

// A free function that only forwards to Schema::create with the same arguments.
void createSchema(sqlite3* db, const SchemaOptions& options) { Schema::create(db, options); }

} // namespace zavra::server
