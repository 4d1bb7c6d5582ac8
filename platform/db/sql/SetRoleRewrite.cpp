/*
 * Checks the tokens against SET ROLE name [IDENTIFIED BY password] and builds a SELECT calling
 * SET_ROLE, which Emitter::emit turns into the statement. The role goes in as a string literal,
 * through upperWord when unquoted. The password, if any, goes in as the PASSWORD bind carrying the
 * text in its literal; otherwise NULL is passed.
 */
#include "platform/db/sql/SetRoleRewrite.h"

#include "platform/db/sql/Emitter.h"
#include "platform/db/sql/Node.h"
#include "platform/db/sql/OracleErrors.h"

namespace zavra::db::sql {

namespace {
// Wraps the token in a Node to reuse Node::isWord.
bool isWord(const Token& t, const char* upper) {
    Node n;
    n.tok = t;
    return n.isWord(upper);
}
} // namespace

TranslatedStatement SetRoleRewrite::apply(const std::vector<Token>& t, Dialect dialect) {
    if (t.size() < 3 || !isWord(t[0], "SET") || !isWord(t[1], "ROLE"))
        raiseOracleError(900);
    const Token& role = t[2];
    if (role.kind != Token::Kind::Word && role.kind != Token::Kind::Quoted)
        raiseOracleError(933);
    std::string roleName = role.kind == Token::Kind::Word ? upperWord(role.text) : role.text;

    Node password = makeWord("NULL", "");
    if (t.size() > 3) {
        if (t.size() < 6 || !isWord(t[3], "IDENTIFIED") || !isWord(t[4], "BY"))
            raiseOracleError(933);
        // The password is one word as Oracle reads it; a password starting with a digit comes out
        // of the lexer as a number glued to a word, so glue the pieces back.
        std::string secret;
        size_t i = 5;
        if (t[i].kind == Token::Kind::Quoted) {
            secret = t[i++].text;
        } else {
            // The first piece may follow a blank, but later ones must touch it: "BY 12ab" lexes as
            // 12 and ab and gives 12ab. Left-over tokens or an empty password raise ORA-00988.
            while (i < t.size() && (i == 5 || t[i].lead.empty()) &&
                   (t[i].kind == Token::Kind::Word || t[i].kind == Token::Kind::Number))
                secret += t[i++].text;
        }
        if (secret.empty() || i != t.size())
            raiseOracleError(988, "senha ausente ou inválida");
        password = makeLeaf(Token::Kind::Bind, "PASSWORD", "");
        password.tok.literal = secret;
    }
    Nodes st{makeWord("SELECT", "")};
    if (dialect == Dialect::PostgreSQL)
        appendNodes(st, {makeLeaf(Token::Kind::Quoted, "ZAVRA"), makeLeaf(Token::Kind::Dot, ".", "")});
    Nodes call = makeCall("SET_ROLE", {{makeLeaf(Token::Kind::String, roleName, "")}, {password}},
                          dialect == Dialect::PostgreSQL ? "" : " ");
    // On PostgreSQL the call's name becomes the quoted SET_ROLE without a lead, so it follows the
    // "ZAVRA" qualifier and its dot directly.
    if (dialect == Dialect::PostgreSQL)
        call.front() = makeLeaf(Token::Kind::Quoted, "SET_ROLE", "");
    st.insert(st.end(), call.begin(), call.end());
    TranslatedStatement out = Emitter::emit(st, dialect);
    // The statement is marked secret only when a password was given.
    out.secret = password.tok.literal.has_value();
    return out;
}

} // namespace zavra::db::sql
