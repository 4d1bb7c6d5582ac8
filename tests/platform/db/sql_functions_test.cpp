// The Oracle functions registered on a SQLite connection, called through translated statements.
#include "sql_support.h"

#include "platform/db/sql/OracleDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace zavra::db::sql;
using namespace zavra::db::sql::test;

namespace {

// Pairs an expression with its expected result as text; a null result is expected as the text
// NULL.
struct Case {
    const char* expression;
    const char* expected;
};

// gtest builds a new fixture for each TEST_F, so each test gets its own SqlTestDb connection with
// the functions registered.
class OracleFunctions : public ::testing::Test {
protected:
    SqlTestDb db;

    // Each exception is caught and recorded, so one throwing expression does not stop the
    // remaining cases in the list.
    void check(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expression);
            try {
                EXPECT_EQ(db.value(c.expression), c.expected);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    // Only DatabaseError is caught. The whole message must match exactly, both the ORA code and
    // the Portuguese text, and an expression that succeeds is itself a failure.
    void fails(const char* expression, const char* message) {
        SCOPED_TRACE(expression);
        try {
            db.value(expression);
            ADD_FAILURE() << "no error";
        } catch (const zavra::db::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
};

TEST_F(OracleFunctions, NvlAndDecodeTreatEmptyTextAndNullAlike) {
    // Empty text counts as null: NVL('', 'x') gives x. DECODE treats a NULL search as matching a
    // NULL expression, which = would not. With no default and no match, DECODE gives NULL.
    check({
        {"NVL(NULL, 5)", "5"},
        {"NVL('', 'x')", "x"},
        {"NVL(3, 5)", "3"},
        {"NVL2(NULL, 1, 2)", "2"},
        {"NVL2('a', 1, 2)", "1"},
        {"DECODE(NULL, NULL, 'nulo', 'outro')", "nulo"},
        {"DECODE(1, 1, 'a', 2, 'b', 'z')", "a"},
        {"DECODE(2, 1, 'a', 2, 'b', 'z')", "b"},
        {"DECODE(3, 1, 'a', 2, 'b', 'z')", "z"},
        {"DECODE(3, 1, 'a', 2, 'b')", "NULL"},
        {"DECODE(5, NULL, 'nulo', 'outro')", "outro"},
        {"DECODE('0', 0, 'zero', 'outro')", "zero"},   // compared as the first search's type
        {"DECODE(0.0, 0, 'zero', 'outro')", "zero"},
        {"DECODE('A', 'A', 1, 'x')", "1"},
        {"DECODE(7, 0, 99, 7)", "7"},
    });
    // DECODE needs at least an expression, one search and one result.
    fails("DECODE(1, 2)", "ORA-00938: número de argumentos insuficientes para a função");
    // 'x' is converted to the type of the first search, 0, and that conversion fails.
    fails("DECODE('x', 0, 'zero')", "ORA-01722: número inválido");
}

TEST_F(OracleFunctions, TruncAndRoundOfDatesAndNumbers) {
    // 'Q' truncates 15 August to 1 July, the start of the third quarter. Number TRUNC cuts toward
    // zero, and TRUNC(1234.5, -2) gives 1200. ROUND takes halves away from zero. As a double,
    // 2.675 lies just below 2.675 and would round to 2.67. A date at exactly noon rounds up to the
    // next day.
    check({
        {"TRUNC(TO_DATE('15/03/2024 13:45:10', 'DD/MM/YYYY HH24:MI:SS'))", "2024-03-15 00:00:00"},
        {"TRUNC(TO_DATE('15/03/2024 13:45:10', 'DD/MM/YYYY HH24:MI:SS'), 'MONTH')", "2024-03-01 00:00:00"},
        {"TRUNC(TO_DATE('15/03/2024', 'DD/MM/YYYY'), 'MM')", "2024-03-01 00:00:00"},
        {"TRUNC(TO_DATE('15/03/2024', 'DD/MM/YYYY'), 'YEAR')", "2024-01-01 00:00:00"},
        {"TRUNC(TO_DATE('15/03/2024', 'DD/MM/YYYY'), 'YYYY')", "2024-01-01 00:00:00"},
        {"TRUNC(TO_DATE('15/08/2024', 'DD/MM/YYYY'), 'Q')", "2024-07-01 00:00:00"},
        {"TRUNC(15.79)", "15"},
        {"TRUNC(15.79, 1)", "15.7"},
        {"TRUNC(-15.79)", "-15"},
        {"TRUNC(1234.5, -2)", "1200"},
        {"TRUNC('7.9')", "7"},
        {"ROUND(2.675, 2)", "2.68"},  // on the decimal value, as Oracle's NUMBER
        {"ROUND(-2.5)", "-3"},
        {"ROUND(1250, -2)", "1300"},
        {"ROUND(1.005, 2)", "1.01"},
        {"ROUND(TO_DATE('15/03/2024 12:00:00', 'DD/MM/YYYY HH24:MI:SS'))", "2024-03-16 00:00:00"},
    });
    // 'XX' is not a date unit, so it is rejected instead of being ignored.
    fails("TRUNC(TO_DATE('15/03/2024', 'DD/MM/YYYY'), 'XX')", "ORA-01821: formato de data não reconhecido");
}

TEST_F(OracleFunctions, MonthEndsAndLeapYears) {
    // 1900 is not a leap year (divisible by 100, not by 400), but 2000 is. ADD_MONTHS clamps to
    // the shorter month: 31 Jan plus one month gives 29 Feb. 2023-02-28 is a month end and goes to
    // 03-31, while 2024-02-28 is not one and stays on the 28th. MONTHS_BETWEEN gives a whole
    // number when both dates fall on the same day or both are month ends.
    check({
        {"LAST_DAY('2024-02-10 08:00:00')", "2024-02-29 08:00:00"},
        {"LAST_DAY('2023-02-10 00:00:00')", "2023-02-28 00:00:00"},
        {"LAST_DAY('1900-02-01 00:00:00')", "1900-02-28 00:00:00"},
        {"LAST_DAY('2000-02-01 00:00:00')", "2000-02-29 00:00:00"},
        {"LAST_DAY('2024-12-31 00:00:00')", "2024-12-31 00:00:00"},
        {"ADD_MONTHS('2024-01-31 00:00:00', 1)", "2024-02-29 00:00:00"},
        {"ADD_MONTHS('2023-01-31 00:00:00', 1)", "2023-02-28 00:00:00"},
        {"ADD_MONTHS('2024-02-29 00:00:00', 1)", "2024-03-31 00:00:00"},  // a month end stays a month end
        {"ADD_MONTHS('2024-02-28 00:00:00', 1)", "2024-03-28 00:00:00"},
        {"ADD_MONTHS('2023-02-28 00:00:00', 1)", "2023-03-31 00:00:00"},
        {"ADD_MONTHS('2024-03-31 00:00:00', -1)", "2024-02-29 00:00:00"},
        {"ADD_MONTHS('2024-02-29 00:00:00', 12)", "2025-02-28 00:00:00"},
        {"ADD_MONTHS('2024-01-15 10:30:00', -13)", "2022-12-15 10:30:00"},
        {"ADD_MONTHS(TRUNC(TO_DATE('10/01/2024', 'DD/MM/YYYY'), 'MONTH'), - 1)", "2023-12-01 00:00:00"},
        {"ADD_MONTHS(NULL, 1)", "NULL"},
        {"MONTHS_BETWEEN('2024-03-31 00:00:00', '2024-02-29 00:00:00')", "1"},
        {"MONTHS_BETWEEN('2024-03-15 00:00:00', '2024-01-15 00:00:00')", "2"},
        {"MONTHS_BETWEEN('2024-01-01 00:00:00', '2024-03-01 00:00:00')", "-2"},
    });
    // A number passed where a date is expected is a type error, not a conversion.
    fails("ADD_MONTHS(5, 1)", "ORA-00932: tipos de dados inconsistentes: esperava DATE obteve NUMBER");
}

TEST_F(OracleFunctions, ToCharOfNumbers) {
    // '09' gives three positions: the sign and two digits. 123 does not fit, so every position
    // becomes '#'. 1.6 rounds to 02. FM drops the padding but keeps a trailing '.' when no digit
    // follows it. Without a format, the shortest text is produced and the leading zero is dropped:
    // 0.5 gives ".5".
    check({
        {"TO_CHAR(1, '09')", " 01"},  // a blank sign position, then two digits
        {"TO_CHAR(12, '09')", " 12"},
        {"TO_CHAR(-1, '09')", "-01"},
        {"TO_CHAR(0, '09')", " 00"},
        {"TO_CHAR(1.6, '09')", " 02"},
        {"TO_CHAR(123, '09')", "###"},
        {"TO_CHAR(1234.5, '9,999.99')", " 1,234.50"},
        {"TO_CHAR(34.5, '9,999.99')", "    34.50"},
        {"TO_CHAR(0.5, '9.99')", "  .50"},
        {"TO_CHAR(0.5, '0.99')", " 0.50"},
        {"TO_CHAR(0, '999')", "   0"},
        {"TO_CHAR(-5, '999')", "  -5"},
        {"TO_CHAR(5, 'FM999')", "5"},
        {"TO_CHAR(1.5, 'FM9.99')", "1.5"},
        {"TO_CHAR(1, 'FM9.99')", "1."},
        {"TO_CHAR(1, 'FM9.00')", "1.00"},
        {"TO_CHAR(5, 'S9')", "+5"},
        {"TO_CHAR(-5, '9MI')", "5-"},
        {"TO_CHAR(1234, '$9999')", " $1234"},
        {"TO_CHAR(5)", "5"},
        {"TO_CHAR(0.5)", ".5"},
        {"TO_CHAR(-0.25)", "-.25"},
        {"TO_CHAR(2.0 * 3)", "6"},
    });
    // X is not a number format element.
    fails("TO_CHAR(5, '9X9')", "ORA-01481: modelo de formato de número inválido");
}

TEST_F(OracleFunctions, ToCharOfDates) {
    // 2024-03-05 is a Tuesday.
    const char* d = "'2024-03-05 14:07:09'";
    auto e = [&](const char* fmt) { return std::string("TO_CHAR(") + d + ", '" + fmt + "')"; };
    struct F {
        std::string expr;
        const char* expected;
    };
    // D counts from Sunday, so Tuesday is 3. DDD is 31 + 29 + 5 = 065. Month is padded to nine
    // characters, the length of Fevereiro, so "Março" gains four blanks. FM switches the padding
    // off for the elements that follow it, and text in double quotes is copied as it stands.
    for (const F& c : std::initializer_list<F>{
             {e("DD/MM/YYYY"), "05/03/2024"},
             {e("MM/YYYY"), "03/2024"},
             {e("YYYY"), "2024"},
             {e("HH24:MI:SS"), "14:07:09"},
             {e("DD/MM/YYYY HH24:MI"), "05/03/2024 14:07"},
             {e("HH:MI AM"), "02:07 PM"},
             {e("FMDD/MM/YYYY"), "5/3/2024"},
             {e("MON"), "MAR"},
             {e("Month"), "Março    "},
             {e("DD \"de\" FMMonth \"de\" YYYY"), "05 de Março de 2024"},
             {e("DY"), "TER"},
             {e("D"), "3"},
             {e("DDD"), "065"},
             {e("Q"), "1"},
             {e("YY"), "24"},
         }) {
        SCOPED_TRACE(c.expr);
        // This loop has no try block, so an exception stops it and gtest reports the test as
        // failed.
        EXPECT_EQ(db.value(c.expr), c.expected);
    }
}

TEST_F(OracleFunctions, ToDateReadsFormatsAndRejectsBadDates) {
    // Fields the format does not give default to zero or to the first day. Input may end before
    // the format does. Month abbreviations are read in either case and in Portuguese or English
    // ('fev', 'MAR'). The AM/PM case checks only the time suffix, so the filled-in date part does
    // not matter.
    check({
        {"TO_DATE('05/03/2024', 'DD/MM/YYYY')", "2024-03-05 00:00:00"},
        {"TO_DATE('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS')", "2024-03-05 14:07:09"},
        {"TO_DATE('05/03/2024', 'DD/MM/YYYY HH24:MI:SS')", "2024-03-05 00:00:00"},
        {"TO_DATE('2024-03-05')", "2024-03-05 00:00:00"},
        {"TO_DATE('05/03/2024')", "2024-03-05 00:00:00"},
        {"TO_DATE('29/02/2024', 'DD/MM/YYYY')", "2024-02-29 00:00:00"},
        {"TO_DATE('05-MAR-2024', 'DD-MON-YYYY')", "2024-03-05 00:00:00"},
        {"TO_DATE('05-fev-2024', 'DD-MON-YYYY')", "2024-02-05 00:00:00"},
        {"TO_DATE('20240305', 'YYYYMMDD')", "2024-03-05 00:00:00"},
        {"TO_DATE('03/2024', 'MM/YYYY')", "2024-03-01 00:00:00"},
        {"TO_DATE('02:30 PM', 'HH:MI AM') LIKE '%14:30:00'", "1"},
    });
    // A date bound as a date stays that date.
    EXPECT_EQ(db.value("TO_DATE(:D, 'DD/MM/YYYY')", {{"D", std::string("2024-03-05 10:00:00")}}),
              "2024-03-05 10:00:00");
    // Day 31 is a valid day number but does not exist in February, and 2023 has no 29 February.
    fails("TO_DATE('31/02/2024', 'DD/MM/YYYY')", "ORA-01839: data inválida para o mês especificado");
    fails("TO_DATE('29/02/2023', 'DD/MM/YYYY')", "ORA-01839: data inválida para o mês especificado");
    // A day beyond 31 gets its own code, separate from a day that is too large for the given
    // month.
    fails("TO_DATE('32/01/2024', 'DD/MM/YYYY')", "ORA-01847: dia do mês deve estar entre 1 e o último dia do mês");
    fails("TO_DATE('05/13/2024', 'DD/MM/YYYY')", "ORA-01843: mês inválido");
    fails("TO_DATE('xx/03/2024', 'DD/MM/YYYY')",
          "ORA-01858: foi encontrado um caractere não numérico onde se esperava um numérico");
    // Text remaining after the format runs out is an error, not something silently ignored.
    fails("TO_DATE('05/03/2024 x', 'DD/MM/YYYY')",
          "ORA-01830: a imagem do formato de data termina antes de converter a string de entrada inteira");
    // Hour 25 is outside the 0 to 23 range of HH24.
    fails("TO_DATE('05/03/2024 25:00:00', 'DD/MM/YYYY HH24:MI:SS')", "ORA-01850: hora deve estar entre 0 e 23");
}

TEST_F(OracleFunctions, ToNumber) {
    // Surrounding blanks are trimmed and exponents are read. With a format, ',' is a group
    // separator: '1,234.5' gives 1234.5.
    check({
        {"TO_NUMBER('12.5')", "12.5"},
        {"TO_NUMBER(' 7 ')", "7"},
        {"TO_NUMBER('-.5')", "-0.5"},
        {"TO_NUMBER('1e3')", "1000"},
        {"TO_NUMBER('1,234.5', '9,999.9')", "1234.5"},
        {"TO_NUMBER(NULL)", "NULL"},
    });
    // Without a format a comma is not accepted, so '1,5' fails, and trailing letters such as '12a'
    // fail too.
    fails("TO_NUMBER('abc')", "ORA-01722: número inválido");
    fails("TO_NUMBER('1,5')", "ORA-01722: número inválido");
    fails("TO_NUMBER('12a')", "ORA-01722: número inválido");
}

TEST_F(OracleFunctions, UpperLowerConvertAccentedLetters) {
    // Accented letters change case too. A number is converted to text first, so UPPER(5.0) gives
    // "5".
    check({
        {"UPPER('ação é útil')", "AÇÃO É ÚTIL"},
        {"LOWER('ÁRVORE ÇÃO')", "árvore ção"},
        {"UPPER(NULL)", "NULL"},
        {"UPPER(5.0)", "5"},
        {"INITCAP('joão da silva')", "João Da Silva"},
    });
}

TEST_F(OracleFunctions, LikeIsCaseSensitiveAndCountsCharacters) {
    // The condition is wrapped in CASE so each result comes back as the text 0 or 1. Unlike
    // SQLite's built-in LIKE, which ignores ASCII case, 'Abc' does not match 'a%'.
    auto like = [&](const char* cond) { return db.value(std::string("CASE WHEN ") + cond + " THEN 1 ELSE 0 END"); };
    EXPECT_EQ(like("'Abc' LIKE 'a%'"), "0");
    EXPECT_EQ(like("'abc' LIKE 'a%'"), "1");
    EXPECT_EQ(like("'ABC' LIKE '%B%'"), "1");
    EXPECT_EQ(like("'ação' LIKE 'a_ão'"), "1");   // _ is one letter, also an accented one
    EXPECT_EQ(like("'AÇÃO' LIKE 'a%'"), "0");
    EXPECT_EQ(like("'10%' LIKE '10\\%' ESCAPE '\\'"), "1");
    EXPECT_EQ(like("'100' LIKE '10\\%' ESCAPE '\\'"), "0");
    EXPECT_EQ(like("'a_c' LIKE 'a!_c' ESCAPE '!'"), "1");
    EXPECT_EQ(like("'abc' LIKE 'a!_c' ESCAPE '!'"), "0");
    EXPECT_EQ(like("'abc' NOT LIKE 'A%'"), "1");
    // The text ends in 'b' and the pattern ends in 'c', so no split over the many % wildcards can
    // match.
    EXPECT_EQ(like("'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab' LIKE '%a%a%a%a%a%a%a%a%a%c'"), "0");
    // LIKE NULL gives null, so the CASE falls through to ELSE and the result is 0.
    EXPECT_EQ(like("'x' LIKE NULL"), "0");
    // The escape must be exactly one character, so 'ab' is rejected.
    fails("CASE WHEN 'x' LIKE 'x' ESCAPE 'ab' THEN 1 END",
          "ORA-01425: o caractere de escape deve ser uma string de caracteres de tamanho 1");
    // An escape character at the very end of the pattern has nothing to escape.
    fails("CASE WHEN 'x' LIKE 'x!' ESCAPE '!' THEN 1 END",
          "ORA-01424: caractere ausente ou inválido após o caractere de escape");
}

TEST_F(OracleFunctions, ConcatenationTreatsNullAsEmpty) {
    // NULL is skipped unless every operand is NULL. 1 + 2 || 3 is (1 + 2) || 3, giving "33". '1'
    // || 2 + 3 is ('1' || 2) + 3, giving 15. * binds tighter, so 2 * 3 || 4 gives "64". Numbers
    // are turned into text as in TO_CHAR, so 0.5 becomes ".5".
    check({
        {"'a' || NULL || 'b'", "ab"},
        {"NULL || NULL", "NULL"},
        {"'x' || 1.5", "x1.5"},
        {"'n' || 0.5", "n.5"},
        {"'(' || TO_CHAR(1, '09') || ') ' || 'ABC'", "( 01) ABC"},
        {"1 + 2 || 3", "33"},    // || and + share one precedence, left to right
        {"'1' || 2 + 3", "15"},
        {"2 * 3 || 4", "64"},
        {"CONCAT('a', NULL)", "a"},
    });
}

TEST_F(OracleFunctions, TextFunctions) {
    // Position 0 is read as 1, and a negative position counts from the end. Lengths count
    // characters: SUBSTR('ação', 2, 2) gives "çã". Running past the end or asking for length 0
    // gives NULL. INSTR with -1 searches backward from the end. LPAD cuts text that is longer than
    // the width. An all-blank TRIM and LENGTH('') both give NULL. Any NULL argument makes GREATEST
    // NULL.
    check({
        {"SUBSTR('abcdef', 0, 2)", "ab"},
        {"SUBSTR('abcdef', 2, 3)", "bcd"},
        {"SUBSTR('abcdef', -3)", "def"},
        {"SUBSTR('ação', 2, 2)", "çã"},
        {"SUBSTR('abc', 5)", "NULL"},
        {"SUBSTR('abc', 1, 0)", "NULL"},
        {"INSTR('abcabc', 'b')", "2"},
        {"INSTR('abcabc', 'b', 1, 2)", "5"},
        {"INSTR('abcabc', 'b', -1)", "5"},
        {"INSTR('abcabc', 'z')", "0"},
        {"LPAD('5', 3, '0')", "005"},
        {"LPAD('abcdef', 3)", "abc"},
        {"RPAD('ab', 5, '*')", "ab***"},
        {"TRIM('  ')", "NULL"},
        {"TRIM('  a b ')", "a b"},
        {"LTRIM('xxa', 'x')", "a"},
        {"LENGTH('ação')", "4"},
        {"LENGTH('')", "NULL"},
        {"GREATEST(1, 5, 3)", "5"},
        {"GREATEST(1, NULL, 3)", "NULL"},
        {"LEAST('b', 'a', 'c')", "a"},
    });
}

TEST_F(OracleFunctions, SysdateIsLocalTime) {
    // Three hours west of Greenwich: SYSDATE must show the local time, not UTC.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    // BRT3 is a POSIX zone three hours west of UTC with no daylight time. tzset makes the library
    // read the new TZ value.
    setenv("TZ", "BRT3", 1);
    tzset();
    // The query is bracketed by two clock readings, so a second that ticks over during the query
    // still matches one of them.
    std::time_t before = std::time(nullptr);
    std::string text = db.value("SYSDATE");
    std::time_t after = std::time(nullptr);
    // TZ is restored right after the query, before any assertion runs, so later tests see the
    // original zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // The expected text is built from UTC minus three hours with gmtime_r, so it does not depend
    // on the zone the process is in.
    auto local = [](std::time_t t) {
        t -= 3 * 3600;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(buf);
    };
    EXPECT_TRUE(text == local(before) || text == local(after)) << text;
}

} // namespace
