/*
 * Turns a PostgreSQL failure (its SQLSTATE, message, column and constraint fields) into the
 * DatabaseError the Oracle dialect expects, with an ORA number and a Portuguese text.
 * postgresError hides the secrets first and then tries its cases in order. A message that already
 * begins with "ORA-" keeps its own number. A missing state, or one that means the link failed,
 * becomes ORA-03113. Known states map to their Oracle errors, and anything unmatched becomes
 * ORA-00600 carrying the state and message. The helpers above it pull names and limits out of the
 * server's English messages and the schema's constraint names.
 */
#include "platform/db/PostgresErrors.h"

#include "platform/db/sql/OracleText.h"

#include <cctype>
#include <cstdlib>

namespace zavra::db {

namespace {

// substr clamps to the string's size, so a string shorter than the prefix just compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The text between the first pair of double quotes after `from`, or nothing.
std::string quoted(std::string_view message, size_t from = 0) {
    // For `column "x" does not exist` this returns x. An unclosed quote gives an empty string, as
    // no quote does.
    const size_t open = message.find('"', from);
    if (open == std::string_view::npos)
        return {};
    const size_t close = message.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(message.substr(open + 1, close - open - 1));
}

// An identifier as Oracle quotes it: "M"."CODIGO" for M.CODIGO or "M"."CODIGO" (already quoted
// parts keep their case, bare ones are upper case as the dialect writes them).
std::string oracleIdentifier(std::string_view name) {
    // Every character is upper-cased and every quote dropped, and each dot closes one quoted part
    // and opens the next: m.codigo gives "M"."CODIGO".
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            continue;
        out += c == '.' ? std::string("\".\"") : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out + "\"";
}

// The name PostgreSQL puts in "column X does not exist" / "function x(...) does not exist".
std::string missingName(std::string_view message, std::string_view what) {
    // With what = "function ", "function foo(integer) does not exist" gives foo, as the argument
    // list is cut at the first '('. Quotes the server put around a column name stay here and are
    // dropped later by oracleIdentifier.
    if (!startsWith(message, what))
        return {};
    std::string_view rest = message.substr(what.size());
    const size_t end = rest.find(" does not exist");
    if (end == std::string_view::npos)
        return {};
    rest = rest.substr(0, end);
    if (const size_t paren = rest.find('('); paren != std::string_view::npos)
        rest = rest.substr(0, paren);
    return std::string(rest);
}

// A varchar column's length check, named LEN$<COLUMN>$<n> by the schema.
bool lengthCheck(const std::string& constraint, std::string& column, int& maximum) {
    // LEN$NOME$40 gives column NOME and maximum 40, since the last '$' is at 8. "LEN$5" and
    // "LEN$$5" fail the dollar <= 4 test (no column), and a non-numeric or zero tail fails the
    // maximum > 0 test.
    if (!startsWith(constraint, "LEN$"))
        return false;
    const size_t dollar = constraint.rfind('$');
    if (dollar <= 4)
        return false;
    column = constraint.substr(4, dollar - 4);
    maximum = std::atoi(constraint.c_str() + dollar + 1);
    return maximum > 0;
}

// atoi reads the digits after "ORA-": "ORA-20001: ..." gives number 20001, and the whole message
// stays as the text.
DatabaseError passThrough(const std::string& message) { return DatabaseError(message, std::atoi(message.c_str() + 4)); }

DatabaseError internal(const PostgresFailure& f, const std::string& message) {
    // 600 is ORA-00600; the state and the message travel in its brackets so nothing of the failure
    // is lost.
    return DatabaseError(600, "código de erro interno, argumentos: [" + f.sqlState + "], [" + message + "]");
}

} // namespace

DatabaseError lostConnectionError() { return DatabaseError(3113, "fim de arquivo no canal de comunicação"); }

DatabaseError notConnectedError() { return DatabaseError(3114, "não conectado ao ORACLE"); }

DatabaseError postgresError(const PostgresFailure& f, SqliteStatementKind kind, const std::vector<std::string>& secrets) {
    // Secrets are removed before any test or copy, so none of the texts built below can carry
    // them.
    const std::string message = hideSecrets(f.message, secrets);
    if (startsWith(message, "ORA-"))
        return passThrough(message);
    const std::string& state = f.sqlState;
    // No state at all is handled the same as class 08, which means the link to the server failed.
    if (state.empty() || startsWith(state, "08"))
        return lostConnectionError();
    if (startsWith(state, "57P0")) // the server is shutting down or ended this session
        return lostConnectionError();

    if (state == "23505")
        return DatabaseError(1, "restrição exclusiva violada");
    if (state == "23503") {
        // Deleting (or changing the key of) a referenced row, or a row whose parent is missing.
        const bool child = kind == SqliteStatementKind::Delete || startsWith(message, "update or delete on table");
        if (child)
            return DatabaseError(2292, "restrição de integridade violada - registro filho localizado");
        return DatabaseError(2291, "restrição de integridade violada - chave mãe não localizada");
    }
    if (state == "23502") {
        // The column comes from the failure's own field when present, else from the first quoted
        // name in the message.
        std::string column = f.column.empty() ? quoted(message) : f.column;
        column = sql::upperAscii(column);
        // Only an UPDATE reports 1407; an insert and any other kind report 1400.
        if (kind == SqliteStatementKind::Update)
            return DatabaseError(1407, "não é possível atualizar (\"" + column + "\") para NULL");
        return DatabaseError(1400, "não é possível inserir NULL em (\"" + column + "\")");
    }
    if (state == "23514") {
        std::string column;
        int maximum = 0;
        // A LEN$ check reads as a length error: LEN$NOME$40 gives 12899 with "NOME" (máximo: 40).
        // Other named checks give 2290 with the upper-cased name.
        if (lengthCheck(f.constraint, column, maximum))
            return DatabaseError(12899, "valor muito grande para a coluna \"" + column + "\" (máximo: " +
                                            std::to_string(maximum) + ")");
        if (!f.constraint.empty())
            return DatabaseError(2290, "restrição de verificação (" + sql::upperAscii(f.constraint) + ") violada");
        return DatabaseError(2290, "restrição de verificação violada");
    }
    // Here the server names no constraint, so the text carries no column or limit.
    if (state == "22001") // a value longer than a varchar(n) column
        return DatabaseError(12899, "valor muito grande para a coluna");
    if (state == "22012")
        return DatabaseError(1476, "o divisor é igual a zero");
    if (state == "21000")
        return DatabaseError(1427, "a subconsulta de uma única linha retorna mais de uma linha");
    if (state == "42P01")
        return DatabaseError(942, "a tabela ou visão não existe");
    if (state == "42703") {
        // "column m.codigo does not exist" gives 904 with "M"."CODIGO".
        const std::string name = missingName(message, "column ");
        if (!name.empty())
            return DatabaseError(904, oracleIdentifier(name) + ": identificador inválido");
        return DatabaseError(904, "identificador inválido");
    }
    if (state == "42883") {
        const std::string name = missingName(message, "function ");
        if (!name.empty())
            return DatabaseError(904, oracleIdentifier(name) + ": identificador inválido");
        // A missing operator carries no name to show, so it reads as a type mismatch.
        if (startsWith(message, "operator does not exist"))
            return DatabaseError(932, "tipos de dados inconsistentes");
        return DatabaseError(904, "identificador inválido");
    }
    if (state == "42804")
        return DatabaseError(932, "tipos de dados inconsistentes");
    if (state == "42601") {
        // Too many or too few INSERT values are told apart only by the message text; any other
        // syntax error gives 933.
        if (message.find("more expressions than target columns") != std::string::npos)
            return DatabaseError(913, "valores demais");
        if (message.find("more target columns than expressions") != std::string::npos)
            return DatabaseError(947, "não há valores suficientes");
        return DatabaseError(933, "o comando SQL não foi encerrado adequadamente");
    }
    if (state == "42702")
        return DatabaseError(918, "coluna definida de maneira ambígua");
    if (state == "42803")
        return DatabaseError(979, "não é uma expressão GROUP BY");
    if (state == "42P07" || state == "42710" || state == "42723")
        return DatabaseError(955, "o nome já está sendo usado por um objeto existente");
    if (state == "42501")
        return DatabaseError(1031, "privilégios insuficientes");
    if (state == "22P02")
        return DatabaseError(1722, "número inválido");
    if (state == "22003")
        return DatabaseError(1426, "estouro numérico");
    if (state == "22007")
        return DatabaseError(1861, "literal não corresponde à string de formato");
    if (state == "22008") // a day the month lacks ("2023-02-29"), a day or month beyond any
        return DatabaseError(1839, "data inválida para o mês especificado");
    if (state == "55P03")
        return DatabaseError(54, "o recurso está ocupado e foi obtido com NOWAIT especificado ou o tempo limite expirou");
    if (state == "40P01")
        return DatabaseError(60, "conflito detectado ao aguardar recurso");
    if (state == "40001")
        return DatabaseError(8177, "não é possível serializar o acesso para esta transação");
    if (state == "57014")
        return DatabaseError(1013, "o usuário solicitou o cancelamento da operação atual");
    // Only the currval case of this broad state is mapped; the sequence name comes from the
    // message's quotes, upper-cased.
    if (state == "55000" && startsWith(message, "currval of sequence")) {
        const std::string name = sql::upperAscii(quoted(message));
        return DatabaseError(8002, "a seqüência " + name + ".CURRVAL ainda não foi definida nesta sessão");
    }
    if (state == "25006")
        return DatabaseError(16000, "banco de dados aberto para acesso somente leitura");
    if (state == "28P01" || state == "28000")
        return DatabaseError(1017, "nome do usuário/senha inválido; logon negado");
    // Any state not matched above ends here as ORA-00600.
    return internal(f, message);
}

} // namespace zavra::db
