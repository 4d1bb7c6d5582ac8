/*
 * Supplies a fixed table of Oracle-dialect SQL probes against DUAL, each paired with the answer
 * text the Oracle server gives. `OracleProbe` is a two-pointer aggregate holding one statement and
 * its answer. `oracleProbes()` builds all of them once in a function-local static and hands out a
 * const reference to that single vector. Because the function is inline with external linkage,
 * every translation unit that includes the header shares the same vector.
 */
#pragma once
// Statements as a new user of the server would write them, each with the answer the Oracle server
// gives, for the probes that need no object of the server (only DUAL): the same table runs on
// every backend. Answers: rows joined by ';', columns by '|'; NULL as "NULL"; dates as
// "date Y-M-D h:m:s"; a failure as the Oracle error code "ORA-NNNNN".
#include <vector>

namespace zavra::db::sql::test {

// A plain aggregate, filled by brace initialisation in the order {statement, expected}; it owns
// nothing and copying it copies only two pointers.
struct OracleProbe {
    // Points at a string literal, which has static storage duration, so the pointer stays valid
    // for the whole run. Every statement reads only DUAL or subqueries over it, so it needs no
    // created tables.
    const char* statement;
    // An empty string means the statement returns no rows, while "NULL" means one row holding a
    // null. For example, `'10' > '9'` compares as text and yields "" (no row), but a scalar
    // subquery with no row yields "NULL". Whitespace is significant: `TO_CHAR(7, '09')` answers "
    // 07", with the leading blank Oracle reserves for the sign. In "1|3;2|1", the first row is
    // ROWNUM 1 with X 3 and the second is ROWNUM 2 with X 1.
    const char* expected;
};

// Each call returns the same vector with entries in the order written below, grouped by the theme
// comments. No entry is checked for duplicates. The SYSDATE probes are written so their answer
// does not depend on the day they run: `TRUNC(SYSDATE) - TRUNC(SYSDATE - 365)` is always 365, and
// `SYSDATE - 365 < SYSDATE` always holds.
inline const std::vector<OracleProbe>& oracleProbes() {
    // The static is initialised on the first call only; since C++11, concurrent first callers wait
    // for that single initialisation. Several answers rest on Oracle's decimal rules. `0.1 + 0.2`
    // is exactly 0.3, with no binary-float residue, and `ROUND(-2.5)` gives -3 because halves
    // round away from zero. The date answers use day arithmetic: 1 March 2024 minus 1 is 29
    // February because 2024 is a leap year, adding `1/24` adds one hour, and 18:00 minus midnight
    // is 0.75 of a day.
    static const std::vector<OracleProbe> probes{
        // Numbers: decimal arithmetic, real division.
        {"SELECT 10/4 A FROM DUAL", "2.5"},
        {"SELECT 12 / 2 / 3 A FROM DUAL", "2"},
        {"SELECT 2 + 3 * 4 A, (2 + 3) * 4 B, 10 - 2 - 3 C FROM DUAL", "14|20|5"},
        {"SELECT 0.1 + 0.2 A FROM DUAL", "0.3"},
        {"SELECT 1 A FROM DUAL WHERE 0.1 + 0.2 = 0.3", "1"},
        {"SELECT 1.1 * 1.1 A, 3 * 0.1 B, 1.15 - 1 C FROM DUAL", "1.21|0.3|0.15"},
        {"SELECT ROUND(2.5) A, ROUND(-2.5) B, ROUND(2.675, 2) C, ROUND(1250, -2) D FROM DUAL",
         "3|-3|2.68|1300"},
        {"SELECT TRUNC(2.79, 1) A, TRUNC(-2.79) B FROM DUAL", "2.7|-2"},
        {"SELECT 5 * NULL A, NULL / 2 B FROM DUAL", "NULL|NULL"},
        {"SELECT SUM(X) S FROM (SELECT 0.1 X FROM DUAL UNION ALL SELECT 0.2 FROM DUAL UNION ALL SELECT 0.3 "
         "FROM DUAL)",
         "0.6"},
        {"SELECT SUM(X) S FROM (SELECT 1 X FROM DUAL UNION ALL SELECT NULL FROM DUAL)", "1"},
        {"SELECT MOD(10, 4) B, MOD(-7, 3) C, MOD(7, -3) D FROM DUAL", "2|-1|1"},
        {"SELECT 7 / 2 * 2 A, 7 / 2 B FROM DUAL", "7|3.5"},
        // Texts and numbers.
        {"SELECT '10' + 1 A FROM DUAL", "11"},
        {"SELECT '1.5' + 1 A, 3 * '0.5' B FROM DUAL", "2.5|1.5"},
        {"SELECT 'x' + 1 A FROM DUAL", "ORA-01722"},
        {"SELECT 2 * 'y' A FROM DUAL", "ORA-01722"},
        {"SELECT 1 A FROM DUAL WHERE 10 > '9'", "1"},
        {"SELECT 1 A FROM DUAL WHERE '9' < 10", "1"},
        {"SELECT 1 A FROM DUAL WHERE 10 = '10'", "1"},
        {"SELECT 1 A FROM DUAL WHERE '1.5' > 1", "1"},
        {"SELECT 1 A FROM DUAL WHERE '10' > '9'", ""}, // two texts compare as texts
        {"SELECT 1 A FROM DUAL WHERE 10 > 'x'", "ORA-01722"},
        {"SELECT 'a' || NULL || 'b' A FROM DUAL", "ab"},
        {"SELECT CAST('1.50' AS NUMBER) A, CAST(5 AS VARCHAR2(10)) || 'x' B, CAST(7 AS NUMBER(5, 2)) / 2 C "
         "FROM DUAL",
         "1.5|5x|3.5"},
        {"SELECT NULL || NULL A, '' || '' B FROM DUAL", "NULL|NULL"},
        {"SELECT 1 A FROM DUAL WHERE '' IS NULL", "1"},
        {"SELECT NVL(NULL, 'x') A, NVL('', 'y') B, NVL(NULL, 2) C FROM DUAL", "x|y|2"},
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro') A, DECODE(2, 1, 'um', 2, 'dois') B, DECODE(3, 1, 'um') "
         "C "
         "FROM DUAL",
         "nulo|dois|NULL"},
        {"SELECT 1 A FROM DUAL WHERE 'Abc' LIKE 'a%'", ""},
        {"SELECT 1 A FROM DUAL WHERE 'Abc' LIKE 'A%'", "1"},
        // Dates.
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') - 1 D FROM DUAL", "date 2024-02-29 00:00:00"},
        {"SELECT 1 + TO_DATE('31/12/2023','DD/MM/YYYY') D FROM DUAL", "date 2024-01-01 00:00:00"},
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') + 0.5 D FROM DUAL", "date 2024-03-01 12:00:00"},
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') + 1/24 D FROM DUAL", "date 2024-03-01 01:00:00"},
        {"SELECT TO_DATE('01/03/2024','DD/MM/YYYY') - TO_DATE('01/02/2024','DD/MM/YYYY') N FROM DUAL", "29"},
        {"SELECT TO_DATE('01/03/2024 18:00','DD/MM/YYYY HH24:MI') - TO_DATE('01/03/2024','DD/MM/YYYY') N "
         "FROM DUAL",
         "0.75"},
        {"SELECT TRUNC(SYSDATE) - TRUNC(SYSDATE - 365) N FROM DUAL", "365"},
        {"SELECT 1 A FROM DUAL WHERE SYSDATE - 365 < SYSDATE", "1"},
        {"SELECT TO_CHAR(TO_DATE('01/03/2024','DD/MM/YYYY') - 1, 'DD/MM/YYYY') T FROM DUAL", "29/02/2024"},
        {"SELECT ADD_MONTHS(TO_DATE('31/01/2024','DD/MM/YYYY'), 1) D FROM DUAL", "date 2024-02-29 00:00:00"},
        {"SELECT LAST_DAY(TO_DATE('10/02/2023','DD/MM/YYYY')) D FROM DUAL", "date 2023-02-28 00:00:00"},
        {"SELECT LAST_DAY(ADD_MONTHS(TO_DATE('15/03/2024','DD/MM/YYYY'), -1)) D FROM DUAL",
         "date 2024-02-29 00:00:00"},
        {"SELECT MONTHS_BETWEEN(TO_DATE('31/03/2024','DD/MM/YYYY'), TO_DATE('29/02/2024','DD/MM/YYYY')) N "
         "FROM DUAL",
         "1"},
        {"SELECT TRUNC(TO_DATE('15/08/2024 13:45','DD/MM/YYYY HH24:MI'), 'MM') D FROM DUAL",
         "date 2024-08-01 00:00:00"},
        {"SELECT ADD_MONTHS(TRUNC(TO_DATE('15/08/2024','DD/MM/YYYY'), 'MONTH'), -1) D FROM DUAL",
         "date 2024-07-01 00:00:00"},
        {"SELECT ROUND(TO_DATE('01/03/2024 12:00','DD/MM/YYYY HH24:MI')) D FROM DUAL",
         "date 2024-03-02 00:00:00"},
        {"SELECT EXTRACT(YEAR FROM TO_DATE('29/02/2024','DD/MM/YYYY')) Y, EXTRACT(MONTH FROM "
         "TO_DATE('29/02/2024','DD/MM/YYYY')) M, EXTRACT(DAY FROM TO_DATE('29/02/2024','DD/MM/YYYY')) D FROM "
         "DUAL",
         "2024|2|29"},
        {"SELECT MAX(D) D FROM (SELECT TO_DATE('09/01/2024','DD/MM/YYYY') D FROM DUAL UNION ALL "
         "SELECT TO_DATE('10/12/2023','DD/MM/YYYY') FROM DUAL)",
         "date 2024-01-09 00:00:00"},
        {"SELECT DATE '2024-03-01' - 1 D FROM DUAL", "date 2024-02-29 00:00:00"},
        {"SELECT TO_CHAR(7, '09') A, TO_CHAR(TO_DATE('05/01/2024','DD/MM/YYYY'), 'DD/MM/YYYY') B FROM DUAL",
         " 07|05/01/2024"},
        // Errors.
        {"SELECT 1/0 A FROM DUAL", "ORA-01476"},
        {"SELECT 1 A FROM DUAL WHERE 1/0 = 1", "ORA-01476"},
        {"SELECT (SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL) A FROM DUAL", "ORA-01427"},
        {"SELECT (SELECT 1 FROM DUAL WHERE 1 = 0) A FROM DUAL", "NULL"},
        // DECODE evaluates only the result it picks: a several-row subquery in another one is
        // never run; a several-row subquery as the expression still is.
        {"SELECT DECODE(2, 1, (SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL), 7) A FROM DUAL", "7"},
        {"SELECT DECODE((SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL), 1, 5) A FROM DUAL", "ORA-01427"},
        {"SELECT TO_DATE('32/01/2024','DD/MM/YYYY') D FROM DUAL", "ORA-01847"},
        // Null ordering.
        {"SELECT X FROM (SELECT 2 X FROM DUAL UNION ALL SELECT NULL FROM DUAL UNION ALL SELECT 1 FROM DUAL) "
         "ORDER BY X",
         "1;2;NULL"},
        {"SELECT X FROM (SELECT 2 X FROM DUAL UNION ALL SELECT NULL FROM DUAL UNION ALL SELECT 1 FROM DUAL) "
         "ORDER BY X DESC",
         "NULL;2;1"},
        {"SELECT X FROM (SELECT 2 X FROM DUAL UNION ALL SELECT NULL FROM DUAL UNION ALL SELECT 1 FROM DUAL) "
         "ORDER BY X NULLS FIRST",
         "NULL;1;2"},
        {"SELECT X FROM (SELECT 2 X FROM DUAL UNION ALL SELECT NULL FROM DUAL UNION ALL SELECT 1 FROM DUAL) "
         "ORDER BY X DESC NULLS LAST",
         "2;1;NULL"},
        // DUAL, ROWNUM, text functions.
        {"SELECT * FROM DUAL", "X"},
        {"SELECT DUMMY FROM DUAL", "X"},
        {"SELECT COUNT(*) N FROM DUAL", "1"},
        {"SELECT X FROM (SELECT 3 X FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL "
         "ORDER BY X) WHERE ROWNUM <= 2",
         "1;2"},
        {"SELECT X FROM (SELECT 3 X FROM DUAL UNION ALL SELECT 1 FROM DUAL ORDER BY X DESC) WHERE ROWNUM = 1",
         "3"},
        {"SELECT X FROM (SELECT 3 X FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL "
         "ORDER BY X) WHERE X > 0 AND ROWNUM < 3",
         "1;2"},
        {"SELECT ROWNUM R, X FROM (SELECT 1 X FROM DUAL UNION ALL SELECT 3 FROM DUAL ORDER BY X DESC)",
         "1|3;2|1"},
        {"SELECT TRIM(LEADING '0' FROM '00120') A, TRIM(TRAILING '0' FROM '00120') B, TRIM(BOTH '0' FROM "
         "'00120') C "
         "FROM DUAL",
         "120|0012|12"},
        {"SELECT TRIM('x' FROM 'xxaxx') A, TRIM(LEADING FROM '  a ') B FROM DUAL", "a|a "},
        {"SELECT TRIM(LEADING '0' FROM '000') A, TRIM('  ') B, SUBSTR('abc', 5) C FROM DUAL",
         "NULL|NULL|NULL"},
        {"SELECT REPLACE('banana', 'an') A, REPLACE('banana', 'an', NULL) B, REPLACE('banana', NULL, 'x') C "
         "FROM DUAL",
         "ba|ba|banana"},
        {"SELECT REPLACE(NULL, 'a', 'b') A, REPLACE('aa', 'a') B FROM DUAL", "NULL|NULL"},
        {"SELECT UPPER('ação') A, LOWER('ÇÃO') B FROM DUAL", "AÇÃO|ção"},
        {"SELECT 1 A FROM DUAL MINUS SELECT 2 FROM DUAL", "1"},
        {"SELECT (1) A FROM DUAL UNION (SELECT 2 FROM DUAL) ORDER BY 1", "1;2"},
    };
    // The reference and every `const char*` inside the vector stay valid until program exit,
    // because both the static vector and the literals it points to live that long.
    return probes;
}

} // namespace zavra::db::sql::test
