// ZAVRA.PKG_ERRO.MENSAGEM_ERRO: known server errors become the user's message; anything else
// comes back as it was. On the file and on PostgreSQL.
#include "BackendSupport.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::test::Backend;
using zavra::server::test::Backends;

namespace {

// Runs the same cases on SQLite and PostgreSQL. A backend that cannot be opened skips the test.
class ErrorMessages : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!on.open(GetParam(), f))
            GTEST_SKIP() << zavra::server::test::kNoPostgres;
    }
    // Calls the routine with text as its only argument. A null text is sent as SQL NULL:
    // PostgreSQL gets a null value pointer, and on SQLite the parameter is left unbound. Returns
    // nullopt for a NULL result or a failed call.
    std::optional<std::string> message(const char* text) {
        const std::string sql = GetParam() == Backend::Postgres ? "SELECT \"ZAVRA\".\"PKG_ERRO__MENSAGEM_ERRO\"($1)"
                                                                : "SELECT ZAVRA__PKG_ERRO__MENSAGEM_ERRO(?1)";
        std::optional<std::string> out;
        if (GetParam() == Backend::Postgres) {
            const char* values[] = {text};
            PGresult* r = PQexecParams(on.main().postgres(), sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
            if (PQresultStatus(r) == PGRES_TUPLES_OK && !PQgetisnull(r, 0, 0))
                out = PQgetvalue(r, 0, 0);
            PQclear(r);
            return out;
        }
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(f.db(), sql.c_str(), -1, &stmt, nullptr);
        if (text)
            sqlite3_bind_text(stmt, 1, text, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }
    Fixture f{Fixture::Options{.inMemory = true}};
    Backends on;
};

// Mapped codes give fixed messages. A column name in the error is carried into the message, and
// trailing ORA-06512 lines are dropped. Unknown codes, malformed codes, texts without a code and
// codes with only blank text come back unchanged. A short code is skipped in favour of a later
// well-formed one.
TEST_P(ErrorMessages, KnownAndUnknownTexts) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ORA-00001: restrição exclusiva violada", "Registro já cadastrado. Não é permitido gravar informações duplicadas."},
        {"ORA-02291: restrição de integridade violada - chave mãe não localizada",
         "Registro relacionado não encontrado: verifique os códigos informados."},
        {"ORA-01400: não é possível inserir NULL em (\"QUANTIDADE\")", "Campo obrigatório não informado: QUANTIDADE."},
        {"ORA-01400: não é possível inserir NULL", "Campo obrigatório não informado."},
        {"ORA-12899: valor muito grande para a coluna \"OBSERVACAO\" (máximo: 1024)",
         "Valor informado maior que o tamanho permitido para o campo OBSERVACAO."},
        {"ORA-01722: número inválido", "Número inválido: verifique os valores numéricos informados."},
        {"Falha ao gravar\nORA-03113: fim de arquivo no canal de comunicação",
         "A conexão com o banco de dados foi perdida. Feche o sistema e conecte-se novamente."},
        {"ORA-20003: O usuário ZAVRA não tem permissão para acessar a empresa 2.\nORA-06512: em linha 1",
         "O usuário ZAVRA não tem permissão para acessar a empresa 2."},
        {"ORA-99999: um erro que ninguém conhece", "ORA-99999: um erro que ninguém conhece"},
        {"ORA-123: malformado", "ORA-123: malformado"},
        {"Access violation at address 00401A2B", "Access violation at address 00401A2B"},
        {"ORA-20100:   \nORA-06512: em linha 1", "ORA-20100:   \nORA-06512: em linha 1"}, // no text of its own
        {"ORA-00904: \"\": identificador inválido", "Campo inexistente no banco de dados: ."},
        {"erro ORA-1 e depois ORA-00942: tabela ou visão inexistente", "Tabela ou visão não encontrada no banco de dados."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message(c.text), c.expected) << c.text;
    // A NULL input gives a NULL result, not an empty string.
    EXPECT_FALSE(message(nullptr));
}

// backendName gives each instance its backend's name, so a failure shows which backend it came
// from.
INSTANTIATE_TEST_SUITE_P(Backends, ErrorMessages, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         zavra::server::test::backendName);

} // namespace
