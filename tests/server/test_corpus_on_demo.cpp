// Every statement the module sends (the statement corpus, exact texts) runs on a demo database
// through the data layer's connection and translation, with the session set up as the module's
// connect step does.
#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteConnection.h"
#include "server/DemoData.h"
#include "server/Fixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using zavra::server::Fixture;

namespace {

// ZAVRA_TEST_FIXTURES is a compile-time path. The corpus folder holds the statement files and
// manifest.txt.
const std::string corpus = std::string(ZAVRA_TEST_FIXTURES) + "/corpus";
// The fixture is created with this password so that the corpus' role statement matches the role it
// finds.
const std::string rolePassword = "7K2K8KY2M4CY6I9PS2N3S0AOA9ADZ"; // the one the corpus' role statement carries

// Reads the whole file as bytes. A missing file gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Entry {
    std::string file;
    // Taken verbatim from the manifest line and parsed by bind.
    std::vector<std::string> params; // NAME=type:value
};

// Each manifest line is tab-separated: the statement's file name first, then its parameters. Blank
// lines and lines starting with # are skipped.
std::vector<Entry> manifest() {
    std::vector<Entry> out;
    std::istringstream in(readFile(corpus + "/manifest.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        Entry e;
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, e.file, '\t');
        while (std::getline(fields, field, '\t'))
            e.params.push_back(field);
        out.push_back(e);
    }
    return out;
}

// Values of the manifest that name rows the demo data does not have, replaced by ones it has.
const std::map<std::string, std::map<std::string, std::string>> demoValues = {
    {"grava_insere_aplicacao.sql",
     {{"CODIGO_EMPENHO", "f:31102"}, {"CODIGO_OBJETO_CUSTO", "f:12"}, {"CODIGO_OBJETO_CUSTO_ORCAMENTO", "f:12"},
      {"SEQUENCIAL_ORDEM_SERVICO", "f:1002"}}},
};

// Splits spec at the first '=' into a name and a typed value, and swaps in a demoValues entry when
// one exists for this file and name. The type is the text before the value's first ':': f float, i
// integer, t text, d date-time in yyyy-MM-dd HH:mm:ss. Any other type binds NULL. For example,
// CODIGO_EMPENHO in grava_insere_aplicacao.sql becomes f:31102 and is bound as the float 31102.
void bind(zavra::db::Params& params, const std::string& file, const std::string& spec) {
    const size_t eq = spec.find('='), colon = spec.find(':', eq);
    const std::string name = spec.substr(0, eq);
    std::string typed = spec.substr(eq + 1);
    if (auto f = demoValues.find(file); f != demoValues.end())
        if (auto v = f->second.find(name); v != f->second.end())
            typed = v->second;
    const std::string type = typed.substr(0, typed.find(':'));
    const QString value = QString::fromStdString(typed.substr(typed.find(':') + 1));
    (void)colon;
    auto& p = params.param(QString::fromStdString(name));
    if (type == "f")
        p.setAsFloat(value.toDouble());
    else if (type == "i")
        p.setAsInteger(value.toLongLong());
    else if (type == "t")
        p.setAsText(value);
    else if (type == "d")
        p.setAsDateTime(QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    else
        p.setNull();
}

// The demo data is built from 300 materials, seed 3 and a fixed day, so every run sees the same
// rows. Each statement runs on its own parameters. An exception is reported as a failure for that
// file, and the loop goes on with the rest.
TEST(CorpusOnDemo, EveryStatementRuns) {
    Fixture f(Fixture::Options{.rolePassword = rolePassword});
    zavra::server::DemoOptions demo;
    demo.materials = 300;
    demo.seed = 3;
    demo.today = zavra::server::CalendarDay(2024, 6, 15);
    zavra::server::DemoData::generate(f.db(), demo);

    zavra::db::SqliteConnection::Options options;
    options.path = f.path();
    options.userName = "ZAVRA";
    zavra::db::SqliteConnection c(options);
    const auto entries = manifest();
    // Guards against a missing or short manifest, which readFile would silently turn into no
    // entries.
    ASSERT_GE(entries.size(), 80u);
    int rowsReturned = 0;
    for (const auto& e : entries) {
        zavra::db::Params params;
        for (const auto& p : e.params)
            bind(params, e.file, p);
        try {
            auto r = c.execute(QString::fromStdString(readFile(corpus + "/" + e.file)), params);
            // Counts statements that returned at least one row, not rows in total.
            rowsReturned += r.rows.rowCount() > 0 ? 1 : 0;
        } catch (const std::exception& ex) {
            ADD_FAILURE() << e.file << ": " << ex.what();
        }
    }
    EXPECT_GT(rowsReturned, 30); // the demo data answers most queries with rows
}

// Runs the material analysis with its manifest parameters, then with ESTOQUE set to 1. The second
// run must give a non-empty, strictly smaller list.
TEST(CorpusOnDemo, TheAnalysisListsMaterialsOfTheDemo) {
    Fixture f;
    zavra::server::DemoOptions demo;
    demo.materials = 300;
    demo.seed = 3;
    demo.today = zavra::server::CalendarDay(2024, 6, 15);
    zavra::server::DemoData::generate(f.db(), demo);
    zavra::db::SqliteConnection::Options options;
    options.path = f.path();
    options.userName = "ZAVRA";
    zavra::db::SqliteConnection c(options);
    zavra::db::Params params;
    for (const auto& e : manifest())
        if (e.file == "analise_materiais.sql")
            for (const auto& p : e.params)
                bind(params, e.file, p);
    // Set after binding, so these values override whatever the manifest gives for company and
    // date.
    params.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(0);
    params.param(QStringLiteral("PARAMETRO_DATA")).setAsDateTime(QDateTime::fromString("2024-06-15 00:00:00", "yyyy-MM-dd HH:mm:ss"));
    auto r = c.execute(QString::fromStdString(readFile(corpus + "/analise_materiais.sql")), params);
    EXPECT_GT(r.rows.rowCount(), 100);
    // Some materials reached their minimum stock; some have a suggestion.
    params.param(QStringLiteral("ESTOQUE")).setAsInteger(1);
    auto low = c.execute(QString::fromStdString(readFile(corpus + "/analise_materiais.sql")), params);
    EXPECT_GT(low.rows.rowCount(), 0);
    EXPECT_LT(low.rows.rowCount(), r.rows.rowCount());
}

} // namespace
