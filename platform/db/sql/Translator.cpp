// The pipeline: Lexer -> (block or role statement split) -> TokenTree -> StatementRewriter (clause
// order, select list, names, literals, outer joins, concatenation) -> Emitter. The dialect picks
// the steps' own variants where the two servers differ.
#include "platform/db/sql/Translator.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteExtension.h"
#include "platform/db/sql/BlockRewrite.h"
#include "platform/db/sql/Emitter.h"
#include "platform/db/sql/Lexer.h"
#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/SetRoleRewrite.h"
#include "platform/db/sql/StatementRewriter.h"
#include "platform/db/sql/TokenTree.h"

#include <algorithm>

namespace zavra::db::sql {

bool Catalog::isRoutine(const std::string& upperDottedName) const {
    return zavra::db::isRegisteredRoutine(upperDottedName);
}

namespace {

// Builds a throwaway Node so the comparison is the same one Node::isWord uses elsewhere; an empty
// list is never a match.
bool firstWordIs(const std::vector<Token>& tokens, const char* upper) {
    if (tokens.empty())
        return false;
    Node n;
    n.tok = tokens.front();
    return n.isWord(upper);
}

// One SQL statement (no ";" allowed: Oracle rejects it, and SQLite would run what follows it).
TranslatedStatement statement(std::vector<Token> tokens, const Catalog& catalog, Dialect dialect, Translation* whole) {
    // Every token is checked, so a ";" anywhere, even a trailing one, raises ORA-00911 before any
    // tree is built.
    for (const Token& t : tokens)
        if (t.kind == Token::Kind::Semicolon)
            raiseOracleError(911);
    Nodes nodes = TokenTree::build(std::move(tokens));
    StatementRewriter rewriter(catalog, dialect);
    StatementRewriter::Result r = rewriter.rewrite(nodes);
    TranslatedStatement out = Emitter::emit(nodes, dialect);
    out.returnsRows = r.returnsRows;
    // Only translate() passes a Translation, so a block's steps never set column names.
    if (whole)
        whole->columnNames = std::move(r.columnNames);
    return out;
}

// Each step from BlockRewrite::split becomes zero or one statement, in order. A lone NULL is
// skipped, a SELECT or WITH is rejected because it has no INTO, data and transaction statements go
// through statement(), and anything else must read as a procedure call.
Translation block(const std::vector<Token>& tokens, const Catalog& catalog, Dialect dialect) {
    Translation t;
    for (std::vector<Token>& step : BlockRewrite::split(tokens)) {
        if (firstWordIs(step, "NULL") && step.size() == 1)
            continue;
        if (firstWordIs(step, "SELECT") || firstWordIs(step, "WITH"))
            raiseOracleError(6550, "PLS-00428: uma cláusula INTO é esperada nesta instrução SELECT");
        if (firstWordIs(step, "INSERT") || firstWordIs(step, "UPDATE") || firstWordIs(step, "DELETE") ||
            firstWordIs(step, "COMMIT") || firstWordIs(step, "ROLLBACK") || firstWordIs(step, "SAVEPOINT")) {
            t.statements.push_back(statement(std::move(step), catalog, dialect, nullptr));
            continue;
        }
        Nodes nodes = TokenTree::build(std::move(step));
        std::optional<Nodes> call = BlockRewrite::procedureCall(nodes, catalog, dialect);
        // procedureCall gives nothing for a step it cannot read as a call, and the step then
        // raises PLS-00103.
        if (!call)
            raiseOracleError(6550, "PLS-00103: encontrado um símbolo inesperado no bloco");
        // Only the kids of the call's last node go through the expression steps; the rest is
        // emitted as procedureCall built it.
        StatementRewriter(catalog, dialect).expression(call->back().kids);
        // The emitted step keeps returnsRows false.
        t.statements.push_back(Emitter::emit(*call, dialect));
    }
    return t;
}

} // namespace

// Routes by the first word: BEGIN makes a block, DECLARE is refused, SET goes to the role rewrite
// with no column names, and anything else is one plain statement. An empty token list raises
// ORA-00900.
Translation translate(std::string_view oracleText, const Catalog& catalog, Dialect dialect) {
    std::vector<Token> tokens = Lexer::tokenize(oracleText);
    if (tokens.empty())
        raiseOracleError(900);
    if (firstWordIs(tokens, "BEGIN"))
        return block(tokens, catalog, dialect);
    if (firstWordIs(tokens, "DECLARE"))
        raiseOracleError(6550, "PLS-00103: blocos com declarações não são suportados");
    Translation t;
    if (firstWordIs(tokens, "SET")) {
        t.statements.push_back(SetRoleRewrite::apply(tokens, dialect));
        return t;
    }
    t.statements.push_back(statement(std::move(tokens), catalog, dialect, &t));
    return t;
}

// True as soon as any one step returns rows.
bool returnsRows(const Translation& translation) {
    return std::any_of(translation.statements.begin(), translation.statements.end(),
                       [](const TranslatedStatement& s) { return s.returnsRows; });
}

// Collects names across all statements in order of first use and drops repeats. For example, :A,
// :B, :A gives ["A", "B"]. Parameters that carry a literal are skipped.
std::vector<std::string> parameterNames(const Translation& translation) {
    std::vector<std::string> names;
    for (const auto& statement : translation.statements)
        for (const auto& p : statement.params)
            if (!p.literal && std::find(names.begin(), names.end(), p.name) == names.end())
                names.push_back(p.name);
    return names;
}

} // namespace zavra::db::sql
