// Purchasing routines: quantities still open on purchase orders and on purchase requests.
// A NULL argument gives NULL. docs/server.md defines each routine.
#include "server/RoutineStatements.h"
#include "server/RoutineSupport.h"
#include "server/Routines.h"

namespace zavra::server {

using namespace routine;

namespace {

// ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(material [, company])
void quantidadePendente(ConnectionState& s, sqlite3_context* ctx, int argc, Args a) {
    auto material = number(a[0]);
    // The company defaults to 0, which kPendingOnOrders reads as all companies, for the
    // one-argument form. A second argument that is present but NULL gives NULL.
    std::optional<double> company = 0.0;
    if (argc > 1)
        company = number(a[1]);
    if (!material || !company)
        return sqlite3_result_null(ctx);
    // The routines' tables are asked first. When they report a figure, the statement is not run.
    if (double pending; s.tables().pendingOnOrders(*material, *company, pending))
        return resultNumber(ctx, pending);
    StatementUse q(s, sql::kPendingOnOrders);
    q.bind(1, *material);
    q.bind(2, *company);
    // If no row comes back, the result is 0. resultNumber returns a whole sum such as 5.0 as the
    // integer 5.
    resultNumber(ctx, q.step() ? q.real(0) : 0);
}

// ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(material, warehouse, company, date, year, number)
void quantidadeSolicitacao(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto warehouse = number(a[1]);
    auto company = number(a[2]);
    auto at = day(a[3]);
    auto year = number(a[4]);
    auto request = number(a[5]);
    if (!material || !warehouse || !company || !at || !year || !request)
        return sqlite3_result_null(ctx);
    if (double pending; s.tables().pendingOnRequests(*material, *warehouse, *company, *at, *year, *request, pending))
        return resultNumber(ctx, pending);
    StatementUse q(s, sql::kPendingOnRequests);
    q.bind(1, *material);
    q.bind(2, *warehouse);
    q.bind(3, *company);
    // The day's end text is bound as ?4, the last instant. Requests dated that day, and lowerings
    // made that day, both count.
    q.bind(4, at->endText());
    q.bind(5, *year);
    // The request with this year and number is left out of the sum, so it does not count its own
    // quantity.
    q.bind(6, *request);
    resultNumber(ctx, q.step() ? q.real(0) : 0);
}

} // namespace

void registerPurchaseRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state) {
    // The same body is registered for one and for two arguments. SQLite picks the registration by
    // argument count, and the body reads argc.
    define(db, state, "ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE", 1, quantidadePendente);
    define(db, state, "ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE", 2, quantidadePendente);
    define(db, state, "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO", 6, quantidadeSolicitacao);
}

} // namespace zavra::server
