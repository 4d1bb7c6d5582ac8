// Session routines: the current company, the connected user, language settings, roles and the
// rights tables behind company and window permissions. docs/server.md defines each routine.
#include "server/PasswordHash.h"
#include "server/RoutineStatements.h"
#include "server/RoutineSupport.h"
#include "server/Routines.h"

#include <cmath>
#include <cstdio>

namespace zavra::server {

using namespace routine;

namespace {

std::string codeText(double code) {
    char buf[64];
    if (std::floor(code) == code && std::fabs(code) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(code));
    else
        std::snprintf(buf, sizeof buf, "%g", code);
    return buf;
}

bool companyAllowed(ConnectionState& s, double company) {
    StatementUse q(s, sql::kCompanyAllowed);
    q.bind(1, s.userName());
    q.bind(2, company);
    return q.step();
}

// ZAVRA.PKG_ZAVRA.SET_EMPRESA(company): 0 or NULL clears it; any other code must be a company
// the connected user may see.
void setEmpresa(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    const double company = number(a[0]).value_or(0);
    if (company != 0) {
        StatementUse exists(s, sql::kCompanyExists);
        exists.bind(1, company);
        if (!exists.step())
            throw db::DatabaseError(20002, "Empresa " + codeText(company) + " não cadastrada.");
        if (!companyAllowed(s, company))
            throw db::DatabaseError(20003, "O usuário " + s.userName() + " não tem permissão para acessar a empresa "
                                               + codeText(company) + ".");
    }
    s.setCompany(company);
    sqlite3_result_null(ctx);
}

// ZAVRA.PKG_ZAVRA.GET_EMPRESA
void getEmpresa(ConnectionState& s, sqlite3_context* ctx, int, Args) { resultNumber(ctx, s.company()); }

// ZAVRA.PERMISSAO_EMPRESA(company): 1 when the connected user may see the company, else 0.
void permissaoEmpresa(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto company = number(a[0]);
    sqlite3_result_int(ctx, company && companyAllowed(s, *company) ? 1 : 0);
}

// ZAVRA.PKG_ZAVRA.VERIFICA_PERMISSAO(action, window): 1 when the connected user has the right.
void verificaPermissao(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto action = text(a[0]);
    auto window = text(a[1]);
    if (!action || !window)
        return sqlite3_result_int(ctx, 0);
    StatementUse q(s, sql::kWindowAllowed);
    q.bind(1, s.userName());
    q.bind(2, *window);
    q.bind(3, *action);
    sqlite3_result_int(ctx, q.step() ? 1 : 0);
}

// USER
void user(ConnectionState& s, sqlite3_context* ctx, int, Args) {
    if (s.userName().empty())
        return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, s.userName().c_str(), -1, SQLITE_TRANSIENT);
}

// ZAVRA.SET_NLS_PARAMETERS: the session's language settings, as the system's clients expect them.
void setNlsParameters(ConnectionState& s, sqlite3_context* ctx, int, Args) {
    auto& nls = s.nlsParameters();
    nls["NLS_LANGUAGE"] = "BRAZILIAN PORTUGUESE";
    nls["NLS_TERRITORY"] = "BRAZIL";
    nls["NLS_DATE_FORMAT"] = "DD/MM/YYYY";
    nls["NLS_NUMERIC_CHARACTERS"] = ",.";
    nls["NLS_SORT"] = "BINARY";
    sqlite3_result_null(ctx);
}

// ZAVRA.PKG_ZAVRA.NLS_PARAMETRO(name): the session's value of a language setting, NULL when unset.
void nlsParametro(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto name = text(a[0]);
    if (!name)
        return sqlite3_result_null(ctx);
    auto it = s.nlsParameters().find(upperAscii(*name));
    if (it == s.nlsParameters().end())
        return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, it->second.c_str(), -1, SQLITE_TRANSIENT);
}

// SET_ROLE(role, password): enables the role when the password derives its stored hash. The
// password is never part of a message.
void setRole(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    const std::string role = upperAscii(text(a[0]).value_or(""));
    const std::string password = text(a[1]).value_or("");
    PasswordHash::Record record;
    bool found = false;
    {
        StatementUse q(s, sql::kRole);
        q.bind(1, role);
        if (q.step()) {
            found = true;
            record.saltHex = q.text(0);
            record.hashHex = q.text(1);
            record.iterations = static_cast<int>(q.real(2));
        }
    }
    if (!found)
        throw db::DatabaseError(1919, "a função '" + role + "' não existe");
    if (password.empty() || !PasswordHash::verify(password, record))
        throw db::DatabaseError(1979, "senha ausente ou inválida para a função '" + role + "'");
    s.enableRole(role);
    sqlite3_result_null(ctx);
}

// ZAVRA.PKG_ZAVRA.PAPEL_HABILITADO(role): 1 when SET_ROLE enabled the role in this session.
void papelHabilitado(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    auto role = text(a[0]);
    sqlite3_result_int(ctx, role && s.isRoleEnabled(upperAscii(*role)) ? 1 : 0);
}

} // namespace

void registerSessionRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state) {
    define(db, state, "ZAVRA__PKG_ZAVRA__SET_EMPRESA", 1, setEmpresa);
    define(db, state, "ZAVRA__PKG_ZAVRA__GET_EMPRESA", 0, getEmpresa);
    define(db, state, "ZAVRA__PERMISSAO_EMPRESA", 1, permissaoEmpresa);
    define(db, state, "ZAVRA__PKG_ZAVRA__VERIFICA_PERMISSAO", 2, verificaPermissao);
    define(db, state, "ZAVRA__SET_NLS_PARAMETERS", 0, setNlsParameters);
    define(db, state, "ZAVRA__PKG_ZAVRA__NLS_PARAMETRO", 1, nlsParametro);
    define(db, state, "ZAVRA__PKG_ZAVRA__PAPEL_HABILITADO", 1, papelHabilitado);
    define(db, state, "USER", 0, user);
    define(db, state, "SET_ROLE", 2, setRole);
}

} // namespace zavra::server
