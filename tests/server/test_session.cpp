// The session: rows of zavra_session, the current company and the user are private to each
// connection; companies and windows are reached by right only; roles need their password.
#include "ServerTestSupport.h"
#include "server/Fixture.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::test::evaluate;
using zavra::server::test::run;

namespace {

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        f.basics();
        f.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA EMPRESA S.A."}});
        f.insert("USUARIO_EMPRESA", {{"USUARIO", "CONSULTA"}, {"CODIGO_EMPRESA", 2}});
    }
    Fixture f;
};

TEST_F(Session, SessionRowsArePrivateToEachConnection) {
    sqlite3* a = f.connect("ZAVRA");
    sqlite3* b = f.connect("ZAVRA");
    ASSERT_EQ(run(a, "INSERT INTO ZAVRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '1', 1)"), "");
    EXPECT_EQ(evaluate(b, "COUNT(*) FROM ZAVRA_SESSION").number, 0.0);
    ASSERT_EQ(run(b, "DELETE FROM ZAVRA_SESSION WHERE NAME LIKE '*BDE*%'"), "");
    EXPECT_EQ(evaluate(a, "COUNT(*) FROM ZAVRA_SESSION").number, 1.0);
    EXPECT_EQ(evaluate(a, "C_VALUE FROM ZAVRA_SESSION").text, "1");
}

TEST_F(Session, CurrentCompanyIsPrivateAndStartsAtZero) {
    sqlite3* a = f.connect("ZAVRA");
    sqlite3* b = f.connect("ZAVRA");
    EXPECT_EQ(evaluate(a, "ZAVRA__PKG_ZAVRA__GET_EMPRESA()").number, 0.0);
    ASSERT_EQ(run(a, "SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(1.0)"), "");
    EXPECT_EQ(evaluate(a, "ZAVRA__PKG_ZAVRA__GET_EMPRESA()").number, 1.0);
    EXPECT_EQ(evaluate(b, "ZAVRA__PKG_ZAVRA__GET_EMPRESA()").number, 0.0);
    ASSERT_EQ(run(a, "SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(0)"), "");
    EXPECT_EQ(evaluate(a, "ZAVRA__PKG_ZAVRA__GET_EMPRESA()").number, 0.0);
}

TEST_F(Session, CompanyMustExistAndBeAllowedToTheUser) {
    sqlite3* zavra = f.connect("zavra"); // user names are upper case, whatever was given
    sqlite3* consulta = f.connect("CONSULTA");
    std::string missing = run(zavra, "SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(99)");
    EXPECT_EQ(missing.rfind("ORA-20002: ", 0), 0u) << missing;
    std::string refused = run(zavra, "SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(2)");
    EXPECT_EQ(refused.rfind("ORA-20003: ", 0), 0u) << refused;
    EXPECT_EQ(evaluate(zavra, "ZAVRA__PKG_ZAVRA__GET_EMPRESA()").number, 0.0); // unchanged
    EXPECT_EQ(run(consulta, "SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(2)"), "");

    EXPECT_EQ(evaluate(zavra, "ZAVRA__PERMISSAO_EMPRESA(1)").number, 1.0);
    EXPECT_EQ(evaluate(zavra, "ZAVRA__PERMISSAO_EMPRESA(2)").number, 0.0);
    EXPECT_EQ(evaluate(consulta, "ZAVRA__PERMISSAO_EMPRESA(1)").number, 0.0);
    EXPECT_EQ(evaluate(consulta, "ZAVRA__PERMISSAO_EMPRESA(NULL)").number, 0.0);
}

TEST_F(Session, UserIsTheConnectionsUserName) {
    sqlite3* h = f.connect("consulta");
    EXPECT_EQ(evaluate(h, "USER()").text, "CONSULTA");
    EXPECT_EQ(evaluate(f.db(), "USER()").text, "ZAVRA");
}

TEST_F(Session, LanguageSettingsAreSetForTheSession) {
    sqlite3* a = f.connect("ZAVRA");
    sqlite3* b = f.connect("ZAVRA");
    EXPECT_FALSE(evaluate(a, "ZAVRA__PKG_ZAVRA__NLS_PARAMETRO('NLS_DATE_FORMAT')").text);
    ASSERT_EQ(run(a, "SELECT ZAVRA__SET_NLS_PARAMETERS()"), "");
    EXPECT_EQ(evaluate(a, "ZAVRA__PKG_ZAVRA__NLS_PARAMETRO('nls_date_format')").text, "DD/MM/YYYY");
    EXPECT_EQ(evaluate(a, "ZAVRA__PKG_ZAVRA__NLS_PARAMETRO('NLS_NUMERIC_CHARACTERS')").text, ",.");
    EXPECT_FALSE(evaluate(b, "ZAVRA__PKG_ZAVRA__NLS_PARAMETRO('NLS_DATE_FORMAT')").text);
}

TEST_F(Session, WindowRightsByUserWindowAndAction) {
    f.insert("PERMISSAO_USUARIO", {{"USUARIO", "ZAVRA"}, {"NOME_TELA", "*"}, {"ACAO", "*"}});
    f.insert("PERMISSAO_USUARIO", {{"USUARIO", "CONSULTA"}, {"NOME_TELA", "TF_Rel_Solicitacao_Material_Compra"}, {"ACAO", "print"}});
    f.insert("PERMISSAO_USUARIO", {{"USUARIO", "CONSULTA"}, {"NOME_TELA", "TF_Outra"}, {"ACAO", "*"}});
    sqlite3* consulta = f.connect("CONSULTA");
    struct Case {
        sqlite3* db;
        const char* action;
        const char* window;
        double expected;
    } cases[] = {
        {f.db(), "print", "TF_Rel_Solicitacao_Material_Compra", 1},
        {f.db(), "delete", "TF_Qualquer", 1},
        {consulta, "print", "TF_Rel_Solicitacao_Material_Compra", 1},
        {consulta, "PRINT", "tf_rel_solicitacao_material_compra", 1}, // names match without regard to case
        {consulta, "preview", "TF_Rel_Solicitacao_Material_Compra", 0},
        {consulta, "print", "TF_Detalhe", 0},
        {consulta, "anything", "TF_Outra", 1},
    };
    for (const auto& c : cases) {
        auto r = evaluate(c.db, std::string("ZAVRA__PKG_ZAVRA__VERIFICA_PERMISSAO('") + c.action + "', '" + c.window + "')");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.number, c.expected) << c.action << " " << c.window;
    }
}

// Binds the password as a parameter, as the data layer does for "SET ROLE ... IDENTIFIED BY".
std::string setRole(sqlite3* db, const char* role, const char* password) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT SET_ROLE(?1, ?2)", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, role, -1, SQLITE_TRANSIENT);
    if (password)
        sqlite3_bind_text(stmt, 2, password, -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    std::string error = rc == SQLITE_ROW ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return error;
}

TEST_F(Session, RolePasswordIsCheckedAgainstTheStoredHash) {
    const std::string password = f.options().rolePassword;
    sqlite3* h = f.connect("ZAVRA");
    EXPECT_EQ(evaluate(h, "ZAVRA__PKG_ZAVRA__PAPEL_HABILITADO('ZAVRA_USER')").number, 0.0);

    const std::string wrongPassword = "WRONG0PASSWORD0123456789ABCD";
    for (const char* wrong : {wrongPassword.c_str(), "", static_cast<const char*>(nullptr)}) {
        std::string error = setRole(h, "ZAVRA_USER", wrong);
        EXPECT_EQ(error.rfind("ORA-01979: ", 0), 0u) << error;
        EXPECT_EQ(error.find(wrongPassword), std::string::npos) << "the password must never reach a message";
    }
    EXPECT_EQ(evaluate(h, "ZAVRA__PKG_ZAVRA__PAPEL_HABILITADO('ZAVRA_USER')").number, 0.0);

    std::string unknown = setRole(h, "OUTRA_FUNCAO", password.c_str());
    EXPECT_EQ(unknown.rfind("ORA-01919: ", 0), 0u) << unknown;
    EXPECT_EQ(unknown.find(password), std::string::npos);

    EXPECT_EQ(setRole(h, "zavra_user", password.c_str()), "");
    EXPECT_EQ(evaluate(h, "ZAVRA__PKG_ZAVRA__PAPEL_HABILITADO('ZAVRA_USER')").number, 1.0);
    EXPECT_EQ(evaluate(f.db(), "ZAVRA__PKG_ZAVRA__PAPEL_HABILITADO('ZAVRA_USER')").number, 0.0); // another session

    // Only a salted hash is stored.
    EXPECT_EQ(evaluate(f.db(), "COUNT(*) FROM PAPEL WHERE HASH_SENHA LIKE '%" + password + "%' OR SAL LIKE '%" + password + "%'").number, 0.0);
}

} // namespace
