/*
 * Runs zavra-db's init, check and stats against a PostgreSQL database through a small libpq
 * session wrapper. Each command opens its own Session from the connection spec and turns any
 * exception into a message on err and exit code 1. init installs the server, after dropping the
 * six system schemas when replacing. For the demo it then builds a file database in a per-process
 * temporary directory, copies it in with DatabaseCopy and creates the demo login roles in a second
 * session. check upgrades an installed server before checking its schema and then its data; stats
 * counts rows per table.
 */
#include "server/postgres/PostgresTool.h"

#include "platform/db/DatabaseError.h"
#include "server/DatabaseCopy.h"
#include "server/DemoData.h"
#include "server/SchemaCatalog.h"
#include "server/postgres/PostgresServer.h"

#include <libpq-fe.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace zavra::server::postgres {

namespace {

// Dropped together in one DROP SCHEMA ... CASCADE when init replaces an existing server.
const char* const kSchemas[] = {"ZAVRA", "ZAVRA_MAT", "ZAVRA_FIS", "ZAVRA_GER", "ZAVRA_RH", "ZAVRA_MAN"};

// Removes only trailing newlines and spaces, so a libpq message such as "FATAL: ...\n" becomes
// "FATAL: ..."; tabs and carriage returns stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Double quotes keep upper-case names such as ZAVRA_MAT from being folded to lower case by
// PostgreSQL.
std::string quoted(const std::string& name) { return '"' + name + '"'; }

// One session on the server; the message of a failed connection names the server, never the
// password (libpq's own text).
class Session {
public:
    explicit Session(const std::string& spec) : m_conn(PQconnectdb(spec.c_str())) {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw db::DatabaseError("PostgreSQL: " + trimmed(PQerrorMessage(m_conn)));
        // Gives a name like "PostgreSQL zavra em localhost"; the host part is left out when PQhost
        // returns null.
        m_name = std::string("PostgreSQL ") + PQdb(m_conn) + (PQhost(m_conn) ? std::string(" em ") + PQhost(m_conn) : "");
        // Keeps the server's NOTICE messages from reaching the client during the commands.
        exec("SET client_min_messages = warning");
    }
    // Copying is deleted so that exactly one Session finishes each connection.
    ~Session() { PQfinish(m_conn); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pg_conn* get() const { return m_conn; }
    const std::string& name() const { return m_name; }

    // The rows of a query, or a thrown DatabaseError with the server's message.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        PGresult* r = PQexec(m_conn, sql.c_str());
        const auto status = PQresultStatus(r);
        // Command results are accepted too, so exec can share this path; the message is copied
        // before PQclear frees the result.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const std::string message = trimmed(PQresultErrorMessage(r));
            PQclear(r);
            throw db::DatabaseError(message);
        }
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::string> row;
            for (int j = 0; j < PQnfields(r); ++j)
                row.push_back(PQgetisnull(r, i, j) ? "" : PQgetvalue(r, i, j));
            out.push_back(std::move(row));
        }
        PQclear(r);
        return out;
    }
    void exec(const std::string& sql) { rows(sql); }

    // The schema ZAVRA_MAT is the test for an installed server; the comparison is case-sensitive,
    // so a lower-case zavra_mat does not count.
    bool hasServer() { return !rows("SELECT 1 FROM pg_namespace WHERE nspname = 'ZAVRA_MAT'").empty(); }

private:
    pg_conn* m_conn;
    std::string m_name;
};

// The demo's users log in as themselves: the rights the data set gives them are keyed by name.
void createDemoLogins(Session& s, std::ostream& out, std::ostream& err) {
    for (const char* user : {DemoData::kMainUser, DemoData::kRestrictedUser}) {
        try {
            // The advisory lock serialises role creation with any other session that takes the
            // same key. The unlock_all in the handler releases it if a step failed while it was
            // held.
            s.exec("SELECT pg_advisory_lock(hashtext('zavra-server-group-role'))");
            if (s.rows("SELECT 1 FROM pg_roles WHERE rolname = '" + std::string(user) + "'").empty())
                s.exec("CREATE ROLE " + quoted(user) + " LOGIN");
            s.exec("GRANT \"ZAVRA_USUARIOS\" TO " + quoted(user));
            s.exec("SELECT pg_advisory_unlock(hashtext('zavra-server-group-role'))");
            out << "Usuário " << user << ": papel de login no grupo ZAVRA_USUARIOS\n";
        } catch (const std::exception& e) {
            s.exec("SELECT pg_advisory_unlock_all()");
            err << "zavra-db: o papel de login " << user << " não foi criado (" << e.what()
                << "); um administrador pode criá-lo e dar-lhe o grupo ZAVRA_USUARIOS\n";
        }
    }
}

} // namespace

int PostgresTool::init(const std::string& spec, const InitOptions& options, std::ostream& out, std::ostream& err) {
    // A rejected password exits with 2 before any connection is made.
    if (const std::string problem = DatabaseTool::rolePasswordProblem(options.rolePassword); !problem.empty()) {
        err << "zavra-db: " << problem << "\n";
        return 2;
    }
    try {
        Session s(spec);
        if (s.hasServer() && !options.replace) {
            err << "zavra-db: " << s.name() << " já tem o esquema do sistema (use --force para recriá-lo)\n";
            return 1;
        }
        if (s.hasServer()) {
            // The drop and the new server commit together: install's own BEGIN inside this
            // transaction is only a warning, its COMMIT or ROLLBACK ends both.
            s.exec("SET client_min_messages = error");
            // The warning level is raised to error first so that the warning from install's nested
            // BEGIN stays hidden.
            s.exec("BEGIN");
            try {
                std::string drop = "DROP SCHEMA";
                for (size_t i = 0; i < std::size(kSchemas); ++i)
                    drop += std::string(i ? ", " : " ") + quoted(kSchemas[i]);
                s.exec(drop + " CASCADE");
            } catch (...) {
                // The ROLLBACK's result is ignored; the rethrow reaches the outer handler, which
                // reports that nothing was written.
                PQclear(PQexec(s.get(), "ROLLBACK"));
                throw;
            }
        }
        if (options.onStage)
            options.onStage("esquema");
        InstallOptions install;
        install.rolePassword = options.rolePassword;
        install.compiledRoutines = options.compiledRoutines;
        postgres::install(s.get(), install);
        out << "Esquema criado em " << s.name() << "\n";
    } catch (const std::exception& e) {
        err << "zavra-db: " << e.what() << "\nnada foi gravado\n";
        return 1;
    }
    if (!options.demo)
        return 0;

    // The demo data set is the file's: built in a temporary file, then copied in.
    namespace fs = std::filesystem;
    // A per-process directory is removed first so that leftovers from an earlier process with the
    // same pid are cleared; Cleanup removes it again on every return, ignoring errors.
    const fs::path dir = fs::temp_directory_path() / ("zavra-demo-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } cleanup{dir};
    // The file's init gets the same options without replace, the stage callback and the compiled
    // routines; its report is discarded and only its errors reach err.
    InitOptions file = options;
    file.replace = false;
    file.onStage = nullptr;
    file.compiledRoutines.clear(); // the server's, not the file's
    std::ostringstream fileOut;
    const std::string demo = (dir / "demo.db").string();
    if (const int rc = DatabaseTool::init(demo, file, fileOut, err); rc != 0)
        return rc;
    std::ostringstream copyOut;
    // By this point the schema is already committed, so a failed copy leaves an installed server
    // without the demo rows.
    if (const int rc = DatabaseCopy::copy(demo, spec, copyOut, err); rc != 0)
        return rc;
    out << "Dados de demonstração copiados\n";
    try {
        Session s(spec);
        createDemoLogins(s, out, err);
    } catch (const std::exception& e) {
        err << "zavra-db: " << e.what() << "\n";
        return 1;
    }
    out << "Base criada\n";
    return 0;
}

int PostgresTool::check(const std::string& spec, std::ostream& out, std::ostream& err) {
    try {
        Session s(spec);
        // Only a database that has the server is upgraded; without it, check reports what is
        // missing.
        if (s.hasServer())
            for (const auto& done : postgres::upgrade(s.get()))
                out << "OK    " << done << "\n";
        auto problems = postgres::check(s.get());
        // The data is checked only when the schema is complete.
        if (problems.empty())
            problems = postgres::checkData(s.get());
        for (const auto& p : problems)
            err << "ERRO  " << p << "\n";
        if (!problems.empty()) {
            err << problems.size() << " problema(s) em " << s.name() << "\n";
            return 1;
        }
        out << "OK    esquema completo em " << s.name() << "\n";
        out << "OK    saldos mais recentes conferem com o razão de estoque\n";
        out << "Verificação concluída sem erros\n";
        return 0;
    } catch (const std::exception& e) {
        err << "zavra-db: " << e.what() << "\n";
        return 1;
    }
}

int PostgresTool::stats(const std::string& spec, std::ostream& out, std::ostream& err) {
    try {
        Session s(spec);
        if (!s.hasServer()) {
            err << "zavra-db: " << s.name() << " não tem o esquema do sistema (use zavra-db init)\n";
            return 1;
        }
        out << "Banco: " << s.name() << "\n";
        for (const auto& t : schemaTables()) {
            const auto r = s.rows("SELECT count(*) FROM " + quoted(t.schema) + "." + quoted(t.name));
            std::string label = t.schema + "." + t.name;
            // Pads the label to at least 44 characters and always adds at least one space: a
            // 7-character label becomes 44, a 50-character one becomes 51.
            label.resize(std::max<size_t>(label.size() + 1, 44), ' ');
            out << label << " " << r[0][0] << "\n";
        }
        // A sequence that has never been called reports 0 instead of its start value.
        const auto seq = s.rows("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM \"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"");
        out << "Seqüência SQ_SOLICITACAO_COMPRA: " << seq[0][0] << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "zavra-db: " << e.what() << "\n";
        return 1;
    }
}

} // namespace zavra::server::postgres
