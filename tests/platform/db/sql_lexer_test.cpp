// The first two steps of the Oracle dialect: tokens and the bracket tree.
#include "platform/db/DatabaseError.h"
#include "platform/db/sql/Lexer.h"
#include "platform/db/sql/TokenTree.h"

#include <gtest/gtest.h>

using namespace zavra::db::sql;
using Kind = Token::Kind;

namespace {

// One letter per Token::Kind, indexed by the enum's value, so the array must follow the enum's
// order. Each letter is followed by the token's text in brackets; strings appear without their
// quotes, and binds without their colon and in upper case.
std::string describe(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        static const char* const names[] = {"W", "Q", "S", "N", "B", "O", "(", ")", ",", ";", ".", "+"};
        out += names[static_cast<int>(t.kind)];
        out += '[' + t.text + ']';
    }
    return out;
}

// Returns 0 when both tokenizing and building the tree succeed, and the DatabaseError code
// otherwise. Other exceptions propagate to the test.
int errorCode(const std::string& text) {
    try {
        TokenTree::build(Lexer::tokenize(text));
    } catch (const zavra::db::DatabaseError& e) {
        return e.code();
    }
    return 0;
}

TEST(SqlLexer, KindsOfTokens) {
    // The number keeps its source spelling ("1.5e3", ".5"), while the bind ":p" becomes "P".
    EXPECT_EQ(describe(Lexer::tokenize("select a.b, 'x', 1.5e3, :p from t where c <= .5 || d")),
              "W[select]W[a].[.]W[b],[,]S[x],[,]N[1.5e3],[,]B[P]W[from]W[t]W[where]W[c]O[<=]N[.5]O[||]W[d]");
    EXPECT_EQ(describe(Lexer::tokenize("a<>b!=c^=d>=e")), "W[a]O[<>]W[b]O[!=]W[c]O[^=]W[d]O[>=]W[e]");
}

TEST(SqlLexer, CommentsGoAndLeaveTheLineLayout) {
    // Comments are dropped, and lead records the layout they stood in. The first token's lead is
    // empty even after a line comment. A comment spanning a newline leaves "\n", and any other
    // comment, even an empty one, leaves " ".
    std::vector<Token> t = Lexer::tokenize("--virtual\nSELECT /*PRG# 2075*/ /*+RULE*/ a -- fim\nFROM t");
    EXPECT_EQ(describe(t), "W[SELECT]W[a]W[FROM]W[t]");
    EXPECT_EQ(t[0].lead, "");
    EXPECT_EQ(t[1].lead, " ");
    EXPECT_EQ(t[2].lead, "\n");
    EXPECT_EQ(Lexer::tokenize("a/* x\n y */b")[1].lead, "\n");
    EXPECT_EQ(Lexer::tokenize("a/**/b")[1].lead, " ");
}

TEST(SqlLexer, StringsAndQuotedNames) {
    // Doubled quotes collapse, q-quotes take their own delimiters, and an N or Q prefix leaves no
    // trace in the text.
    EXPECT_EQ(describe(Lexer::tokenize("'it''s' '' q'[a'b]' N'ação' Q'!x!'")),
              "S[it's]S[]S[a'b]S[ação]S[x]");
    EXPECT_EQ(describe(Lexer::tokenize("\"Descrição\" \"CÓDIGO\" \"a\"\"b\"")), "Q[Descrição]Q[CÓDIGO]Q[a\"b]");
    EXPECT_EQ(describe(Lexer::tokenize("código_ação")), "W[código_ação]");
}

TEST(SqlLexer, BindsOutsideStringsAndCommentsOnly) {
    // Binds are read only outside strings and comments. Their names are upper-cased, non-ASCII
    // letters included.
    EXPECT_EQ(describe(Lexer::tokenize(":codigo_empresa :1 ':x' /* :y */ -- :z")), "B[CODIGO_EMPRESA]B[1]S[:x]");
    EXPECT_EQ(describe(Lexer::tokenize("'HH24:MI:SS'")), "S[HH24:MI:SS]");
    EXPECT_EQ(describe(Lexer::tokenize(":ação")), "B[AÇÃO]");
}

TEST(SqlLexer, OuterJoinMarkWithOrWithoutBlanks) {
    // The mark is a single token whether or not blanks surround or split it. "(+1)" is a bracket,
    // an operator and a number.
    EXPECT_EQ(describe(Lexer::tokenize("e.x(+) = m.x")), "W[e].[.]W[x]+[(+)]O[=]W[m].[.]W[x]");
    EXPECT_EQ(describe(Lexer::tokenize("e.x (+)")), "W[e].[.]W[x]+[(+)]");
    EXPECT_EQ(describe(Lexer::tokenize("e.x( + )")), "W[e].[.]W[x]+[(+)]");
    EXPECT_EQ(describe(Lexer::tokenize("(+1)")), "([(]O[+]N[1])[)]");
}

TEST(SqlLexer, MalformedTextRaisesOracleErrors) {
    struct Case {
        std::string text;
        int code;
    };
    // The NUL case is built with an explicit length so that the string keeps the embedded NUL and
    // the text after it.
    const Case cases[] = {
        {"select 'abc from dual", 1756},
        {"select q'[abc' from dual", 1756},
        {"select 1 /* never closed", 1742},
        {"select \"abc from dual", 1740},
        {"select \"\" from dual", 1741},
        {"select ? from dual", 911},
        {"select @x from dual", 911},
        {"select $x from dual", 911},
        {"select [x] from dual", 911},
        {"select `x` from dual", 911},
        {"select a | b from dual", 911},
        {"select a & b from dual", 911},
        {"select a % b from dual", 911},
        {"select : from dual", 911},
        {"select _x from dual", 911},
        {std::string("select 1\0 from dual", 19), 911},
        {"select (1 from dual", 907},
        {"select ((1) from dual", 907},
        {"select 1) from dual", 933},
        {"select case when a then b from dual", 905},
        {"select (case when a then b) from dual", 905},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorCode(c.text), c.code) << c.text;
}

TEST(SqlTokenTree, BracketsAndCaseBecomeNodes) {
    // The four top-level nodes are a, the bracket, CASE and end. The bracket's three kids include
    // the comma, and the CASE node holds the four items from WHEN to (y).
    Nodes n = TokenTree::build(Lexer::tokenize("a (b, (c)) CASE WHEN x THEN (y) END end"));
    ASSERT_EQ(n.size(), 4u);
    EXPECT_TRUE(n[1].isParen());
    ASSERT_EQ(n[1].kids.size(), 3u);
    EXPECT_TRUE(n[1].kids[2].isParen());
    EXPECT_EQ(n[2].kind, Node::Kind::Case);
    EXPECT_EQ(n[2].kids.size(), 4u);
    EXPECT_TRUE(n[3].isWord("END")); // an END without CASE is a plain word
}

TEST(SqlTokenTree, NestingIsBounded) {
    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    // Exactly maxDepth levels of brackets are accepted. One more level gives 933, the same code as
    // a stray ')'.
    EXPECT_EQ(errorCode(nested(TokenTree::maxDepth)), 0);
    EXPECT_EQ(errorCode(nested(TokenTree::maxDepth + 1)), 933);
    // Unclosed brackets give the depth error, not the 907 of an unclosed '(', so the depth limit
    // is hit first.
    EXPECT_EQ(errorCode(std::string(100000, '(')), 933);
}

} // namespace
