// The demo generator's materials: per material its name and classes, stock rows, two years of
// ledger with seasonal consumption and receipts when stock runs low, purchase orders, requests in
// every state, observations and block history. Each material draws from its own random stream,
// so material n is the same whatever the number of materials asked for.
#include "server/DemoData.h"
#include "server/Schema.h"

#include "server/DemoRandom.h"
#include "server/DemoWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavra::server {

using namespace demo;

namespace {

// A material's name is built from a noun of its group, then one substance and one size from these
// lists, and sometimes an extra phrase and a brand; r.pick draws each word from the material's own
// stream.
const std::vector<std::string> kSubstances = {"AÇO CARBONO", "AÇO INOXIDÁVEL 304", "LATÃO", "NYLON", "ALUMÍNIO", "FERRO FUNDIDO",
                                              "POLIPROPILENO", "BORRACHA NITRÍLICA", "COBRE", "PVC", "POLIURETANO", "ZAMAC"};
const std::vector<std::string> kSizes = {"M6 X 20", "M8 X 30", "M10 X 50", "M12 X 80", "1/2\"", "3/4\"", "1\"", "10MM", "25MM",
                                         "2,5MM²", "6MM²", "220V", "380V", "20L", "5KG", "TAM. 42", "TAM. G", "6205-2RS",
                                         "A-42", "B-56", "3/8\" X 2\"", "150MM", "1,5 POL"};
const std::vector<std::string> kExtras = {"USO INDUSTRIAL", "ALTA RESISTÊNCIA", "CLASSE 8.8", "PARA ALTA TEMPERATURA",
                                          "COM CERTIFICADO DE APROVAÇÃO", "LINHA PESADA", "REFORÇADO", "ANTICHAMA",
                                          "GALVANIZADO A FOGO", "CONFORME NORMA ABNT NBR", "EMBALAGEM COM 100 UNIDADES",
                                          "PARA MÁQUINAS AGRÍCOLAS"};
const std::vector<std::string> kBrands = {"TRAMONTINA", "GEDORE", "SKF", "3M", "WEG", "BOSCH", "VONDER", "GERDAU", "SCHNEIDER",
                                          "PARKER", "GATES", "NSK", "MAKITA", "PIRELLI"};
// Each purchase order, whether open, received or cancelled, takes its supplier from this list.
const std::vector<std::string> kSuppliers = {"DISTRIBUIDORA PAULISTA DE FERRAGENS LTDA", "ROLAMENTOS BRASIL COMÉRCIO LTDA",
                                             "ELÉTRICA SÃO JORGE LTDA", "CENTRAL DE EPI DO CENTRO-OESTE", "HIDRÁULICA PARANÁ S.A.",
                                             "AGROPEÇAS GOIÁS LTDA", "PAPELARIA E INFORMÁTICA UNIÃO"};
// These texts go both into material observations and into the observation column of requests; one
// of them carries a CRLF break, so multi-line text also reaches the data.
const std::vector<std::string> kObservations = {
    "COMPRAR SOMENTE DE FORNECEDOR HOMOLOGADO.",
    "MATERIAL SUJEITO A INSPEÇÃO DE QUALIDADE NO RECEBIMENTO.",
    "VERIFICAR A ESPECIFICAÇÃO TÉCNICA COM A ENGENHARIA ANTES DA COMPRA.",
    "ITEM CRÍTICO PARA A MANUTENÇÃO DA LINHA 2 - MANTER O ESTOQUE MÍNIMO.",
    "PRAZO DE ENTREGA DO FORNECEDOR AUMENTOU NO ÚLTIMO TRIMESTRE.",
    "EXIGIR LAUDO DO FABRICANTE.\r\nNÃO ACEITAR SIMILAR.",
    "ARMAZENAR EM LOCAL SECO E AREJADO, LONGE DE FONTES DE CALOR.",
    "CONSUMO CONCENTRADO NA ÉPOCA DE SAFRA (MARÇO A JUNHO).",
    "SUBSTITUI O CÓDIGO ANTIGO DO CADASTRO DA FILIAL.",
    "NEGOCIAR COMPRA ANUAL COM ENTREGAS PROGRAMADAS.",
};

// Quantities in KG, L and M may be fractional; every other unit is counted in whole pieces.
bool wholeUnits(const std::string& unit) { return unit != "KG" && unit != "L" && unit != "M"; }

// Whole units round to an integer and others to one decimal: 12.34 gives 12.3, or 12 when whole;
// std::round takes halves away from zero, so 12.5 gives 13.
double roundQty(double q, bool whole) { return whole ? std::round(q) : std::round(q * 10) / 10; }
// Money is kept to cents, so 3.14159 becomes 3.14.
double round2(double v) { return std::round(v * 100) / 100; }

// The first `n` characters of a UTF-8 text.
std::string firstChars(const std::string& s, size_t n) {
    // A byte starts a character unless its top two bits are 10. When the start of character n+1 is
    // found at i, the prefix before i holds exactly n whole characters and no multibyte sequence
    // is cut. For "AÇO" with n = 2, starts are at bytes 0, 1 and 3, so the result is the 3-byte
    // "AÇ".
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n)
                return s.substr(0, i);
            ++chars;
        }
    }
    // A text of n characters or fewer is returned whole.
    return s;
}

// One day of one warehouse: in and value add up that day's receipts and out its exits, while
// balance and cost hold the stock and the average cost after them.
struct LedgerRow {
    CalendarDay day;
    int warehouse;
    double in = 0, value = 0, out = 0, balance = 0, cost = 0;
};

// Two years of one warehouse: an opening receipt, seasonal exits on one to three days a month,
// and a receipt up to the maximum whenever an exit would leave less than the minimum.
std::vector<LedgerRow> ledgerOf(DemoRandom& r, int warehouse, double rate, double minimum, double maximum, double price,
                                bool whole, bool sparse, const CalendarDay& today) {
    std::vector<LedgerRow> rows;
    // The window starts on the first day of the month 23 months back, so together with the current
    // month it spans 24 months, matching the loop below.
    const CalendarDay first = today.firstOfMonth().addMonths(-23);
    // Seasonal demand swings by up to 45% around the rate, and phase moves the peak month.
    const double amplitude = r.uniform(0, 0.45);
    const double phase = r.uniform(0, 12);
    double balance = 0, cost = 0;
    // Average cost is weighted by the stock before the receipt, with a negative balance counted as
    // zero. For example, 10 at 5.00 plus 30 at 7.00 gives (50 + 210) / 40 = 6.50. The unit price
    // rises 0.6% a month, with ±5% noise.
    auto receive = [&](LedgerRow& row, double quantity, int month) {
        const double unit = round2(price * (1 + 0.006 * month) * r.uniform(0.95, 1.05));
        const double before = std::max(balance, 0.0);
        cost = (before * cost + quantity * unit) / (before + quantity);
        balance += quantity;
        row.in += quantity;
        row.value += quantity * unit;
    };
    LedgerRow opening{first, warehouse};
    // Stock opens at the maximum, but never below 1, so the first average-cost division has a
    // nonzero denominator.
    receive(opening, std::max(maximum, 1.0), 0);
    opening.balance = balance;
    opening.cost = cost;
    rows.push_back(opening);
    for (int month = 0; month < 24; ++month) {
        const CalendarDay start = first.addMonths(month);
        // The current month runs only up to today, and demand is scaled by lastDay over the
        // month's length: day 15 of a 30-day month gets half a month's demand.
        const int lastDay = month == 23 ? today.day() : CalendarDay::daysInMonth(start.year(), start.month());
        // Sparse materials skip about 45% of months entirely; this draw comes before the demand
        // draws, so their order shapes the whole stream.
        if (sparse && r.chance(0.45))
            continue;
        // The factor lies between 1 - amplitude and 1 + amplitude and follows a twelve-month sine.
        const double season = 1 + amplitude * std::sin(2 * std::numbers::pi * (start.month() + phase) / 12);
        const double demand = roundQty(rate * season * r.uniform(0.7, 1.3) * lastDay / CalendarDay::daysInMonth(start.year(), start.month()),
                                       whole);
        // Slow materials can round to zero demand in a month and then have no exits.
        if (demand <= 0)
            continue;
        // Exits fall on one or two days, and a third day is possible only for rates above 40.
        int days = 1 + (r.chance(0.45) ? 1 : 0) + (rate > 40 && r.chance(0.3) ? 1 : 0);
        std::vector<int> picked;
        for (int k = 0; k < days; ++k) {
            // Duplicate days are dropped, so picked can hold fewer days than drawn.
            int d = r.range(1, lastDay);
            if (std::find(picked.begin(), picked.end(), d) == picked.end())
                picked.push_back(d);
        }
        // Sorting keeps the rows of one warehouse in day order.
        std::sort(picked.begin(), picked.end());
        double left = demand;
        for (size_t k = 0; k < picked.size(); ++k) {
            // Each exit but the last takes 30–70% of what is left; the last takes the remainder,
            // so a month's exits add up to its demand. With demand 10 over two days and a draw of
            // 0.5, the exits are 5 and 5.
            double exit = k + 1 == picked.size() ? left : roundQty(left * r.uniform(0.3, 0.7), whole);
            left -= exit;
            // Rounding can give a zero exit; that day then gets no row.
            if (exit <= 0)
                continue;
            const CalendarDay day(start.year(), start.month(), picked[k]);
            LedgerRow row{day, warehouse};
            // Days within a month are distinct and the months follow one another, so this merges
            // only with the opening row, when month 0 picks day 1.
            if (rows.back().day == day)
                row = rows.back(), rows.pop_back();
            // If the exit would leave less than the minimum, the receipt is sized so that the
            // stock after the exit reaches the maximum, but is never smaller than the exit. With
            // balance 12, exit 8, minimum 5 and maximum 30, the stock would drop to 4, so 26 is
            // received and the day ends at 30. The receipt enters the cost before the exit leaves.
            if (balance - exit < minimum)
                receive(row, roundQty(std::max(maximum - (balance - exit), exit), whole), month);
            row.out += exit;
            balance -= exit;
            row.balance = balance;
            row.cost = cost;
            rows.push_back(row);
        }
    }
    return rows;
}

// There is one Inserter per table. Each chain of i, t, r, opt and null calls in generate binds
// values in the order of these column lists, and run writes the row, so a call added or moved
// shifts every later column.
struct Writers {
    explicit Writers(sqlite3* db)
        : material(db, "MATERIAL", {"CODIGO_MATERIAL", "NOME", "CODIGO_UNIDADE_MEDIDA", "CODIGO_FAMILIA", "CODIGO_GRUPO",
                                    "CODIGO_IDENTIFICACAO", "CODIGO_ALMOXARIFADO", "XYZ", "APLICACAO_DIRETA", "TIPO_MATERIAL",
                                    "LEAD_TIME", "DATA_VISTO", "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO", "ICMS_ENTRADA", "IPI_ENTRADA",
                                    "ICMS_SAIDA", "IPI_SAIDA"}),
          stock(db, "ESTOQUE", {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO", "ATIVO"}),
          ledger(db, "CONTA_CORRENTE_ESTOQUE", {"CODIGO_MATERIAL", "DATA_SALDO", "CODIGO_ALMOXARIFADO", "QUANTIDADE_ENTRADA",
                                                "VALOR_ENTRADA", "QUANTIDADE_SAIDA", "SALDO", "CUSTO_MEDIO"}),
          order(db, "ORDEM_COMPRA", {"ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_EMPRESA", "DATA", "FORNECEDOR", "SITUACAO",
                                     "PREVISAO_ENTREGA"}),
          item(db, "ITEM_ORDEM_COMPRA", {"ID_ITEM_COMPRA", "ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_MATERIAL",
                                         "CODIGO_ALMOXARIFADO", "QUANTIDADE", "QUANTIDADE_RECEBIDA", "PRECO_UNITARIO"}),
          request(db, "SOLICITACAO_COMPRA",
                  {"ANO_SOLICITACAO", "NUMERO_SOLICITACAO", "CODIGO_EMPRESA", "CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO",
                   "CODIGO_FUNCIONARIO", "CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO_ORCAMENTO", "DATA",
                   "PREVISAO_ENTREGA", "QUANTIDADE", "CODIGO_UNIDADE_MEDIDA", "APROVADO", "MARCA", "TIPO", "FORMA", "PRIORIDADE",
                   "OBSERVACAO", "USO_INTERNO", "NOME", "ESTOQUE_ATUAL", "MEDIA_CONSUMO", "SUGESTAO_COMPRA",
                   "SEQUENCIAL_ORDEM_SERVICO", "ANO_PROCESSO", "NUMERO_PROCESSO", "DATA_BAIXA", "QUANTIDADE_BAIXADA",
                   "ID_ITEM_COMPRA"}),
          observation(db, "OBSERVACAO_MATERIAL", {"ID_OBSERVACAO_MATERIAL", "CODIGO_MATERIAL", "DATA", "USUARIO", "OBSERVACAO"}),
          block(db, "HISTORICO_BLOQUEIO_MATERIAL", {"CODIGO_MATERIAL", "DATA", "TIPO", "MOTIVO", "USUARIO"}) {}
    Inserter material, stock, ledger, order, item, request, observation, block;
};

// The numbers run on across all materials, so order, item, request and observation keys never
// repeat within one load. The per-company arrays are indexed by company codes 1 to 5.
struct Counters {
    long long orderNumber = 0, itemId = 0, requestNumber = 0, observationId = 0;
    // An open order of a company collects up to six items before the next one is started.
    int openOrder[6] = {0, 0, 0, 0, 0, 0}; // current open order per company
    int openOrderItems[6] = {0, 0, 0, 0, 0, 0};
};

// Any failure throws a DatabaseError whose message is derived from the connection's error code;
// statements that must succeed go through this.
void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw db::DatabaseError(oracleMessageFor(db, sqlite3_errcode(db)));
}

// The first column of the first row is returned, or 0 when preparing fails or no row comes back;
// sqlite3_finalize accepts a null statement.
long long pragmaValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    long long v = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return v;
}

} // namespace

DemoSummary DemoData::generate(sqlite3* db, const DemoOptions& options) {
    DemoSummary summary;
    const CalendarDay today = options.today;
    const long long foreignKeys = pragmaValue(db, "PRAGMA foreign_keys");
    const long long synchronous = pragmaValue(db, "PRAGMA synchronous");
    // One big transaction: foreign keys are checked by the tests of the generator instead.
    const long long cacheSize = pragmaValue(db, "PRAGMA cache_size");
    // If the query fails, "delete" stays as the mode that restore sets.
    std::string journal = "delete";
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            journal = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    // A bulk load: no write-ahead log to copy every page twice, a large page cache. The data set
    // is loaded into a new file that is discarded on failure, so a crash midway loses nothing.
    exec(db, "PRAGMA foreign_keys = OFF");
    exec(db, "PRAGMA synchronous = OFF");
    // A negative cache_size counts KiB, so this asks for 512 MiB of page cache.
    exec(db, "PRAGMA cache_size = -524288");
    // Only WAL is switched to an in-memory journal; restore puts back the saved mode.
    if (journal == "wal")
        exec(db, "PRAGMA journal_mode = MEMORY");
    // Restore reapplies all four saved values; it runs only after COMMIT or ROLLBACK, outside the
    // transaction.
    auto restore = [&] {
        exec(db, foreignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
        exec(db, ("PRAGMA synchronous = " + std::to_string(synchronous)).c_str());
        exec(db, ("PRAGMA cache_size = " + std::to_string(cacheSize)).c_str());
        exec(db, ("PRAGMA journal_mode = " + journal).c_str());
    };
    // Every insert below belongs to this transaction, and any exception rolls all of it back.
    exec(db, "BEGIN");
    try {
        // Upkeep is resumed just before COMMIT, so that work joins the same transaction.
        Schema::suspendLedgerUpkeep(db); // the ledger is written in bulk; its upkeep follows at the end
        // Groups, employees and head offices are written first, and each material draws on them.
        const Reference ref = writeReference(db, options.seed, today.startText());
        Writers w(db);
        Counters n;
        // Groups are split so that only a few materials fall into inactive ones.
        std::vector<const Group*> active, inactive;
        for (const auto& g : ref.groups)
            (g.active ? active : inactive).push_back(&g);
        // Candidates are employees whose company shares the request company's head office. The
        // list is rebuilt on every call, and code 1 is the fallback when none match, in which case
        // r is not advanced.
        auto employeeOf = [&](int company, DemoRandom& r) {
            std::vector<const Employee*> same;
            for (const auto& e : ref.employees)
                if (ref.headOffice[static_cast<size_t>(e.company)] == ref.headOffice[static_cast<size_t>(company)])
                    same.push_back(&e);
            return same.empty() ? 1 : same[r.next() % same.size()]->code;
        };

        for (long long code = 1; code <= options.materials; ++code) {
            // The stream is keyed by seed and code, which makes material n independent of how many
            // materials come before it.
            DemoRandom r = DemoRandom::forItem(options.seed, static_cast<std::uint64_t>(code));
            // About 3% of materials go to an inactive group when one exists; chance is always
            // drawn, while next is drawn only for the branch taken.
            const Group& g = r.chance(0.03) && !inactive.empty() ? *inactive[r.next() % inactive.size()] : *active[r.next() % active.size()];

            std::string name = r.pick(g.nouns) + " " + r.pick(kSubstances) + " " + r.pick(kSizes);
            if (r.chance(0.35))
                name += " " + r.pick(kExtras);
            if (r.chance(0.15))
                name += " " + r.pick(kExtras) + " - " + r.pick(kBrands);
            // The group's identification is kept, except in 4.5% of materials: 2% get 3, 1.5% get
            // 4 and 1% get 0.
            int identification = g.identification;
            const double idRoll = r.uniform();
            if (idRoll < 0.02)
                identification = 3; // needs confirmation
            else if (idRoll < 0.035)
                identification = 4; // may not be bought
            else if (idRoll < 0.045)
                identification = 0; // no identification
            const double companyRoll = r.uniform();
            // The shares are 35% company 1, 15% company 2, 10% company 3, 28% company 4 and 12%
            // company 5.
            const int company = companyRoll < 0.35 ? 1 : companyRoll < 0.5 ? 2 : companyRoll < 0.6 ? 3 : companyRoll < 0.88 ? 4 : 5;
            const double whRoll = r.uniform();
            // The warehouse is company × 10 plus 1 (70%), 2 (29%) or 3 (1%); company 4 with a roll
            // of 0.8 gets 42.
            const int warehouse = company * 10 + (whRoll < 0.7 ? 1 : whRoll < 0.99 ? 2 : 3);
            const double xyzRoll = r.uniform();
            // The shares are 20% X, 30% Y, 45% Z and 5% blank; the class picks the rate range
            // below and, in the ledger, whether months are sparse.
            const std::string xyz = xyzRoll < 0.2 ? "X" : xyzRoll < 0.5 ? "Y" : xyzRoll < 0.95 ? "Z" : "";
            const bool direct = r.chance(0.12);
            const bool whole = wholeUnits(g.unit);
            const double rate = xyz == "X" ? r.uniform(40, 400) : xyz == "Y" ? r.uniform(8, 60) : r.uniform(0.3, 10);
            const double minimum = roundQty(rate * r.uniform(0.8, 1.5), whole);
            // Rounding 2.5 × rate is never below rounding 1.5 × rate, so the +1 keeps the maximum
            // strictly above the minimum.
            const double maximum = roundQty(rate * r.uniform(2.5, 4), whole) + 1;
            // Prices are log-uniform between 0.50 and 2500, so each tenfold range is about equally
            // common.
            const double price = round2(std::exp(r.uniform(std::log(0.5), std::log(2500.0))));
            // A lead time of -1 means none: it is written as NULL, and requests then use 15 days.
            const double leadTime = r.chance(0.1) ? -1 : r.range(0, 60);

            // Names are cut at 250 characters. The direct flag sets both APLICACAO_DIRETA and
            // TIPO_MATERIAL, A for direct and E otherwise.
            w.material.i(code).t(firstChars(name, 250)).t(g.unit).i(g.family).i(g.code).optI(identification).i(warehouse).optT(xyz)
                .i(direct ? 1 : 0).t(direct ? "A" : "E");
            // This fills LEAD_TIME, so either branch must bind exactly one value.
            leadTime < 0 ? w.material.null() : w.material.r(leadTime);
            if (r.chance(0.02))
                w.material.null(); // not yet released for purchase
            else
                w.material.t(today.addDays(-r.range(30, 1500)).startText());
            // After the minimum and maximum come the four tax columns, in the order the Writers
            // list gives them.
            w.material.r(minimum).r(maximum).r(r.chance(0.5) ? 18 : 12).r(r.chance(0.6) ? 0 : 5).r(18).r(r.chance(0.7) ? 0 : 10).run();
            ++summary.materials;

            // Stock rows: most materials one for their warehouse, some a second, a few none.
            const double stockRoll = r.uniform();
            // 95% of materials get a stock row; a second row is possible only for warehouses
            // ending in 1 or 2.
            const bool hasStock = stockRoll < 0.95;
            const bool second = hasStock && r.chance(0.10) && warehouse % 10 != 3;
            // The other warehouse swaps the last digit: 41 pairs with 42 and 42 with 41.
            const int otherWarehouse = company * 10 + (warehouse % 10 == 1 ? 2 : 1);
            if (hasStock) {
                // 5% of stock rows are written inactive.
                w.stock.i(code).i(warehouse).r(minimum).r(maximum).i(r.chance(0.05) ? 0 : 1).run();
                ++summary.stockRows;
            }
            if (second) {
                // The second warehouse gets a third of the limits, and +1 keeps its maximum above
                // its minimum.
                w.stock.i(code).i(otherWarehouse).r(roundQty(minimum / 3, whole)).r(roundQty(maximum / 3, whole) + 1).i(1).run();
                ++summary.stockRows;
            }

            // Ledger of the material's warehouse (and of the second one), in key order.
            DemoRandom lr = DemoRandom::forItem(options.seed, static_cast<std::uint64_t>(code), 2);
            // Materials classed Z or blank are sparse and skip months.
            auto rows = ledgerOf(lr, warehouse, rate, minimum, maximum, price, whole, xyz != "X" && xyz != "Y", today);
            if (second) {
                // The second ledger continues on lr after the first and is always sparse.
                auto more = ledgerOf(lr, otherWarehouse, rate / 3, minimum / 3, maximum / 3 + 1, price, whole, true, today);
                rows.insert(rows.end(), more.begin(), more.end());
                // Each ledger is already in day order, so sorting by day and then warehouse merges
                // the two into key order.
                std::sort(rows.begin(), rows.end(), [](const LedgerRow& a, const LedgerRow& b) {
                    return a.day != b.day ? a.day < b.day : a.warehouse < b.warehouse;
                });
            }
            // Balance ends as the main warehouse's last balance, which requests report as current
            // stock.
            double balance = 0;
            for (const auto& row : rows) {
                w.ledger.i(code).t(row.day.startText()).i(row.warehouse).r(row.in).r(round2(row.value)).r(row.out).r(row.balance)
                    .r(row.cost)
                    .run();
                if (row.warehouse == warehouse)
                    balance = row.balance;
            }
            summary.ledgerRows += static_cast<long long>(rows.size());

            // Purchase orders: open ones for some materials, received and cancelled ones for others.
            const int year = today.year();
            // Order numbers are shared by all companies and all years. Delivery is forecast 7 to
            // 45 days after the order date.
            auto newOrder = [&](int c, const char* state, const CalendarDay& date) {
                ++n.orderNumber;
                w.order.i(year).i(n.orderNumber).i(c).t(date.startText()).t(r.pick(kSuppliers)).t(state)
                    .t(date.addDays(r.range(7, 45)).startText())
                    .run();
                return n.orderNumber;
            };
            // Items are priced at the base price plus 10% and always refer to the main warehouse.
            auto addItem = [&](long long order, double quantity, double received) {
                ++n.itemId;
                w.item.i(n.itemId).i(year).i(order).i(code).i(warehouse).r(quantity).r(received).r(round2(price * 1.1)).run();
                ++summary.orderItems;
                return n.itemId;
            };
            // About 15% of active, non-Z materials get an item on their company's open order.
            if (g.active && xyz != "Z" && r.chance(0.15)) {
                if (!n.openOrder[company] || n.openOrderItems[company] >= 6) {
                    n.openOrder[company] = static_cast<int>(newOrder(company, "A", today.addDays(-r.range(1, 40))));
                    n.openOrderItems[company] = 0;
                }
                ++n.openOrderItems[company];
                // The quantity is maximum minus minimum, at least 1; 70% of items have received
                // nothing, and the others 20–80% of it.
                const double quantity = std::max(roundQty(maximum - minimum, whole), 1.0);
                addItem(n.openOrder[company], quantity, r.chance(0.7) ? 0 : roundQty(quantity * r.uniform(0.2, 0.8), whole));
            }
            // 8% of materials get a closed order of their own. A tenth of these are cancelled with
            // nothing received; the rest are received in full.
            if (r.chance(0.08)) {
                const double quantity = std::max(roundQty(maximum, whole), 1.0);
                const bool cancelled = r.chance(0.1);
                addItem(newOrder(company, cancelled ? "C" : "E", today.addDays(-r.range(60, 600))), quantity, cancelled ? 0 : quantity);
            }

            // Requests in every state.
            const int requests = r.chance(0.12) ? r.range(1, 2) : 0;
            for (int k = 0; k < requests; ++k) {
                const CalendarDay date = today.addDays(-r.range(0, 120));
                const double quantity = std::max(roundQty(maximum - minimum, whole), 1.0);
                const double state = r.uniform();
                const int type = direct ? 2 : 1;
                const int account = type == 1 ? g.stockAccount : g.consumptionAccount;
                const int head = ref.headOffice[static_cast<size_t>(company)];
                int costObject = 0;
                // Any other account leaves costObject at 0. The same value is bound to both
                // cost-object columns below.
                if (type == 2)
                    costObject = account == 31101 ? company * 10 + 3 : account == 31102 ? head * 10 + 2 : account == 31103 ? company * 10 + 1 : 0;
                else
                    costObject = company * 10 + (warehouse % 10 == 2 && company != 5 ? 2 : 4);
                ++n.requestNumber;
                std::string approved = "S";
                CalendarDay writtenOff;
                bool isWrittenOff = false;
                long long processYear = 0, processNumber = 0, item = 0;
                // Cumulative thresholds give: 35% approved with nothing else, 20% P, 15% written
                // off, 10% with an order, 8% with a process but no order, 7% N and 5% P.
                if (state < 0.35) {
                } else if (state < 0.55) {
                    approved = "P";
                } else if (state < 0.70) {
                    isWrittenOff = true;
                    // The write-off date is capped at today.
                    writtenOff = std::min(date.addDays(r.range(1, 30)), today);
                } else if (state < 0.80) {
                    // The order is dated up to 10 days after the request, but never after today.
                    // The request then holds the item id, with the order's year and number as its
                    // process.
                    const long long order = newOrder(company, "A", std::min(date.addDays(r.range(1, 10)), today));
                    item = addItem(order, quantity, r.chance(0.5) ? quantity : 0);
                    processYear = year;
                    processNumber = order;
                } else if (state < 0.88) {
                    processYear = date.year();
                    // Numbers from 50000 up, plus the request number, keep these processes apart
                    // from one another.
                    processNumber = 50000 + n.requestNumber; // a purchase process with no order yet
                } else if (state < 0.95) {
                    approved = "N";
                } else {
                    approved = "P";
                }
                // Values must follow the SOLICITACAO_COMPRA column list. Delivery is the date plus
                // the lead time, and the suggestion is maximum minus balance, never below 0:
                // maximum 30 with balance 12 suggests 18.
                w.request.i(date.year()).i(n.requestNumber).i(company).i(code).i(warehouse).i(employeeOf(company, r)).i(account)
                    .optI(costObject).i(costObject).t(date.startText()).t(date.addDays(leadTime < 0 ? 15 : static_cast<int>(leadTime)).startText())
                    .r(quantity).t(g.unit).t(approved).optT(r.chance(0.3) ? r.pick(kBrands) : "").i(type).i(1).i(r.chance(0.15) ? 1 : 0)
                    .optT(r.chance(0.4) ? r.pick(kObservations) : "").optT(r.chance(0.1) ? "LIBERADO PELA GERÊNCIA" : "")
                    .t(firstChars(name, 44)).r(balance).r(round2(rate)).r(std::max(maximum - balance, 0.0));
                // Only direct, type 2, requests get a service-order number.
                if (type == 2)
                    w.request.i(1002 + 4 * r.range(0, 9));
                else
                    w.request.null();
                // Process year and number stay 0 in the states that set none.
                w.request.optI(processYear).optI(processNumber);
                // The write-off date and the quantity written off are filled only in the
                // written-off state; otherwise both are NULL.
                if (isWrittenOff)
                    w.request.t(writtenOff.startText()).r(quantity);
                else
                    w.request.null().null();
                w.request.optI(item).run();
                ++summary.requests;
            }

            // Observations, several for some materials.
            const double obsRoll = r.uniform();
            // 45% of materials get no observation, 30% one, 15% two and 10% three or four.
            const int observations = obsRoll < 0.45 ? 0 : obsRoll < 0.75 ? 1 : obsRoll < 0.9 ? 2 : r.range(3, 4);
            for (int k = 0; k < observations; ++k) {
                // Observation ids run on across all materials; the user is drawn from every
                // employee, whatever their company.
                w.observation.i(++n.observationId).i(code).t(today.addDays(-r.range(1, 700)).startText())
                    .t(ref.employees[r.next() % ref.employees.size()].user).t(r.pick(kObservations))
                    .run();
                ++summary.observations;
            }

            // Block history: most of these materials are blocked now, some were released again.
            if (r.chance(0.015)) {
                const CalendarDay blocked = today.addDays(-r.range(200, 400));
                w.block.i(code).t(blocked.startText()).t("B").t("BLOQUEADO PARA AVALIAÇÃO DE QUALIDADE").t("ZAVRA").run();
                if (r.chance(0.34))
                    w.block.i(code).t(today.addDays(-r.range(10, 150)).startText()).t("D").t("LIBERADO APÓS AVALIAÇÃO").t("ZAVRA").run();
            }
        }

        // The sequence continues after the requests already made; the posting check goes on.
        exec(db, ("UPDATE SEQUENCIA SET ULTIMO_VALOR = " + std::to_string(n.requestNumber) + " WHERE NOME = 'SQ_SOLICITACAO_COMPRA'").c_str());
        exec(db, "UPDATE PARAMETRO_SERVIDOR SET VALOR = '1' WHERE NOME = 'CTB_ONLINE'");
        // Upkeep resumes inside the transaction, before COMMIT.
        Schema::resumeLedgerUpkeep(db);
        exec(db, "COMMIT");
    } catch (...) {
        // ROLLBACK goes through sqlite3_exec directly, so a failure there cannot replace the
        // exception being rethrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        restore();
        throw;
    }
    restore();
    // Statistics for the query planner, sampled so that they stay quick on large data sets.
    exec(db, "PRAGMA analysis_limit = 400; ANALYZE;");
    return summary;
}

} // namespace zavra::server
