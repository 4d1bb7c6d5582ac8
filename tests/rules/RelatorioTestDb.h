#pragma once
// Hand-built purchase requests for the material purchase request report: two requesters, three
// materials in two families and two warehouses, requests served or not and written off or not,
// one of a company the user may not see, and one outside March 2024.
//
//  req  requester  material (family/group, warehouse)  date        qty  process  written off
//   1   ANA (10)   PARAFUSO (1/1, 1)                   2024-03-10   4   yes      no
//   2   ANA        ARRUELA (2/1, 2)                    2024-03-12   2   no       yes
//   3   BRUNO (20) PARAFUSO                            2024-03-15   1   no       no
//   4   BRUNO      ARRUELA                             2024-03-20   5   yes      yes
//   5   ANA        PARAFUSO                            2024-04-02   3   yes      no
//   6   ANA        PARAFUSO, company 2 (not visible)   2024-03-11   7   yes      no
//   7   ANA        BUCHA (2/2, 2)                      2024-03-25   1   no       no
// Average costs: PARAFUSO 2.50, ARRUELA 10.00, BUCHA 4.00.
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Param.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>

namespace zavra::compras::test {

class RelatorioTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFormats = formatSettings();
        setFormatLocale(QStringLiteral("pt_BR"));
        server::install();
        fixture.basics();
        fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA EMPRESA"}});
        fixture.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"NOME", "OBRAS"}, {"CODIGO_EMPRESA", 1}});
        fixture.insert("FAMILIA", {{"CODIGO_FAMILIA", 2}, {"NOME", "FIXAÇÃO"}});
        fixture.insert("GRUPO", {{"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 1}, {"NOME", "ARRUELAS"}});
        fixture.insert("GRUPO", {{"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 2}, {"NOME", "BUCHAS"}});
        fixture.material(1, "PARAFUSO", 1);
        fixture.material(2, "ARRUELA", 2);
        fixture.material(3, "BUCHA", 2);
        fixture.exec("UPDATE MATERIAL SET CODIGO_FAMILIA = 2 WHERE CODIGO_MATERIAL IN (2, 3);"
                     "UPDATE MATERIAL SET CODIGO_GRUPO = 2 WHERE CODIGO_MATERIAL = 3;");
        fixture.movement(1, 1, "2024-01-05", 100, 0, 2.5);
        fixture.movement(2, 2, "2024-01-05", 10, 0, 10);
        fixture.movement(3, 2, "2024-01-05", 10, 0, 4);
        fixture.insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 10}, {"NOME", "ANA"}});
        fixture.insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 20}, {"NOME", "BRUNO"}});

        db::SqliteConnection::Options options;
        options.path = fixture.path();
        options.userName = fixture.options().userName;
        connection = std::make_unique<db::SqliteConnection>(options);
        database.attach(*connection);

        request(1, 10, 1, QDate(2024, 3, 10), 4, true, false);
        request(2, 10, 2, QDate(2024, 3, 12), 2, false, true);
        request(3, 20, 1, QDate(2024, 3, 15), 1, false, false);
        request(4, 20, 2, QDate(2024, 3, 20), 5, true, true);
        request(5, 10, 1, QDate(2024, 4, 2), 3, true, false);
        request(6, 10, 1, QDate(2024, 3, 11), 7, true, false, 2);
        request(7, 10, 3, QDate(2024, 3, 25), 1, false, false);
    }

    void TearDown() override {
        database.detach();
        connection.reset();
        setFormatSettings(savedFormats);
    }

    // One request through the data layer, so dates are stored as the dialect stores them.
    void request(int number, int requester, int material, const QDate& date, double quantity, bool process,
                 bool writtenOff, int company = 1) {
        db::Query q(database);
        q.setSqlText(QStringLiteral(
            "INSERT INTO ZAVRA_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA,"
            " CODIGO_MATERIAL, CODIGO_FUNCIONARIO, DATA, PREVISAO_ENTREGA, QUANTIDADE, ANO_PROCESSO,"
            " NUMERO_PROCESSO, DATA_BAIXA) VALUES (2024, :NUMERO, :EMPRESA, :MATERIAL, :FUNCIONARIO, :DATA, :PRAZO,"
            " :QUANTIDADE, :ANO_PROCESSO, :NUMERO_PROCESSO, :BAIXA)"));
        q.param(QStringLiteral("NUMERO")).setAsFloat(number);
        q.param(QStringLiteral("EMPRESA")).setAsFloat(company);
        q.param(QStringLiteral("MATERIAL")).setAsFloat(material);
        q.param(QStringLiteral("FUNCIONARIO")).setAsFloat(requester);
        q.param(QStringLiteral("DATA")).setAsDate(date);
        q.param(QStringLiteral("PRAZO")).setAsDate(date.addDays(30));
        q.param(QStringLiteral("QUANTIDADE")).setAsFloat(quantity);
        if (process) {
            q.param(QStringLiteral("ANO_PROCESSO")).setAsFloat(2024);
            q.param(QStringLiteral("NUMERO_PROCESSO")).setAsFloat(100 + number);
        } else {
            q.param(QStringLiteral("ANO_PROCESSO")).setNull();
            q.param(QStringLiteral("NUMERO_PROCESSO")).setNull();
        }
        if (writtenOff)
            q.param(QStringLiteral("BAIXA")).setAsDate(date.addDays(5));
        else
            q.param(QStringLiteral("BAIXA")).setNull(db::Param::DataType::Date);
        q.execute();
    }

    // The request numbers listed, in the query's order.
    static std::vector<int> numbers(db::Query& q) {
        std::vector<int> out;
        const int f = q.field(QStringLiteral("NUMERO_SOLICITACAO")).index();
        for (int r = 0; r < q.recordCount(); ++r)
            out.push_back(static_cast<int>(q.valueAt(r, f).toFloat()));
        return out;
    }

    server::Fixture fixture;
    std::unique_ptr<db::SqliteConnection> connection;
    db::Database database{QStringLiteral("Data_Base")};
    FormatSettings savedFormats;
};

} // namespace zavra::compras::test
