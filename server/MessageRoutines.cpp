// ZAVRA.PKG_ERRO.MENSAGEM_ERRO: the message the user sees for a server error text, from the table
// ERRO_MENSAGEM. docs/server.md gives the rule.
#include "server/RoutineStatements.h"
#include "server/RoutineSupport.h"
#include "server/Routines.h"

namespace zavra::server {

using namespace routine;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

void mensagemErro(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto original = text(a[0]);
    if (!original)
        return sqlite3_result_null(ctx);
    const std::string& t = *original;
    // The first "ORA-NNNNN" in the text names the error; the rest of its line is the server's detail.
    size_t at = 0;
    while ((at = t.find("ORA-", at)) != std::string::npos) {
        if (at + 9 <= t.size() && isDigit(t[at + 4]) && isDigit(t[at + 5]) && isDigit(t[at + 6]) && isDigit(t[at + 7])
            && isDigit(t[at + 8]))
            break;
        at += 4;
    }
    auto keep = [&] { sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT); };
    if (at == std::string::npos)
        return keep();
    const std::string code = t.substr(at, 9);
    size_t lineEnd = t.find('\n', at);
    std::string line = t.substr(at + 9, lineEnd == std::string::npos ? std::string::npos : lineEnd - at - 9);
    if (!line.empty() && line[0] == ':')
        line.erase(0, 1);
    line = trim(line);
    const int number = std::stoi(t.substr(at + 4, 5));
    if (number >= 20000 && number <= 20999) {
        // An application error raised by a server routine is already written for the user.
        if (line.empty())
            return keep();
        return sqlite3_result_text(ctx, line.c_str(), -1, SQLITE_TRANSIENT);
    }
    StatementUse q(s, sql::kErrorMessage);
    q.bind(1, code);
    if (!q.step())
        return keep();
    std::string message = q.text(0);
    // A message with detail names the object the server named in double quotes.
    size_t open = line.find('"');
    size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (!q.isNull(1) && close != std::string::npos) {
        std::string detail = q.text(1);
        const std::string name = line.substr(open + 1, close - open - 1);
        size_t p = detail.find("%1");
        if (p != std::string::npos)
            detail.replace(p, 2, name);
        message = detail;
    }
    sqlite3_result_text(ctx, message.c_str(), -1, SQLITE_TRANSIENT);
}

} // namespace

void registerMessageRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state) {
    define(db, state, "ZAVRA__PKG_ERRO__MENSAGEM_ERRO", 1, mensagemErro);
}

} // namespace zavra::server
