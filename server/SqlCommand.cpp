/*
 * Runs the `zavra-db sql` command. The input is split into statements, and each one is classified
 * through the SQL lexer before anything runs, so a refused transaction form stops the run with
 * nothing executed. run() opens one connection, either a SQLite file or a PostgreSQL server. It
 * wraps that connection's transaction in a Session, using a RawTransaction adapter made for that
 * kind of server. It then executes the steps in order, with a StatementTimer restarted for each
 * step, and writes every row-returning result to `out` as CSV.
 */
#include "server/SqlCommand.h"

#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Connections.h"
#include "platform/db/PostgresConnection.h"
#include "platform/db/PostgresErrors.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteErrors.h"
#include "platform/db/SqliteFile.h"
#include "platform/db/sql/Lexer.h"
#include "server/DemoData.h"
#include "server/Server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace zavra::server {

namespace {

// Strips spaces, tabs, CR and LF from both ends; a string made only of these gives an empty
// string.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Drops CR and turns each LF into " | ", so an error message fills one line of `err`: "a\r\nb"
// becomes "a | b".
std::string oneLine(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            continue;
        out += c == '\n' ? std::string(" | ") : std::string(1, c);
    }
    return out;
}

// Quotes the field only when it holds a comma, quote, CR or LF, doubling each quote inside: say
// "x" becomes "say ""x""".
std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Whole numbers under 1e15 print with no decimals (3.0 gives "3"); any other value uses 15
// significant digits, so 0.1 gives "0.1" and not its binary tail.
std::string numberText(double v) {
    char buf[64];
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else
        std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Integers go through numberText too, so an integer of 1e15 or more prints in %.15g form; a blob
// prints as its size only.
std::string cellText(const db::Variant& v) {
    switch (v.type()) {
    case db::Variant::Type::Null:
        return {};
    case db::Variant::Type::Float:
    case db::Variant::Type::Integer:
        return numberText(v.toFloat());
    case db::Variant::Type::DateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString();
    case db::Variant::Type::Blob:
        return "<" + std::to_string(v.toBlob().size()) + " bytes>";
    default:
        return v.toText().toStdString();
    }
}

// Reads "NAME=VALUE" with its type prefix into params; false with a message when it is not valid.
bool setParam(db::Params& params, const std::string& spec, std::string& error) {
    // `eq == 0` refuses "=5", and this also keeps name[0] below in range.
    const size_t eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "parâmetro sem nome ou sem '=': " + spec;
        return false;
    }
    std::string name = spec.substr(0, eq);
    // A leading colon is dropped, so ":id=..." and "id=..." set the same parameter.
    if (name[0] == ':')
        name.erase(0, 1);
    std::string value = spec.substr(eq + 1);
    std::string type = "s";
    // A prefix counts only when the second character is ':' and the first is one of f, i, d, s:
    // "i:42" is integer 42, while "x:1" stays the text "x:1".
    if (value.size() >= 2 && value[1] == ':' && std::string("fids").find(value[0]) != std::string::npos) {
        type = value.substr(0, 1);
        value.erase(0, 2);
    }
    db::Param& p = params.param(QString::fromStdString(name));
    const QString text = QString::fromStdString(value);
    try {
        if (type == "s") {
            p.setAsText(text);
        } else if (value.empty()) {
            p.setNull(type == "d" ? db::Param::DataType::DateTime : type == "i" ? db::Param::DataType::Integer : db::Param::DataType::Float);
        } else if (type == "f") {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok); // always with a point, whatever the locale
            if (!ok)
                throw ConversionError("'" + value + "' não é um número");
            p.setAsFloat(d);
        } else if (type == "i") {
            bool ok = false;
            const qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw ConversionError("'" + value + "' não é um número inteiro");
            p.setAsInteger(n);
        } else {
            // A date that cannot be read becomes a NULL date rather than an error; a time of
            // exactly midnight is bound as a date alone.
            const auto when = textToDateTime(text);
            if (!when)
                p.setNull(db::Param::DataType::DateTime);
            else if (when->time() == QTime(0, 0))
                p.setAsDate(when->date());
            else
                p.setAsDateTime(*when);
        }
    } catch (const std::exception& e) {
        // Conversion and platform errors alike become one message naming the parameter, and run()
        // returns 2 before connecting.
        error = "parâmetro " + name + ": " + e.what();
        return false;
    }
    return true;
}


// One statement of the input as the session runs it.
struct Step {
    // Query reads without opening a transaction, Statement opens one, and Definition commits
    // before it runs.
    enum class Kind { Query, Statement, Definition, Commit, Rollback, Savepoint, RollbackTo };
    Kind kind = Kind::Statement;
    std::string text;
    std::string savepoint; // Savepoint, RollbackTo: the name as Oracle compares it
};

bool isWord(const db::sql::Token& t, const char* upper) {
    // Compares case-insensitively against an upper-case keyword; only Word tokens can match, so a
    // quoted "COMMIT" is never a keyword.
    if (t.kind != db::sql::Token::Kind::Word || t.text.size() != std::strlen(upper))
        return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t.text[i])) != upper[i])
            return false;
    return true;
}

bool anyWord(const db::sql::Token& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (isWord(t, w))
            return true;
    return false;
}

std::string savepointName(const db::sql::Token& t) {
    // A quoted name keeps its case and an unquoted one is upper-cased, so sp1 and SP1 are the same
    // savepoint, while "sp1" in quotes is a different one.
    if (t.kind == db::sql::Token::Kind::Quoted)
        return t.text;
    std::string upper = t.text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Reads one statement; a refusal (why it cannot run) goes to `refusal`.
Step classify(const std::string& text, std::string& refusal) {
    using db::sql::Token;
    Step step;
    step.text = text;
    std::vector<Token> t;
    try {
        t = db::sql::Lexer::tokenize(text);
    } catch (const std::exception&) {
        // The step stays a Statement holding the full text, so the server reports the lexing error
        // when the step runs.
        return step; // running it reports the error
    }
    // Trailing semicolons are dropped, so "COMMIT;" reads the same as "COMMIT".
    while (!t.empty() && t.back().kind == Token::Kind::Semicolon)
        t.pop_back();
    if (t.empty())
        return step;
    const Token& first = t.front();
    auto at = [&](size_t i) -> const Token* { return i < t.size() ? &t[i] : nullptr; };
    auto name = [&](size_t i) {
        // True only when token i exists, is the last token, and is a word or quoted name.
        return at(i) && i + 1 == t.size() && (t[i].kind == Token::Kind::Word || t[i].kind == Token::Kind::Quoted);
    };
    if (isWord(first, "COMMIT")) {
        step.kind = Step::Kind::Commit;
        // "COMMIT" and "COMMIT WORK" pass; any other words after COMMIT are refused.
        if (t.size() > 2 || (t.size() == 2 && !isWord(t[1], "WORK")))
            refusal = "só a forma COMMIT [WORK] é aceita";
        return step;
    }
    if (isWord(first, "ROLLBACK")) {
        size_t i = 1;
        if (at(i) && isWord(t[i], "WORK"))
            ++i;
        if (i == t.size()) {
            step.kind = Step::Kind::Rollback;
            return step;
        }
        step.kind = Step::Kind::RollbackTo;
        if (isWord(t[i], "TO")) {
            ++i;
            // SAVEPOINT is skipped only when another token follows it, so "ROLLBACK TO SAVEPOINT"
            // on its own rolls back to a savepoint named SAVEPOINT.
            if (at(i) && isWord(t[i], "SAVEPOINT") && at(i + 1))
                ++i;
            if (name(i)) {
                step.savepoint = savepointName(t[i]);
                return step;
            }
        }
        refusal = "só as formas ROLLBACK [WORK] e ROLLBACK [WORK] TO [SAVEPOINT] nome são aceitas";
        return step;
    }
    if (isWord(first, "SAVEPOINT")) {
        step.kind = Step::Kind::Savepoint;
        if (name(1))
            step.savepoint = savepointName(t[1]);
        else
            refusal = "SAVEPOINT precisa de um nome";
        return step;
    }
    // Transaction control in SQLite's own forms is refused, because it would get round Session's
    // bookkeeping.
    if (anyWord(first, {"END", "RELEASE"}) ||
        (isWord(first, "BEGIN") && (t.size() == 1 || anyWord(t[1], {"TRANSACTION", "IMMEDIATE", "DEFERRED", "EXCLUSIVE"}))) ||
        (isWord(first, "SET") && at(1) && isWord(t[1], "TRANSACTION"))) {
        refusal = "controle de transação que não é do Oracle; use COMMIT, ROLLBACK e SAVEPOINT";
        return step;
    }
    if (anyWord(first, {"BEGIN", "DECLARE"})) {
        // Any COMMIT, ROLLBACK or SAVEPOINT word anywhere in the block refuses it; a block with
        // none runs as an ordinary Statement.
        for (const Token& token : t)
            if (anyWord(token, {"COMMIT", "ROLLBACK", "SAVEPOINT"})) {
                refusal = "COMMIT, ROLLBACK e SAVEPOINT não são aceitos dentro de um bloco BEGIN ... END; escreva-os fora do bloco";
                return step;
            }
        return step;
    }
    // Only the first word decides; anything that is not a query or a definition stays a Statement
    // and opens the transaction.
    if (anyWord(first, {"SELECT", "WITH"}))
        step.kind = Step::Kind::Query;
    if (anyWord(first, {"CREATE", "ALTER", "DROP", "TRUNCATE", "GRANT", "REVOKE", "RENAME", "COMMENT", "ANALYZE", "AUDIT"}))
        step.kind = Step::Kind::Definition;
    return step;
}

// What a session's transaction needs of the server underneath: whether one is open, running a
// transaction statement, and a count of rows changed (to tell whether undoing lost a change).
struct RawTransaction {
    // `open` asks the server itself rather than a flag, so a transaction the server ended on its
    // own is seen as closed.
    std::function<bool()> open;
    std::function<void(const std::string&)> exec;
    std::function<long long()> changes;
    // The statement that opens a transaction; PostgreSQL keeps the plain BEGIN.
    const char* begin = "BEGIN";
};

RawTransaction sqliteTransaction(sqlite3* db) {
    RawTransaction t;
    // SQLite leaves autocommit mode exactly while a transaction is open.
    t.open = [db] { return !sqlite3_get_autocommit(db); };
    t.exec = [db](const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            throw db::sqliteError(sqlite3_extended_errcode(db), message, db::SqliteStatementKind::Other);
        }
    };
    // Counts every row changed since the handle opened; undo() compares two readings of it.
    t.changes = [db] { return static_cast<long long>(sqlite3_total_changes64(db)); };
    // Takes the write lock at once, so the transaction cannot fail half-way on another program's commit.
    t.begin = "BEGIN IMMEDIATE";
    return t;
}

// `changed` is run()'s running total of affected rows, captured by reference, so it must outlive
// the returned object.
RawTransaction postgresTransaction(pg_conn* conn, const long long& changed) {
    RawTransaction t;
    // Any state other than idle counts as open, including a transaction that failed and is waiting
    // for ROLLBACK.
    t.open = [conn] { return PQtransactionStatus(conn) != PQTRANS_IDLE; };
    t.exec = [conn](const std::string& sql) {
        PGresult* r = PQexec(conn, sql.c_str());
        // Any status other than COMMAND_OK throws, carrying the SQLSTATE and primary message
        // through the platform's error mapping.
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            db::PostgresFailure f;
            auto field = [r](int code) {
                const char* v = PQresultErrorField(r, code);
                return std::string(v ? v : "");
            };
            f.sqlState = field(PG_DIAG_SQLSTATE);
            f.message = field(PG_DIAG_MESSAGE_PRIMARY);
            PQclear(r);
            throw db::postgresError(f, db::SqliteStatementKind::Other);
        }
        PQclear(r);
    };
    t.changes = [&changed] { return changed; };
    return t;
}

// The session's transaction. As in Oracle it begins with the first change (any statement but a
// query) and lasts until COMMIT or ROLLBACK. Queries outside it read the latest committed data.
// Savepoints by their Oracle names.
class Session {
public:
    explicit Session(RawTransaction raw) : m_raw(std::move(raw)) {}
    // Rolls back whatever is still open when run() leaves early; an error here is swallowed, since
    // a destructor must not throw.
    ~Session() {
        if (open()) {
            try {
                m_raw.exec("ROLLBACK");
            } catch (...) {
            }
        }
    }

    bool open() const { return m_raw.open(); }
    // Does nothing inside an open transaction; otherwise it clears the savepoint list and records
    // the change count that undo() compares against.
    void begin() {
        if (open())
            return;
        m_raw.exec(m_raw.begin);
        m_active.clear();
        m_changesAtBegin = m_raw.changes();
    }
    void commit() {
        // The savepoint list is cleared even when no transaction was open.
        if (open())
            m_raw.exec("COMMIT");
        m_active.clear();
    }
    void rollback() {
        if (open())
            m_raw.exec("ROLLBACK");
        m_active.clear();
    }
    void savepoint(const std::string& name) {
        // A savepoint opens the transaction first when none is open.
        begin();
        std::erase(m_active, name); // Oracle moves a savepoint that is set again
        m_raw.exec("SAVEPOINT " + serverName(name));
        m_active.push_back(name);
    }
    void rollbackTo(const std::string& name) {
        const auto it = std::find(m_active.begin(), m_active.end(), name);
        if (!open() || it == m_active.end())
            throw db::DatabaseError(1086, "o savepoint '" + name + "' nunca foi estabelecido nesta sessão ou é inválido");
        m_raw.exec("ROLLBACK TO SAVEPOINT " + serverName(name));
        // Savepoints set after the target are forgotten, while the target stays usable: [A, B, C]
        // rolled back to B leaves [A, B].
        m_active.erase(it + 1, m_active.end());
    }
    // Undoes what was not committed; true when that was a change.
    bool undo() {
        // The change count is read before the rollback, since the rollback itself may move it.
        bool changed = false;
        if (open()) {
            changed = m_raw.changes() != m_changesAtBegin;
            try {
                m_raw.exec("ROLLBACK");
            } catch (...) {
            }
        }
        m_active.clear();
        return changed;
    }

private:
    std::string serverName(const std::string& name) {
        // Each Oracle name gets a number on first use and keeps it ("A" gets 0, then "b" gets 1),
        // so quoted names with any characters never reach the server's SQL; the map is never
        // emptied.
        auto [it, added] = m_ids.emplace(name, static_cast<int>(m_ids.size()));
        return "zavra_savepoint_" + std::to_string(it->second);
    }

    RawTransaction m_raw;
    std::vector<std::string> m_active;
    std::map<std::string, int> m_ids;
    long long m_changesAtBegin = 0;
};

// Interrupts a statement that runs past its time.
class StatementTimer {
public:
    // On the file the limit is watched here; a server enforces it itself (statement_timeout), so
    // there `db` is null and a statement past its time fails with ORA-01013 on its own.
    StatementTimer(sqlite3* db, double seconds) : m_db(db), m_limit(std::chrono::duration<double>(seconds)) {
        // SQLite calls check() every 1000 virtual-machine instructions; a limit of zero or below
        // installs no handler.
        if (m_db && seconds > 0)
            sqlite3_progress_handler(m_db, 1000, &StatementTimer::check, this);
    }
    ~StatementTimer() {
        // Removes the handler, which points at this object, before the object goes away.
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    // Used on a server, where the timeout comes back as an ORA-01013 error rather than from
    // check().
    void expire() { m_expired = true; }
    // Called before each step, so the limit applies to each statement and not to the whole run.
    void start() {
        m_expired = false;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(m_limit);
    }
    bool expired() const { return m_expired; }

private:
    static int check(void* self) {
        auto* t = static_cast<StatementTimer*>(self);
        // Returning nonzero makes SQLite interrupt the running statement; once expired, the timer
        // stays expired until start().
        if (std::chrono::steady_clock::now() > t->m_deadline)
            t->m_expired = true;
        return t->m_expired ? 1 : 0;
    }

    sqlite3* m_db;
    std::chrono::duration<double> m_limit;
    std::chrono::steady_clock::time_point m_deadline{};
    bool m_expired = false;
};

void writeRows(const db::StatementResult& r, std::ostream& out, bool& first) {
    // Steps that return no rows write nothing; each later result is preceded by an empty line.
    if (!r.returnsRows)
        return;
    if (!first)
        out << "\n";
    first = false;
    for (size_t i = 0; i < r.columns.size(); ++i)
        out << (i ? "," : "") << csvField(r.columns[i].name.toStdString());
    out << "\n";
    for (int row = 0; row < r.rows.rowCount(); ++row) {
        for (int col = 0; col < r.rows.columnCount(); ++col)
            out << (col ? "," : "") << csvField(cellText(r.rows.value(row, col)));
        out << "\n";
    }
}

} // namespace

std::vector<std::string> SqlCommand::split(const std::string& input) {
    std::vector<std::string> lines;
    std::istringstream in(input);
    std::string line;
    bool slashes = false;
    // The first pass strips CR from each line and notes whether any line is a lone "/", which
    // switches the whole input to slash mode.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        slashes = slashes || trim(line) == "/";
        lines.push_back(line);
    }
    std::vector<std::string> out;
    if (!slashes) {
        // Without slashes, each non-blank line is one statement.
        for (const auto& l : lines)
            if (!trim(l).empty())
                out.push_back(l);
        return out;
    }
    std::string current;
    for (const auto& l : lines) {
        // "SELECT 1\n/\n\n/\nSELECT 2" gives "SELECT 1" and "SELECT 2"; the blank chunk between
        // the two slashes is dropped, and text after the last slash still counts.
        if (trim(l) == "/") {
            if (!trim(current).empty())
                out.push_back(current);
            current.clear();
        } else {
            current += (current.empty() ? "" : "\n") + l;
        }
    }
    if (!trim(current).empty())
        out.push_back(current);
    return out;
}

int SqlCommand::run(const SqlCommandOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    db::Params params;
    // Parameters are checked before the file, so one bad value returns 2 without touching any
    // database.
    for (const auto& spec : options.params) {
        std::string error;
        if (!setParam(params, spec, error)) {
            err << "zavra-db: " << error << "\n";
            return 2;
        }
    }
    const bool server = db::isPostgresSpec(options.file);
    if (!server) {
        if (const std::string problem = db::databaseFileProblem(options.file); !problem.empty()) {
            err << "zavra-db: " << problem << "\n";
            return 2;
        }
    }
    if (server && !options.userName.empty()) {
        err << "zavra-db: num servidor PostgreSQL o usuário é o login: informe-o na conexão (user=...), não em --user\n";
        return 2;
    }
    // Every statement is read and classified before anything runs; the first refusal returns 2 and
    // nothing executes.
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Step> steps;
    for (const auto& statement : split(input)) {
        std::string refusal;
        steps.push_back(classify(statement, refusal));
        if (!refusal.empty()) {
            err << "zavra-db: instrução " << steps.size() << " recusada, nada foi executado: " << refusal << ": "
                << oneLine(trim(statement)) << "\n";
            return 2;
        }
    }
    // install() comes before the connection opens, so the routines are installed on the new SQLite
    // handle.
    install();
    bool opened = false;
    try {
        db::ConnectionOptions connection;
        connection.userName = options.userName.empty() ? std::string(DemoData::kMainUser) : options.userName;
        const std::unique_ptr<db::Connection> owned = db::openConnection(options.file, connection);
        db::Connection& c = *owned;
        // After this point errors go out without the "zavra-db: " prefix, as statement errors do.
        opened = true;
        if (options.setCompany) {
            db::Params company;
            company.param(QStringLiteral("empresa")).setAsFloat(options.company);
            // A company the user may not see fails here, and the outer catch returns 1 before any
            // step runs.
            c.execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"), company);
        }
        long long serverChanges = 0;
        auto* file = dynamic_cast<db::SqliteConnection*>(&c);
        auto* pg = dynamic_cast<db::PostgresConnection*>(&c);
        if (pg && options.timeoutSeconds > 0) {
            // The timeout is set in milliseconds with a floor of 1, so 0.0004 s does not become 0,
            // which would mean no limit on the server.
            const long long ms = std::max<long long>(1, std::llround(options.timeoutSeconds * 1000));
            PQclear(PQexec(pg->handle(), ("SET statement_timeout = " + std::to_string(ms)).c_str()));
        }
        // serverChanges is declared above the Session, so the reference taken by
        // postgresTransaction outlives it.
        Session session(file ? sqliteTransaction(file->handle()) : postgresTransaction(pg->handle(), serverChanges));
        StatementTimer timer(file ? file->handle() : nullptr, options.timeoutSeconds);
        bool first = true;
        for (const Step& step : steps) {
            timer.start();
            try {
                switch (step.kind) {
                case Step::Kind::Commit:
                    session.commit();
                    break;
                case Step::Kind::Rollback:
                    session.rollback();
                    break;
                case Step::Kind::Savepoint:
                    session.savepoint(step.savepoint);
                    break;
                case Step::Kind::RollbackTo:
                    session.rollbackTo(step.savepoint);
                    break;
                case Step::Kind::Definition: // Oracle commits before a definition, which commits itself
                    session.commit();
                    writeRows(c.execute(QString::fromStdString(step.text), params), out, first);
                    break;
                case Step::Kind::Statement:
                    session.begin();
                    // A change opens the transaction first, then runs exactly as a query does.
                    [[fallthrough]];
                case Step::Kind::Query: {
                    const db::StatementResult r = c.execute(QString::fromStdString(step.text), params);
                    // Feeds the PostgreSQL change count that undo() compares.
                    serverChanges += r.rowsAffected;
                    writeRows(r, out, first);
                    break;
                }
                }
            } catch (const std::exception& e) {
                out.flush();
                std::string message = oneLine(e.what());
                // On a server, a timeout shows up only as an ORA-01013 message; marking the timer
                // expired adds the time-limit note to it.
                if (pg && message.rfind("ORA-01013", 0) == 0)
                    timer.expire();
                if (timer.expired() && options.timeoutSeconds > 0)
                    message += " (tempo limite de " + numberText(options.timeoutSeconds) + " s)";
                // Rolls back everything since the last COMMIT and says so only when rows had
                // actually changed.
                if (session.undo())
                    message += "; as alterações desde o último COMMIT foram desfeitas";
                err << message << "\n";
                return 1;
            }
        }
        session.commit(); // the end of the input commits, as leaving a session does
        out.flush();
        return 0;
    } catch (const std::exception& e) {
        out.flush();
        // Reached when opening the connection or setting the company fails, or when the final
        // commit fails.
        err << (opened ? "" : "zavra-db: ") << oneLine(e.what()) << "\n";
        return 1;
    }
}

} // namespace zavra::server
