// Accounting routines: the account tree, and the on-line posting check of purchase requests with
// the inconsistencies it keeps for the session until they are recorded or cleared.
// docs/server.md defines each routine.
#include "server/RoutineStatements.h"
#include "server/RoutineSupport.h"
#include "server/Routines.h"

#include <cmath>
#include <cstdio>

namespace zavra::server {

using namespace routine;

namespace {

std::string codeText(double code) {
    char buf[64];
    if (std::floor(code) == code && std::fabs(code) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(code));
    else
        std::snprintf(buf, sizeof buf, "%g", code);
    return buf;
}

// ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(account): 1 when some account has it as parent.
void possuiFilhos(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    // A first argument that is not a number gives 0 at once, without querying the accounts.
    auto account = number(a[0]);
    if (!account)
        return sqlite3_result_int(ctx, 0);
    // Only whether kHasChildren returns a first row matters; its columns are never read.
    StatementUse q(s, sql::kHasChildren);
    q.bind(1, *account);
    sqlite3_result_int(ctx, q.step() ? 1 : 0);
}

// ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA: writes the kept inconsistencies into
// the session's INCONSISTENCIA_CONTABILIZACAO and forgets them.
void gravaInconsistencia(ConnectionState& s, sqlite3_context* ctx, int, Args) {
    // Each kept inconsistency becomes one insert, and an empty date is bound as NULL. The list is
    // cleared only after the loop, so an insert that throws leaves every entry still kept.
    auto& pending = s.pendingInconsistencies();
    for (const auto& i : pending) {
        StatementUse q(s, sql::kRecordInconsistency);
        q.bind(1, i.companyCode);
        if (i.date.empty())
            q.bindNull(2);
        else
            q.bind(2, i.date);
        q.bind(3, i.key);
        q.bind(4, i.kind);
        q.bind(5, i.document);
        q.bind(6, i.description);
        q.step();
    }
    pending.clear();
    sqlite3_result_null(ctx);
}

// ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA: forgets the kept inconsistencies and
// empties the session's INCONSISTENCIA_CONTABILIZACAO.
void zeraInconsistencia(ConnectionState& s, sqlite3_context* ctx, int, Args) {
    // The kept list is dropped before the table is emptied, so nothing from this session's memory
    // can be written back later.
    s.pendingInconsistencies().clear();
    StatementUse q(s, sql::kClearInconsistencies);
    q.step();
    sqlite3_result_null(ctx);
}

// The chart counts as unified only when kChartSetting returns a row whose first column is 1. No
// row means the commitment path below is taken.
bool unifiedChart(ConnectionState& s) {
    StatementUse q(s, sql::kChartSetting);
    return q.step() && q.real(0) == 1;
}

// The on-line posting check of one request (run by the insert and update triggers of
// SOLICITACAO_COMPRA while the server setting CTB_ONLINE is '1'). Arguments: year, number,
// company, commitment or account code, budget cost object, date.
void verificaSolicitacao(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    // A missing year, number or company becomes 0, but the account and cost object stay optional
    // so that their absence can skip their checks.
    const double year = number(a[0]).value_or(0);
    const double request = number(a[1]).value_or(0);
    const double company = number(a[2]).value_or(0);
    const auto account = number(a[3]);
    const auto costObject = number(a[4]);
    const std::string date = text(a[5]).value_or("");
    // A cost object of 0 or below is treated as no cost object at all.
    const bool hasCostObject = costObject && *costObject > 0;

    std::vector<std::string> problems;
    // The account is checked only when a positive code is given. With a unified chart the code
    // must resolve to an account of the company; otherwise it is looked up as a commitment
    // ("Empenho"), which must exist and have 1 in its first column.
    if (account && *account > 0) {
        if (unifiedChart(s)) {
            std::optional<double> accountId;
            bool needsCostObject = false;
            {
                StatementUse q(s, sql::kAccountOfCompany);
                q.bind(1, *account);
                q.bind(2, company);
                if (q.step()) {
                    accountId = q.real(0);
                    needsCostObject = q.real(1) == 1;
                }
            }
            if (!accountId) {
                problems.push_back("Conta contábil " + codeText(*account) + " não cadastrada para a empresa " + codeText(company) + ".");
            } else {
                {
                    // The children check uses the account id found for the company, not the code
                    // the request carries.
                    StatementUse q(s, sql::kHasChildren);
                    q.bind(1, *accountId);
                    if (q.step())
                        problems.push_back("Conta contábil " + codeText(*account) + " não é analítica (possui contas filhas).");
                }
                if (needsCostObject && !hasCostObject)
                    problems.push_back("Conta contábil " + codeText(*account) + " exige objeto de custo.");
                if (hasCostObject) {
                    StatementUse q(s, sql::kAccountCostObjects);
                    q.bind(1, *accountId);
                    q.bind(2, *costObject);
                    // The cost object is rejected only when a row comes back with a positive first
                    // column and a zero second column. No row at all accepts it.
                    if (q.step() && q.real(0) > 0 && q.real(1) == 0)
                        problems.push_back("Objeto de custo " + codeText(*costObject) + " não permitido para a conta contábil "
                                           + codeText(*account) + ".");
                }
            }
        } else {
            StatementUse q(s, sql::kCommitment);
            q.bind(1, *account);
            if (!q.step())
                problems.push_back("Empenho " + codeText(*account) + " não cadastrado.");
            else if (q.real(0) != 1)
                problems.push_back("Empenho " + codeText(*account) + " inativo.");
        }
    }
    // The cost object is checked against its own table whether or not an account was given.
    if (hasCostObject) {
        StatementUse q(s, sql::kCostObject);
        q.bind(1, *costObject);
        if (!q.step() || q.real(0) != 1)
            problems.push_back("Objeto de custo " + codeText(*costObject) + " inexistente ou inativo.");
    }

    // Each check replaces the list, so a request that now passes also drops problems found by an
    // earlier check.
    auto& pending = s.pendingInconsistencies();
    pending.clear(); // each check reports what it found now
    if (problems.empty())
        return sqlite3_result_null(ctx);
    // Every problem becomes its own entry, keyed by the request number, with the document written
    // as year and number through codeText, for example "3/15".
    for (const auto& p : problems)
        pending.push_back({company, date, request, "SOLICITAÇÃO DE COMPRA", codeText(year) + "/" + codeText(request), p});
    std::string all;
    // The messages are joined with single spaces into one text.
    for (const auto& p : problems)
        all += (all.empty() ? "" : " ") + p;
    // The exception is raised after the problems were kept, so GRAVA_INCONSISTENCIA can still
    // record them after the rejection.
    throw db::DatabaseError(20100, "CTB_ONLINE - contabilização on-line rejeitada: " + all);
}

} // namespace

// The SQL names are the package paths with "__" in place of each dot. The numbers are the argument
// counts each routine expects.
void registerAccountingRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state) {
    using routine::define;
    define(db, state, "ZAVRA_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS", 1, possuiFilhos);
    define(db, state, "ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0, gravaInconsistencia);
    define(db, state, "ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0, zeraInconsistencia);
    define(db, state, "ZAVRA_FIS__PKG_CTB_ONLINE__VERIFICA_SOLICITACAO", 6, verificaSolicitacao);
}

} // namespace zavra::server
