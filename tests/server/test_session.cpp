// The session: rows of zavra_session, the current company and the user are private to each
// connection; companies and windows are reached by right only; roles need their password. On the
// file and on PostgreSQL with the same rows (there each user is a login role).
#include "BackendSupport.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::test::Backend;
using zavra::server::test::Backends;
using zavra::server::test::Session;

namespace {

// Every test runs once per backend against the same rows. Company 2 is allowed only to CONSULTA.
// ZAVRA holds "*" for every window and action. CONSULTA may only print one report but may do
// anything on TF_Outra. When the backend cannot be opened, the test is skipped.
class SessionState : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        f.basics();
        f.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA EMPRESA S.A."}});
        f.insert("USUARIO_EMPRESA", {{"USUARIO", "CONSULTA"}, {"CODIGO_EMPRESA", 2}});
        f.insert("PERMISSAO_USUARIO", {{"USUARIO", "ZAVRA"}, {"NOME_TELA", "*"}, {"ACAO", "*"}});
        f.insert("PERMISSAO_USUARIO", {{"USUARIO", "CONSULTA"}, {"NOME_TELA", "TF_Rel_Solicitacao_Material_Compra"}, {"ACAO", "print"}});
        f.insert("PERMISSAO_USUARIO", {{"USUARIO", "CONSULTA"}, {"NOME_TELA", "TF_Outra"}, {"ACAO", "*"}});
        if (!on.open(GetParam(), f))
            GTEST_SKIP() << zavra::server::test::kNoPostgres;
    }
    // SET_ROLE is a routine of schema ZAVRA on PostgreSQL, a function of the connection on the file.
    std::string setRole(const Session& s, const char* role, std::optional<std::string> password) {
        // The password is passed as an optional, so a missing password travels as a separate case
        // from an empty string.
        return s.call(GetParam() == Backend::Postgres ? "ZAVRA.SET_ROLE" : "SET_ROLE", {std::string(role), password});
    }
    Fixture f;
    Backends on;
};

// Both connections use the same user, so the privacy checked here is per connection, not per user.
// b's DELETE and a's UPDATE must each touch only their own rows.
TEST_P(SessionState, SessionRowsArePrivateToEachConnection) {
    Session a = on.connect("ZAVRA");
    Session b = on.connect("ZAVRA");
    ASSERT_EQ(a.run("INSERT INTO \"ZAVRA_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ('*BDE*LANGUAGE', '1', 1)"), "");
    EXPECT_EQ(b.number("COUNT(*) FROM \"ZAVRA_SESSION\""), 0.0);
    ASSERT_EQ(b.run("INSERT INTO \"ZAVRA_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ('*BDE*LANGUAGE', '2', 2)"), "");
    ASSERT_EQ(b.run("DELETE FROM \"ZAVRA_SESSION\" WHERE \"NAME\" LIKE '*BDE*%'"), "");
    EXPECT_EQ(a.number("COUNT(*) FROM \"ZAVRA_SESSION\""), 1.0);
    EXPECT_EQ(a.text("\"C_VALUE\" FROM \"ZAVRA_SESSION\""), "1");
    ASSERT_EQ(a.run("UPDATE \"ZAVRA_SESSION\" SET \"C_VALUE\" = 'X'"), "");
    EXPECT_EQ(b.number("COUNT(*) FROM \"ZAVRA_SESSION\""), 0.0);
}

TEST_P(SessionState, CurrentCompanyIsPrivateAndStartsAtZero) {
    Session a = on.connect("ZAVRA");
    Session b = on.connect("ZAVRA");
    EXPECT_EQ(a.number("ZAVRA.PKG_ZAVRA.GET_EMPRESA()"), 0.0);
    // 1.0 is accepted as company 1. Setting 0 or NULL both return GET_EMPRESA to 0.
    ASSERT_EQ(a.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(1.0)"), "");
    EXPECT_EQ(a.number("ZAVRA.PKG_ZAVRA.GET_EMPRESA()"), 1.0);
    EXPECT_EQ(b.number("ZAVRA.PKG_ZAVRA.GET_EMPRESA()"), 0.0);
    ASSERT_EQ(a.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(0)"), "");
    EXPECT_EQ(a.number("ZAVRA.PKG_ZAVRA.GET_EMPRESA()"), 0.0);
    ASSERT_EQ(a.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(1)"), "");
    ASSERT_EQ(a.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(NULL)"), ""); // NULL clears it too
    EXPECT_EQ(a.number("ZAVRA.PKG_ZAVRA.GET_EMPRESA()"), 0.0);
}

TEST_P(SessionState, CompanyMustExistAndBeAllowedToTheUser) {
    Session zavra = on.connect("zavra"); // user names are upper case, whatever was given
    Session consulta = on.connect("CONSULTA");
    ASSERT_EQ(zavra.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(1)"), "");
    // Company 99 does not exist, and company 2 exists but is not allowed to ZAVRA. The second
    // message names the user in upper case even though the connection was opened as "zavra".
    std::string missing = zavra.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(99)");
    EXPECT_EQ(missing, "ORA-20002: Empresa 99 não cadastrada.");
    std::string refused = zavra.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(2)");
    EXPECT_EQ(refused, "ORA-20003: O usuário ZAVRA não tem permissão para acessar a empresa 2.");
    // Both refused calls leave the previously set company in place.
    EXPECT_EQ(zavra.number("ZAVRA.PKG_ZAVRA.GET_EMPRESA()"), 1.0); // unchanged
    EXPECT_EQ(consulta.run("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(2)"), "");

    // PERMISSAO_EMPRESA answers 1 or 0 without changing the current company. A NULL company
    // answers 0.
    EXPECT_EQ(zavra.number("ZAVRA.PERMISSAO_EMPRESA(1)"), 1.0);
    EXPECT_EQ(zavra.number("ZAVRA.PERMISSAO_EMPRESA(2)"), 0.0);
    EXPECT_EQ(consulta.number("ZAVRA.PERMISSAO_EMPRESA(1)"), 0.0);
    EXPECT_EQ(consulta.number("ZAVRA.PERMISSAO_EMPRESA(NULL)"), 0.0);
}

TEST_P(SessionState, LanguageSettingsAreSetForTheSession) {
    Session a = on.connect("ZAVRA");
    Session b = on.connect("ZAVRA");
    // Before SET_NLS_PARAMETERS the setting has no value at all, not an empty text.
    EXPECT_FALSE(a.text("ZAVRA.PKG_ZAVRA.NLS_PARAMETRO('NLS_DATE_FORMAT')"));
    ASSERT_EQ(a.run("SELECT ZAVRA.SET_NLS_PARAMETERS()"), "");
    // Parameter names are looked up without regard to case. An unknown name yields no value, and
    // b, which never called the setter, still has none.
    EXPECT_EQ(a.text("ZAVRA.PKG_ZAVRA.NLS_PARAMETRO('nls_date_format')"), "DD/MM/YYYY");
    EXPECT_EQ(a.text("ZAVRA.PKG_ZAVRA.NLS_PARAMETRO('NLS_NUMERIC_CHARACTERS')"), ",.");
    EXPECT_EQ(a.text("ZAVRA.PKG_ZAVRA.NLS_PARAMETRO('NLS_LANGUAGE')"), "BRAZILIAN PORTUGUESE");
    EXPECT_FALSE(a.text("ZAVRA.PKG_ZAVRA.NLS_PARAMETRO('NLS_OUTRO')"));
    EXPECT_FALSE(b.text("ZAVRA.PKG_ZAVRA.NLS_PARAMETRO('NLS_DATE_FORMAT')"));
}

TEST_P(SessionState, WindowRightsByUserWindowAndAction) {
    Session zavra = on.connect("ZAVRA");
    Session consulta = on.connect("CONSULTA");
    struct Case {
        Session* session;
        const char* action;
        const char* window;
        double expected;
    } cases[] = {
        {&zavra, "print", "TF_Rel_Solicitacao_Material_Compra", 1},
        {&zavra, "delete", "TF_Qualquer", 1},
        {&consulta, "print", "TF_Rel_Solicitacao_Material_Compra", 1},
        {&consulta, "PRINT", "tf_rel_solicitacao_material_compra", 1}, // names match without regard to case
        {&consulta, "preview", "TF_Rel_Solicitacao_Material_Compra", 0},
        {&consulta, "print", "TF_Detalhe", 0},
        {&consulta, "anything", "TF_Outra", 1},
    };
    // Each case is checked for both success and value; a failing call stops the test before its
    // number is compared.
    for (const auto& c : cases) {
        auto r = c.session->evaluate(std::string("ZAVRA.PKG_ZAVRA.VERIFICA_PERMISSAO('") + c.action + "', '" + c.window + "')");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.number, c.expected) << c.action << " " << c.window;
    }
    // A NULL action is refused even on TF_Outra, where CONSULTA holds every action.
    EXPECT_EQ(consulta.number("ZAVRA.PKG_ZAVRA.VERIFICA_PERMISSAO(NULL, 'TF_Outra')"), 0.0);
}

TEST_P(SessionState, RolePasswordIsCheckedAgainstTheStoredHash) {
    const std::string password = f.options().rolePassword;
    Session h = on.connect("ZAVRA");
    EXPECT_EQ(h.number("ZAVRA.PKG_ZAVRA.PAPEL_HABILITADO('ZAVRA_USER')"), 0.0);

    const std::string wrongPassword = "WRONG0PASSWORD0123456789ABCD";
    // Four wrong passwords are tried: a different one, an empty one, a missing one, and the right
    // one with a character appended. All four must give the same ORA-01979 message and leave the
    // role disabled.
    for (const std::optional<std::string>& wrong : {std::optional<std::string>(wrongPassword), std::optional<std::string>(""),
                                                    std::optional<std::string>(), std::optional<std::string>(password + "X")}) {
        std::string error = setRole(h, "ZAVRA_USER", wrong);
        EXPECT_EQ(error, "ORA-01979: senha ausente ou inválida para a função 'ZAVRA_USER'");
    }
    EXPECT_EQ(h.number("ZAVRA.PKG_ZAVRA.PAPEL_HABILITADO('ZAVRA_USER')"), 0.0);

    std::string unknown = setRole(h, "OUTRA_FUNCAO", password);
    EXPECT_EQ(unknown, "ORA-01919: a função 'OUTRA_FUNCAO' não existe");

    // Role names are matched without regard to case, both when setting the role and when asking
    // whether it is enabled.
    EXPECT_EQ(setRole(h, "zavra_user", password), "");
    EXPECT_EQ(h.number("ZAVRA.PKG_ZAVRA.PAPEL_HABILITADO('ZAVRA_USER')"), 1.0);
    EXPECT_EQ(h.number("ZAVRA.PKG_ZAVRA.PAPEL_HABILITADO('zavra_user')"), 1.0);
    // on.main() is a separate session, so the role enabled in h must not show there.
    EXPECT_EQ(on.main().number("ZAVRA.PKG_ZAVRA.PAPEL_HABILITADO('ZAVRA_USER')"), 0.0); // another session

    // Only a salted hash is stored.
    EXPECT_EQ(on.main().number("COUNT(*) FROM \"PAPEL\" WHERE \"HASH_SENHA\" LIKE '%" + password + "%' OR \"SAL\" LIKE '%" +
                               password + "%'"),
              0.0);
}

// Each SessionState test runs once against SQLite and once against PostgreSQL, named by
// backendName.
INSTANTIATE_TEST_SUITE_P(Backends, SessionState, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         zavra::server::test::backendName);

// USER is the data layer's on PostgreSQL (upper(session_user)); on the file the server's.
TEST(Session, UserIsTheConnectionsUserName) {
    Fixture f;
    // Connecting as "consulta" must report "CONSULTA". The fixture's own connection reports ZAVRA.
    sqlite3* h = f.connect("consulta");
    EXPECT_EQ(zavra::server::test::evaluate(h, "USER()").text, "CONSULTA");
    EXPECT_EQ(zavra::server::test::evaluate(f.db(), "USER()").text, "ZAVRA");
}

} // namespace
