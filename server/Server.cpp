#include "server/Server.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/sql/OracleText.h"
#include "server/ConnectionState.h"
#include "server/RoutineSupport.h"
#include "server/Routines.h"
#include "server/postgres/PostgresServer.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>

namespace zavra::server {

using db::sql::upperAscii;

namespace {

// The session's state of each open handle, so releaseStatements() can find it. Handles are used
// on one thread each, but the platform may open them on several.
std::mutex g_mutex;
std::vector<std::pair<sqlite3*, std::weak_ptr<ConnectionState>>> g_states;

void remember(sqlite3* db, const std::shared_ptr<ConnectionState>& state) {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_states, [&](const auto& e) { return e.first == db || e.second.expired(); });
    g_states.emplace_back(db, state);
}

std::shared_ptr<ConnectionState> stateOf(sqlite3* db) {
    std::lock_guard lock(g_mutex);
    for (auto& e : g_states)
        if (e.first == db)
            return e.second.lock();
    return nullptr;
}

int onTrace(unsigned type, void*, void* p, void*) {
    if (type == SQLITE_TRACE_CLOSE)
        releaseStatements(static_cast<sqlite3*>(p));
    return 0;
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = oracleMessageFor(db, rc);
        sqlite3_free(error);
        throw db::DatabaseError(message);
    }
}

} // namespace

const std::vector<std::string>& routineNames() {
    static const std::vector<std::string> names = {
        "ZAVRA.PKG_ZAVRA.SET_EMPRESA",
        "ZAVRA.PKG_ZAVRA.GET_EMPRESA",
        "ZAVRA.PKG_ZAVRA.VERIFICA_PERMISSAO",
        "ZAVRA.PKG_ZAVRA.NLS_PARAMETRO",
        "ZAVRA.PKG_ZAVRA.PAPEL_HABILITADO",
        "ZAVRA.SET_NLS_PARAMETERS",
        "ZAVRA.PERMISSAO_EMPRESA",
        "ZAVRA.PKG_ERRO.MENSAGEM_ERRO",
        "ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
        "ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
        "ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS",
        "ZAVRA_FIS.PKG_CTB_ONLINE.VERIFICA_SOLICITACAO",
        "ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO",
        "ZAVRA_MAT.ESTOQUE_ATUAL",
        "ZAVRA_MAT.CONSUMO_MEDIO",
        "ZAVRA_MAT.CONSUMO_ACUMULADO",
        "ZAVRA_MAT.ENTRADAS",
        "ZAVRA_MAT.SAIDAS",
        "ZAVRA_MAT.CUSTO_MEDIO",
        "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES",
        "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO",
        "ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA",
    };
    return names;
}

void installOn(sqlite3* db, const db::SqliteConnectionInfo& info) {
    const char* file = sqlite3_db_filename(db, "main");
    auto state = std::make_shared<ConnectionState>(db, upperAscii(info.userName), file ? file : info.path);
    exec(db, "PRAGMA foreign_keys = ON");
    exec(db, "CREATE TEMP TABLE IF NOT EXISTS ZAVRA_SESSION (NAME TEXT, C_VALUE TEXT, N_VALUE REAL)");
    exec(db, "CREATE TEMP TABLE IF NOT EXISTS INCONSISTENCIA_CONTABILIZACAO ("
             " CODIGO_EMPRESA INTEGER, DATA DATE, CHAVE REAL, ESPECIE VARCHAR2(60),"
             " DOCUMENTO VARCHAR2(60), DESCRICAO_ERRO VARCHAR2(4000))");
    remember(db, state);
    sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, onTrace, nullptr);
    // Re-installing replaces every function; the previous state goes with the last one it had.
    routine::defineRoutineTotal(db);
    registerStockRoutines(db, state);
    registerPurchaseRoutines(db, state);
    registerSessionRoutines(db, state);
    registerAccountingRoutines(db, state);
    registerMessageRoutines(db, state);
    registerSequenceRoutines(db, state);
}

void releaseStatements(sqlite3* db) {
    if (auto state = stateOf(db))
        state->finalizeStatements();
}

void setRoutineEvaluation(sqlite3* db, RoutineEvaluation mode) {
    if (auto state = stateOf(db))
        state->setRoutineEvaluation(mode);
}

RoutineTableReads routineTableReads(sqlite3* db) {
    RoutineTableReads out;
    if (auto state = stateOf(db)) {
        const auto& r = state->tables().reads();
        out = {r.newest, r.window, r.orders, r.requests, r.caughtUp, r.windowAhead, r.windowAheadRefused};
    }
    return out;
}

void install() {
    db::SqliteExtension extension;
    extension.name = "zavra-server";
    extension.routines = routineNames();
    // The stock and purchasing routines (schema ZAVRA_MAT) read only their arguments and the
    // database's tables; the session, sequence, message and accounting ones read or change the
    // handle's own state and are never pure.
    for (const std::string& name : routineNames())
        if (name.rfind("ZAVRA_MAT.", 0) == 0)
            extension.pureRoutines.push_back(db::sqliteRoutineName(name));
    extension.install = [](sqlite3* db, const db::SqliteConnectionInfo& info) { installOn(db, info); };
    db::registerSqliteExtension(std::move(extension));
    // The same server on PostgreSQL keeps its session state in the database; each connection
    // the data layer opens there prepares it.
    postgres::registerSessionHook();
}

} // namespace zavra::server
