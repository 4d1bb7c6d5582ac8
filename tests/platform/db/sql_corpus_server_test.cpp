// The statement corpus on both servers: a database made by `zavra-db init`, a few rows, and every
// statement run by `zavra-db sql` (the module's own connection, translation and server routines)
// with its parameters bound; hand-computed results for the purchase suggestion, the outer joins,
// DECODE's 0-means-all, HAVING written before GROUP BY and the company list. On PostgreSQL the
// rows are the file's, moved by `zavra-db copy`, and the statements run as the login ZAVRA.
// Runs only where the server is built (zavra-db beside the tests).
#include "sql_support.h"
#include "tests/server/PostgresTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace zavra::db::sql::test;

namespace {

// The corpus statements are read from the fixtures folder set at build time.
const std::string corpusFolder = std::string(ZAVRA_TEST_FIXTURES) + "/corpus";
// SetUp checks that this path exists and skips every test when it is absent.
const QString zavraDb = QStringLiteral(ZAVRA_BIN_DIR "/zavra-db");
// The role password of the corpus' SET ROLE statement.
const char* const rolePassword = "7K2K8KY2M4CY6I9PS2N3S0AOA9ADZ";

// The output of one zavra-db run: exit code, raw stdout and stderr, and the first result split
// into fields.
struct Result {
    // The value stays -1 when the process did not exit normally.
    int exitCode = -1;
    std::string out, err;
    std::vector<std::vector<std::string>> rows; // the first result, header first
};

// Splits one CSV line on commas outside quotes, and a doubled quote inside quotes gives one quote
// character. The result always has at least one field, so an empty line gives one empty field.
// Example: a,"b,""c""" gives a and b,"c".
std::vector<std::string> csvLine(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// "2024-03-15 00:00:00" -> "15/03/2024 00:00:00", as zavra-db reads dates.
std::string commandDate(const std::string& iso) {
    // For "2024-03-15 00:00:00", characters 8 and 9 give 15, characters 5 and 6 give 03, the first
    // four give 2024, and the rest from position 10 keeps the time.
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + iso.substr(10);
}

enum class Server { File, Postgres };

// Every test runs once per server. The databases are built lazily and shared across the suite.
class CorpusOnServer : public ::testing::TestWithParam<Server> {
protected:
    // One database per server for the whole suite, made by the first test that needs it.
    struct Prepared {
        std::string db, error;
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<zavra::server::test::ScratchDatabase> server;
    };
    // This function-local static holds one entry per server for all tests in the suite.
    static std::map<Server, Prepared>& prepared() {
        static std::map<Server, Prepared> all;
        return all;
    }
    // Clearing the map destroys the temporary directories and scratch databases once the last test
    // has run.
    static void TearDownTestSuite() { prepared().clear(); }

    // Every run gets the role password in its environment. A run that ends abnormally returns -1,
    // so callers only have to test for 0.
    static int zavraDbRun(const QStringList& args, std::string& err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVRA_ROLE_PASSWORD", rolePassword);
        p.setProcessEnvironment(env);
        p.start(zavraDb, args);
        p.waitForFinished(120000);
        err = p.readAllStandardError().toStdString();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The file is initialised and seeded first, and PostgreSQL gets its own init followed by a
    // copy of that file. The first failure is stored in error and stops preparation.
    static void prepare(Server server, Prepared& out) {
        out.dir = std::make_unique<QTemporaryDir>();
        const std::string file = out.dir->filePath("corpus.db").toStdString();
        std::string err;
        if (zavraDbRun({"init", QString::fromStdString(file)}, err) != 0) {
            out.error = "zavra-db init: " + err;
            return;
        }
        try {
            seed(file);
        } catch (const std::exception& e) {
            out.error = e.what();
            return;
        }
        if (server == Server::File) {
            out.db = file;
            return;
        }
        try {
            out.server = std::make_unique<zavra::server::test::ScratchDatabase>();
            const std::string spec = zavra::server::test::postgresConninfo() + " dbname=" + out.server->name();
            // Because of the short-circuit, a failed init skips the copy, so err holds the message
            // of the step that failed.
            if (zavraDbRun({"init", QString::fromStdString(spec)}, err) != 0 ||
                zavraDbRun({"copy", QString::fromStdString(file), QString::fromStdString(spec)}, err) != 0) {
                out.error = "zavra-db init or copy on PostgreSQL: " + err;
                return;
            }
            // The login ZAVRA must exist before the spec below connects with it.
            zavra::server::test::ScratchDatabase::ensureLogin(out.server->connect(), "ZAVRA");
            out.db = spec + " user=ZAVRA";
        } catch (const std::exception& e) {
            out.error = e.what();
        }
    }

    void SetUp() override {
        if (!QFileInfo::exists(zavraDb))
            GTEST_SKIP() << "zavra-db is not built here: the corpus runs where the server is built";
        // The PostgreSQL case skips when no connection info is set, while the file case still
        // runs.
        if (GetParam() == Server::Postgres && zavra::server::test::postgresConninfo().empty())
            GTEST_SKIP() << zavra::server::test::kNoPostgres;
        Prepared& p = prepared()[GetParam()];
        // Preparation is tried once. A failure stays in error, so later tests fail at the assert
        // without building the database again.
        if (p.db.empty() && p.error.empty())
            prepare(GetParam(), p);
        ASSERT_TRUE(p.error.empty()) << p.error;
        m_db = p.db;
    }

    // The rows every check needs; written with plain SQLite, as the server's own tools do.
    static void seed(const std::string& file) {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("open");
        const char* sql = R"(
            INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'EMPRESA DE TESTE LTDA'), (2, 'OUTRA EMPRESA SA');
            INSERT INTO USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('ZAVRA', 1);
            INSERT INTO OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, CODIGO_EMPRESA) VALUES (1, 'ADMINISTRAÇÃO', 1);
            INSERT INTO ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO) VALUES (1, 'ALMOXARIFADO CENTRAL', 1, 1);
            INSERT INTO UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('UN', 'UNIDADE');
            INSERT INTO IDENTIFICACAO (CODIGO_IDENTIFICACAO, DESCRICAO, CONFIRMA, COMPRA) VALUES (1, 'MATERIAL DE CONSUMO', 0, 1);
            INSERT INTO FAMILIA (CODIGO_FAMILIA, NOME) VALUES (1, 'FAMÍLIA DE TESTE');
            INSERT INTO EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (100, 'MATERIAL DE CONSUMO');
            INSERT INTO CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 100, 1, 'MATERIAL DE CONSUMO');
            INSERT INTO GRUPO (CODIGO_FAMILIA, CODIGO_GRUPO, NOME) VALUES (1, 1, 'GRUPO DE TESTE');
            INSERT INTO GRUPO_USUARIO (USUARIO, CODIGO_FAMILIA, CODIGO_GRUPO, SOLICITA_COMPRA) VALUES ('ZAVRA', 1, 1, 1);
            INSERT INTO FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, ALTERAR_EMPENHO_SOLICIT_COMPRA)
                VALUES (1, 'JOÃO DA SILVA', 'ZAVRA', 1, 1, 1);
            INSERT INTO ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, CODIGO_EMPRESA, DATA_ABERTURA, DESCRICAO_ORDEM_SERVICO)
                VALUES (1, 1, '2024-03-01 00:00:00', 'MANUTENÇÃO DA PRENSA');
            INSERT INTO MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_IDENTIFICACAO,
                                  CODIGO_ALMOXARIFADO, XYZ, LEAD_TIME, DATA_VISTO)
                VALUES (1, 'ARRUELA', 'UN', 1, 1, 1, 1, 'X', 1, '2020-01-01 00:00:00'),
                       (2, 'BUCHA', 'UN', 1, 1, 1, 1, 'X', 2, '2020-01-01 00:00:00'),
                       (3, 'CORREIA', 'UN', 1, 1, 1, 1, 'X', 0, '2020-01-01 00:00:00');
            -- Material 3 has no stock row: the outer join keeps it and "E.ATIVO = 1" drops it.
            INSERT INTO ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ESTOQUE_MINIMO, ESTOQUE_MAXIMO) VALUES (1, 1, 20, 100), (2, 1, 5, 40);
            INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, QUANTIDADE_ENTRADA, QUANTIDADE_SAIDA, SALDO)
                VALUES (1, '2024-01-10 00:00:00', 1, 50, 0, 50), (1, '2024-02-10 00:00:00', 1, 0, 30, 20),
                       (1, '2024-03-05 00:00:00', 1, 0, 15, 5),
                       (2, '2024-02-01 00:00:00', 1, 60, 0, 60), (2, '2024-03-01 00:00:00', 1, 0, 6, 54),
                       (3, '2024-01-15 00:00:00', 1, 10, 0, 10);
        )";
        char* err = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        // The message is copied before sqlite3_free releases it, and the handle is closed before
        // any throw, so nothing is left open.
        std::string msg = err ? err : "";
        sqlite3_free(err);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error("seed: " + msg);
    }

    // Each bind becomes --param NAME=prefix:value. Doubles use f: with 15 significant digits,
    // integers use i:, text shaped like a timestamp uses d: in day/month/year form, and other text
    // uses s:. Any other alternative passes s: with no text.
    Result run(const std::string& statement, const Binds& binds) const {
        QStringList args{"sql", QString::fromStdString(m_db), "--company", "1"};
        for (const auto& [name, value] : binds) {
            std::string v;
            if (std::holds_alternative<double>(value)) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(value));
                v = std::string("f:") + buf;
            } else if (std::holds_alternative<long long>(value)) {
                v = "i:" + std::to_string(std::get<long long>(value));
            } else if (std::holds_alternative<std::string>(value)) {
                const std::string& s = std::get<std::string>(value);
                // Only the length of 19 and the positions of the dashes and the colon are checked,
                // so the text must look like "2024-03-15 00:00:00".
                bool date = s.size() == 19 && s[4] == '-' && s[7] == '-' && s[13] == ':';
                v = date ? "d:" + commandDate(s) : "s:" + s;
            } else {
                v = "s:"; // an empty text is NULL
            }
            args << "--param" << QString::fromStdString(name + "=" + v);
        }
        QProcess p;
        p.start(zavraDb, args);
        // Closing the write channel ends zavra-db's input after the single statement.
        p.write(QByteArray::fromStdString(statement + "\n/\n"));
        p.closeWriteChannel();
        p.waitForFinished(60000);
        Result r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        // Lines are parsed up to the first empty one, so only the first result (header, then rows)
        // is kept. A last line without a newline is still taken.
        size_t pos = 0;
        while (pos < r.out.size()) {
            size_t end = r.out.find('\n', pos);
            if (end == std::string::npos)
                end = r.out.size();
            std::string line = r.out.substr(pos, end - pos);
            pos = end + 1;
            if (line.empty())
                break;
            r.rows.push_back(csvLine(line));
        }
        return r;
    }

    static const CorpusEntry& entry(const std::string& file) {
        // The corpus is loaded once, on the first lookup, and a missing file name throws.
        static const std::vector<CorpusEntry> corpus = loadCorpus(corpusFolder);
        for (const CorpusEntry& e : corpus)
            if (e.file == file)
                return e;
        throw std::runtime_error("not in the corpus: " + file);
    }

    // The values of one column, by its header.
    static std::vector<std::string> column(const Result& r, const std::string& name) {
        std::vector<std::string> out;
        if (r.rows.empty())
            return out;
        const auto& header = r.rows[0];
        auto it = std::find(header.begin(), header.end(), name);
        if (it == header.end())
            throw std::runtime_error("no column " + name + " in " + r.out);
        size_t k = static_cast<size_t>(it - header.begin());
        for (size_t i = 1; i < r.rows.size(); ++i)
            out.push_back(r.rows[i].at(k));
        return out;
    }
    static std::vector<double> numbers(const Result& r, const std::string& name) {
        std::vector<double> out;
        for (const std::string& v : column(r, name))
            out.push_back(v.empty() ? 0.0 : std::stod(v));
        return out;
    }

    std::string m_db;
};

TEST_P(CorpusOnServer, EveryStatementRunsWithItsParameters) {
    // In manifest order: the inserts of recording run before the deletes of the request list.
    for (const CorpusEntry& e : loadCorpus(corpusFolder)) {
        SCOPED_TRACE(e.file);
        Result r = run(e.text, e.binds);
        // The search dialog's default value '%' compared with a numeric code: Oracle converts the
        // text to a number and refuses it, as PostgreSQL does; the file compares it as SQLite does.
        if (GetParam() == Server::Postgres && e.file == "pesquisa2_filtro_identico.sql") {
            // On PostgreSQL this statement must fail with exit code 1 and the Oracle conversion
            // error, so it is not checked for success.
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("ORA-01722"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

TEST_P(CorpusOnServer, CompanyListShowsTheCodeWithABlankSignPosition) {
    Result r = run(entry("principal_empresas.sql").text, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The code is printed with two digits and a blank sign position before it, "( 01)", and the
    // "<Todas>" row follows with code 0. Company 2 is absent.
    EXPECT_EQ(column(r, "RAZAO_SOCIAL"), (std::vector<std::string>{"( 01) EMPRESA DE TESTE LTDA", "<Todas>"}));
    EXPECT_EQ(numbers(r, "CODIGO_EMPRESA"), (std::vector<double>{1, 0}));
}

TEST_P(CorpusOnServer, PurchaseSuggestionOfThreeMaterials) {
    const CorpusEntry& e = entry("analise_materiais.sql");
    Result r = run(e.text, e.binds);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Material 3 has no stock row: dropped by "E.ATIVO = 1" after the outer join kept it.
    EXPECT_EQ(numbers(r, "CODIGO_MATERIAL"), (std::vector<double>{1, 2}));
    // The current stock is the last balance of each material: 5 for material 1 and 54 for material
    // 2.
    EXPECT_EQ(numbers(r, "ESTOQUE_ATUAL"), (std::vector<double>{5, 54}));
    EXPECT_EQ(numbers(r, "MEDIA_CONSUMO"), (std::vector<double>{15, 2})); // exits Jan-Mar / 3
    // Consumption over resupply is the average times the lead time: 15 × 1 and 2 × 2.
    EXPECT_EQ(numbers(r, "CONSUMO_RESSUPRIMENTOS"), (std::vector<double>{15, 4}));
    // Available stock is current stock minus that consumption: 5 − 15 and 54 − 4.
    EXPECT_EQ(numbers(r, "DISPONIVEL"), (std::vector<double>{-10, 50}));
    // 1: -10 is below the minimum 20, so the maximum 100 minus -10; 2: 50 is not below 5.
    EXPECT_EQ(numbers(r, "SUGESTAO_COMPRA"), (std::vector<double>{110, 0}));
}

TEST_P(CorpusOnServer, DecodeZeroMeansEveryMaterial) {
    const CorpusEntry& e = entry("analise_materiais.sql");
    Binds one = e.binds;
    // A non-zero code narrows the rows, so binding 2 keeps only material 2.
    one["CODIGO_MATERIAL"] = 2.0;
    Result r = run(e.text, one);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(numbers(r, "CODIGO_MATERIAL"), (std::vector<double>{2}));
}

TEST_P(CorpusOnServer, HavingWrittenBeforeGroupByFiltersTheGroups) {
    const CorpusEntry& e = entry("analise_materiais.sql");
    Binds minimum = e.binds;
    // Material 1, at 5 against a minimum of 20, passes the filter, while material 2, at 54 against
    // 5, does not.
    minimum["ESTOQUE"] = 1LL; // only materials at or below their minimum stock
    Result r = run(e.text, minimum);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(numbers(r, "CODIGO_MATERIAL"), (std::vector<double>{1}));
}

TEST_P(CorpusOnServer, OuterJoinKeepsAnAccountWithoutCostObject) {
    const CorpusEntry& e = entry("detalhe_conta_contabil.sql");
    Result r = run(e.text, e.binds);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(numbers(r, "CODIGO_EMPENHO"), (std::vector<double>{100}));
    // The account was seeded without a cost object, so the outer join keeps it with an empty
    // description.
    EXPECT_EQ(column(r, "DESCRICAO"), (std::vector<std::string>{""}));
}

TEST_P(CorpusOnServer, StockPanelDropsAMaterialWithoutStockRow) {
    const CorpusEntry& e = entry("posicao_estoque.sql");
    Binds b = e.binds;
    Result withRow = run(e.text, b);
    ASSERT_EQ(withRow.exitCode, 0) << withRow.err;
    // Material 1 has a stock row, so one data row follows the header.
    EXPECT_EQ(withRow.rows.size(), 2u); // header and material 1
    // Material 3 has balances but no ESTOQUE row, so the panel must show no data row for it.
    b["CODIGO_MATERIAL"] = 3.0;
    Result without = run(e.text, b);
    ASSERT_EQ(without.exitCode, 0) << without.err;
    // A run with no data rows may print a header or nothing at all, so at most one line is
    // allowed.
    EXPECT_LE(without.rows.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Servers, CorpusOnServer, ::testing::Values(Server::File, Server::Postgres),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return std::string(info.param == Server::File ? "File" : "Postgres");
                         });

} // namespace
