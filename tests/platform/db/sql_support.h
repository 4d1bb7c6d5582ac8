/*
 * Gives the Oracle dialect tests a fixed routine catalog and a throwaway SQLite runner to execute
 * translated statements against. SqlTestDb keeps a reference to a Catalog and uses it to translate
 * each Oracle text. It prepares every resulting statement and binds each parameter, either from
 * the statement's own literal or by name from a Binds map. It then renders each column through
 * columnText, so results compare as plain strings. loadCorpus turns a manifest of statement files
 * and typed parameter values into CorpusEntry records that can feed run, and withoutQuoted blanks
 * quoted text so checks look only at the remaining SQL.
 */
#pragma once
// Helpers of the Oracle dialect tests: a catalog given by a list of routine names, and a small
// in-memory SQLite database with the Oracle functions registered that runs translated statements
// with their binds by Oracle name.
#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteExtension.h"
#include "platform/db/sql/Translator.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace zavra::db::sql::test {

// A Catalog that answers isRoutine by exact, case-sensitive membership in a fixed set of qualified
// names; a name listed twice is stored once.
class ListCatalog : public Catalog {
public:
    ListCatalog(std::initializer_list<const char*> names) : m_names(names.begin(), names.end()) {}
    explicit ListCatalog(std::set<std::string> names) : m_names(std::move(names)) {}
    bool isRoutine(const std::string& name) const override { return m_names.count(name) > 0; }

private:
    std::set<std::string> m_names;
};

// The routines the system's statements call (as the server lists them).
inline const ListCatalog& serverCatalog() {
    // A function-local static, built on the first call and shared by every SqlTestDb that takes
    // the default catalog, so the reference such a runner keeps stays valid for the rest of the
    // program.
    static const ListCatalog catalog{
        "ZAVRA.PKG_ZAVRA.SET_EMPRESA", "ZAVRA.PKG_ZAVRA.GET_EMPRESA", "ZAVRA.SET_NLS_PARAMETERS",
        "ZAVRA.PERMISSAO_EMPRESA", "ZAVRA.PKG_ERRO.MENSAGEM_ERRO",
        "ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
        "ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", "ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS",
        "ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", "ZAVRA_MAT.ESTOQUE_ATUAL", "ZAVRA_MAT.CONSUMO_MEDIO",
        "ZAVRA_MAT.CONSUMO_ACUMULADO", "ZAVRA_MAT.ENTRADAS", "ZAVRA_MAT.SAIDAS", "ZAVRA_MAT.CUSTO_MEDIO",
        "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES", "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO",
        "ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE", "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA"};
    return catalog;
}

using Value = std::variant<std::monostate, long long, double, std::string>;
using Binds = std::map<std::string, Value>;
using Row = std::vector<std::string>;

// A value as the tests compare it: NULL, integers and integral reals without decimals, other
// reals with up to 15 significant digits, text as stored.
inline std::string columnText(sqlite3_stmt* st, int i) {
    // Chooses the text by the value's storage type in this row, not by the column's declared type,
    // so one column may render differently from row to row.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: {
        double d = sqlite3_column_double(st, i);
        char buf[64];
        // A whole real below 1e15 in magnitude prints with no decimals, so 3.0 gives "3" and
        // matches an integer column; 2.5 fails the trunc test and goes through %.15g, giving
        // "2.5"; 1e20 is whole but too large and prints as "1e+20".
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            std::snprintf(buf, sizeof buf, "%.0f", d);
        else
            std::snprintf(buf, sizeof buf, "%.15g", d);
        return buf;
    }
    // Both SQLITE_TEXT and SQLITE_BLOB values land here and are read as text.
    default: return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    }
}

class SqlTestDb {
public:
    // The catalog is held by reference, so the one passed in must outlive the runner.
    explicit SqlTestDb(const Catalog& catalog = serverCatalog()) : m_catalog(catalog) {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        registerOracleFunctions(m_db);
        // Stand-ins for what the server installs on each connection.
        sqlite3_create_function_v2(m_db, "USER", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_text(c, "TESTE", -1, SQLITE_STATIC); },
            nullptr, nullptr, nullptr);
        // NEXTVAL ignores its one argument and counts per runner, so the first call returns 1 and
        // the second 2, whatever sequence it names.
        sqlite3_create_function_v2(m_db, "NEXTVAL", 1, SQLITE_UTF8, this,
            [](sqlite3_context* c, int, sqlite3_value**) {
                auto* self = static_cast<SqlTestDb*>(sqlite3_user_data(c));
                sqlite3_result_int64(c, ++self->m_sequence);
            },
            nullptr, nullptr, nullptr);
        // SET_ROLE records "role/password" in call order, writing NULL for a null second argument,
        // so a test can read the calls back through roles(); the SQL result itself is NULL.
        sqlite3_create_function_v2(m_db, "SET_ROLE", 2, SQLITE_UTF8, this,
            [](sqlite3_context* c, int, sqlite3_value** v) {
                auto* self = static_cast<SqlTestDb*>(sqlite3_user_data(c));
                const unsigned char* p = sqlite3_value_text(v[1]);
                self->m_roles.push_back(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v[0]))) + "/" +
                                        (p ? reinterpret_cast<const char*>(p) : "NULL"));
                sqlite3_result_null(c);
            },
            nullptr, nullptr, nullptr);
    }
    ~SqlTestDb() { sqlite3_close(m_db); }
    // Copying is deleted because the functions registered above carry this object's address as
    // user data, and two copies would also close the same handle twice.
    SqlTestDb(const SqlTestDb&) = delete;
    SqlTestDb& operator=(const SqlTestDb&) = delete;

    sqlite3* handle() const { return m_db; }
    const std::vector<std::string>& roles() const { return m_roles; }

    // Plain SQLite text (schema and rows of a test).
    void exec(const std::string& sql) {
        char* err = nullptr;
        // sqlite3_exec runs every statement in the text in order and stops at the first failure;
        // the message it allocated is freed before the throw, with the SQL appended.
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in: " + sql);
        }
    }

    // Translates and runs an Oracle statement; the rows of its last step. SQLite failures throw
    // DatabaseError with SQLite's text (or the function's ORA- text).
    std::vector<Row> run(const std::string& oracle, const Binds& binds = {}) {
        // One Oracle text may translate into several statements; each runs in order with the same
        // binds, and only the last one's rows are returned, so an empty statement list yields no
        // rows.
        Translation t = translate(oracle, m_catalog);
        std::vector<Row> rows;
        for (const TranslatedStatement& s : t.statements)
            rows = step(s, binds);
        return rows;
    }

    std::vector<Row> step(const TranslatedStatement& s, const Binds& binds) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, s.sql.c_str(), static_cast<int>(s.sql.size()), &st, &tail) != SQLITE_OK)
            throw DatabaseError(std::string("prepare: ") + sqlite3_errmsg(m_db) + " in: " + s.sql);
        // Text left after the first statement is refused instead of being silently skipped.
        if (tail && *tail)
            throw std::runtime_error("more than one statement in: " + s.sql);
        // SQLite numbers parameters from 1, so entry i of params binds index i + 1.
        for (size_t i = 0; i < s.params.size(); ++i) {
            int n = static_cast<int>(i + 1);
            // A literal carried by the translation is bound as text and never looked up in binds.
            if (s.params[i].literal) {
                sqlite3_bind_text(st, n, s.params[i].literal->c_str(), -1, SQLITE_TRANSIENT);
                continue;
            }
            auto it = binds.find(s.params[i].name);
            if (it == binds.end()) {
                sqlite3_finalize(st);
                throw std::runtime_error("unbound parameter " + s.params[i].name);
            }
            const Value& v = it->second;
            // An empty string binds as NULL, as Oracle treats an empty VARCHAR2, and
            // std::monostate binds NULL as well.
            if (std::holds_alternative<long long>(v))
                sqlite3_bind_int64(st, n, std::get<long long>(v));
            else if (std::holds_alternative<double>(v))
                sqlite3_bind_double(st, n, std::get<double>(v));
            else if (std::holds_alternative<std::string>(v) && !std::get<std::string>(v).empty())
                sqlite3_bind_text(st, n, std::get<std::string>(v).c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, n);
        }
        std::vector<Row> rows;
        int rc;
        // Steps until SQLite stops returning rows; each row is stored as the text of all its
        // columns.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r.push_back(columnText(st, i));
            rows.push_back(std::move(r));
        }
        // The message is read while the statement still exists. Any end other than SQLITE_DONE
        // becomes a DatabaseError, including an error raised by a registered function.
        std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(m_db);
        sqlite3_finalize(st);
        if (!err.empty())
            throw DatabaseError(err);
        return rows;
    }

    // A single value: SELECT <expression> run through the translator.
    std::string value(const std::string& oracleExpression, const Binds& binds = {}) {
        // Wrapping the expression as SELECT ... FROM DUAL sends it through the translator like a
        // real statement: value("1 + 1") gives "2". at() throws std::out_of_range when no row
        // comes back.
        std::vector<Row> rows = run("SELECT " + oracleExpression + " FROM DUAL", binds);
        return rows.at(0).at(0);
    }

private:
    sqlite3* m_db = nullptr;
    const Catalog& m_catalog;
    // The last value NEXTVAL handed out; it starts at 0.
    long long m_sequence = 0;
    // Each SET_ROLE call as "role/password", in call order.
    std::vector<std::string> m_roles;
};

// One statement of the corpus in tests/fixtures/corpus: its file, text and parameter values.
struct CorpusEntry {
    // The statement's file name relative to the corpus folder; loadCorpus reads the text from
    // there.
    std::string file;
    std::string text;
    Binds binds;
};

inline std::string readFile(const std::string& path) {
    // Opened in binary mode so the bytes come back as written, with no newline translation.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + path);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// The corpus as the manifest lists it (folder: the corpus folder).
inline std::vector<CorpusEntry> loadCorpus(const std::string& folder) {
    std::vector<CorpusEntry> entries;
    // Each manifest line is a file name followed by tab-separated name=type:value fields. For
    // example, "a.sql<TAB>P=i:10<TAB>N=t:X" gives binds P = 10 as long long and N = "X".
    std::string manifest = readFile(folder + "/manifest.txt");
    size_t pos = 0;
    while (pos < manifest.size()) {
        size_t end = manifest.find('\n', pos);
        // A last line without a newline still counts.
        if (end == std::string::npos)
            end = manifest.size();
        std::string line = manifest.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines and lines starting with # are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t f = 0;
        while (true) {
            size_t tab = line.find('\t', f);
            // Two adjacent tabs produce an empty field, which then fails the '=' check below.
            fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
            if (tab == std::string::npos)
                break;
            f = tab + 1;
        }
        CorpusEntry e;
        e.file = fields[0];
        e.text = readFile(folder + "/" + e.file);
        for (size_t i = 1; i < fields.size(); ++i) {
            const std::string& p = fields[i];
            // The colon is searched only after the first '=', so the value may itself contain ':'
            // or '=': "T=t:a:b" gives the value "a:b".
            size_t eq = p.find('='), colon = p.find(':', eq);
            if (eq == std::string::npos || colon == std::string::npos)
                throw std::runtime_error("bad parameter " + p + " in " + e.file);
            std::string name = p.substr(0, eq), type = p.substr(eq + 1, colon - eq - 1), value = p.substr(colon + 1);
            // f reads a double and i a long long, and both throw from std::stod or std::stoll on
            // non-numeric text. t and d keep the text, which step binds as NULL when it is empty,
            // and n is NULL.
            if (type == "f")
                e.binds[name] = std::stod(value);
            else if (type == "i")
                e.binds[name] = std::stoll(value);
            else if (type == "t" || type == "d")
                e.binds[name] = value;
            else if (type == "n")
                e.binds[name] = std::monostate{};
            else
                throw std::runtime_error("bad type in " + p);
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// The SQLite text without its string literals and quoted names, for checks on what is left.
inline std::string withoutQuoted(const std::string& sql) {
    // Each quoted run becomes an empty pair of its own quote mark: "SELECT 'a;b' \"X\" FROM T"
    // becomes "SELECT '' \"\" FROM T". A quote of the other kind inside a run is dropped with the
    // run, and an unclosed quote drops everything after it.
    std::string out;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c == '\'' ? "''" : "\"\"";
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace zavra::db::sql::test
