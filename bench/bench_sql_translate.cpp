// How long the Oracle dialect takes to translate: the consumption analysis (the longest statement
// of the module) every time ("cold", what the first execution on a connection pays), the lookup
// of an already translated text in a map ("cached", what every later execution pays), and every
// statement of the corpus once. Prints its figures; not a test.
#include "platform/db/SqliteExtension.h"
#include "platform/db/sql/Translator.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path corpusFolder = fs::path(__FILE__).parent_path() / ".." / "tests" / "fixtures" / "corpus";

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The routine names as the server registers them, so the default catalog answers as in production.
void registerRoutines() {
    zavra::db::SqliteExtension e;
    e.name = "bench-routines";
    e.routines = {"ZAVRA.PKG_ZAVRA.SET_EMPRESA", "ZAVRA.PKG_ZAVRA.GET_EMPRESA", "ZAVRA.SET_NLS_PARAMETERS",
                  "ZAVRA.PERMISSAO_EMPRESA", "ZAVRA.PKG_ERRO.MENSAGEM_ERRO",
                  "ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
                  "ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
                  "ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", "ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO",
                  "ZAVRA_MAT.ESTOQUE_ATUAL", "ZAVRA_MAT.CONSUMO_MEDIO", "ZAVRA_MAT.CONSUMO_ACUMULADO", "ZAVRA_MAT.ENTRADAS",
                  "ZAVRA_MAT.SAIDAS", "ZAVRA_MAT.CUSTO_MEDIO", "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES",
                  "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO", "ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE",
                  "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO",
                  "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE",
                  "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA"};
    e.install = [](sqlite3*, const zavra::db::SqliteConnectionInfo&) {};
    zavra::db::registerSqliteExtension(std::move(e));
}

} // namespace

int main() {
    registerRoutines();
    const std::string analysis = read(corpusFolder / "analise_materiais.sql");
    if (analysis.empty()) {
        std::fprintf(stderr, "corpus not found at %s\n", corpusFolder.string().c_str());
        return 1;
    }
    std::printf("analysis statement: %zu characters\n", analysis.size());

    // Cold: the full pipeline every time.
    const int coldRuns = 2000;
    size_t sink = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < coldRuns; ++i)
        sink += zavra::db::sql::translate(analysis).statements.front().sql.size();
    const double cold = secondsSince(t0) / coldRuns;
    std::printf("translate, cold:            %8.1f us per statement\n", cold * 1e6);

    // Cached: a map from the Oracle text to its translation, as the connection keeps it.
    std::unordered_map<std::string, std::shared_ptr<zavra::db::sql::Translation>> cache;
    cache.emplace(analysis, std::make_shared<zavra::db::sql::Translation>(zavra::db::sql::translate(analysis)));
    for (int i = 0; i < 200; ++i) // a realistic cache holds the module's other statements too
        cache.emplace(analysis + std::to_string(i), nullptr);
    const int cachedRuns = 1000000;
    t0 = Clock::now();
    for (int i = 0; i < cachedRuns; ++i)
        sink += cache.find(analysis)->second->statements.size();
    const double cached = secondsSince(t0) / cachedRuns;
    std::printf("translate, cached (lookup): %8.3f us per statement (%.0fx faster)\n", cached * 1e6, cold / cached);

    // Every statement of the corpus.
    std::vector<std::pair<std::string, std::string>> corpus;
    for (const auto& f : fs::directory_iterator(corpusFolder))
        if (f.path().extension() == ".sql")
            corpus.emplace_back(f.path().filename().string(), read(f.path()));
    const int rounds = 100;
    double slowest = 0;
    std::string slowestName;
    t0 = Clock::now();
    for (const auto& [name, text] : corpus) {
        auto s = Clock::now();
        for (int r = 0; r < rounds; ++r)
            sink += zavra::db::sql::translate(text).statements.size();
        double each = secondsSince(s) / rounds;
        if (each > slowest)
            slowest = each, slowestName = name;
    }
    const double total = secondsSince(t0) / rounds;
    std::printf("corpus: %zu statements, %.1f us in all, %.1f us on average, slowest %s %.1f us\n", corpus.size(),
                total * 1e6, total / static_cast<double>(corpus.size()) * 1e6, slowestName.c_str(), slowest * 1e6);
    return sink == 0 ? 1 : 0;
}
