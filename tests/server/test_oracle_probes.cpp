// Statements as a new user of the server would write them, each with the answer or the error the
// Oracle server gives, run through the data layer on a server database: the table every backend
// answers (tests/support/OracleProbeTable.h), then what only the embedded server is asked here
// (its sequence, and answers the PostgreSQL dialect gives in its own way). Every expected answer is
// Oracle's own.
#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteConnection.h"
#include "server/Fixture.h"
#include "server/Server.h"
#include "tests/support/OracleProbeTable.h"

#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <string>

namespace {

using zavra::db::Variant;

// One statement and the text answer() must return for it, compared as whole strings.
struct Probe {
    const char* statement;
    const char* expected; // rows joined by ';', columns by '|'; NULL as "NULL"; dates as "date Y-M-D h:m:s";
                          // an error as its code "ORA-NNNNN"
};

// gtest builds a new OracleProbes for each test, so each test gets its own fixture and its own
// connection, and sequence values taken in one test do not carry over to another.
class OracleProbes : public ::testing::Test {
protected:
    // Calls zavra::server::install() before opening the connection. The fixture member is already
    // constructed by then, so connect() can read its path.
    void SetUp() override {
        zavra::server::install();
        connection = connect();
    }

    // Each call opens a new, separate connection to the same fixture database as user ZAVRA.
    // NextValGivesOneValuePerRow uses a second one to check what belongs to a session.
    std::unique_ptr<zavra::db::SqliteConnection> connect() {
        zavra::db::SqliteConnection::Options options;
        options.path = fixture.path();
        options.userName = "ZAVRA";
        return std::make_unique<zavra::db::SqliteConnection>(options);
    }

    // Integer and Float values both print through toFloat() with the shortest round-trip form of
    // std::to_chars. For example, integer 7 prints "7", -1 prints "-1" and 0.5 prints "0.5", so
    // expected answers carry no trailing ".0".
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

    // Joins rows with ';' and columns with '|'. For example, two rows of one column give "1;2",
    // and a result with no rows gives the empty string.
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
            // An error is reduced to its first 9 characters, which is exactly "ORA-" plus five
            // digits. This relies on the message starting with the code.
            return std::string(e.what()).substr(0, 9);
        }
    }

    // Takes any range of Probe-like values, such as the shared table from oracleProbes(). The
    // overload below exists because a braced list cannot deduce Probes.
    template <typename Probes>
    void check(const Probes& probes) {
        for (const auto& p : probes)
            EXPECT_EQ(answer(p.statement), p.expected) << p.statement;
    }
    void check(std::initializer_list<Probe> probes) { check<std::initializer_list<Probe>>(probes); }

    zavra::server::Fixture fixture;
    std::unique_ptr<zavra::db::SqliteConnection> connection;
};

TEST_F(OracleProbes, TheTableEveryBackendAnswers) { check(zavra::db::sql::test::oracleProbes()); }

// MOD keeps the dividend's sign, and a zero divisor returns the dividend: MOD(-7, 3) gives -1,
// MOD(7, -3) gives 1, and MOD(7, 0) gives 7.
TEST_F(OracleProbes, NumbersAndText) {
    check({
        {"SELECT SUM(X) S FROM (SELECT NULL X FROM DUAL)", "NULL"},
        {"SELECT MOD(7, 0) A, MOD(10, 4) B, MOD(-7, 3) C, MOD(7, -3) D FROM DUAL", "7|2|-1|1"},
        {"SELECT TRIM('ab' FROM 'abc') A FROM DUAL", "ORA-30001"},
        {"SELECT REPLACE(NULL, 'a', 'b') A FROM DUAL", "NULL"},
    });
}

TEST_F(OracleProbes, Errors) {
    check({
        {"SELECT TO_DATE('31/02/2024','DD/MM/YYYY') D FROM DUAL", "ORA-01839"},
        {"SELECT TO_DATE('29/02/2023','DD/MM/YYYY') D FROM DUAL", "ORA-01839"},
        {"SELECT TO_DATE('01/01/2024','DD/MM/YYYY') + TO_DATE('02/01/2024','DD/MM/YYYY') D FROM DUAL", "ORA-00975"},
        {"SELECT TO_DATE('01/01/2024','DD/MM/YYYY') * 2 D FROM DUAL", "ORA-00932"},
        {"SELECT 1 - TO_DATE('01/01/2024','DD/MM/YYYY') D FROM DUAL", "ORA-00932"},
        {"SELECT ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.CURRVAL N FROM DUAL", "ORA-08002"},
        {"SELECT SQ_NAO_EXISTE.NEXTVAL N FROM DUAL", "ORA-02289"},
    });
}

// The unordered values 2, NULL, 1 must come back with NULL last, whether ordered by name with ASC
// or by column position.
TEST_F(OracleProbes, NullOrderingByPositionAndAscending) {
    const char* const values = "SELECT X FROM (SELECT 2 X FROM DUAL UNION ALL SELECT NULL FROM DUAL UNION ALL "
                               "SELECT 1 FROM DUAL) ";
    auto ordered = [&](const char* order) { return answer((std::string(values) + order).c_str()); };
    EXPECT_EQ(ordered("ORDER BY X ASC"), "1;2;NULL");
    EXPECT_EQ(ordered("ORDER BY 1"), "1;2;NULL");
}

TEST_F(OracleProbes, NextValGivesOneValuePerRow) {
    const std::string first = answer("SELECT SQ_SOLICITACAO_COMPRA.NEXTVAL A, SQ_SOLICITACAO_COMPRA.NEXTVAL B, "
                                     "ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL C FROM DUAL");
    // n is the first column's text, taken up to the first '|'.
    const std::string n = first.substr(0, first.find('|'));
    EXPECT_EQ(first, n + "|" + n + "|" + n);
    EXPECT_EQ(answer("SELECT SQ_SOLICITACAO_COMPRA.CURRVAL N FROM DUAL"), n) << "CURRVAL after NEXTVAL";
    const std::string rows = answer("SELECT SQ_SOLICITACAO_COMPRA.NEXTVAL N FROM (SELECT 1 X FROM DUAL UNION ALL "
                                    "SELECT 2 FROM DUAL)");
    // Each row takes its own NEXTVAL. For example, if n is "5", the two-row query must answer
    // "6;7".
    const long next = std::stol(n) + 1;
    EXPECT_EQ(rows, std::to_string(next) + ";" + std::to_string(next + 1)) << "one value per row";
    // The new connection has called NEXTVAL in none of its own statements, so its CURRVAL must
    // throw even though this session has a current value.
    auto other = connect();
    EXPECT_THROW(other->execute(QStringLiteral("SELECT SQ_SOLICITACAO_COMPRA.CURRVAL FROM DUAL"), {}),
                 zavra::db::DatabaseError)
        << "CURRVAL belongs to the session";
}

} // namespace
