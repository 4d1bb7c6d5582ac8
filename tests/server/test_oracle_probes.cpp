// Statements as a new user of the server would write them, each with the answer or the error the
// Oracle server gives, run through the data layer on a server database. Grouped by theme; every
// expected answer is Oracle's own.
#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteConnection.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <string>

namespace {

using zavra::db::Variant;

struct Probe {
    const char* statement;
    const char* expected; // rows joined by ';', columns by '|'; NULL as "NULL"; dates as "date Y-M-D h:m:s";
                          // an error as its code "ORA-NNNNN"
};

class OracleProbes : public ::testing::Test {
protected:
    void SetUp() override {
        zavra::server::install();
        connection = connect();
    }

    std::unique_ptr<zavra::db::SqliteConnection> connect() {
        zavra::db::SqliteConnection::Options options;
        options.path = fixture.path();
        options.userName = "ZAVRA";
        return std::make_unique<zavra::db::SqliteConnection>(options);
    }

    static std::string show(const Variant& v) {
        switch (v.type()) {
        case Variant::Type::Null: return "NULL";
        case Variant::Type::Float:
        case Variant::Type::Integer: {
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, v.toFloat());
            return std::string(buf, r.ptr);
        }
        case Variant::Type::DateTime: return "date " + v.toServerDateText();
        default: return v.toText().toStdString();
        }
    }

    std::string answer(const char* statement) {
        try {
            const zavra::db::StatementResult r = connection->execute(QString::fromUtf8(statement), {});
            std::string out;
            for (int row = 0; row < r.rows.rowCount(); ++row) {
                if (row > 0)
                    out += ';';
                for (int c = 0; c < r.rows.columnCount(); ++c)
                    out += (c > 0 ? "|" : "") + show(r.rows.value(row, c));
            }
            return out;
        } catch (const zavra::db::DatabaseError& e) {
            return std::string(e.what()).substr(0, 9);
        }
    }

    void check(std::initializer_list<Probe> probes) {
        for (const Probe& p : probes)
            EXPECT_EQ(answer(p.statement), p.expected) << p.statement;
    }

    zavra::server::Fixture fixture;
    std::unique_ptr<zavra::db::SqliteConnection> connection;
};

TEST_F(OracleProbes, Numbers) {
    check({
        {"SELECT 10/4 A FROM DUAL", "2.5"},
        {"SELECT 12 / 2 / 3 A FROM DUAL", "2"},
        {"SELECT 2 + 3 * 4 A, (2 + 3) * 4 B, 10 - 2 - 3 C FROM DUAL", "14|20|5"},
        {"SELECT 0.1 + 0.2 A FROM DUAL", "0.3"},
        {"SELECT 1 A FROM DUAL WHERE 0.1 + 0.2 = 0.3", "1"},
        {"SELECT 1.1 * 1.1 A, 3 * 0.1 B, 1.15 - 1 C FROM DUAL", "1.21|0.3|0.15"},
        {"SELECT ROUND(2.5) A, ROUND(-2.5) B, ROUND(2.675, 2) C, ROUND(1250, -2) D FROM DUAL", "3|-3|2.68|1300"},
        {"SELECT TRUNC(2.79, 1) A, TRUNC(-2.79) B FROM DUAL", "2.7|-2"},
        {"SELECT 5 * NULL A, NULL / 2 B FROM DUAL", "NULL|NULL"},
        {"SELECT SUM(X) S FROM (SELECT 0.1 X FROM DUAL UNION ALL SELECT 0.2 FROM DUAL UNION ALL SELECT 0.3 FROM DUAL)",
         "0.6"},
        {"SELECT SUM(X) S FROM (SELECT 1 X FROM DUAL UNION ALL SELECT NULL FROM DUAL)", "1"},
        {"SELECT SUM(X) S FROM (SELECT NULL X FROM DUAL)", "NULL"},
        {"SELECT MOD(7, 0) A, MOD(10, 4) B, MOD(-7, 3) C, MOD(7, -3) D FROM DUAL", "7|2|-1|1"},
    });
}

TEST_F(OracleProbes, TextAndNumbers) {
    check({
        {"SELECT '10' + 1 A FROM DUAL", "11"},
        {"SELECT 'x' + 1 A FROM DUAL", "ORA-01722"},
        {"SELECT 2 * 'y' A FROM DUAL", "ORA-01722"},
        {"SELECT 1 A FROM DUAL WHERE 10 > '9'", "1"},
        {"SELECT 1 A FROM DUAL WHERE '9' < 10", "1"},
        {"SELECT 1 A FROM DUAL WHERE 10 = '10'", "1"},
        {"SELECT 1 A FROM DUAL WHERE '10' > '9'", ""}, // two texts compare as texts
        {"SELECT 1 A FROM DUAL WHERE 10 > 'x'", "ORA-01722"},
        {"SELECT 'a' || NULL || 'b' A FROM DUAL", "ab"},
    });
}

TEST_F(OracleProbes, Dates) {
    check({
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') - 1 D FROM DUAL", "date 2024-02-29 00:00:00"},
        {"SELECT 1 + TO_DATE('31/12/2023','DD/MM/YYYY') D FROM DUAL", "date 2024-01-01 00:00:00"},
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') + 0.5 D FROM DUAL", "date 2024-03-01 12:00:00"},
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') + 1/24 D FROM DUAL", "date 2024-03-01 01:00:00"},
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') - TO_DATE('01/02/2024','DD/MM/YYYY') N FROM DUAL", "29"},
        {"SELECT TO_DATE('01/03/2024 18:00','DD/MM/YYYY HH24:MI') - TO_DATE('01/03/2024','DD/MM/YYYY') N FROM DUAL",
         "0.75"},
        {"SELECT TRUNC(SYSDATE) - TRUNC(SYSDATE - 365) N FROM DUAL", "365"},
        {"SELECT 1 A FROM DUAL WHERE SYSDATE - 365 < SYSDATE", "1"},
        {"SELECT TO_CHAR(TO_DATE('01/03/2024','DD/MM/YYYY') - 1, 'DD/MM/YYYY') T FROM DUAL", "29/02/2024"},
        {"SELECT ADD_MONTHS(TO_DATE('31/01/2024','DD/MM/YYYY'), 1) D FROM DUAL", "date 2024-02-29 00:00:00"},
        {"SELECT LAST_DAY(TO_DATE('10/02/2023','DD/MM/YYYY')) D FROM DUAL", "date 2023-02-28 00:00:00"},
        {"SELECT MONTHS_BETWEEN(TO_DATE('31/03/2024','DD/MM/YYYY'), TO_DATE('29/02/2024','DD/MM/YYYY')) N FROM DUAL",
         "1"},
        {"SELECT TRUNC(TO_DATE('15/08/2024 13:45','DD/MM/YYYY HH24:MI'), 'MM') D FROM DUAL", "date 2024-08-01 00:00:00"},
        {"SELECT ROUND(TO_DATE('01/03/2024 12:00','DD/MM/YYYY HH24:MI')) D FROM DUAL", "date 2024-03-02 00:00:00"},
        {"SELECT EXTRACT(YEAR FROM TO_DATE('29/02/2024','DD/MM/YYYY')) Y, EXTRACT(MONTH FROM "
         "TO_DATE('29/02/2024','DD/MM/YYYY')) M, EXTRACT(DAY FROM TO_DATE('29/02/2024','DD/MM/YYYY')) D FROM DUAL",
         "2024|2|29"},
        {"SELECT MAX(D) D FROM (SELECT TO_DATE('09/01/2024','DD/MM/YYYY') D FROM DUAL UNION ALL "
         "SELECT TO_DATE('10/12/2023','DD/MM/YYYY') FROM DUAL)",
         "date 2024-01-09 00:00:00"},
        {"SELECT DATE '2024-03-01' - 1 D FROM DUAL", "date 2024-02-29 00:00:00"},
    });
}

TEST_F(OracleProbes, Errors) {
    check({
        {"SELECT 1/0 A FROM DUAL", "ORA-01476"},
        {"SELECT 1 A FROM DUAL WHERE 1/0 = 1", "ORA-01476"},
        {"SELECT (SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL) A FROM DUAL", "ORA-01427"},
        {"SELECT (SELECT 1 FROM DUAL WHERE 1 = 0) A FROM DUAL", "NULL"},
        // DECODE evaluates only the result it picks: a several-row subquery in another one is
        // never run; a several-row subquery as the expression still is.
        {"SELECT DECODE(2, 1, (SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL), 7) A FROM DUAL", "7"},
        {"SELECT DECODE((SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL), 1, 5) A FROM DUAL", "ORA-01427"},
        {"SELECT TO_DATE('31/02/2024','DD/MM/YYYY') D FROM DUAL", "ORA-01839"},
        {"SELECT TO_DATE('29/02/2023','DD/MM/YYYY') D FROM DUAL", "ORA-01839"},
        {"SELECT TO_DATE('32/01/2024','DD/MM/YYYY') D FROM DUAL", "ORA-01847"},
        {"SELECT TO_DATE('01/01/2024','DD/MM/YYYY') + TO_DATE('02/01/2024','DD/MM/YYYY') D FROM DUAL", "ORA-00975"},
        {"SELECT TO_DATE('01/01/2024','DD/MM/YYYY') * 2 D FROM DUAL", "ORA-00932"},
        {"SELECT 1 - TO_DATE('01/01/2024','DD/MM/YYYY') D FROM DUAL", "ORA-00932"},
        {"SELECT ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.CURRVAL N FROM DUAL", "ORA-08002"},
        {"SELECT SQ_NAO_EXISTE.NEXTVAL N FROM DUAL", "ORA-02289"},
    });
}

TEST_F(OracleProbes, NullOrdering) {
    const char* const values = "SELECT X FROM (SELECT 2 X FROM DUAL UNION ALL SELECT NULL FROM DUAL UNION ALL "
                               "SELECT 1 FROM DUAL) ";
    auto ordered = [&](const char* order) { return answer((std::string(values) + order).c_str()); };
    EXPECT_EQ(ordered("ORDER BY X"), "1;2;NULL");
    EXPECT_EQ(ordered("ORDER BY X ASC"), "1;2;NULL");
    EXPECT_EQ(ordered("ORDER BY X DESC"), "NULL;2;1");
    EXPECT_EQ(ordered("ORDER BY X NULLS FIRST"), "NULL;1;2");
    EXPECT_EQ(ordered("ORDER BY X DESC NULLS LAST"), "2;1;NULL");
    EXPECT_EQ(ordered("ORDER BY 1"), "1;2;NULL");
}

TEST_F(OracleProbes, DualRownumTextFunctions) {
    check({
        {"SELECT * FROM DUAL", "X"},
        {"SELECT DUMMY FROM DUAL", "X"},
        {"SELECT COUNT(*) N FROM DUAL", "1"},
        {"SELECT X FROM (SELECT 3 X FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL "
         "ORDER BY X) WHERE ROWNUM <= 2",
         "1;2"},
        {"SELECT X FROM (SELECT 3 X FROM DUAL UNION ALL SELECT 1 FROM DUAL ORDER BY X DESC) WHERE ROWNUM = 1", "3"},
        {"SELECT X FROM (SELECT 3 X FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL "
         "ORDER BY X) WHERE X > 0 AND ROWNUM < 3",
         "1;2"},
        {"SELECT ROWNUM R, X FROM (SELECT 1 X FROM DUAL UNION ALL SELECT 3 FROM DUAL ORDER BY X DESC)", "1|3;2|1"},
        {"SELECT TRIM(LEADING '0' FROM '00120') A, TRIM(TRAILING '0' FROM '00120') B, TRIM(BOTH '0' FROM '00120') C "
         "FROM DUAL",
         "120|0012|12"},
        {"SELECT TRIM('x' FROM 'xxaxx') A, TRIM(LEADING FROM '  a ') B FROM DUAL", "a|a "},
        {"SELECT TRIM('ab' FROM 'abc') A FROM DUAL", "ORA-30001"},
        {"SELECT REPLACE('banana', 'an') A, REPLACE('banana', 'an', NULL) B, REPLACE('banana', NULL, 'x') C FROM DUAL",
         "ba|ba|banana"},
        {"SELECT REPLACE(NULL, 'a', 'b') A FROM DUAL", "NULL"},
    });
}

TEST_F(OracleProbes, NextValGivesOneValuePerRow) {
    const std::string first = answer("SELECT SQ_SOLICITACAO_COMPRA.NEXTVAL A, SQ_SOLICITACAO_COMPRA.NEXTVAL B, "
                                     "ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL C FROM DUAL");
    const std::string n = first.substr(0, first.find('|'));
    EXPECT_EQ(first, n + "|" + n + "|" + n);
    EXPECT_EQ(answer("SELECT SQ_SOLICITACAO_COMPRA.CURRVAL N FROM DUAL"), n) << "CURRVAL after NEXTVAL";
    const std::string rows = answer("SELECT SQ_SOLICITACAO_COMPRA.NEXTVAL N FROM (SELECT 1 X FROM DUAL UNION ALL "
                                    "SELECT 2 FROM DUAL)");
    const long next = std::stol(n) + 1;
    EXPECT_EQ(rows, std::to_string(next) + ";" + std::to_string(next + 1)) << "one value per row";
    auto other = connect();
    EXPECT_THROW(other->execute(QStringLiteral("SELECT SQ_SOLICITACAO_COMPRA.CURRVAL FROM DUAL"), {}),
                 zavra::db::DatabaseError)
        << "CURRVAL belongs to the session";
}

} // namespace
