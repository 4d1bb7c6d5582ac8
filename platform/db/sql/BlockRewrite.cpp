/*
 * Turns an anonymous block into separate statements. split checks the BEGIN ... END; frame and
 * cuts the body at top-level semicolons. procedureCall turns a statement that is only a routine
 * name, with or without arguments, into a SELECT of that routine. Each shape split rejects raises
 * ORA-06550.
 */
#include "platform/db/sql/BlockRewrite.h"

#include "platform/db/SqliteExtension.h"
#include "platform/db/sql/NameRewrite.h"
#include "platform/db/sql/OracleErrors.h"

namespace zavra::db::sql {

namespace {
[[noreturn]] void unexpected() { raiseOracleError(6550, "PLS-00103: encontrado um símbolo inesperado no bloco"); }

// Wraps the token in a Node so the word test is the same as Node::isWord's.
bool isWord(const Token& t, const char* upper) {
    Node n;
    n.tok = t;
    return n.isWord(upper);
}
} // namespace

std::vector<std::vector<Token>> BlockRewrite::split(const std::vector<Token>& block) {
    const size_t n = block.size();
    // A block needs at least BEGIN, END and the final ";". The loop reads only the tokens between
    // BEGIN and END.
    if (n < 3 || !isWord(block[0], "BEGIN") || block[n - 1].kind != Token::Kind::Semicolon ||
        !isWord(block[n - 2], "END"))
        unexpected();
    std::vector<std::vector<Token>> steps;
    std::vector<Token> current;
    int depth = 0;
    for (size_t i = 1; i + 2 < n; ++i) {
        const Token& t = block[i];
        if (t.kind == Token::Kind::LParen)
            ++depth;
        else if (t.kind == Token::Kind::RParen)
            --depth;
        // A semicolon inside parentheses does not end a statement. An empty statement, as in ";;",
        // is an error.
        if (t.kind == Token::Kind::Semicolon && depth == 0) {
            if (current.empty())
                unexpected();
            steps.push_back(std::move(current));
            current.clear();
            continue;
        }
        // A statement that opens with a nested block, a declaration, a control keyword or a
        // handler is rejected.
        if (current.empty() && (isWord(t, "BEGIN") || isWord(t, "DECLARE") || isWord(t, "IF") || isWord(t, "LOOP") ||
                                isWord(t, "FOR") || isWord(t, "WHILE") || isWord(t, "EXCEPTION") || isWord(t, "END")))
            unexpected();
        current.push_back(t);
    }
    if (!current.empty() || steps.empty())
        unexpected(); // a statement without its ";", or an empty block
    for (auto& s : steps)
        s.front().lead.clear();
    return steps;
}

std::optional<Nodes> BlockRewrite::procedureCall(const Nodes& st, const Catalog& catalog, Dialect dialect) {
    size_t e = NameRewrite::chainEnd(st, 0);
    if (e == 0)
        unexpected();
    // Example: "DELETE FROM t" has a one-word chain with more nodes after it, so it gives nullopt.
    // "pkg.p(1)" and "p" are calls.
    const bool withArgs = e < st.size() && st[e].isParen();
    if (e + (withArgs ? 1 : 0) != st.size())
        return std::nullopt;
    std::vector<std::string> parts = NameRewrite::chainParts(st, 0, e);
    std::string name = NameRewrite::joinParts(parts, 0, parts.size());
    if (!catalog.isRoutine(name))
        raiseOracleError(6550, "PLS-00201: o identificador '" + name + "' deve ser declarado");
    Nodes call{makeWord("SELECT", "")};
    appendNodes(call, NameRewrite::routineName(name, dialect, " "));
    call.push_back(withArgs ? st[e] : makeParen({}));
    // The parenthesis loses its lead so the arguments follow the name directly.
    leadOf(call.back()).clear();
    return call;
}

} // namespace zavra::db::sql
