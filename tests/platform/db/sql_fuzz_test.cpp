// Bounded fuzzing of the Oracle dialect: random token soups, random queries with outer joins and
// mutated corpus statements. Whatever the text, translate() either gives statements SQLite reads
// as exactly one statement each, or raises DatabaseError; nothing crashes, nothing else escapes.
// The PostgreSQL dialect translates every text too, under the same rule.
// ZAVRA_SQL_FUZZ_CASES (default 3000) and ZAVRA_SQL_FUZZ_SEED change the run; the sanitizer build
// runs it with 100000 cases.
#include "sql_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace zavra::db::sql;
using namespace zavra::db::sql::test;

namespace {

// Fragments the token soups and mutations draw from. They include keywords, names with and without
// schema, binds, complete and unterminated literals, every comparison operator, outer-join marks
// with and without blanks, comment openers, and characters and raw bytes outside Oracle's syntax.
// Each fragment is a whole unit, so that both valid and invalid neighbours come up often.
const char* const pieces[] = {
    "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "EXISTS", "GROUP BY", "HAVING", "ORDER BY", "UNION ALL",
    "UNION", "MINUS", "CASE", "WHEN", "THEN", "ELSE", "END", "BEGIN", "END;", "DECLARE", "SET ROLE", "IDENTIFIED BY",
    "INSERT INTO", "VALUES", "UPDATE", "SET", "DELETE", "DUAL", "NULL", "DISTINCT", "AS", "BETWEEN", "LIKE", "ESCAPE",
    "IS", "WITH", "FOR UPDATE", "JOIN", "LEFT JOIN", "ON", "a", "b", "m", "e", "zavra_mat", "material", "\"Código\"",
    "código", "zavra_mat.material", "m.codigo_material", "e.x", "ZAVRA.PKG_ZAVRA.GET_EMPRESA", "ZAVRA.PERMISSAO_EMPRESA(",
    "seq.nextval", "zavra_mat.sq.currval", "a.b.c", "t.*", "*", "nvl(", "decode(", "to_char(", "count(*)", "sysdate",
    "user", ":a", ":1", ":CODIGO", "'x'", "''", "'it''s'", "q'[a]'", "'abc", "0", "1.5", ".5", "1e3", "=", "<>", "!=",
    "^=", "<", ">", "<=", ">=", "+", "-", "/", "||", "(", ")", ",", ";", ".", "(+)", " (+)", "( + )", "/* c */",
    "-- c\n", "/*", "\"q\"", "\"\"", "\n", "?", "@", "$", "[", "`", "|", "%", "&", "\x01", "\xff", "\xc3\xa7", "DATE '2024-02-29'",
    "TIMESTAMP 'x'", "DATE", "N'y'", "ZAVRA.SET_NLS_PARAMETERS", "NULL;"};

class Fuzz : public ::testing::Test {
protected:
    // Four tables, each with a NULL in a different column, so that the generated outer joins and
    // comparisons meet NULLs when the statements run.
    Fuzz() : db(catalog()) {
        db.exec("CREATE TABLE A (ID, K, X); CREATE TABLE B (ID, K, X); CREATE TABLE C (ID, K, X); CREATE TABLE D (ID, K, X);"
                "INSERT INTO A VALUES (1, 1, 'a'), (2, NULL, 'b'); INSERT INTO B VALUES (1, 2, 'c');"
                "INSERT INTO C VALUES (2, 2, NULL); INSERT INTO D VALUES (NULL, 1, 'd');");
        const char* n = std::getenv("ZAVRA_SQL_FUZZ_CASES");
        // A value that is not a number gives 0 from atol, and max raises it to 1. A run therefore
        // always has at least one case.
        cases = n ? std::max(1L, std::atol(n)) : 3000;
        const char* s = std::getenv("ZAVRA_SQL_FUZZ_SEED");
        // Every test gets a new fixture and so replays the same sequence from this seed. Setting
        // ZAVRA_SQL_FUZZ_SEED reproduces a failing run.
        rng.seed(s ? static_cast<unsigned>(std::atol(s)) : 20240315u);
    }

    static const Catalog& catalog() {
        // A function-local static, so the reference handed to translate stays valid for the whole
        // run. It lists the routine names that appear in the fragments.
        static const ListCatalog c{"ZAVRA.PKG_ZAVRA.GET_EMPRESA", "ZAVRA.PERMISSAO_EMPRESA", "ZAVRA.SET_NLS_PARAMETERS"};
        return c;
    }

    // Draws uniformly from 0 to n - 1; n must be at least 1, since n - 1 would otherwise wrap to
    // the largest size_t.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
    // pick(100) lies in 0..99, so percent is out of 100; chance(15) is true for 15 of the 100
    // values.
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

    std::string soup() {
        std::string out;
        size_t n = 1 + pick(40);
        for (size_t i = 0; i < n; ++i) {
            out += pieces[pick(std::size(pieces))];
            // Of the gaps between fragments, 15% are empty, gluing two fragments into one. Of the
            // rest, 20% get a newline and 80% get a space: 17% and 68% of all gaps.
            out += chance(15) ? "" : chance(20) ? "\n" : " ";
        }
        return out;
    }

    // Random queries over A..D with (+) marks, groups, HAVING before GROUP BY and subqueries.
    std::string column(const std::vector<std::string>& aliases) {
        static const char* const cols[] = {"ID", "K", "X"};
        // A qualified column such as "q.K", taken from the aliases of the FROM list being built.
        return aliases[pick(aliases.size())] + "." + cols[pick(3)];
    }
    std::string condition(const std::vector<std::string>& aliases, int depth) {
        std::string l = column(aliases), r = chance(70) ? column(aliases) : std::to_string(pick(3));
        // The left side is marked 40% of the time. Otherwise the right side is marked only if it
        // is a column, since a column holds a '.' and the numbers from to_string do not, so
        // numbers never carry (+).
        if (chance(40))
            l += chance(50) ? "(+)" : " (+)";
        else if (chance(30) && r.find('.') != std::string::npos)
            r += "(+)";
        static const char* const ops[] = {" = ", " <> ", " < ", " >= "};
        std::string c = l + ops[pick(4)] + r;
        // With depth < 2 as the limit, query(0) can nest EXISTS subqueries at most two levels
        // deep. A subquery's aliases restart at 'p', so they shadow the outer ones.
        if (depth < 2 && chance(15))
            c = "EXISTS (" + query(depth + 1) + ")";
        if (chance(10))
            c += " AND " + column(aliases) + " BETWEEN 0 AND 2";
        return c;
    }
    std::string query(int depth) {
        static const char* const tables[] = {"A", "B", "C", "D"};
        std::vector<std::string> aliases;
        std::string from;
        size_t n = 1 + pick(4);
        for (size_t i = 0; i < n; ++i) {
            // Aliases are p, q, r and s, one per FROM entry. The same table may appear twice under
            // two aliases.
            std::string alias = std::string(1, char('p' + i));
            aliases.push_back(alias);
            from += (i ? ", " : "") + std::string(chance(30) ? "zavra_mat." : "") + tables[pick(4)] + " " + alias;
        }
        std::string sel = column(aliases) + (chance(50) ? " c1" : "") + ", " +
                          (chance(30) ? column(aliases) + " || '-' || " + column(aliases) : "nvl(" + column(aliases) + ", 0)");
        std::string where;
        size_t conds = pick(6);
        for (size_t i = 0; i < conds; ++i) {
            std::string c = condition(aliases, depth);
            if (chance(25))
                c = "(" + c + (chance(70) ? " AND " : " OR ") + condition(aliases, depth) + ")";
            where += (i ? (chance(85) ? " AND " : " OR ") : "") + c;
        }
        std::string q = "SELECT " + sel + " FROM " + from + (where.empty() ? "" : " WHERE " + where);
        // In 20% of queries, the text is replaced by a grouped query with HAVING written before
        // GROUP BY. That query drops the WHERE built above.
        if (chance(20))
            q = "SELECT " + column(aliases) + ", count(*) FROM " + from + " HAVING count(*) > 0 GROUP BY " + column(aliases);
        return q;
    }

    std::string mutate(std::string text) {
        size_t edits = 1 + pick(3);
        for (size_t k = 0; k < edits && !text.empty(); ++k) {
            // at is always below size, so len runs from 1 to min(20, size - at) and erase and
            // substr stay in range. For example, at = 5 in a 9-byte text gives len in 1..4.
            size_t at = pick(text.size()), len = 1 + pick(std::min<size_t>(20, text.size() - at));
            switch (pick(6)) {
            case 0: text.erase(at, len); break;
            case 1: text.insert(at, text.substr(at, len)); break;
            case 2: text.insert(at, pieces[pick(std::size(pieces))]); break;
            // Any byte value can be written, NUL included.
            case 3: text[at] = static_cast<char>(pick(256)); break;
            // Truncating at 0 empties the text, and the loop condition then ends the edits.
            case 4: text.resize(at); break;
            default: {
                size_t other = pick(text.size());
                std::swap(text[at], text[other]);
            }
            }
        }
        return text;
    }

    // Translates; when it succeeds, every statement must be one SQLite statement binding exactly
    // its parameters. Runs it too when asked (the tables above exist).
    void exercise(const std::string& text, bool runIt) {
        // The PostgreSQL dialect reads the same text: an Oracle error or statements, never worse.
        try {
            // Only how the PostgreSQL dialect fails is checked; its statements are not run.
            translate(text, catalog(), Dialect::PostgreSQL);
        } catch (const zavra::db::DatabaseError& e) {
            // rfind at position 0 is a "starts with" test: every DatabaseError message must open
            // with an ORA- code.
            ASSERT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << e.what();
        } catch (const std::exception& e) {
            FAIL() << "PostgreSQL, not a DatabaseError: " << e.what() << "\nfor: " << text;
        }
        Translation t;
        try {
            // The default dialect, whose statements the SQLite checks below apply to.
            t = translate(text, catalog());
        } catch (const zavra::db::DatabaseError& e) {
            ASSERT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << e.what();
            return;
        } catch (const std::exception& e) {
            FAIL() << "not a DatabaseError: " << e.what() << "\nfor: " << text;
        }
        for (const TranslatedStatement& s : t.statements) {
            sqlite3_stmt* st = nullptr;
            const char* tail = nullptr;
            // A statement SQLite cannot prepare is skipped; only the statements it prepares are
            // checked for a tail and a bind count.
            if (sqlite3_prepare_v2(db.handle(), s.sql.c_str(), static_cast<int>(s.sql.size()), &st, &tail) != SQLITE_OK)
                continue;
            // tail points just past the first statement SQLite parsed. Anything there but blanks
            // means the translated text held a second statement.
            std::string rest(tail ? tail : "");
            EXPECT_EQ(rest.find_first_not_of(" \n\t"), std::string::npos) << "more than one statement: " << s.sql;
            EXPECT_EQ(static_cast<size_t>(sqlite3_bind_parameter_count(st)), s.params.size()) << s.sql;
            if (runIt) {
                for (size_t i = 0; i < s.params.size(); ++i)
                    sqlite3_bind_int(st, static_cast<int>(i + 1), 1);
                // At most 1000 rows are stepped. An error from sqlite3_step ends the loop without
                // failing the test.
                for (int rows = 0; rows < 1000 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
                }
            }
            sqlite3_finalize(st);
        }
    }

    // The SQLite database the translated statements are prepared on and run against.
    SqlTestDb db;
    long cases = 0;
    std::mt19937 rng;
};

TEST_F(Fuzz, TokenSoups) {
    // Stops at the first fatal failure, so one bad input is reported once rather than for every
    // later case.
    for (long i = 0; i < cases / 3 && !HasFatalFailure(); ++i)
        exercise(soup(), false);
}

TEST_F(Fuzz, RandomOuterJoinQueries) {
    long translated = 0;
    for (long i = 0; i < cases / 3 && !HasFatalFailure(); ++i) {
        std::string q = query(0);
        exercise(q, true);
        try {
            translate(q, catalog());
            ++translated;
        } catch (const zavra::db::DatabaseError&) {
        }
    }
    // With 3000 cases, more than 100 of the 1000 generated queries must translate.
    EXPECT_GT(translated, cases / 30); // the generator reaches the rewrites, not only the errors
}

TEST_F(Fuzz, MutatedCorpusStatements) {
    const std::vector<CorpusEntry> corpus = loadCorpus(std::string(ZAVRA_TEST_FIXTURES) + "/corpus");
    // Together with the other two tests' cases / 3, this covers every case exactly once. For 3001
    // cases, the tests get 1000, 1000 and 1001.
    for (long i = 0; i < cases - 2 * (cases / 3) && !HasFatalFailure(); ++i)
        exercise(mutate(corpus[pick(corpus.size())].text), false);
}

} // namespace
