/*
 * Turns a failed SQLite call into a DatabaseError with an Oracle code and Portuguese text.
 * sqliteError first blanks the secrets out of the message and lets an "ORA-" message through with
 * its own number. It then matches the extended result code, where sqliteStatementKind's answer
 * picks the insert/update or parent/child wording, then the primary code, and for a plain
 * SQLITE_ERROR the English message text. Whatever is left becomes ORA-00600 quoting the message.
 */
#include "platform/db/SqliteErrors.h"

#include <sqlite3.h>

#include "platform/db/sql/OracleText.h"

#include <cctype>
#include <cstdlib>

namespace zavra::db {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// What follows "prefix" in the message, when the message has it.
bool after(std::string_view message, std::string_view prefix, std::string& rest) {
    // Finds the first occurrence anywhere, not only at the start, so a prefix inside a longer
    // message still matches; when the text is absent, rest is left untouched.
    const size_t at = message.find(prefix);
    if (at == std::string_view::npos)
        return false;
    rest = std::string(message.substr(at + prefix.size()));
    return true;
}

// An identifier as Oracle quotes it: "M"."CODIGO" for m.codigo.
std::string quotedIdentifier(std::string_view name) {
    // Upper-cases and quotes each dotted part separately, so m.codigo gives "M"."CODIGO".
    std::string out = "\"";
    for (char c : sql::upperAscii(name)) {
        if (c == '.')
            out += "\".\"";
        else
            out += c;
    }
    return out + "\"";
}

// Keeps only the part after the last dot, upper-cased, so "t.qtd" gives QTD; a name without a dot
// is upper-cased whole.
std::string lastPart(std::string_view dotted) {
    const size_t dot = dotted.rfind('.');
    return sql::upperAscii(dot == std::string_view::npos ? dotted : dotted.substr(dot + 1));
}

// The caller has checked the "ORA-" start; atoi stops at the colon, so "ORA-20001: texto" carries
// code 20001 and the whole message unchanged.
DatabaseError passThrough(const std::string& message) {
    // "ORA-20001: texto": the number after "ORA-".
    int code = std::atoi(message.c_str() + 4);
    return DatabaseError(message, code);
}

} // namespace

std::string hideSecrets(std::string message, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        // An empty secret would match at every position, so it is skipped.
        if (secret.empty())
            continue;
        // The search resumes just past the inserted "***", so the replacement is never scanned
        // again and every later occurrence is still blanked.
        for (size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at + 3))
            message.replace(at, secret.size(), "***");
    }
    return message;
}

SqliteStatementKind sqliteStatementKind(std::string_view sql) {
    size_t i = 0;
    while (i < sql.size()) {
        if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        } else if (startsWith(sql.substr(i), "/*")) {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (startsWith(sql.substr(i), "--")) {
            const size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else {
            break;
        }
    }
    size_t j = i;
    // The keyword is the run of letters only, so "SELECT*" still reads as SELECT, and "  -- note\n
    // with t as (...)" gives WITH, a Query.
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j])))
        ++j;
    const std::string word = sql::upperAscii(sql.substr(i, j - i));
    if (word == "SELECT" || word == "WITH" || word == "VALUES")
        return SqliteStatementKind::Query;
    if (word == "INSERT" || word == "REPLACE")
        return SqliteStatementKind::Insert;
    if (word == "UPDATE")
        return SqliteStatementKind::Update;
    if (word == "DELETE")
        return SqliteStatementKind::Delete;
    return SqliteStatementKind::Other;
}

DatabaseError sqliteError(int extendedCode, std::string_view rawMessage, SqliteStatementKind kind,
                          const std::vector<std::string>& secrets) {
    const std::string message = hideSecrets(std::string(rawMessage), secrets);
    if (startsWith(message, "ORA-"))
        return passThrough(message);

    std::string rest;
    // The extended code is checked first because the constraint kinds share one primary code. A
    // constraint kind not listed here has no case in the primary switch either and ends as
    // ORA-00600.
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return DatabaseError(1, "restrição exclusiva violada");
    case SQLITE_CONSTRAINT_NOTNULL:
        // The message names TABLE.COLUMN and only the column is shown; without the prefix, rest
        // stays empty and the quotes hold nothing.
        after(message, "NOT NULL constraint failed: ", rest);
        if (kind == SqliteStatementKind::Update)
            return DatabaseError(1407, "não é possível atualizar (\"" + lastPart(rest) + "\") para NULL");
        return DatabaseError(1400, "não é possível inserir NULL em (\"" + lastPart(rest) + "\")");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        // Deleting a row that children still reference gives ORA-02292; inserting or updating a
        // row whose parent is missing gives ORA-02291.
        if (kind == SqliteStatementKind::Delete)
            return DatabaseError(2292, "restrição de integridade violada - registro filho localizado");
        return DatabaseError(2291, "restrição de integridade violada - chave mãe não localizada");
    case SQLITE_CONSTRAINT_CHECK:
        if (after(message, "CHECK constraint failed: ", rest))
            return DatabaseError(2290, "restrição de verificação (" + sql::upperAscii(rest) + ") violada");
        return DatabaseError(2290, "restrição de verificação violada");
    default:
        break;
    }

    // Masking with 0xff gives the primary result code, so every extended variant of SQLITE_BUSY
    // maps to ORA-00054.
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError(54, "o recurso está ocupado e foi obtido com NOWAIT especificado ou o tempo limite expirou");
    case SQLITE_MISMATCH:
        return DatabaseError(1722, "número inválido");
    case SQLITE_INTERRUPT:
        return DatabaseError(1013, "o usuário solicitou o cancelamento da operação atual");
    case SQLITE_READONLY:
        return DatabaseError(16000, "banco de dados aberto para acesso somente leitura");
    case SQLITE_ERROR:
        if (after(message, "no such table: ", rest) || after(message, "no such view: ", rest))
            return DatabaseError(942, "a tabela ou visão não existe");
        if (after(message, "no such column: ", rest) || after(message, "no such function: ", rest))
            return DatabaseError(904, quotedIdentifier(rest) + ": identificador inválido");
        if (startsWith(message, "wrong number of arguments to function"))
            return DatabaseError(909, "número inválido de argumentos");
        if (after(message, "ambiguous column name: ", rest))
            return DatabaseError(918, "coluna definida de maneira ambígua");
        if (startsWith(message, "misuse of aggregate"))
            return DatabaseError(934, "a função de grupo não é permitida aqui");
        if (message.find(" already exists") != std::string::npos)
            return DatabaseError(955, "o nome já está sendo usado por um objeto existente");
        // SQLite words this error in two ways: "table T has 3 columns but 2 values were supplied"
        // and "2 values for 3 columns".
        if (message.find("values were supplied") != std::string::npos ||
            message.find(" values for ") != std::string::npos) {
            // "table T has 3 columns but 2 values were supplied", "2 values for 3 columns"
            int values = 0, columns = 0;
            if (message.find(" values for ") != std::string::npos) {
                // The value count opens the message and the column count follows the 12 characters
                // of " values for ", so "2 values for 3 columns" gives 2 and 3 and ORA-00947.
                values = std::atoi(message.c_str());
                columns = std::atoi(message.c_str() + message.find(" values for ") + 12);
            } else if (after(message, " has ", rest)) {
                columns = std::atoi(rest.c_str());
                const size_t but = rest.find(" but ");
                values = but == std::string::npos ? 0 : std::atoi(rest.c_str() + but + 5);
            }
            if (values > columns)
                return DatabaseError(913, "valores demais");
            return DatabaseError(947, "não há valores suficientes");
        }
        if (message.find("syntax error") != std::string::npos || message.find("unrecognized token") != std::string::npos)
            return DatabaseError(933, "o comando SQL não foi encerrado adequadamente");
        if (message.find("incomplete input") != std::string::npos)
            return DatabaseError(900, "instrução SQL inválida");
        break;
    default:
        break;
    }
    // Any other failure keeps SQLite's message, secrets already blanked, inside the ORA-00600
    // text.
    return DatabaseError(600, "código de erro interno, argumentos: [" + message + "]");
}

} // namespace zavra::db
