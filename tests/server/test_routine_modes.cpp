// The stock and purchasing routines give the same figures, to the last bit, however the server
// evaluates them (one call at a time, from tables built in one pass, or adaptively): the whole
// consumption analysis over a table of filter cases, and each routine called on its own over many
// argument sets, on a demo database with rows chosen to expose any difference in summation order,
// rounding, NULL handling or dates.
#include "RoutineModesSupport.h"

#include <sqlite3.h>

#include <functional>

using namespace zavra::server::test;
using zavra::server::Fixture;
using zavra::server::RoutineEvaluation;
using zavra::compras::analise::FiltroAnalise;

namespace {

// Shares one edge-case database and three connections to it across every test of the suite:
// reference evaluates the routines one call at a time and is the yardstick, while setAtATime and
// adaptive are checked against it. All are static raw pointers set up once, so a write in one test
// would show in every later one.
class RoutineModes : public ::testing::Test {
protected:
    // The database comes first, with classification handed to edgeDatabase before the filter cases
    // and argument lists read its codes; each connection is then opened on it. release hands
    // ownership to the static pointers, so TearDownTestSuite must delete them.
    static void SetUpTestSuite() {
        data = edgeDatabase(classification).release();
        reference = connectWith(*data, RoutineEvaluation::OneCallAtATime).release();
        setAtATime = connectWith(*data, RoutineEvaluation::SetAtATime).release();
        adaptive = connectWith(*data, RoutineEvaluation::Adaptive).release();
    }
    // Deletes the three connections before data, the reverse of the order they were made in, since
    // they were opened on it.
    static void TearDownTestSuite() {
        delete reference;
        delete setAtATime;
        delete adaptive;
        delete data;
    }
    // The modes under test paired with their connections. The reference is left out because every
    // figure is compared with it, and each loop labels its failures with the mode's name.
    static std::vector<std::pair<RoutineEvaluation, zavra::db::SqliteConnection*>> others() {
        return {{RoutineEvaluation::SetAtATime, setAtATime}, {RoutineEvaluation::Adaptive, adaptive}};
    }

    static Fixture* data;
    // Holds the family, group, identification and demo-warehouse codes that the filter cases and
    // the argument lists read.
    static Classification classification;
    static zavra::db::SqliteConnection* reference;
    static zavra::db::SqliteConnection* setAtATime;
    static zavra::db::SqliteConnection* adaptive;
};
Fixture* RoutineModes::data = nullptr;
Classification RoutineModes::classification;
zavra::db::SqliteConnection* RoutineModes::reference = nullptr;
zavra::db::SqliteConnection* RoutineModes::setAtATime = nullptr;
zavra::db::SqliteConnection* RoutineModes::adaptive = nullptr;

// Only shortens QDate construction in the tables below.
QDate day(int y, int m, int d) { return QDate(y, m, d); }

// The main window's defaults on the demo's last day, with company A in the company box.
FiltroAnalise defaults() {
    FiltroAnalise f;
    // 15/03/2024 is the demo's last day, so base date and today start equal; the cases below move
    // one or both.
    f.hoje = day(2024, 3, 15);
    f.dataBase = f.hoje;
    f.codigoEmpresa = kCompanyA;
    return f;
}

// A named change applied on top of defaults(). rows tells the test whether the reference must list
// at least one row or none, so a case that lists nothing cannot pass just by comparing two empty
// results.
struct FilterCase {
    std::string name;
    std::function<void(FiltroAnalise&)> change;
    bool rows = true; // the case lists something (so a difference has cells to show in)
};

// The [&] lambdas keep a reference to c, so the Classification passed in must outlive the returned
// cases; here it is the static member.
std::vector<FilterCase> filterCases(const Classification& c) {
    // Builds a change that moves only the base date, leaving today on 15/03/2024; for example
    // base(2024, 2, 29) puts the base on the leap day.
    auto base = [](int y, int m, int d) { return [=](FiltroAnalise& f) { f.dataBase = day(y, m, d); }; };
    // Builds a change that sets both ends of the period as given, so a reversed pair is also a
    // valid case and must list nothing.
    auto period = [](QDate from, QDate to) {
        return [=](FiltroAnalise& f) {
            f.dataInicial = from;
            f.dataFinal = to;
        };
    };
    // Single changes come first (periods, class flags, codes, companies, base dates on month, year
    // and leap-year edges), then three cases that combine several changes.
    return {
        {"default", [](FiltroAnalise&) {}},
        {"period February 2024", period(day(2024, 2, 1), day(2024, 2, 29))},
        {"period across the year end", period(day(2023, 12, 15), day(2024, 1, 15))},
        {"period ending before it starts", period(day(2024, 3, 1), day(2024, 2, 1)), false},
        {"period of 2019", period(day(2019, 1, 1), day(2019, 12, 31))},
        {"minimum stock", [](FiltroAnalise& f) { f.estoqueMinimo = true; }},
        {"X only", [](FiltroAnalise& f) { f.y = f.z = false; }},
        {"Y and Z", [](FiltroAnalise& f) { f.x = false; }},
        {"no class", [](FiltroAnalise& f) { f.x = f.y = f.z = false; }, false},
        {"family", [&](FiltroAnalise& f) { f.codigoFamilia = double(c.family); }},
        {"group", [&](FiltroAnalise& f) { f.codigoGrupo = double(c.group); }},
        {"identification", [&](FiltroAnalise& f) { f.codigoIdentificacao = double(c.identification); }},
        {"the demo's main warehouse", [&](FiltroAnalise& f) { f.codigoAlmoxarifado = double(c.demoWarehouse); }},
        {"warehouse A2", [](FiltroAnalise& f) { f.codigoAlmoxarifado = kWarehouseA2; }},
        {"warehouse of company B", [](FiltroAnalise& f) { f.codigoAlmoxarifado = kWarehouseB; }},
        {"the fractional material", [](FiltroAnalise& f) { f.codigoMaterial = kFractional; }},
        {"the material without stock left", [](FiltroAnalise& f) { f.codigoMaterial = kNoStockLeft; }},
        {"a material that does not exist", [](FiltroAnalise& f) { f.codigoMaterial = 123456; }, false},
        {"every company", [](FiltroAnalise& f) { f.codigoEmpresa = 0; }},
        {"company B", [](FiltroAnalise& f) { f.codigoEmpresa = kCompanyB; }},
        {"base on a month's first day", base(2024, 3, 1)},
        {"base on the leap day", base(2024, 2, 29)},
        {"base on a month's last day", base(2024, 1, 31)},
        {"base on the first of January", base(2024, 1, 1)},
        {"base on the 31st of December", base(2023, 12, 31)},
        {"base on the 28th of February of a common year", base(2023, 2, 28)},
        {"base on the 1st of March of a common year", base(2023, 3, 1)},
        {"base before any ledger row", base(2018, 6, 30)},
        {"base after the last ledger row", base(2024, 12, 31)},
        {"today in January (three months across the year)",
         [](FiltroAnalise& f) { f.hoje = f.dataBase = day(2024, 1, 10); }},
        {"today on the leap day, every company, a one-day period",
         [](FiltroAnalise& f) {
             // Today and the base move together to the leap day, with a period of that day alone
             // and code 0 for every company.
             f.hoje = f.dataBase = day(2024, 2, 29);
             f.codigoEmpresa = 0;
             f.dataInicial = f.dataFinal = day(2024, 2, 29);
         }},
        {"every company, warehouse A1, first of March, minimum stock",
         [](FiltroAnalise& f) {
             // Code 0 for every company, as in the 'every company' case, combined with one
             // warehouse, the first of March and the minimum-stock flag.
             f.codigoEmpresa = 0;
             f.codigoAlmoxarifado = kWarehouseA1;
             f.dataBase = day(2024, 3, 1);
             f.estoqueMinimo = true;
         }},
        {"company B, family, base on the day after the leap day",
         [&](FiltroAnalise& f) {
             f.codigoEmpresa = kCompanyB;
             f.codigoFamilia = double(c.family);
             f.dataBase = day(2024, 3, 1);
         }},
    };
}

// Computes every expected result on the reference first and checks each against its case's rows
// flag. Then it runs all the cases on each other mode and compares them cell by cell, labelling
// each failure with the case and the mode.
TEST_F(RoutineModes, TheAnalysisIsTheSameCellByCellInEveryFilterCase) {
    const auto cases = filterCases(classification);
    std::vector<AnalysisResult> expected;
    for (const auto& c : cases) {
        FiltroAnalise f = defaults();
        c.change(f);
        expected.push_back(runAnalysis(*reference, f));
        if (c.rows)
            EXPECT_FALSE(expected.back().rows.empty()) << c.name << " lists nothing";
        else
            EXPECT_TRUE(expected.back().rows.empty()) << c.name;
    }
    // Forwards, then backwards: figures of one execution never leak into the next one with other
    // parameters.
    for (const auto& [mode, connection] : others()) {
        // Forward pass: case i is compared with expected[i] and is built from a fresh defaults(),
        // so no change carries over from the case before.
        for (size_t i = 0; i < cases.size(); ++i) {
            FiltroAnalise f = defaults();
            cases[i].change(f);
            expectSameResult(expected[i], runAnalysis(*connection, f), cases[i].name + " / " + modeName(mode));
        }
        // i-- > 0 tests i and then decrements it, so the loop visits size-1 down to 0 and does
        // nothing for an empty list; each case now follows a different neighbour than in the
        // forward pass.
        for (size_t i = cases.size(); i-- > 0;) {
            FiltroAnalise f = defaults();
            cases[i].change(f);
            expectSameResult(expected[i], runAnalysis(*connection, f), cases[i].name + " / " + modeName(mode) + " again");
        }
    }
}

// The rows are as sensitive as intended: the hand-made materials are listed with figures that
// carry fractions, balances older than the base date count, and the units beside 1e16 are kept.
TEST_F(RoutineModes, TheHandMadeRowsReachTheAnalysis) {
    // Every company, so the hand-made materials of both companies appear in one listing.
    FiltroAnalise f = defaults();
    f.codigoEmpresa = 0;
    const AnalysisResult r = runAnalysis(*reference, f);
    for (long long m : {kFractional, kNewerRows, kOnlyOld, kNoStockLeft, kHugeAndSmall, kWriter})
        EXPECT_NE(rowOf(r, m), nullptr) << m;
    // A balance with thirds differs from its value rounded to one decimal, e.g. 2.333... against
    // 2.3; a balance in tenths would be equal and fail.
    const double stock = cell(r, kFractional, "ESTOQUE_ATUAL").toFloat();
    EXPECT_NE(stock, std::round(stock * 10) / 10) << "the balance should carry thirds";
    EXPECT_GT(cell(r, kFractional, "QUANTIDADE_SOLICITACAO").toFloat(), 0);
    EXPECT_GT(cell(r, kFractional, "OC_PENDENTE").toFloat(), 0);

    // The base moves before the newer row, so kNewerRows must show 3.5, its balance before that
    // row.
    f.dataBase = day(2024, 3, 1);
    const AnalysisResult before = runAnalysis(*reference, f);
    EXPECT_EQ(cell(before, kNewerRows, "ESTOQUE_ATUAL").toFloat(), 3.5) << "the row of 10/03 lies after the base date";
    // 1e16 out on 03/01 and 05/03 and one unit on each of 13 days of February in each warehouse:
    // the consumption of the 91 days ending on 15/03 depends on how it is added. In date order one
    // at a time the units vanish beside 1e16; the exact sum keeps them. The figure is one of the
    // two, and whichever way the routines add, every evaluation must add the same way.
    double dateOrder = 1e16;
    // Adding 1 to 1e16 gives back 1e16: doubles near 1e16 are 2 apart and the tie rounds to the
    // even neighbour. All 26 units are lost, and dateOrder ends at exactly 2e16.
    for (int i = 0; i < 26; ++i)
        dateOrder += 1;
    dateOrder += 1e16;
    // 2e16 + 26 rounds to the nearest double above 2e16, which still differs from dateOrder; the
    // assertion checks this before any figure is read.
    const double exact = 2e16 + 26;
    ASSERT_NE(dateOrder, exact);
    const AnalysisResult now = runAnalysis(*reference, defaults());
    // CONSUMO_MEDIO is compared with the 91-day sum divided by 13, the number of weeks in 91 days,
    // under either way of adding.
    const double weekly = cell(now, kHugeAndSmall, "CONSUMO_MEDIO").toFloat();
    EXPECT_TRUE(weekly == dateOrder / 13 || weekly == exact / 13) << weekly;
}

// ---- each routine on its own -----------------------------------------------------------------

// Every row of a statement as exact texts, or the error text.
std::vector<std::string> rowsOf(sqlite3* db, const std::string& sql) {
    // Walks the statement's rows and writes each column with its storage class, so an integer and
    // an equal float, or NULL and a text, never compare equal.
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    // A failed prepare leaves rc other than SQLITE_OK, so no step is tried and the error text is
    // the only entry. The finalize below then gets the null statement the failed prepare left,
    // which sqlite3_finalize accepts.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        // Stops at SQLITE_DONE or at the first error, keeping rc for the check after the loop.
        if ((rc = sqlite3_step(stmt)) != SQLITE_ROW)
            break;
        std::string row;
        char buffer[80];
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                row += "null";
                break;
            case SQLITE_INTEGER:
                row += "integer " + std::to_string(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                // %a prints the exact bits in hexadecimal and %.17g gives enough decimal digits to
                // tell any two doubles apart, so a difference in the last bit shows in the
                // comparison.
                std::snprintf(buffer, sizeof buffer, "float %a (%.17g)", sqlite3_column_double(stmt, c),
                              sqlite3_column_double(stmt, c));
                row += buffer;
                break;
            default:
                row += std::string("text '") + reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)) + "'";
            }
            row += " | ";
        }
        out.push_back(row);
    }
    // Rows read before a failure stay, and the error text becomes the last entry; the tests look
    // for it there by its 'error:' prefix.
    if (rc != SQLITE_DONE)
        out.push_back(std::string("error: ") + sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return out;
}

// Builds a VALUES subquery. An item with commas gives a multi-column row: {"'2024-02-01', NULL"}
// becomes (VALUES ('2024-02-01', NULL)), with columns column1 and column2.
std::string values(const std::vector<std::string>& items) {
    std::string out = "(VALUES ";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ", (" : "(") + items[i] + ")";
    return out + ")";
}

// Each field holds one VALUES subquery text from values(), ready to go into a FROM clause.
struct Arguments {
    std::string materials, warehouses, companies, days, fewDays, periods, kinds, months, requests;
};

Arguments arguments(const Classification& c) {
    // Besides the codes 9001 to 9006, the list holds 123456, NULL and the text '9001', and every
    // mode must treat each of them the same way.
    std::vector<std::string> materials = {"9001", "9002", "9003", "9004", "9005", "9006", "123456", "NULL", "'9001'"};
    // Adds every 37th code from 1: 1, 38, 75, ... 297, nine codes spread over the lower range.
    for (int m = 1; m <= 300; m += 37)
        materials.push_back(std::to_string(m));
    Arguments a;
    a.materials = values(materials);
    // NULL, 0, the codes 901 to 903, the demo's warehouse from classification, and 77777.
    a.warehouses = values({"NULL", "0", "901", "902", "903", std::to_string(c.demoWarehouse), "77777"});
    a.companies = values({"NULL", "0", "1", "2", "3", "99"});
    // Dates on month, year and leap-day edges, before and after the data, some with a time of day
    // and one with midnight written out.
    a.days = values({"NULL", "'2018-06-30'", "'2019-06-01'", "'2023-02-28'", "'2023-03-01'", "'2023-12-31'",
                     "'2024-01-01'", "'2024-01-31 23:59:59'", "'2024-02-28'", "'2024-02-29'", "'2024-02-29 10:30:00'",
                     "'2024-03-01'", "'2024-03-10'", "'2024-03-15 00:00:00'", "'2024-12-31'"});
    // A shorter list of days for the two calls that take more arguments besides the day, so their
    // cross products stay smaller.
    a.fewDays = values({"NULL", "'2018-06-30'", "'2023-12-31'", "'2024-01-01'", "'2024-02-29 10:30:00'", "'2024-03-01'",
                        "'2024-12-31'"});
    // Two columns per row (start, end): NULL ends, a one-day period, a reversed one, whole years,
    // and one that starts at noon.
    a.periods = values({"NULL, '2024-03-01'", "'2024-02-01', NULL", "'2024-02-01', '2024-02-29'", "'2024-02-29', '2024-02-29'",
                        "'2023-12-15', '2024-01-15'", "'2024-03-01', '2024-02-01'", "'2019-01-01', '2019-12-31'",
                        "'2018-01-01', '2018-12-31'", "'2022-01-01', '2024-12-31'", "'2024-01-01 12:00:00', '2024-01-02'"});
    a.kinds = values({"'AT'", "'AN'", "NULL"});
    // Month counts for CONSUMO_MEDIO_PERIODO_MES, including a fraction, zero and a negative value.
    a.months = values({"NULL", "3", "1", "2.5", "0", "-1"});
    // Pairs bound to Y and R in QUANTIDADE_SOLICITACAO; one pair has a NULL first value.
    a.requests = values({"0, 0", "2099, 3", "2099, 10", "NULL, 0"});
    return a;
}

// Each routine over the cross product of its arguments in one statement (the arguments vary from
// row to row), with the material innermost and outermost. Each row shows its arguments first.
struct CrossStatement {
    // call labels the failures; sql is the full statement run on each connection.
    std::string call, sql;
};

// For each call, the other sources are cross-joined with the materials twice: once with M last in
// the FROM clause and once with M first. SQLite does not reorder the tables of a CROSS JOIN, so M
// varies fastest in the first statement and slowest in the second. For {d, e} the FROM parts are D
// CROSS JOIN E CROSS JOIN M and M CROSS JOIN D CROSS JOIN E.
std::vector<CrossStatement> crossStatements(const Arguments& a) {
    struct Source {
        std::string columns, from;
    };
    const Source m{"M", "(SELECT column1 AS M FROM " + a.materials + ")"};
    const Source w{"W", "(SELECT column1 AS W FROM " + a.warehouses + ")"};
    const Source e{"E", "(SELECT column1 AS E FROM " + a.companies + ")"};
    const Source d{"D", "(SELECT column1 AS D FROM " + a.days + ")"};
    // fd names its column D as well, so the call text stays the same whichever day list feeds it.
    const Source fd{"D", "(SELECT column1 AS D FROM " + a.fewDays + ")"};
    const Source p{"P1, P2", "(SELECT column1 AS P1, column2 AS P2 FROM " + a.periods + ")"};
    const Source k{"K", "(SELECT column1 AS K FROM " + a.kinds + ")"};
    const Source n{"N", "(SELECT column1 AS N FROM " + a.months + ")"};
    const Source r{"Y, R", "(SELECT column1 AS Y, column2 AS R FROM " + a.requests + ")"};
    const std::vector<std::pair<std::string, std::vector<Source>>> calls = {
        {"ZAVRA_MAT__ESTOQUE_ATUAL_ALMOXARIFADO(M, W, D)", {w, d}},
        {"ZAVRA_MAT__ESTOQUE_ATUAL(M, D, E)", {d, e}},
        {"ZAVRA_MAT__CONSUMO_ACUMULADO(W, M, D, K)", {w, fd, k}},
        {"ZAVRA_MAT__ENTRADAS(M, P1, P2, E)", {p, e}},
        {"ZAVRA_MAT__SAIDAS(M, P1, P2, E)", {p, e}},
        {"ZAVRA_MAT__CONSUMO_MEDIO_PERIODO(M, P1, P2, E)", {p, e}},
        {"ZAVRA_MAT__CONSUMO_MEDIO(M, D)", {d}},
        {"ZAVRA_MAT__CONSUMO_MEDIO_PERIODO_MES(M, P1, P2, N)", {p, n}},
        {"ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__CONSUMO_MEDIO_TRIMESTRE(M, D, E)", {d, e}},
        {"ZAVRA_MAT__CUSTO_MEDIO(M, D, E)", {d, e}},
        {"ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__VALOR_ULTIMA_COMPRA(M, D, E)", {d, e}},
        {"ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE(M)", {}},
        {"ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE(M, E)", {e}},
        {"ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO(M, W, E, D, Y, R)", {w, e, fd, r}},
    };
    std::vector<CrossStatement> out;
    for (const auto& [call, others] : calls) {
        std::string columns = "M";
        std::string inner, outer = m.from;
        for (const auto& o : others) {
            columns += ", " + o.columns;
            inner += o.from + " CROSS JOIN ";
            outer += " CROSS JOIN " + o.from;
        }
        inner += m.from;
        // The argument columns come before the call's result, so a differing row shows which
        // arguments gave it.
        out.push_back({call + ", material innermost", "SELECT " + columns + ", " + call + " FROM " + inner});
        out.push_back({call + ", material outermost", "SELECT " + columns + ", " + call + " FROM " + outer});
    }
    return out;
}

// Each statement runs on the reference first and must give more than one entry and end without an
// error. Then each other mode must give as many entries, with the same texts.
TEST_F(RoutineModes, EachRoutineGivesTheSameFiguresOverEveryArgumentSet) {
    for (const auto& statement : crossStatements(arguments(classification))) {
        const auto expected = rowsOf(reference->handle(), statement.sql);
        ASSERT_GT(expected.size(), 1u) << statement.sql;
        // rfind with position 0 only matches at the start, so this checks for the 'error:' prefix
        // that rowsOf writes.
        ASSERT_EQ(expected.back().rfind("error:", 0), std::string::npos) << statement.call << ": " << expected.back();
        for (const auto& [mode, connection] : others()) {
            const auto actual = rowsOf(connection->handle(), statement.sql);
            // A count mismatch stops the test here, because the loop below pairs entries by index.
            ASSERT_EQ(expected.size(), actual.size()) << modeName(mode) << ": " << statement.call;
            int reported = 0;
            // At most five differing entries are reported per mode and statement, so one fault
            // does not flood the output.
            for (size_t i = 0; i < expected.size() && reported < 5; ++i)
                if (expected[i] != actual[i]) {
                    ++reported;
                    ADD_FAILURE() << modeName(mode) << ", " << statement.call << " (arguments, then the figure)\n  expected "
                                  << expected[i] << "\n  got      " << actual[i];
                }
        }
    }
}

// One call per statement execution, as a window asks for one figure: the first call of an
// execution is the one a set-at-a-time evaluation builds its tables on.
TEST_F(RoutineModes, SingleCallsGiveTheSameFigures) {
    // The demo's warehouse code as text, to sit beside the fixed warehouse codes below.
    const std::string dw = std::to_string(classification.demoWarehouse);
    std::vector<std::string> calls;
    // Nine materials, including 17 and 250 from the lower range, 123456 and NULL, each crossed
    // with six dates and then with companies or warehouses.
    for (const char* m : {"9001", "9002", "9003", "9004", "9005", "17", "250", "123456", "NULL"}) {
        const std::string mm = m;
        for (const char* d : {"'2024-02-29'", "'2024-03-01'", "'2024-01-01'", "'2023-12-31'", "'2018-06-30'", "NULL"}) {
            const std::string dd = d;
            for (const char* e : {"0", "1", "2", "NULL"}) {
                const std::string ee = e;
                calls.push_back("ZAVRA_MAT__ESTOQUE_ATUAL(" + mm + ", " + dd + ", " + ee + ")");
                calls.push_back("ZAVRA_MAT__CUSTO_MEDIO(" + mm + ", " + dd + ", " + ee + ")");
                calls.push_back("ZAVRA_MAT__ENTRADAS(" + mm + ", '2024-02-01', " + dd + ", " + ee + ")");
                calls.push_back("ZAVRA_MAT__CONSUMO_MEDIO_PERIODO(" + mm + ", " + dd + ", '2024-03-15', " + ee + ")");
                calls.push_back("ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__CONSUMO_MEDIO_TRIMESTRE(" + mm + ", " + dd + ", " + ee + ")");
                calls.push_back("ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__VALOR_ULTIMA_COMPRA(" + mm + ", " + dd + ", " + ee + ")");
                calls.push_back("ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE(" + mm + ", " + ee + ")");
                calls.push_back("ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO(" + mm + ", 0, " + ee + ", " + dd +
                                ", 0, 0)");
            }
            // Each const char* is copied into the std::string w while dw is still alive.
            for (const std::string w : {"0", "901", "903", dw.c_str(), "NULL"}) {
                calls.push_back("ZAVRA_MAT__ESTOQUE_ATUAL_ALMOXARIFADO(" + mm + ", " + w + ", " + dd + ")");
                calls.push_back("ZAVRA_MAT__CONSUMO_ACUMULADO(" + w + ", " + mm + ", " + dd + ", 'AT')");
                calls.push_back("ZAVRA_MAT__CONSUMO_ACUMULADO(" + w + ", " + mm + ", " + dd + ", 'AN')");
                calls.push_back("ZAVRA_MAT__PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO(" + mm + ", " + w + ", 1, " + dd +
                                ", 2099, 3)");
            }
            calls.push_back("ZAVRA_MAT__CONSUMO_MEDIO(" + mm + ", " + dd + ")");
            calls.push_back("ZAVRA_MAT__CONSUMO_MEDIO_PERIODO_MES(" + mm + ", " + dd + ", '2024-03-31', 3)");
        }
    }
    // Errors are the same too: a kind that does not exist, a date that is not one, a number that
    // is not one.
    calls.push_back("ZAVRA_MAT__CONSUMO_ACUMULADO(0, 9001, '2024-03-01', 'XX')");
    // Together with the 'XX' call, three calls meant to fail: an unknown kind, a date in another
    // format, and a text where a material code goes.
    calls.push_back("ZAVRA_MAT__CUSTO_MEDIO(9001, '01/03/2024', 1)");
    calls.push_back("ZAVRA_MAT__ESTOQUE_ATUAL('nove', '2024-03-01', 1)");
    int errors = 0;
    for (const auto& call : calls) {
        const auto expected = rowsOf(reference->handle(), "SELECT " + call);
        // Errors are counted on the reference only; the other modes must match its entries
        // exactly, error text included.
        errors += expected.back().rfind("error:", 0) == 0;
        for (const auto& [mode, connection] : others())
            EXPECT_EQ(expected, rowsOf(connection->handle(), "SELECT " + call)) << modeName(mode) << ": " << call;
    }
    // Exactly three failing calls on the reference, as many as were added to fail.
    EXPECT_EQ(errors, 3);
}

} // namespace

namespace {

// A file of schema version 2 has no newest balances, no ledger day index and no change counters:
// the routines then read the balances call by call and the window through the primary key, and a
// write drops everything they read. The figures stay the same.
TEST(RoutineModesOnAnOlderFile, GiveTheSameFiguresAndSeeAWrite) {
    // A local database and local connections, apart from the suite's shared ones, since this test
    // rewrites the schema and writes to the ledger.
    Classification classification;
    auto data = edgeDatabase(classification, 120);
    // Starts the script that turns the file into version 2: the newest-balance table and the
    // ledger date index are dropped, and user_version is set to 2.
    std::string drop = "DROP TABLE ULTIMO_SALDO_ESTOQUE; DROP INDEX CONTA_CORRENTE_ESTOQUE_DATA; PRAGMA user_version = 2;";
    // Fifteen VERSAO triggers, one per event on each of five tables, then the three SALDO triggers
    // on the ledger, and last the VERSAO_DADOS table.
    for (const char* table : {"CONTA_CORRENTE_ESTOQUE", "ALMOXARIFADO", "ORDEM_COMPRA", "ITEM_ORDEM_COMPRA", "SOLICITACAO_COMPRA"})
        for (const char* event : {"INS", "UPD", "DEL"})
            drop += std::string("DROP TRIGGER ") + table + "_VERSAO_" + event + ";";
    for (const char* event : {"INS", "UPD", "DEL"})
        drop += std::string("DROP TRIGGER CONTA_CORRENTE_ESTOQUE_SALDO_") + event + ";";
    data->exec(drop + "DROP TABLE VERSAO_DADOS");
    // Both connections are opened after the rewrite, so both start on the version-2 file.
    auto reference = connectWith(*data, RoutineEvaluation::OneCallAtATime);
    auto setAtATime = connectWith(*data, RoutineEvaluation::SetAtATime);
    FiltroAnalise f = defaults();
    expectSameResult(runAnalysis(*reference, f), runAnalysis(*setAtATime, f), "version 2 file");
    // Reads counted on the set-at-a-time connection after its first analysis.
    const auto reads = zavra::server::routineTableReads(setAtATime->handle());
    EXPECT_GT(reads.newest, 0); // tried once, without the table
    // The write goes through data rather than through either connection, and adds 1 to every
    // ledger balance of material 9006.
    data->exec("UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = SALDO + 1 WHERE CODIGO_MATERIAL = 9006");
    const AnalysisResult after = runAnalysis(*setAtATime, f);
    expectSameResult(runAnalysis(*reference, f), after, "version 2 file, after a write");
    // The writer material's stock must read 8 after the update, so a result kept from before the
    // write was not reused.
    EXPECT_EQ(cell(after, kWriter, "ESTOQUE_ATUAL").toFloat(), 8);
}

} // namespace
