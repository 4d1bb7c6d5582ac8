#pragma once
// A demo database with hand-made rows that make the stock and purchasing routines' figures
// sensitive to every detail of how they are computed (fractional quantities, sums whose result
// depends on the order and the method of adding, balances older than the base date, requests and
// orders in every state), and the means to run the consumption analysis on a connection whose
// routines are evaluated in a chosen way and to compare two results cell by cell, bit for bit.
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "purchase/AnaliseConsumo.h"
#include "server/DemoData.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zavra::server::test {

// The demo's last ledger day; its history reaches two years back, across two year ends and the
// leap day of 2024.
inline CalendarDay demoToday() { return {2024, 3, 15}; }

// Companies and warehouses of the hand-made rows (the companies come from the demo).
inline constexpr long long kCompanyA = 1, kCompanyB = 2;
inline constexpr long long kWarehouseA1 = 901, kWarehouseA2 = 902, kWarehouseB = 903;

// The hand-made materials.
inline constexpr long long kFractional = 9001;  // tenths and thirds over many days, three warehouses, two companies
inline constexpr long long kNewerRows = 9002;   // rows after most base dates: the balance is an older row
inline constexpr long long kOnlyOld = 9003;     // rows in 2019 only
inline constexpr long long kNoStockLeft = 9004; // balances 0 and negative, newest rows on one day in two warehouses
inline constexpr long long kHugeAndSmall = 9005; // 1e16 beside units: the way of adding shows in the last bits
inline constexpr long long kWriter = 9006;       // a plain history the writer tests change

// The classification every hand-made material shares, taken from a demo material so the family,
// group and identification filters keep demo materials too.
struct Classification {
    long long family = 0, group = 0, identification = 0;
    std::string unit;
    long long demoWarehouse = 0; // the warehouse most demo materials use
};

inline std::string q(const std::string& s) { return "'" + s + "'"; }

// Adds the hand-made rows to a demo database (one transaction).
inline Classification addEdgeRows(Fixture& f) {
    Classification c;
    c.family = static_cast<long long>(*f.number(
        "SELECT M.CODIGO_FAMILIA FROM MATERIAL M JOIN GRUPO G ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA"
        " AND G.CODIGO_GRUPO = M.CODIGO_GRUPO WHERE G.ATIVO = 1 AND M.CODIGO_IDENTIFICACAO IS NOT NULL"
        " GROUP BY M.CODIGO_FAMILIA, M.CODIGO_GRUPO ORDER BY COUNT(*) DESC, 1 LIMIT 1"));
    c.group = static_cast<long long>(*f.number(
        "SELECT M.CODIGO_GRUPO FROM MATERIAL M JOIN GRUPO G ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA"
        " AND G.CODIGO_GRUPO = M.CODIGO_GRUPO WHERE G.ATIVO = 1 AND M.CODIGO_FAMILIA = " + std::to_string(c.family) +
        " GROUP BY M.CODIGO_GRUPO ORDER BY COUNT(*) DESC, 1 LIMIT 1"));
    c.identification = static_cast<long long>(*f.number(
        "SELECT CODIGO_IDENTIFICACAO FROM MATERIAL WHERE CODIGO_IDENTIFICACAO IS NOT NULL"
        " GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1"));
    c.unit = *f.text("SELECT CODIGO_UNIDADE_MEDIDA FROM MATERIAL GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1");
    c.demoWarehouse = static_cast<long long>(*f.number(
        "SELECT CODIGO_ALMOXARIFADO FROM ESTOQUE WHERE ATIVO = 1 GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1"));

    f.exec("BEGIN");
    f.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", kWarehouseA1}, {"NOME", "ALMOX. FRACOES A1"}, {"CODIGO_EMPRESA", kCompanyA}});
    f.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", kWarehouseA2}, {"NOME", "ALMOX. FRACOES A2"}, {"CODIGO_EMPRESA", kCompanyA}});
    f.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", kWarehouseB}, {"NOME", "ALMOX. FRACOES B"}, {"CODIGO_EMPRESA", kCompanyB}});

    struct Made {
        long long code;
        const char* name;
        const char* xyz;
        long long warehouse; // the material's own
        double leadTime;
        std::vector<long long> stocked; // active stock rows
    };
    const Made made[] = {
        {kFractional, "ARRUELA FRACIONADA TESTE", "X", kWarehouseA1, 1.5, {kWarehouseA1, kWarehouseA2, kWarehouseB}},
        {kNewerRows, "BUCHA COM SALDO POSTERIOR", "Y", kWarehouseA1, 2, {kWarehouseA1}},
        {kOnlyOld, "CORREIA SEM MOVIMENTO RECENTE", "Z", kWarehouseA2, 0, {kWarehouseA2}},
        {kNoStockLeft, "DISCO ESGOTADO TESTE", "X", kWarehouseA1, 3, {kWarehouseA1, kWarehouseB}},
        {kHugeAndSmall, "ENGRENAGEM GRANDEZAS TESTE", "Y", kWarehouseA1, 1, {kWarehouseA1, kWarehouseA2}},
        {kWriter, "FILTRO DO ESCRITOR TESTE", "Z", kWarehouseA1, 2, {kWarehouseA1}},
    };
    for (const auto& m : made) {
        f.insert("MATERIAL", {{"CODIGO_MATERIAL", m.code},
                              {"NOME", m.name},
                              {"CODIGO_UNIDADE_MEDIDA", c.unit},
                              {"CODIGO_FAMILIA", c.family},
                              {"CODIGO_GRUPO", c.group},
                              {"CODIGO_IDENTIFICACAO", c.identification},
                              {"CODIGO_ALMOXARIFADO", m.warehouse},
                              {"XYZ", m.xyz},
                              {"LEAD_TIME", m.leadTime},
                              {"DATA_VISTO", "2020-01-01 00:00:00"}});
        for (long long w : m.stocked)
            f.insert("ESTOQUE", {{"CODIGO_MATERIAL", m.code},
                                 {"CODIGO_ALMOXARIFADO", w},
                                 {"ESTOQUE_MINIMO", 2.5},
                                 {"ESTOQUE_MAXIMO", 10.0 / 3},
                                 {"ATIVO", 1}});
    }

    // Tenths and thirds, out nearly every other day from November to the base dates, in two
    // warehouses of company A and one of company B; receipts at costs that are not decimal.
    f.movement(kFractional, kWarehouseA1, "2023-11-30", 10, 0, 1.0 / 3);
    f.movement(kFractional, kWarehouseA2, "2023-11-30", 7.7, 0, 2.0 / 7);
    f.movement(kFractional, kWarehouseB, "2023-12-01", 3.3, 0, 0.1);
    const char* fractionDays[] = {"2023-12-01", "2023-12-30", "2023-12-31", "2024-01-01", "2024-01-02", "2024-01-15",
                                  "2024-01-30", "2024-01-31", "2024-02-01", "2024-02-02", "2024-02-15", "2024-02-28",
                                  "2024-02-29", "2024-03-01", "2024-03-02", "2024-03-10", "2024-03-14", "2024-03-15"};
    const double exits[] = {0.1, 0.2, 0.7, 1.0 / 3, 2.0 / 3, 0.3};
    int k = 0;
    for (const char* d : fractionDays) {
        f.movement(kFractional, kWarehouseA1, d, 0, exits[k % 6]);
        f.movement(kFractional, kWarehouseA2, d, k % 4 == 0 ? 1.0 / 3 : 0, exits[(k + 1) % 6], 3.1);
        if (k % 3 == 0)
            f.movement(kFractional, kWarehouseB, d, 0, exits[(k + 2) % 6]);
        ++k;
    }
    f.movement(kFractional, kWarehouseA1, "2024-02-01", 0.7, 0, 1.1);

    f.movement(kNewerRows, kWarehouseA1, "2023-06-10", 5, 0, 3);
    f.movement(kNewerRows, kWarehouseA1, "2024-01-20", 0, 1.5);
    f.movement(kNewerRows, kWarehouseA1, "2024-03-10", 2.5, 0, 4.1);

    f.movement(kOnlyOld, kWarehouseA2, "2019-05-10", 7.7, 0, 1.1);
    f.movement(kOnlyOld, kWarehouseA2, "2019-06-01", 0, 0.7);

    f.movement(kNoStockLeft, kWarehouseA1, "2024-01-05", 2, 0, 5);
    f.movement(kNoStockLeft, kWarehouseA1, "2024-02-10", 0, 2);
    f.movement(kNoStockLeft, kWarehouseB, "2024-02-10", 1, 1.5, 7);

    // One huge exit among units: added in date order one at a time the units vanish, added with
    // compensation (as SQLite's TOTAL does) they count.
    f.movement(kHugeAndSmall, kWarehouseA1, "2023-12-20", 3e16, 0, 0.5);
    f.movement(kHugeAndSmall, kWarehouseA1, "2024-01-03", 0, 1e16);
    f.movement(kHugeAndSmall, kWarehouseA2, "2023-12-20", 50, 0, 0.25);
    for (int day = 4; day <= 28; day += 2) {
        char d[16];
        std::snprintf(d, sizeof d, "2024-02-%02d", day);
        f.movement(kHugeAndSmall, kWarehouseA1, d, 1, 1);
        f.movement(kHugeAndSmall, kWarehouseA2, d, 0, 1);
    }
    f.movement(kHugeAndSmall, kWarehouseA1, "2024-03-05", 0, 1e16);

    f.movement(kWriter, kWarehouseA1, "2024-01-10", 10, 0, 2);
    f.movement(kWriter, kWarehouseA1, "2024-02-05", 0, 3);

    // Orders: open ones of both companies partly received, one received beyond its quantity,
    // a closed and a cancelled one.
    struct Order {
        long long number, company;
        const char* situation;
    };
    for (const Order& o : {Order{1, kCompanyA, "A"}, Order{2, kCompanyB, "A"}, Order{3, kCompanyA, "E"}, Order{4, kCompanyA, "C"},
                           Order{5, kCompanyA, "A"}}) {
        f.insert("ORDEM_COMPRA", {{"ANO_ORDEM_COMPRA", 2099}, {"NUMERO_ORDEM_COMPRA", o.number}, {"CODIGO_EMPRESA", o.company},
                                  {"DATA", "2024-02-01 00:00:00"}, {"SITUACAO", o.situation}});
    }
    struct Item {
        long long id, order, material;
        double quantity, received;
    };
    const Item items[] = {
        {990001, 1, kFractional, 10, 3.3},    {990002, 2, kFractional, 1.0 / 3, 0}, {990003, 1, kFractional, 2, 2.5},
        {990004, 3, kFractional, 7, 0},       {990005, 4, kFractional, 8, 0},       {990006, 5, kFractional, 0.7, 0.1},
        {990007, 1, kNoStockLeft, 0.7, 0.2},  {990008, 2, kNoStockLeft, 0.1, 0},   {990009, 1, kHugeAndSmall, 1e16, 0},
        {990010, 5, kHugeAndSmall, 1, 0},     {990011, 2, kHugeAndSmall, 1, 0},     {990012, 1, kOnlyOld, 0.2, 0},
    };
    for (const auto& i : items)
        f.insert("ITEM_ORDEM_COMPRA", {{"ID_ITEM_COMPRA", i.id}, {"ANO_ORDEM_COMPRA", 2099}, {"NUMERO_ORDEM_COMPRA", i.order},
                                       {"CODIGO_MATERIAL", i.material}, {"CODIGO_ALMOXARIFADO", kWarehouseA1},
                                       {"QUANTIDADE", i.quantity}, {"QUANTIDADE_RECEBIDA", i.received}});

    // Requests in every state: approved or partly approved, refused, already in an order, written
    // off (partly, wholly, beyond the quantity, after the base date), without a warehouse, without
    // a quantity, of the other company, dated after the base date or late in a day.
    struct Request {
        long long number, company, material;
        std::optional<long long> warehouse;
        const char* date;
        std::optional<double> quantity;
        const char* approved;
        const char* writeOffDate; // null: none
        std::optional<double> writtenOff;
        std::optional<long long> item;
    };
    const Request requests[] = {
        {1, kCompanyA, kFractional, kWarehouseA1, "2024-01-10 00:00:00", 2.7, "S", nullptr, {}, {}},
        {2, kCompanyA, kFractional, kWarehouseA1, "2024-02-01 00:00:00", 1.0 / 3, "P", "2024-02-15 00:00:00", 0.1, {}},
        {3, kCompanyA, kFractional, kWarehouseA1, "2024-02-01 00:00:00", 5, "S", "2024-03-10 00:00:00", {}, {}},
        {4, kCompanyA, kFractional, {}, "2024-01-05 00:00:00", 0.7, "S", nullptr, {}, {}},
        {5, kCompanyB, kFractional, kWarehouseB, "2024-02-29 10:30:00", 0.2, "S", nullptr, {}, {}},
        {6, kCompanyA, kFractional, kWarehouseA2, "2024-03-01 00:00:00", 4, "N", nullptr, {}, {}},
        {7, kCompanyA, kFractional, kWarehouseA1, "2024-03-02 00:00:00", 9, "S", nullptr, {}, 990001},
        {8, kCompanyA, kFractional, kWarehouseA1, "2024-03-20 00:00:00", 1.1, "S", nullptr, {}, {}},
        {9, kCompanyA, kFractional, kWarehouseA1, "2024-01-15 00:00:00", {}, "S", nullptr, {}, {}},
        {10, kCompanyA, kFractional, kWarehouseA1, "2023-12-31 23:59:59", 1, "S", "2024-01-01 00:00:00", 3, {}},
        {11, kCompanyA, kFractional, kWarehouseA2, "2024-01-01 00:00:00", 0.1, "P", nullptr, {}, {}},
        {12, kCompanyA, kFractional, kWarehouseA2, "2024-01-02 00:00:00", 0.2, "S", "2024-02-29 00:00:00", 0.05, {}},
        {13, kCompanyB, kNoStockLeft, kWarehouseB, "2024-02-10 00:00:00", 0.7, "S", nullptr, {}, {}},
        {14, kCompanyA, kNoStockLeft, {}, "2024-02-10 00:00:00", 0.3, "P", nullptr, {}, {}},
        {15, kCompanyA, kHugeAndSmall, kWarehouseA1, "2024-01-10 00:00:00", 1e16, "S", nullptr, {}, {}},
        {16, kCompanyA, kHugeAndSmall, kWarehouseA1, "2024-01-11 00:00:00", 1, "S", nullptr, {}, {}},
        {17, kCompanyA, kHugeAndSmall, kWarehouseA1, "2024-01-12 00:00:00", 1, "S", nullptr, {}, {}},
        {18, kCompanyA, kOnlyOld, kWarehouseA2, "2019-05-01 00:00:00", 0.7, "S", nullptr, {}, {}},
    };
    for (const auto& r : requests) {
        f.insert("SOLICITACAO_COMPRA",
                 {{"ANO_SOLICITACAO", 2099}, {"NUMERO_SOLICITACAO", r.number}, {"CODIGO_EMPRESA", r.company},
                  {"CODIGO_MATERIAL", r.material}, {"DATA", r.date}, {"APROVADO", r.approved}});
        auto set = [&](const std::string& column, const std::string& value) {
            f.exec("UPDATE SOLICITACAO_COMPRA SET " + column + " = " + value +
                   " WHERE ANO_SOLICITACAO = 2099 AND NUMERO_SOLICITACAO = " + std::to_string(r.number));
        };
        char number[64];
        auto real = [&](double v) {
            std::snprintf(number, sizeof number, "%.17g", v);
            return std::string(number);
        };
        set("QUANTIDADE", r.quantity ? real(*r.quantity) : "NULL");
        set("CODIGO_ALMOXARIFADO", r.warehouse ? std::to_string(*r.warehouse) : "NULL");
        if (r.writeOffDate)
            set("DATA_BAIXA", q(r.writeOffDate));
        if (r.writtenOff)
            set("QUANTIDADE_BAIXADA", real(*r.writtenOff));
        if (r.item)
            set("ID_ITEM_COMPRA", std::to_string(*r.item));
    }
    f.exec("COMMIT");
    return c;
}

// A demo database of a few hundred materials with the hand-made rows, in a file.
inline std::unique_ptr<Fixture> edgeDatabase(Classification& c, int materials = 300) {
    auto f = std::make_unique<Fixture>();
    DemoOptions demo;
    demo.materials = materials;
    demo.seed = 19;
    demo.today = demoToday();
    DemoData::generate(f->db(), demo);
    c = addEdgeRows(*f);
    return f;
}

// A connection whose routines are evaluated in `mode`. The result cache is off unless asked for, so
// a repeated analysis runs the routines again rather than handing back the kept rows.
inline std::unique_ptr<db::SqliteConnection> connectWith(const Fixture& f, RoutineEvaluation mode, bool resultCache = false) {
    db::SqliteConnection::Options o;
    o.path = f.path();
    o.userName = DemoData::kMainUser;
    o.resultCache = resultCache;
    auto c = std::make_unique<db::SqliteConnection>(o);
    setRoutineEvaluation(c->handle(), mode);
    return c;
}

inline const char* modeName(RoutineEvaluation mode) {
    switch (mode) {
    case RoutineEvaluation::Adaptive:
        return "Adaptive";
    case RoutineEvaluation::OneCallAtATime:
        return "OneCallAtATime";
    case RoutineEvaluation::SetAtATime:
        return "SetAtATime";
    }
    return "?";
}

// A value as text that differs whenever the values differ in type or in any bit (numbers in
// hexadecimal floating point, so 0.30000000000000004 and 0.3, or 0 and -0, read apart).
inline std::string exact(const db::Variant& v) {
    char buffer[64];
    switch (v.type()) {
    case db::Variant::Type::Null:
        return "null";
    case db::Variant::Type::Float:
        std::snprintf(buffer, sizeof buffer, "float %a (%.17g)", v.toFloat(), v.toFloat());
        return buffer;
    case db::Variant::Type::Integer:
        return "integer " + std::to_string(v.toInteger());
    case db::Variant::Type::Text:
        return "text '" + v.toText().toStdString() + "'";
    case db::Variant::Type::DateTime:
        return "date-time " + v.toServerDateText();
    case db::Variant::Type::Blob:
        return "blob " + v.toBlob().toHex().toStdString();
    }
    return "?";
}

// One execution of the analysis: field names and every cell, in the order the server gave them.
struct AnalysisResult {
    std::vector<std::string> fields;
    std::vector<std::vector<db::Variant>> rows;
};

// Runs the analysis as the main window does: the statement from AnaliseConsumo.h, the period
// marker replaced when the filter has a period, every parameter from the filter.
inline AnalysisResult runAnalysis(db::Connection& connection, const compras::analise::FiltroAnalise& filtro) {
    namespace analise = compras::analise;
    db::Database database(QStringLiteral("Data_Base"));
    database.attach(connection);
    db::Query query(database, QStringLiteral("Q_Material"));
    QStringList sql = analise::sqlAnalise();
    if (filtro.temPeriodo())
        for (QString& line : sql)
            line.replace(analise::marcadorFiltro, analise::filtroPeriodo());
    query.setSql(sql);
    analise::defineParametros(query, filtro);
    query.open();
    AnalysisResult out;
    for (const QString& name : query.fieldNames())
        out.fields.push_back(name.toStdString());
    for (int row = 0; row < query.recordCount(); ++row) {
        std::vector<db::Variant> cells;
        for (int f = 0; f < query.fieldCount(); ++f)
            cells.push_back(query.valueAt(row, f));
        out.rows.push_back(std::move(cells));
    }
    query.close();
    database.detach();
    return out;
}

// Every cell equal in type and bits; reports the first few differences with material and field.
inline void expectSameResult(const AnalysisResult& reference, const AnalysisResult& other, const std::string& what) {
    ASSERT_EQ(reference.fields, other.fields) << what;
    ASSERT_EQ(reference.rows.size(), other.rows.size()) << what << ": row count";
    int reported = 0;
    for (size_t r = 0; r < reference.rows.size() && reported < 10; ++r)
        for (size_t c = 0; c < reference.fields.size() && reported < 10; ++c) {
            const std::string expected = exact(reference.rows[r][c]);
            const std::string actual = exact(other.rows[r][c]);
            if (expected != actual) {
                ++reported;
                ADD_FAILURE() << what << ": row " << r << " (material " << exact(reference.rows[r][0]) << "), "
                              << reference.fields[c] << ": expected " << expected << ", got " << actual;
            }
        }
}

// The row of one material in a result (its first, when the material is listed on several).
inline const std::vector<db::Variant>* rowOf(const AnalysisResult& r, long long material) {
    for (const auto& row : r.rows)
        if (!row.empty() && row[0].isNumber() && row[0].toFloat() == double(material))
            return &row;
    return nullptr;
}

inline db::Variant cell(const AnalysisResult& r, long long material, const std::string& field) {
    const auto* row = rowOf(r, material);
    if (!row)
        return db::Variant();
    for (size_t c = 0; c < r.fields.size(); ++c)
        if (r.fields[c] == field)
            return (*row)[c];
    ADD_FAILURE() << "no field " << field;
    return db::Variant();
}

} // namespace zavra::server::test
