/*
 * Runs zavra-db's init, check and stats on SQLite files and hands PostgreSQL specs to
 * PostgresTool. init builds the schema, and demo data if asked, in a per-process temporary file
 * marked by a BuildMark. It then switches that file to WAL, verifies it, takes a ReplaceLock on
 * the target, removes the target's companions, renames the temporary over it, and reopens the
 * result for a quick check. check opens the file read-only, or read-write when its user_version is
 * older so Schema::migrate can run, and reports each test on its own line. Every connection goes
 * through Handle, and single-value reads go through query().
 */
#include "server/DatabaseTool.h"

#include "platform/db/Connections.h"
#include "server/postgres/PostgresTool.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteFile.h"
#include "platform/db/sql/Quoting.h"
#include "platform/db/sql/Translator.h"
#include "server/DatabaseFiles.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/Server.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <unistd.h>

namespace zavra::server {

using db::sql::stringLiteral;

namespace {

// A handle with the server installed, closed on every path (also when installing fails).
class Handle {
public:
    // Create adds SQLITE_OPEN_CREATE to read-write; ReadOnly opens the name db::readOnlyName
    // builds, with SQLITE_OPEN_URI so SQLite reads it as a URI.
    enum class Mode { Create, Write, ReadOnly };

    // Throws db::DatabaseError when opening fails, and rethrows whatever setup throws; the handle
    // is closed in both cases.
    Handle(const std::string& file, Mode mode) {
        const bool readOnly = mode == Mode::ReadOnly;
        const std::string name = readOnly ? db::readOnlyName(file) : file;
        const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                   : SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
        // NOMUTEX drops SQLite's per-connection mutex; each Handle is used from one thread only.
        int rc = sqlite3_open_v2(name.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // The message is read before close(), since sqlite3_errmsg needs the handle; when no
            // handle was allocated, only the result code can be described.
            std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            close();
            throw db::DatabaseError(message);
        }
        try {
            // Waits up to 10 seconds for another connection's lock instead of failing at once,
            // e.g. while an init holds a ReplaceLock on the file.
            sqlite3_busy_timeout(m_db, 10000);
            db::sql::registerOracleFunctions(m_db);
            db::SqliteConnectionInfo info;
            info.path = file;
            // Every handle, even on a file without demo data, installs the server as
            // DemoData::kMainUser.
            info.userName = DemoData::kMainUser;
            installOn(m_db, info);
        } catch (...) {
            close();
            throw;
        }
    }
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    sqlite3* get() const { return m_db; }

private:
    void close() {
        // sqlite3_close accepts a null pointer as a no-op, so close() is safe to call twice or
        // after a failed open.
        sqlite3_close(m_db);
        m_db = nullptr;
    }

    sqlite3* m_db = nullptr;
};

// Result of one single-value query. ok means the statement compiled and its first step gave a row
// or finished. text holds the first column of the first row, and stays empty for NULL or no row.
// error holds SQLite's message.
struct Value {
    bool ok = false;
    std::string text;
    std::string error;
};

Value query(sqlite3* db, const std::string& sql) {
    Value v;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    // When prepare fails, stmt stays null and rc keeps the error, so the step is skipped and the
    // else branch reads the message.
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        v.ok = true;
        if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            v.text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    } else {
        v.error = sqlite3_errmsg(db);
    }
    // Finalizing a null statement is a no-op, so this also runs after a failed prepare.
    sqlite3_finalize(stmt);
    return v;
}

// Empty when the integrity pragma says "ok" and the schema is complete; else the first problem.
std::string verify(sqlite3* db, const char* pragma) {
    Value integrity = query(db, pragma);
    if (!integrity.ok)
        return integrity.error;
    if (integrity.text != "ok")
        return integrity.text;
    // The schema is inspected only after the file has passed, and only the first of its problems
    // is returned.
    const auto problems = Schema::problems(db);
    return problems.empty() ? std::string() : problems.front();
}

} // namespace

// Checks each byte as unsigned char, because std::isalnum needs a value representable as unsigned
// char. Any byte it rejects, other than '_', refuses the password.
std::string DatabaseTool::rolePasswordProblem(const std::string& password) {
    if (password.empty())
        return std::string("a senha da função ZAVRA_USER (") + kRolePasswordVariable + ") está vazia";
    for (unsigned char c : password)
        if (!std::isalnum(c) && c != '_')
            return std::string("a senha da função ZAVRA_USER (") + kRolePasswordVariable
                   + ") só pode ter letras sem acento, algarismos e _, pois o módulo a envia em SET ROLE";
    return {};
}

// Does every check before building. Then it builds and swaps in a temporary file, and catches
// every exception so that any failure removes the temporary and returns 1.
int DatabaseTool::init(const std::string& file, const InitOptions& options, std::ostream& out, std::ostream& err) {
    if (db::isPostgresSpec(file))
        return postgres::PostgresTool::init(file, options, out, err);
    namespace fs = std::filesystem;
    auto refuse = [&](const std::string& why) {
        err << "zavra-db: " << why << "\n";
        return 1;
    };
    // A file keeps its routines inside itself, so this option is refused rather than ignored.
    if (!options.compiledRoutines.empty())
        return refuse("--compiled-routines é só para um servidor PostgreSQL (o arquivo já tem as suas rotinas)");
    auto stage = [&](const char* name) {
        if (options.onStage)
            options.onStage(name);
    };
    // Everything that can be known before building is checked before building.
    if (const std::string problem = DatabaseFiles::targetProblem(file); !problem.empty())
        return refuse(problem);
    std::error_code ec;
    // symlink_status tests the name itself, not a link target. By now targetProblem has rejected
    // anything that exists and is not a regular file.
    const bool exists = fs::exists(fs::symlink_status(file, ec));
    if (exists && !options.replace)
        return refuse(file + " já existe (use --force para substituí-lo)");
    if (const std::string problem = rolePasswordProblem(options.rolePassword); !problem.empty())
        return refuse(problem);
    // init checks the demo date range itself instead of relying on its caller's parsing.
    if (options.demo && (options.today < earliestDemoDay() || latestDemoDay() < options.today))
        return refuse("a data dos dados de demonstração deve estar entre " + earliestDemoDay().dateText() + " e "
                      + latestDemoDay().dateText() + " (recebida " + options.today.dateText() + ")");
    // Only an existing file can be held open; a missing one skips the probe.
    if (exists && DatabaseFiles::inUse(file))
        return refuse(file + " está aberto por outro programa; feche-o antes de substituir o arquivo");

    // Runs before this process's own temporary is made, so only the leftovers of inits that are no
    // longer running go.
    for (const std::string& name : DatabaseFiles::removeAbandoned(file))
        err << "zavra-db: removido o arquivo incompleto " << name << " de uma criação interrompida\n";
    // The temporary name carries this process's pid. A leftover of an earlier process with the
    // same pid is removed first, because BuildMark creates the file with O_EXCL and would
    // otherwise throw.
    const std::string temporary = DatabaseFiles::temporaryFor(file);
    auto removeTemporary = [&] {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        DatabaseFiles::removeCompanions(temporary);
    };
    removeTemporary();
    install();
    const auto started = std::chrono::steady_clock::now();
    try {
        DemoSummary summary;
        {
            // The mark's scope holds both the connection block and the swap, so its advisory lock
            // stays on the file until after the rename and the handle's close. Another init's
            // removeAbandoned therefore never takes this file for abandoned.
            DatabaseFiles::BuildMark mark(temporary); // released only after the handle below is closed
            stage("temporario");
            {
                // The connection lives in its own block so it is closed before the target is
                // locked and the temporary is renamed.
                Handle h(temporary, Handle::Mode::Create);
                SchemaOptions schema;
                schema.rolePassword = options.rolePassword;
                Schema::create(h.get(), schema);
                stage("esquema");
                if (options.demo) {
                    DemoOptions demo;
                    demo.materials = options.materials;
                    demo.seed = options.seed;
                    demo.today = options.today;
                    summary = DemoData::generate(h.get(), demo);
                }
                stage("dados");
                // Every program opens the file in WAL mode; set it here so the first one to open
                // it need not write, and so every open is seen by the lock probe of a later init.
                Value mode = query(h.get(), "PRAGMA journal_mode = WAL");
                if (!mode.ok || mode.text != "wal")
                    throw db::DatabaseError("não foi possível pôr " + temporary + " em modo WAL: " + mode.error);
                // The full integrity_check runs here, before anything is replaced; the reopened
                // file later gets only the cheaper quick_check.
                const std::string problem = verify(h.get(), "PRAGMA integrity_check");
                if (!problem.empty())
                    throw db::DatabaseError("a base criada não passou na verificação: " + problem);
            }
            stage("verificado");
            // The lock is held until the end of this block, past the removal of companions and the
            // rename. Connections opening the target in that span wait through their busy timeout.
            DatabaseFiles::ReplaceLock lock(file);
            if (!lock.locked())
                throw db::DatabaseError(file + " está aberto por outro programa; feche-o antes de substituir o arquivo");
            // A log or journal of the file being replaced would be read into the new one.
            DatabaseFiles::removeCompanions(file);
            // The throwing overload: a failed rename raises std::filesystem::error, which the
            // catch below handles like any other failure.
            fs::rename(temporary, file);
        }
        stage("substituido");
        {
            // Read-write, so that closing it, as the last connection, leaves no -wal/-shm behind.
            Handle h(file, Handle::Mode::Write);
            const std::string problem = verify(h.get(), "PRAGMA quick_check");
            if (!problem.empty()) {
                err << "zavra-db: " << file << " não passou na verificação depois de substituído: " << problem << "\n";
                // The file is already in place here, so this failure only reports and leaves it.
                return 1;
            }
        }
        // Counts from just before building, so the time includes the demo generation and both
        // verifications.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        out << "Base criada: " << file << "\n";
        if (options.demo)
            out << "Dados de demonstração (semente " << options.seed << ", até " << options.today.dateText() << "): "
                << summary.materials << " materiais, " << summary.ledgerRows << " movimentos de estoque, " << summary.stockRows
                << " linhas de estoque, " << summary.requests << " solicitações, " << summary.orderItems
                << " itens de ordens de compra, " << summary.observations << " observações\n";
        // Fixed with one decimal, e.g. 12.34 seconds prints "12.3"; the manipulators stay set on
        // out after the call.
        out << std::fixed << std::setprecision(1) << "Tempo: " << seconds << " s\n";
        return 0;
    } catch (const std::exception& e) {
        // Also runs after a rename has happened, when no temporary exists any more; removing a
        // missing file is harmless with the error_code overloads.
        removeTemporary();
        err << "zavra-db: " << e.what() << "\n";
        return 1;
    }
}

// Counts every failed test and returns 1 if there was any. Schema problems stop it before the
// tests that query tables.
int DatabaseTool::check(const std::string& file, std::ostream& out, std::ostream& err) {
    if (db::isPostgresSpec(file))
        return postgres::PostgresTool::check(file, out, err);
    if (const std::string problem = db::databaseFileProblem(file); !problem.empty()) {
        err << "zavra-db: " << problem << "\n";
        return 1;
    }
    install();
    try {
        // Only reads, unless the file is of an older version and is brought to this one first.
        const bool older = [&] {
            Handle probe(file, Handle::Mode::ReadOnly);
            const Value v = query(probe.get(), "PRAGMA user_version");
            return v.ok && !v.text.empty() && std::stoll(v.text) < Schema::kVersion;
        }();
        Handle h(file, older ? Handle::Mode::Write : Handle::Mode::ReadOnly);
        int failures = 0;
        // OK lines go to out and ERRO lines go to err; each ERRO adds one to failures.
        auto report = [&](bool ok, const std::string& what, const std::string& detail = "") {
            (ok ? out : err) << (ok ? "OK    " : "ERRO  ") << what << (detail.empty() ? "" : ": " + detail) << "\n";
            failures += ok ? 0 : 1;
        };
        Value integrity = query(h.get(), "PRAGMA quick_check");
        report(integrity.ok && integrity.text == "ok", "integridade do arquivo", integrity.ok ? integrity.text : integrity.error);
        // An older file is brought to this version first (dates in the stored shape).
        const long long before = std::stoll(query(h.get(), "PRAGMA user_version").text);
        if (before < Schema::kVersion) {
            const long long migrated = Schema::migrate(h.get());
            report(true, "migração do esquema " + std::to_string(before) + " para " + std::to_string(Schema::kVersion),
                   std::to_string(migrated) + " data(s) convertida(s)");
        }
        const auto problems = Schema::problems(h.get());
        for (const auto& p : problems)
            report(false, "esquema", p);
        if (problems.empty())
            report(true, "esquema completo (" + std::to_string(Schema::tables().size()) + " tabelas, "
                             + std::to_string(Schema::views().size()) + " visões)");
        // A missing table or view would make every later query fail, so checking stops after the
        // schema errors.
        if (!problems.empty())
            return 1;
        const auto dates = Schema::dateProblems(h.get());
        for (const auto& p : dates)
            report(false, "datas", p);
        if (dates.empty())
            report(true, "datas no formato AAAA-MM-DD HH:MM:SS");
        // The newest balances the ledger's triggers keep, against the ledger itself.
        Value stale = query(h.get(),
                            "SELECT COUNT(*) FROM (SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, MAX(DATA_SALDO), SALDO,"
                            " CUSTO_MEDIO FROM CONTA_CORRENTE_ESTOQUE GROUP BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO"
                            " EXCEPT SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO"
                            " FROM ULTIMO_SALDO_ESTOQUE)");
        // Counts rows of ULTIMO_SALDO_ESTOQUE that have no ledger row for the same material,
        // warehouse and date.
        Value extra = query(h.get(),
                            "SELECT COUNT(*) FROM ULTIMO_SALDO_ESTOQUE U WHERE NOT EXISTS (SELECT 1 FROM"
                            " CONTA_CORRENTE_ESTOQUE C WHERE C.CODIGO_MATERIAL = U.CODIGO_MATERIAL"
                            " AND C.CODIGO_ALMOXARIFADO = U.CODIGO_ALMOXARIFADO AND C.DATA_SALDO = U.DATA_SALDO)");
        // COUNT(*) returns text here, so agreement means both results read exactly "0".
        const bool newestOk = stale.ok && extra.ok && stale.text == "0" && extra.text == "0";
        report(newestOk, "saldos mais recentes conferem com o razão de estoque",
               !stale.ok ? stale.error
               : !extra.ok ? extra.error
               : newestOk ? ""
                          : stale.text + " par(es) material/almoxarifado divergente(s), " + extra.text +
                                " sem linha no razão");

        // IFNULL gives 0 when MATERIAL is empty, and the empty-text fallback covers a failed
        // query, so every call below still gets a numeric argument.
        Value material = query(h.get(), "SELECT IFNULL(MIN(CODIGO_MATERIAL), 0) FROM MATERIAL");
        const std::string m = material.text.empty() ? "0" : material.text;
        Value newest = query(h.get(), "SELECT MAX(DATA_SALDO) FROM CONTA_CORRENTE_ESTOQUE");
        // MAX over an empty ledger is NULL and reads as empty text, so a fixed date stands in.
        // stringLiteral quotes whichever date is used as an SQL string.
        const std::string day = stringLiteral(newest.text.empty() ? "2024-01-31 00:00:00" : newest.text);
        // Every routine once, with the first material and a fixed date.
        const std::pair<const char*, std::string> calls[] = {
            {"ZAVRA.PKG_ZAVRA.SET_EMPRESA", "ZAVRA__PKG_ZAVRA__SET_EMPRESA(0)"},
            {"ZAVRA.PKG_ZAVRA.GET_EMPRESA", "ZAVRA__PKG_ZAVRA__GET_EMPRESA()"},
            {"ZAVRA.SET_NLS_PARAMETERS", "ZAVRA__SET_NLS_PARAMETERS()"},
            {"ZAVRA.PERMISSAO_EMPRESA", "ZAVRA__PERMISSAO_EMPRESA(1)"},
            {"ZAVRA.PKG_ZAVRA.VERIFICA_PERMISSAO", "ZAVRA__PKG_ZAVRA__VERIFICA_PERMISSAO('print', 'F_Rel_Solicitacao_Material_Compra')"},
            {"ZAVRA.PKG_ERRO.MENSAGEM_ERRO", "ZAVRA__PKG_ERRO__MENSAGEM_ERRO('ORA-00001: restrição exclusiva violada')"},
            {"ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", "ZAVRA_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS(1)"},
            {"ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", "ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()"},
            {"ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", "ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"},
            {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", "ZAVRA_MAT__ESTOQUE_ATUAL_ALMOXARIFADO(" + m + ", 0, " + day + ")"},
            {"ZAVRA_MAT.ESTOQUE_ATUAL", "ZAVRA_MAT__ESTOQUE_ATUAL(" + m + ", " + day + ", 0)"},
            {"ZAVRA_MAT.CONSUMO_MEDIO", "ZAVRA_MAT__CONSUMO_MEDIO(" + m + ", " + day + ")"},
            {"ZAVRA_MAT.CONSUMO_ACUMULADO", "ZAVRA_MAT__CONSUMO_ACUMULADO(0, " + m + ", " + day + ", 'AN')"},
            {"ZAVRA_MAT.ENTRADAS", "ZAVRA_MAT__ENTRADAS(" + m + ", '2024-01-01 00:00:00', " + day + ", 0)"},
            {"ZAVRA_MAT.SAIDAS", "ZAVRA_MAT__SAIDAS(" + m + ", '2024-01-01 00:00:00', " + day + ", 0)"},
            {"ZAVRA_MAT.CUSTO_MEDIO", "ZAVRA_MAT__CUSTO_MEDIO(" + m + ", " + day + ", 0)"},
            {"ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES", "ZAVRA_MAT__CONSUMO_MEDIO_PERIODO_MES(" + m + ", '2023-11-01 00:00:00', " + day + ", 3)"},
            {"ZAVRA_MAT.CONSUMO_MEDIO_PERIODO", "ZAVRA_MAT__CONSUMO_MEDIO_PERIODO(" + m + ", '2024-01-01 00:00:00', " + day + ", 0)"},
            {"ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE", "ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE(" + m + ", 0)"},
            {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO",
             "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO(" + m + ", 0, 0, " + day + ", 0, 0)"},
            {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE",
             "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__CONSUMO_MEDIO_TRIMESTRE(" + m + ", " + day + ", 0)"},
            {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA",
             "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__VALOR_ULTIMA_COMPRA(" + m + ", " + day + ", 0)"},
            {"USER", "USER()"},
        };
        // A routine passes when its SELECT runs without error; the value it returns is not
        // examined.
        for (const auto& [name, call] : calls) {
            Value v = query(h.get(), "SELECT " + call);
            report(v.ok, std::string("rotina ") + name, v.ok ? "" : v.error);
        }
        // Routines only a session may run harmlessly: present, not called.
        for (const char* name : {"NEXTVAL", "SET_ROLE", "ZAVRA_FIS__PKG_CTB_ONLINE__VERIFICA_SOLICITACAO"}) {
            Value v = query(h.get(), std::string("SELECT COUNT(*) FROM pragma_function_list WHERE name = lower('") + name + "')");
            report(v.ok && v.text != "0", std::string("rotina ") + name + " registrada");
        }
        Value sequence = query(h.get(), "SELECT ULTIMO_VALOR FROM SEQUENCIA WHERE NOME = 'SQ_SOLICITACAO_COMPRA'");
        // Passes only when the sequence row exists and its value is not NULL.
        report(sequence.ok && !sequence.text.empty(), "seqüência ZAVRA_MAT.SQ_SOLICITACAO_COMPRA", "último valor " + sequence.text);
        // Only that both views can be read is tested; the summed counts are not compared with
        // anything.
        Value views = query(h.get(), "SELECT (SELECT COUNT(*) FROM V_ALMOXARIFADO) + (SELECT COUNT(*) FROM V_HISTORICO_CONSUMO_COMPRA)");
        report(views.ok, "visões legíveis", views.ok ? "" : views.error);
        out << (failures ? "Verificação com erros: " + std::to_string(failures) + "\n" : std::string("Verificação concluída sem erros\n"));
        return failures ? 1 : 0;
    } catch (const std::exception& e) {
        err << "zavra-db: " << e.what() << "\n";
        return 1;
    }
}

// Prints one report from a read-only handle and returns 1 only when the file fails
// databaseFileProblem or something throws; a query error prints as empty text or "?".
int DatabaseTool::stats(const std::string& file, std::ostream& out, std::ostream& err) {
    if (db::isPostgresSpec(file))
        return postgres::PostgresTool::stats(file, out, err);
    if (const std::string problem = db::databaseFileProblem(file); !problem.empty()) {
        err << "zavra-db: " << problem << "\n";
        return 1;
    }
    install();
    try {
        Handle h(file, Handle::Mode::ReadOnly);
        // Integer division, e.g. 1,536,000 bytes prints as 1500 KiB.
        out << "Arquivo: " << file << " (" << std::filesystem::file_size(file) / 1024 << " KiB), versão do esquema "
            << query(h.get(), "PRAGMA user_version").text << "\n";
        for (const auto& [table, schema] : Schema::tables()) {
            Value v = query(h.get(), "SELECT COUNT(*) FROM " + table);
            // Names are left-aligned in 40 columns and counts right-aligned in 12; "?" marks a
            // table whose count failed.
            out << std::left << std::setw(40) << (schema + "." + table) << std::right << std::setw(12) << (v.ok ? v.text : "?") << "\n";
        }
        out << "Seqüência SQ_SOLICITACAO_COMPRA: " << query(h.get(), "SELECT ULTIMO_VALOR FROM SEQUENCIA WHERE NOME = 'SQ_SOLICITACAO_COMPRA'").text
            << "\n";
        out << "Movimentos de estoque de " << query(h.get(), "SELECT MIN(DATA_SALDO) FROM CONTA_CORRENTE_ESTOQUE").text << " a "
            << query(h.get(), "SELECT MAX(DATA_SALDO) FROM CONTA_CORRENTE_ESTOQUE").text << "\n";
        out << "Contabilização on-line (CTB_ONLINE): "
            << query(h.get(), "SELECT VALOR FROM PARAMETRO_SERVIDOR WHERE NOME = 'CTB_ONLINE'").text << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "zavra-db: " << e.what() << "\n";
        return 1;
    }
}

} // namespace zavra::server
