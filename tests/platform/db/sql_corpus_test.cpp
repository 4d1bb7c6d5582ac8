// The statement corpus (every statement the module sends, exact text with its markers) through
// the translator: each one translates, leaves nothing SQLite cannot read, binds exactly the
// parameters its window sets, and SQLite accepts its syntax.
#include "sql_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace zavra::db::sql;
using namespace zavra::db::sql::test;

namespace {

// ZAVRA_TEST_FIXTURES is a path string fixed at build time; the corpus folder under it holds the
// .sql statement files that the manifest lists.
const std::string corpusFolder = std::string(ZAVRA_TEST_FIXTURES) + "/corpus";

// The function-local static reads the corpus from disk on the first call, and every test in the
// run then shares that one vector. A failure in loadCorpus surfaces as an exception from the first
// test that asks for it.
const std::vector<CorpusEntry>& corpus() {
    static const std::vector<CorpusEntry> entries = loadCorpus(corpusFolder);
    return entries;
}

// Does a linear search by file name and throws instead of returning a default, so a renamed or
// dropped corpus file fails the test that names it.
const CorpusEntry& entry(const std::string& file) {
    for (const CorpusEntry& e : corpus())
        if (e.file == file)
            return e;
    throw std::runtime_error("not in the corpus: " + file);
}

// Ends each statement with "\n;\n", so a piece in KeyRewrites can span two statements. The
// erro_zera_inconsistencia piece, for example, runs from the first SELECT through "\n;\n" into the
// DELETE that follows it.
std::string joined(const Translation& t) {
    std::string out;
    for (const TranslatedStatement& s : t.statements)
        out += s.sql + "\n;\n";
    return out;
}

// Three rules are checked: at least 80 entries, no file listed twice (set insert returns false in
// .second on a repeat), and the listed names equal the .sql files in the folder. A file with no
// manifest entry fails, and so does an entry with no file. directory_iterator does not descend
// into subfolders.
TEST(SqlCorpus, ManifestListsEveryStatementFileOnce) {
    ASSERT_GE(corpus().size(), 80u);
    std::set<std::string> listed;
    for (const CorpusEntry& e : corpus())
        EXPECT_TRUE(listed.insert(e.file).second) << "listed twice: " << e.file;
    std::set<std::string> present;
    for (const auto& f : std::filesystem::directory_iterator(corpusFolder))
        if (f.path().extension() == ".sql")
            present.insert(f.path().filename().string());
    EXPECT_EQ(listed, present);
}

// A translation that throws is recorded with ADD_FAILURE and the loop moves on, so one bad file
// does not hide failures in the rest of the corpus.
TEST(SqlCorpus, EveryStatementTranslatesToPlainSqlite) {
    for (const CorpusEntry& e : corpus()) {
        SCOPED_TRACE(e.file);
        Translation t;
        try {
            t = translate(e.text, serverCatalog());
        } catch (const std::exception& ex) {
            ADD_FAILURE() << ex.what();
            continue;
        }
        ASSERT_FALSE(t.statements.empty());
        std::set<std::string> used;
        for (const TranslatedStatement& s : t.statements) {
            const std::string bare = withoutQuoted(s.sql);
            // A leftover ':' would be a named bind that never became a positional marker such as
            // ?1.
            EXPECT_EQ(bare.find(':'), std::string::npos) << "a bind left: " << s.sql;
            // "(+)" is Oracle's outer-join marker. The expected translations in KeyRewrites use
            // LEFT JOIN instead.
            EXPECT_EQ(bare.find("(+)"), std::string::npos) << s.sql;
            EXPECT_EQ(bare.find("/*"), std::string::npos) << "a comment left: " << s.sql;
            EXPECT_EQ(bare.find("--"), std::string::npos) << "a comment left: " << s.sql;
            EXPECT_EQ(bare.find("ZAVRA."), std::string::npos) << "a schema left: " << s.sql;
            EXPECT_EQ(bare.find("ZAVRA_MAT."), std::string::npos) << "a schema left: " << s.sql;
            EXPECT_EQ(bare.find("ZAVRA_FIS."), std::string::npos) << "a schema left: " << s.sql;
            // DUAL and the || operator are Oracle forms. KeyRewrites expects concatenation to come
            // out as ORA_CONCAT calls.
            EXPECT_EQ(bare.find("DUAL"), std::string::npos) << s.sql;
            EXPECT_EQ(bare.find("||"), std::string::npos) << s.sql;
            // SQLite requires GROUP BY before HAVING. Only the first occurrence of each keyword is
            // compared, and only when both appear.
            size_t group = bare.find("GROUP BY"), having = bare.find("HAVING");
            if (group != std::string::npos && having != std::string::npos) {
                EXPECT_LT(group, having) << s.sql;
            }
            // Parameters that carry a literal are filled in by the translator itself, as the role
            // password test shows, so they are not binds the window has to supply.
            for (const ParamRef& p : s.params) {
                if (!p.literal)
                    used.insert(p.name);
            }
        }
        // The window sets exactly the parameters the statement has.
        std::set<std::string> given;
        for (const auto& [name, value] : e.binds)
            given.insert(name);
        // Set equality fails both ways: a bind the window gives but the statement never uses, and
        // a parameter the window never gives.
        EXPECT_EQ(used, given);
        // Column names are required only for a single statement that returns rows. Any '*' in the
        // text skips the check, because such a statement does not spell out its column list.
        if (t.statements.size() == 1 && t.statements[0].returnsRows && e.text.find('*') == std::string::npos) {
            EXPECT_FALSE(t.columnNames.empty());
        }
    }
}

// One empty database serves every statement. sqlite3_prepare_v2 only compiles the text and never
// runs it, and the length -1 makes it read up to the terminating NUL.
TEST(SqlCorpus, SqliteAcceptsTheSyntaxOfEveryTranslation) {
    // On an empty database SQLite stops at the first unknown table: anything else it reports
    // would be a statement it cannot parse.
    SqlTestDb db;
    for (const CorpusEntry& e : corpus()) {
        SCOPED_TRACE(e.file);
        Translation t = translate(e.text, serverCatalog());
        for (const TranslatedStatement& s : t.statements) {
            sqlite3_stmt* st = nullptr;
            int rc = sqlite3_prepare_v2(db.handle(), s.sql.c_str(), -1, &st, nullptr);
            // The message is copied before sqlite3_finalize, because the error text belongs to the
            // connection and a later call can replace it. Finalizing a null statement is a no-op
            // in SQLite.
            std::string msg = rc == SQLITE_OK ? "" : sqlite3_errmsg(db.handle());
            sqlite3_finalize(st);
            if (rc != SQLITE_OK) {
                // rfind(x, 0) == 0 is a starts-with test. SQLite reports unknown tables and
                // unknown functions while it resolves names, which happens after the text has
                // parsed, so both messages still mean the syntax was accepted.
                EXPECT_TRUE(msg.rfind("no such table", 0) == 0 || msg.rfind("no such function", 0) == 0)
                    << msg << "\n" << s.sql;
            }
        }
    }
}

// Pairs a corpus file with text pieces that must each appear somewhere in its joined translation.
// The order of the pieces is not checked.
struct KeyRewrite {
    const char* file;
    std::vector<const char*> contains;
};

// Each piece is an exact substring, with its newlines, spacing and quoting, so even a layout
// change in the translator's output breaks these cases. Among them: comma joins followed by LEFT
// JOIN, package calls flattened into names joined with double underscores, and positional markers
// such as ?4 and ?5.
TEST(SqlCorpus, KeyRewrites) {
    const KeyRewrite cases[] = {
        {"analise_materiais.sql",
         {"FROM MATERIAL M, FAMILIA F, GRUPO G, ALMOXARIFADO A\nLEFT JOIN ESTOQUE E ON M.CODIGO_MATERIAL = E.CODIGO_MATERIAL\nWHERE",
          "AND E.ATIVO = 1", "GROUP BY CODIGO_MATERIAL", "\nHAVING (((?", "ZAVRA_MAT__CONSUMO_MEDIO(M.CODIGO_MATERIAL",
          "ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE(M.CODIGO_MATERIAL)", "AS \"SUGESTAO_COMPRA\""}},
        {"analise_materiais_periodo.sql",
         {"AND EXISTS (SELECT 1 AS \"1\" FROM CONTA_CORRENTE_ESTOQUE WHERE CONTA_CORRENTE_ESTOQUE.CODIGO_MATERIAL = "
          "M.CODIGO_MATERIAL"}},
        {"principal_empresas.sql",
         {"ORA_CONCAT('(', TO_CHAR(CODIGO_EMPRESA,'09'), ') ', RAZAO_SOCIAL) AS \"RAZAO_SOCIAL\"",
          "FROM EMPRESA\nWHERE ZAVRA__PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1", "SELECT 0 AS", ") ORDER BY RAZAO_SOCIAL"}},
        {"zavra_usuario_conectado.sql", {"SELECT USER() AS \"USER\""}},
        {"zavra_data_servidor.sql", {"SELECT SYSDATE() AS \"Data\""}},
        {"zavra_empresa_atual.sql", {"SELECT ZAVRA__PKG_ZAVRA__GET_EMPRESA() AS \"EMPRESA\""}},
        {"zavra_logotipo_empresa.sql", {"WHERE CODIGO_EMPRESA = ZAVRA__PKG_ZAVRA__GET_EMPRESA()"}},
        {"principal_numero_solicitacao.sql", {"SELECT NEXTVAL('ZAVRA_MAT.SQ_SOLICITACAO_COMPRA') AS \"NUMERO\""}},
        {"sessao_apaga_parametros.sql", {"DELETE FROM ZAVRA_SESSION WHERE NAME LIKE '*BDE*%'"}},
        {"erro_zera_inconsistencia.sql",
         {"SELECT ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()\n;\nDELETE FROM INCONSISTENCIA_CONTABILIZACAO"}},
        {"conexao_nls.sql", {"SELECT ZAVRA__SET_NLS_PARAMETERS()"}},
        {"conexao_set_empresa.sql", {"SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(?1)"}},
        {"relatorio_atendidas.sql",
         {"FROM SOLICITACAO_COMPRA, FUNCIONARIO, MATERIAL\nLEFT JOIN ESTOQUE ON SOLICITACAO_COMPRA.CODIGO_MATERIAL = "
          "ESTOQUE.CODIGO_MATERIAL\nWHERE SOLICITACAO_COMPRA.CODIGO_FUNCIONARIO = FUNCIONARIO.CODIGO_FUNCIONARIO",
          "AND NVL(ESTOQUE.CODIGO_ALMOXARIFADO,MATERIAL.CODIGO_ALMOXARIFADO) = DECODE(",
          "SOLICITACAO_COMPRA.DATA BETWEEN ?4 AND ?5"}},
        {"relatorio_virtual.sql", {"SELECT DISTINCT S.DATA AS \"DATA\"", "LEFT JOIN ESTOQUE E ON S.CODIGO_MATERIAL = E.CODIGO_MATERIAL"}},
        {"detalhe_conta_contabil.sql",
         {"SELECT TMP.*,", ") TMP\nLEFT JOIN OBJETO_CUSTO O ON TMP.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"}},
        {"posicao_estoque.sql",
         {"TRUNC(SYSDATE(), 'MONTH')", "LAST_DAY(ADD_MONTHS(SYSDATE(), - 1))", "AS \"estoque_atual\"",
          "FROM MATERIAL M, ALMOXARIFADO A\nLEFT JOIN ESTOQUE E ON M.CODIGO_MATERIAL = E.CODIGO_MATERIAL"}},
        {"solicitacoes_pendentes.sql",
         {"FROM SOLICITACAO_COMPRA S, ESTOQUE E, CONFIG_ZAVRA C\nLEFT JOIN MATERIAL M ON E.CODIGO_MATERIAL = M.CODIGO_MATERIAL",
          "AND M.CODIGO_MATERIAL = S.CODIGO_MATERIAL", "S.APROVADO IN ('S','P')"}},
        {"grava_atualiza_almoxarifado.sql", {"UPDATE SOLICITACAO_COMPRA SET CODIGO_ALMOXARIFADO = ?1"}},
        {"grava_insere_estoque.sql", {"INSERT INTO SOLICITACAO_COMPRA\n(ANO_SOLICITACAO,"}},
        {"relatorio_resumo.sql",
         {"SELECT V.*,\nORA_CONCAT('(', TO_CHAR(E.CODIGO_EMPRESA,'09'), ') ', E.RAZAO_SOCIAL) AS \"RAZAO_SOCIAL\""}},
        {"pesquisa2_filtro_ordem.sql",
         {"SELECT * FROM (\nSELECT CODIGO_FAMILIA AS \"Código\", NOME AS \"Nome\" FROM FAMILIA ORDER BY NOME NULLS LAST\n)\nWHERE "
          "UPPER(\"Nome\") LIKE ?1\nORDER BY \"Código\" NULLS LAST"}},
        {"detalhe_contas_elegiveis.sql", {"\nWHERE CÓDIGO = ?", "SELECT X.*, '0' AS \"MENSAGEM\""}},
    };
    for (const KeyRewrite& c : cases) {
        SCOPED_TRACE(c.file);
        // An exception from entry or translate escapes this loop, and gtest then fails the test
        // and skips the remaining cases.
        std::string sql = joined(translate(entry(c.file).text, serverCatalog()));
        for (const char* piece : c.contains)
            EXPECT_NE(sql.find(piece), std::string::npos) << "missing: " << piece << "\nin:\n" << sql;
    }
}

// The statement must be marked secret, carry only the ?1 marker in its text, and hold the password
// in its single parameter's literal.
TEST(SqlCorpus, RolePasswordNeverReachesTheSqlText) {
    const CorpusEntry& e = entry("conexao_set_role.sql");
    Translation t = translate(e.text, serverCatalog());
    ASSERT_EQ(t.statements.size(), 1u);
    const TranslatedStatement& s = t.statements[0];
    EXPECT_TRUE(s.secret);
    EXPECT_EQ(s.sql, "SELECT SET_ROLE('ZAVRA_USER', ?1)");
    ASSERT_EQ(s.params.size(), 1u);
    EXPECT_EQ(s.params[0].literal.value_or(""), "7K2M9QX4B8RZ1T6WJ3N5P0LVD2HCY");
}

// The comparison is between ordered vectors. Order, letter case and accents all count:
// "estoque_atual" keeps its lowercase quoted alias while the other names are uppercase.
TEST(SqlCorpus, ColumnNamesAreOracles) {
    struct Names {
        const char* file;
        std::vector<std::string> names;
    };
    const Names cases[] = {
        {"principal_empresas.sql", {"CODIGO_EMPRESA", "RAZAO_SOCIAL"}},
        {"zavra_usuario_conectado.sql", {"USER"}},
        {"zavra_data_servidor.sql", {"Data"}},
        {"erro_mensagem.sql", {"MENSAGEM"}},
        {"principal_pesquisa_familia.sql", {"Código", "Nome"}},
        {"pesquisa2_filtro_ordem.sql", {"Código", "Nome"}},
        {"principal_validacao_material.sql",
         {"CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "APLICACAO_DIRETA", "TIPO_MATERIAL"}},
        {"detalhe_contas_elegiveis.sql", {"DESCRIÇÃO", "CÓDIGO", "MENSAGEM"}},
        {"posicao_estoque.sql",
         {"estoque_atual", "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO", "CONSUMO_MES_ATUAL", "CONSUMO_MES_ANTERIOR",
          "CONSUMO_MEDIO_TRIMESTRAL", "QTDE_SOLICITACAO_PENDENTE", "OC_PENDENTE", "PRECO_ULTIMA_COMPRA"}},
    };
    for (const Names& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(translate(entry(c.file).text, serverCatalog()).columnNames, c.names);
    }
}

} // namespace
