// Stock routines over the ledger CONTA_CORRENTE_ESTOQUE: one row per material, day and warehouse
// with the day's receipts (quantity and value), exits, the balance at the end of the day and the
// weighted average unit cost at the end of the day. Periods are whole days. A NULL argument gives
// NULL; no ledger rows give 0. docs/server.md defines each routine.
#include "server/RoutineStatements.h"
#include "server/RoutineSupport.h"
#include "server/Routines.h"

#include <deque>
#include <string_view>
#include <vector>

namespace zavra::server {

using namespace routine;

namespace {

Movements movementsOfCompany(ConnectionState& s, double material, const CalendarDay& from, const CalendarDay& to, double company) {
    if (to < from)
        return {};
    if (Movements m; s.tables().movementsOfCompany(material, from, to, company, m))
        return m;
    StatementUse q(s, sql::kMovementsOfCompany);
    q.bind(1, material);
    q.bind(2, from.startText());
    q.bind(3, to.endText());
    q.bind(4, company);
    Movements m;
    if (q.step()) {
        m.entries = q.real(0);
        m.exits = q.real(1);
    }
    return m;
}

// The newest row up to the day of one warehouse, if it has any.
std::optional<WarehouseBalance> seekBalance(ConnectionState& s, double material, const CalendarDay& at, double warehouse) {
    StatementUse q(s, sql::kBalanceOfWarehouse);
    q.bind(1, material);
    q.bind(2, at.endText());
    q.bind(3, warehouse);
    if (!q.step())
        return std::nullopt;
    return WarehouseBalance{warehouse, q.real(0), q.real(1), q.text(2)};
}

std::optional<WarehouseBalance> balanceOfWarehouse(ConnectionState& s, double material, const CalendarDay& at, double warehouse) {
    std::optional<WarehouseBalance> b;
    bool older = false;
    if (s.tables().balanceOfWarehouse(material, at, warehouse, b, older) && !older)
        return b;
    return seekBalance(s, material, at, warehouse);
}

// One warehouse's newest row up to a day, as the stock and cost routines add them up; the date
// points into the routines' tables or into the balances read one by one.
struct BalanceView {
    double warehouse;
    double balance;
    double unitCost;
    std::string_view date;
};

// The newest row up to the day of each of the company's warehouses (0 = every warehouse), in
// warehouse order. Without the routines' tables the warehouses are visited through the index one
// by one, so a material's history is never read whole. The buffers are reused from call to call.
class CompanyBalances {
public:
    const std::vector<BalanceView>& of(ConnectionState& s, double material, const CalendarDay& at, double company) {
        m_views.clear();
        m_read.clear();
        const bool served = s.tables().forEachWarehouse(material, at, [&](const RoutineTables::NewestRow& w) {
            if (company != 0 && (!w.registered || w.company != company))
                return;
            if (!w.older)
                m_views.push_back({w.warehouse, w.balance, w.unitCost, std::string_view(w.dateText, 19)});
            else if (auto b = seekBalance(s, material, at, w.warehouse))
                keep(std::move(*b));
        });
        if (served)
            return m_views;
        double after = -1e300;
        while (true) {
            double warehouse;
            {
                StatementUse next(s, sql::kNextWarehouse);
                next.bind(1, material);
                next.bind(2, after);
                if (!next.step() || next.isNull(0))
                    break;
                warehouse = next.real(0);
            }
            after = warehouse;
            if (company != 0) {
                StatementUse owner(s, sql::kWarehouseCompany);
                owner.bind(1, warehouse);
                if (!owner.step() || owner.real(0) != company)
                    continue;
            }
            if (auto b = balanceOfWarehouse(s, material, at, warehouse))
                keep(std::move(*b));
        }
        return m_views;
    }

private:
    void keep(WarehouseBalance b) {
        m_read.push_back(std::move(b)); // a deque: earlier views stay valid
        const WarehouseBalance& k = m_read.back();
        m_views.push_back({k.warehouse, k.balance, k.unitCost, k.date});
    }

    std::vector<BalanceView> m_views;
    std::deque<WarehouseBalance> m_read;
};

const std::vector<BalanceView>& balancesOfCompany(ConnectionState& s, double material, const CalendarDay& at, double company) {
    thread_local CompanyBalances balances;
    return balances.of(s, material, at, company);
}

double exitsOfWarehouse(ConnectionState& s, double material, const CalendarDay& from, const CalendarDay& to, double warehouse) {
    if (to < from)
        return 0;
    if (double exits; s.tables().exitsOfWarehouse(material, from, to, warehouse, exits))
        return exits;
    StatementUse q(s, sql::kExitsOfWarehouse);
    q.bind(1, material);
    q.bind(2, from.startText());
    q.bind(3, to.endText());
    q.bind(4, warehouse);
    return q.step() ? q.real(0) : 0;
}

double stockOfCompany(ConnectionState& s, double material, const CalendarDay& at, double company) {
    double total = 0;
    for (const auto& b : balancesOfCompany(s, material, at, company))
        total += b.balance;
    return total;
}

// ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(material, warehouse, date)
void estoqueAtualAlmoxarifado(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto warehouse = number(a[1]);
    auto at = day(a[2]);
    if (!material || !warehouse || !at)
        return sqlite3_result_null(ctx);
    if (*warehouse == 0)
        return resultNumber(ctx, stockOfCompany(s, *material, *at, 0));
    auto b = balanceOfWarehouse(s, *material, *at, *warehouse);
    resultNumber(ctx, b ? b->balance : 0);
}

// ZAVRA_MAT.ESTOQUE_ATUAL(material, date, company)
void estoqueAtual(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto at = day(a[1]);
    auto company = number(a[2]);
    if (!material || !at || !company)
        return sqlite3_result_null(ctx);
    resultNumber(ctx, stockOfCompany(s, *material, *at, *company));
}

// ZAVRA_MAT.CONSUMO_ACUMULADO(warehouse, material, date, 'AT' | 'AN')
void consumoAcumulado(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto warehouse = number(a[0]);
    auto material = number(a[1]);
    auto at = day(a[2]);
    auto kind = text(a[3]);
    if (!warehouse || !material || !at || !kind)
        return sqlite3_result_null(ctx);
    if (*kind == "AT")
        return resultNumber(ctx, exitsOfWarehouse(s, *material, at->firstOfMonth(), *at, *warehouse));
    if (*kind == "AN") {
        const CalendarDay previous = at->firstOfMonth().addMonths(-1);
        return resultNumber(ctx, exitsOfWarehouse(s, *material, previous, previous.lastOfMonth(), *warehouse));
    }
    throw db::DatabaseError(20001, "CONSUMO_ACUMULADO: tipo '" + *kind + "' inválido (use 'AT' ou 'AN')");
}

// ZAVRA_MAT.Entradas / ZAVRA_MAT.SAIDAS / ZAVRA_MAT.CONSUMO_MEDIO_PERIODO(material, from, to, company)
template <bool Entries>
void movementOfPeriod(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto from = day(a[1]);
    auto to = day(a[2]);
    auto company = number(a[3]);
    if (!material || !from || !to || !company)
        return sqlite3_result_null(ctx);
    Movements m = movementsOfCompany(s, *material, *from, *to, *company);
    resultNumber(ctx, Entries ? m.entries : m.exits);
}

// ZAVRA_MAT.CONSUMO_MEDIO(material, date): weekly average over the 13 weeks (91 days) ending on the date.
void consumoMedio(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto at = day(a[1]);
    if (!material || !at)
        return sqlite3_result_null(ctx);
    Movements m = movementsOfCompany(s, *material, at->addDays(-90), *at, 0);
    resultNumber(ctx, m.exits / 13.0);
}

// ZAVRA_MAT.Consumo_Medio_Periodo_Mes(material, from, to, months)
void consumoMedioPeriodoMes(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto from = day(a[1]);
    auto to = day(a[2]);
    auto months = number(a[3]);
    if (!material || !from || !to || !months || *months <= 0)
        return sqlite3_result_null(ctx);
    Movements m = movementsOfCompany(s, *material, *from, *to, 0);
    resultNumber(ctx, m.exits / *months);
}

// ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE(material, date, company)
void consumoMedioTrimestre(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto at = day(a[1]);
    auto company = number(a[2]);
    if (!material || !at || !company)
        return sqlite3_result_null(ctx);
    Movements m = movementsOfCompany(s, *material, at->firstOfMonth().addMonths(-2), *at, *company);
    resultNumber(ctx, m.exits / 3.0);
}

// ZAVRA_MAT.CUSTO_MEDIO(material, date, company)
void custoMedio(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto at = day(a[1]);
    auto company = number(a[2]);
    if (!material || !at || !company)
        return sqlite3_result_null(ctx);
    const auto& balances = balancesOfCompany(s, *material, *at, *company);
    double quantity = 0, value = 0;
    for (const auto& b : balances) {
        if (b.balance > 0) {
            quantity += b.balance;
            value += b.balance * b.unitCost;
        }
    }
    if (quantity > 0)
        return resultNumber(ctx, value / quantity);
    // No stock left: the cost of the newest row still says what the material cost.
    const BalanceView* newest = nullptr;
    for (const auto& b : balances)
        if (!newest || b.date > newest->date)
            newest = &b;
    resultNumber(ctx, newest ? newest->unitCost : 0.0);
}

// ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(material, date, company)
void valorUltimaCompra(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto material = number(a[0]);
    auto at = day(a[1]);
    auto company = number(a[2]);
    if (!material || !at || !company)
        return sqlite3_result_null(ctx);
    StatementUse q(s, sql::kReceiptsOfCompany);
    q.bind(1, *material);
    q.bind(2, at->endText());
    q.bind(3, *company);
    std::string newest;
    double quantity = 0, value = 0;
    while (q.step()) {
        std::string date = q.text(0);
        if (!newest.empty() && date != newest)
            break; // only the newest day with receipts counts
        newest = date;
        quantity += q.real(1);
        value += q.real(2);
    }
    resultNumber(ctx, quantity > 0 ? value / quantity : 0.0);
}

} // namespace

void registerStockRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state) {
    define(db, state, "ZAVRA_MAT__ESTOQUE_ATUAL_ALMOXARIFADO", 3, estoqueAtualAlmoxarifado);
    define(db, state, "ZAVRA_MAT__ESTOQUE_ATUAL", 3, estoqueAtual);
    define(db, state, "ZAVRA_MAT__CONSUMO_ACUMULADO", 4, consumoAcumulado);
    define(db, state, "ZAVRA_MAT__ENTRADAS", 4, movementOfPeriod<true>);
    define(db, state, "ZAVRA_MAT__SAIDAS", 4, movementOfPeriod<false>);
    define(db, state, "ZAVRA_MAT__CONSUMO_MEDIO_PERIODO", 4, movementOfPeriod<false>);
    define(db, state, "ZAVRA_MAT__CONSUMO_MEDIO", 2, consumoMedio);
    define(db, state, "ZAVRA_MAT__CONSUMO_MEDIO_PERIODO_MES", 4, consumoMedioPeriodoMes);
    define(db, state, "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__CONSUMO_MEDIO_TRIMESTRE", 3, consumoMedioTrimestre);
    define(db, state, "ZAVRA_MAT__CUSTO_MEDIO", 3, custoMedio);
    define(db, state, "ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__VALOR_ULTIMA_COMPRA", 3, valorUltimaCompra);
}

} // namespace zavra::server
