#include "platform/db/PostgresConnection.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/UnitOfWork.h"
#include "platform/db/PostgresErrors.h"
#include "platform/db/PostgresExtension.h"
#include "platform/db/sql/Translator.h"

#include <libpq-fe.h>

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zavra::db {

namespace {

// Type OIDs of pg_catalog (fixed by PostgreSQL).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kUnknown = 705, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
              kTimestampTz = 1184, kNumeric = 1700;

const char* const kSchemas = "'ZAVRA','ZAVRA_MAT','ZAVRA_FIS','ZAVRA_GER','ZAVRA_RH','ZAVRA_MAN'";
const char* const kSessionSetup =
    "SET search_path = \"ZAVRA_MAT\", \"ZAVRA\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", \"ZAVRA_MAN\", "
    "oracle, pg_catalog, public; "
    "SET datestyle = 'ISO, YMD'; SET intervalstyle = 'postgres'";

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

std::string field(const PGresult* r, int code) {
    const char* v = r ? PQresultErrorField(r, code) : nullptr;
    return v ? v : "";
}

// Notices (a DROP ... IF EXISTS that found nothing) are the server's chatter, not the user's.
void ignoreNotice(void*, const char*) {}

// The shortest text that reads back as the same double, in the C locale.
std::string numberText(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// How a column's values are read.
enum class Kind { Number, Boolean, Date, Blob, DeclaredText, Text };

Kind kindOf(Oid type, Oid oracleDate) {
    if (type == oracleDate && oracleDate != 0)
        return Kind::Date;
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return Kind::Number;
    case kBool:
        return Kind::Boolean;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return Kind::Date;
    case kBytea:
        return Kind::Blob;
    case kBpchar:
    case kVarchar:
        return Kind::DeclaredText;
    default:
        return Kind::Text; // text, unknown, name and anything else the server prints
    }
}

// "host /tmp/pg, banco zavra" from the conninfo's own options (never its password).
std::string describeTarget(PQconninfoOption* options, std::string& password) {
    std::string host, port, dbname;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (!o->val)
            continue;
        const std::string key = o->keyword;
        if (key == "host" || (key == "hostaddr" && host.empty()))
            host = o->val;
        else if (key == "port")
            port = o->val;
        else if (key == "dbname")
            dbname = o->val;
        else if (key == "password")
            password = o->val;
    }
    std::string out = "host " + (host.empty() ? std::string("padrão") : host);
    if (!port.empty())
        out += ":" + port;
    if (!dbname.empty())
        out += ", banco " + dbname;
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}


} // namespace

// One statement text: its translation and, per step, the prepared statements by shape of values.
struct PostgresConnection::Entry : TranslationEntry {
    std::vector<std::unordered_map<std::string, std::string>> prepared; // per step: shape -> name
    std::optional<CallEffect> effect; // once the database's part of the purity is known

    explicit Entry(sql::Translation t) : TranslationEntry(std::move(t)), prepared(translation.statements.size()) {}
    std::vector<std::string> preparedNames() const {
        std::vector<std::string> names;
        for (const auto& step : prepared)
            for (const auto& [shape, name] : step)
                names.push_back(name);
        return names;
    }
};

namespace {

class RoutineCatalog : public sql::Catalog {
public:
    explicit RoutineCatalog(const PostgresConnection& c) : m_connection(c) {}
    bool isRoutine(const std::string& upperDottedName) const override { return m_connection.isRoutine(upperDottedName); }

private:
    const PostgresConnection& m_connection;
};

} // namespace

PostgresConnection::PostgresConnection(const Options& options) : m_options(options) {
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(m_options.conninfo.c_str(), &parseError);
    if (!parsed) {
        // libpq's text quotes the conninfo, which may hold a password: say only what is wrong.
        PQfreemem(parseError);
        throw DatabaseError(12154, "não foi possível resolver o identificador de conexão especificado "
                                   "(cadeia de conexão do PostgreSQL inválida)");
    }
    std::string password;
    m_target = describeTarget(parsed, password);
    PQconninfoFree(parsed);
    std::vector<std::string> secrets{password};
    if (const char* env = std::getenv("PGPASSWORD"))
        secrets.emplace_back(env);

    m_conn = PQconnectdb(m_options.conninfo.c_str());
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        std::fill(m_options.conninfo.begin(), m_options.conninfo.end(), '\0');
        const std::string why = trimmed(hideSecrets(m_conn ? PQerrorMessage(m_conn) : "sem memória", secrets));
        PQfinish(m_conn);
        m_conn = nullptr;
        const bool noRole = why.find("role \"") != std::string::npos && why.find("does not exist") != std::string::npos;
        if (noRole || why.find("authentication failed") != std::string::npos || why.find("password") != std::string::npos)
            throw DatabaseError(1017, "nome do usuário/senha inválido; logon negado (" + m_target + ")");
        throw DatabaseError(12154, "não foi possível conectar ao servidor PostgreSQL (" + m_target + "): " + why);
    }
    // The conninfo may hold the password: it is not kept once connected (nothing reconnects).
    std::fill(m_options.conninfo.begin(), m_options.conninfo.end(), '\0');
    m_options.conninfo.clear();
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    try {
        if (PQsetClientEncoding(m_conn, "UTF8") != 0)
            throw DatabaseError(12154, "o servidor PostgreSQL (" + m_target + ") não aceita a codificação UTF-8");
        command(kSessionSetup);
        command(("SET lock_timeout = " + std::to_string(std::max(0, m_options.lockTimeoutMs))).c_str());
        // Messages in English where the login may choose (a superuser's): the few the data layer
        // reads for names keep one language. Others keep the server's and get the plain texts (they
        // do not try: the refusal would be an error in the server's log for every connection).
        Result who(PQexec(m_conn, "SELECT upper(session_user), (SELECT t.oid FROM pg_type t JOIN pg_namespace n "
                                  "ON n.oid = t.typnamespace WHERE n.nspname = 'oracle' AND t.typname = 'date'),"
                                  " CASE WHEN current_setting('is_superuser') = 'on'"
                                  " THEN set_config('lc_messages', 'C', false) END"));
        if (PQresultStatus(who.get()) != PGRES_TUPLES_OK)
            fail(who.get(), static_cast<int>(SqliteStatementKind::Query), {});
        m_userName = QString::fromUtf8(PQgetvalue(who.get(), 0, 0));
        if (!PQgetisnull(who.get(), 0, 1))
            m_oracleDateOid = static_cast<unsigned>(std::strtoul(PQgetvalue(who.get(), 0, 1), nullptr, 10));

        const PostgresSessionInfo info{m_userName.toStdString()};
        for (const PostgresExtension& extension : postgresExtensions())
            if (extension.prepareSession)
                extension.prepareSession(m_conn, info);
        // After the server's preparation, which clears the session rows an earlier backend left.
        if (m_options.readOnly)
            command("SET default_transaction_read_only = on");
        loadCatalog();
        for (const PostgresExtension& extension : postgresExtensions())
            m_purity.pureRoutines.insert(extension.pureRoutines.begin(), extension.pureRoutines.end());
    } catch (...) {
        m_cache.clear();
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

PostgresConnection::~PostgresConnection() {
    m_cache.clear();
    PQfinish(m_conn); // an open unit is rolled back by the server
}

bool PostgresConnection::isConnectionLost() const { return !m_conn || PQstatus(m_conn) != CONNECTION_OK; }

void PostgresConnection::checkConnected() const {
    if (isConnectionLost())
        throw notConnectedError();
}

void PostgresConnection::forgetSessionState() {
    // The server's session is gone, with its prepared statements.
    m_cache.clear();
    m_results.clear();
}

CallEffect PostgresConnection::effectOf(Entry& entry) {
    if (entry.effect)
        return *entry.effect;
    CallEffect effect = CallEffect::Pure;
    for (size_t i = 0; i < entry.translation.statements.size() && effect != CallEffect::Changes; ++i) {
        const sql::TranslatedStatement& st = entry.translation.statements[i];
        const CallEffect e = entry.kinds[i] == SqliteStatementKind::Query && st.returnsRows
                                 ? postgresCallEffect(st.sql, m_purity)
                                 : CallEffect::Changes;
        effect = std::max(effect, e);
    }
    if (m_purityLoaded)
        entry.effect = effect;
    return effect;
}

bool PostgresConnection::keepsResults(Entry& entry) {
    if (!m_options.resultCache || !mayKeepResults(entry.translation) || PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return false; // inside a transaction its own uncommitted changes are seen
    if (!m_purityLoaded)
        loadPurity();
    return !m_counterQuery.empty() && effectOf(entry) == CallEffect::Pure;
}

std::optional<ResultCache::Version> PostgresConnection::version() {
    if (m_counterQuery.empty() || isConnectionLost())
        return std::nullopt;
    // Outside a transaction: a snapshot of its own, which sees every commit made so far.
    Result r(PQexec(m_conn, m_counterQuery.c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1 || PQnfields(r.get()) != 1 ||
        PQgetisnull(r.get(), 0, 0))
        return std::nullopt;
    return ResultCache::Version{std::atoll(PQgetvalue(r.get(), 0, 0)), 0};
}

void PostgresConnection::loadPurity() {
    m_purityLoaded = true;
    m_counterQuery.clear();
    m_purity.uncounted.clear();
    m_purity.readingRoutines.clear();
    std::optional<PostgresChangeCounter> counter;
    try {
        for (const PostgresExtension& extension : postgresExtensions())
            if (extension.changeCounter && (counter = extension.changeCounter(m_conn)))
                break;
    } catch (const DatabaseError&) { // cannot tell: nothing is kept
        counter.reset();
    }
    if (!counter)
        return;
    auto uncount = [this](const std::string& schema, const std::string& name) {
        m_purity.uncounted.insert(schema + "." + name);
        m_purity.uncounted.insert(name);
    };
    for (const std::string& table : counter->uncountedTables) {
        const size_t dot = table.find('.');
        if (dot != std::string::npos)
            uncount(table.substr(0, dot), table.substr(dot + 1));
    }
    // What else a statement may name: relations the search path finds, views (by what their
    // definitions call and read), and other schemas.
    const std::string sql =
        std::string("SELECT n.nspname, c.relname, c.relkind::text, n.nspname IN (") + kSchemas +
        "), CASE WHEN c.relkind = 'v' THEN pg_get_viewdef(c.oid) END FROM pg_class c JOIN pg_namespace n"
        " ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') AND n.nspname IN (" + kSchemas +
        ", 'oracle', 'public') UNION ALL SELECT nspname, '', 's', false, NULL FROM pg_namespace WHERE nspname NOT IN (" +
        kSchemas + ", 'oracle', 'public', 'pg_catalog', 'information_schema') AND nspname NOT LIKE 'pg\\_%'";
    Result r(PQexec(m_conn, sql.c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return;
    struct View {
        std::string schema, name, definition;
    };
    std::vector<View> views;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const std::string schema = PQgetvalue(r.get(), i, 0), name = PQgetvalue(r.get(), i, 1);
        const char kind = *PQgetvalue(r.get(), i, 2);
        const bool ours = *PQgetvalue(r.get(), i, 3) == 't';
        if (kind == 's')
            m_purity.uncounted.insert(schema);
        else if (kind == 'v')
            views.push_back({schema, name, PQgetvalue(r.get(), i, 4)});
        else if (!ours || kind == 'm' || kind == 'f' || kind == 'S') // counted: the server's own tables
            uncount(schema, name);
    }
    // The server's routines that cannot change anything (stable or immutable).
    Result readers(PQexec(m_conn, (std::string("SELECT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n"
                                               " ON n.oid = p.pronamespace WHERE n.nspname IN (") +
                                   kSchemas + ") GROUP BY 1 HAVING bool_and(p.provolatile IN ('s', 'i'))")
                                      .c_str()));
    if (PQresultStatus(readers.get()) != PGRES_TUPLES_OK)
        return;
    for (int i = 0; i < PQntuples(readers.get()); ++i)
        m_purity.readingRoutines.insert(PQgetvalue(readers.get(), i, 0));
    // A view is counted when it calls only pure functions and reads only counted relations.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = views.begin(); it != views.end();) {
            if (postgresCallEffect(it->definition, m_purity) != CallEffect::Pure) {
                uncount(it->schema, it->name);
                it = views.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
    }
    m_counterQuery = counter->query;
}

void PostgresConnection::fail(const void* result, int kind, const std::vector<std::string>& secrets) {
    const PGresult* r = static_cast<const PGresult*>(result);
    if (isConnectionLost()) {
        forgetSessionState();
        throw lostConnectionError();
    }
    PostgresFailure f;
    f.sqlState = field(r, PG_DIAG_SQLSTATE);
    f.message = field(r, PG_DIAG_MESSAGE_PRIMARY);
    if (f.message.empty())
        f.message = trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn));
    f.detail = field(r, PG_DIAG_MESSAGE_DETAIL);
    f.column = field(r, PG_DIAG_COLUMN_NAME);
    f.constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
    if (f.sqlState.empty()) // libpq's own failure with the server still there
        f.sqlState = "XX000";
    throw postgresError(f, static_cast<SqliteStatementKind>(kind), secrets);
}

void PostgresConnection::command(const char* sql) {
    checkConnected();
    Result r(PQexec(m_conn, sql));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r.get(), static_cast<int>(SqliteStatementKind::Other), {});
}

void PostgresConnection::loadCatalog() {
    m_routines.clear();
    m_catalogStale = false;
    const std::string sql = std::string("SELECT n.nspname, p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                                        "p.pronamespace WHERE n.nspname IN (") +
                            kSchemas + ")";
    Result r(PQexec(m_conn, sql.c_str()));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        fail(r.get(), static_cast<int>(SqliteStatementKind::Query), {});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        std::string name = PQgetvalue(r.get(), i, 1);
        // A package routine joins package and routine with two underscores.
        for (size_t at = name.find("__"); at != std::string::npos; at = name.find("__", at + 1))
            name.replace(at, 2, ".");
        m_routines.insert(std::string(PQgetvalue(r.get(), i, 0)) + "." + name);
    }
}

int PostgresConnection::declaredLength(unsigned table, int column) {
    auto it = m_lengths.find(table);
    if (it == m_lengths.end()) {
        // The schema writes VARCHAR2(n) as varchar with the check LEN$<COLUMN>$<n>.
        it = m_lengths.emplace(table, std::unordered_map<int, int>()).first;
        const std::string sql = "SELECT a.attnum, c.conname FROM pg_constraint c JOIN pg_attribute a ON a.attrelid = "
                                "c.conrelid AND a.attnum = ANY (c.conkey) WHERE c.contype = 'c' AND c.conrelid = " +
                                std::to_string(table) + " AND c.conname LIKE 'LEN$%'";
        Result r(PQexec(m_conn, sql.c_str()));
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                const std::string name = PQgetvalue(r.get(), i, 1);
                const int n = std::atoi(name.c_str() + name.rfind('$') + 1);
                if (n > 0)
                    it->second[std::atoi(PQgetvalue(r.get(), i, 0))] = n;
            }
    }
    const auto found = it->second.find(column);
    return found == it->second.end() ? 0 : found->second;
}

void PostgresConnection::refreshCatalog() {
    checkConnected();
    m_lengths.clear();
    m_results.clear();
    m_purityLoaded = false; // views or the counter may have changed
    std::vector<std::string> names;
    for (const auto& [text, entry] : m_cache.entries())
        for (std::string& n : entry->preparedNames())
            names.push_back(std::move(n));
    m_cache.clear();
    dropPrepared(names);
    loadCatalog();
}

void PostgresConnection::dropPrepared(const std::vector<std::string>& names) {
    if (names.empty() || isConnectionLost() || PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        return;
    // Inside a unit a failure here must not abandon the caller's transaction.
    const bool inUnit = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    std::string sql = inUnit ? "SAVEPOINT zavra_drop;" : "";
    for (const std::string& n : names)
        sql += "DEALLOCATE " + n + ";";
    if (inUnit)
        sql += "RELEASE SAVEPOINT zavra_drop";
    Result(PQexec(m_conn, sql.c_str())); // a name the server no longer has is no harm
    if (inUnit && PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        Result(PQexec(m_conn, "ROLLBACK TO SAVEPOINT zavra_drop; RELEASE SAVEPOINT zavra_drop"));
}

std::shared_ptr<PostgresConnection::Entry> PostgresConnection::entryFor(const QString& oracleText) {
    if (m_catalogStale)
        refreshCatalog();
    const std::string text = oracleText.toStdString();
    std::vector<std::string> released; // the prepared statements of the entries dropped
    auto entry = m_cache.find(
        text, [&] { return sql::translate(text, RoutineCatalog(*this), sql::Dialect::PostgreSQL); }, nullptr,
        [&](Entry& dropped) {
            for (std::string& n : dropped.preparedNames())
                released.push_back(std::move(n));
        });
    dropPrepared(released);
    return entry;
}

bool PostgresConnection::returnsRows(const QString& oracleText) { return entryFor(oracleText)->rowsStep() >= 0; }

QStringList PostgresConnection::parameterNames(const QString& oracleText) { return entryFor(oracleText)->parameterNames(); }

StatementResult PostgresConnection::execute(const QString& oracleText, const Params& params) {
    checkConnected();
    const std::shared_ptr<Entry> entry = entryFor(oracleText);
    const auto& steps = entry->translation.statements;
    entry->requireValues(params);

    StatementResult result;
    const int rowsStep = entry->rowsStep();
    result.returnsRows = rowsStep >= 0;

    // A query that may be kept: answered from the kept results while the database is as it was.
    if (effectOf(*entry) == CallEffect::Changes)
        m_results.clear();
    const std::optional<ResultCache::Version> before = keepsResults(*entry) ? version() : std::nullopt;
    const std::string key = before ? resultKey(oracleText, steps[0], params) : std::string();
    if (const StatementResult* kept = before ? m_results.find(key, *before) : nullptr)
        return *kept;

    struct Forget { // a statement with a secret is not kept: nor are its prepared statements
        PostgresConnection& c;
        const Entry& e;
        ~Forget() {
            if (e.isSecret())
                c.dropPrepared(e.preparedNames());
        }
    } forget{*this, *entry};
    if (steps.size() == 1) {
        runStep(*entry, 0, params, result, rowsStep == 0);
    } else { // a block: all of it or nothing
        UnitOfWork unit(*this);
        for (size_t i = 0; i < steps.size(); ++i)
            runStep(*entry, i, params, result, static_cast<int>(i) == rowsStep);
        unit.commit();
    }
    // A CREATE or DROP may have added or removed routines: read them before the next translation.
    if (std::find(entry->kinds.begin(), entry->kinds.end(), SqliteStatementKind::Other) != entry->kinds.end())
        m_catalogStale = true;
    // Kept only when nothing changed while it ran: the result then is the database at `before`.
    if (before && version() == before)
        m_results.store(key, *before, result);
    return result;
}

// A statement's values as libpq takes them, and the shape it is prepared for: per parameter 'n'
// (a number, typed numeric), 'b' (bytes) or 'u' (untyped: text, date, null).
struct PostgresConnection::Bound {
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    std::string shape;

    Bound(const sql::TranslatedStatement& ts, const Params& params) {
        const size_t n = ts.params.size();
        values.resize(n);
        pointers.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 0);
        types.assign(n, 0);
        shape.assign(n, 'u');
        for (size_t i = 0; i < n; ++i) {
            const sql::ParamRef& ref = ts.params[i];
            if (ref.literal) {
                values[i] = QByteArray::fromStdString(*ref.literal);
            } else {
                const Variant& v = params.find(QString::fromStdString(ref.name))->value();
                switch (v.type()) {
                case Variant::Type::Null:
                    continue;
                case Variant::Type::Float:
                    values[i] = QByteArray::fromStdString(numberText(v.toFloat()));
                    types[i] = kNumeric;
                    shape[i] = 'n';
                    break;
                case Variant::Type::Integer:
                    values[i] = QByteArray::number(v.toInteger());
                    types[i] = kNumeric;
                    shape[i] = 'n';
                    break;
                case Variant::Type::Text:
                    values[i] = v.toText().toUtf8();
                    if (values[i].isEmpty())
                        continue; // Oracle: an empty text is NULL
                    break;
                case Variant::Type::DateTime:
                    // Typed: a date bind used both in a routine and in a date function (LAST_DAY)
                    // would otherwise be deduced as two types.
                    values[i] = QByteArray::fromStdString(v.toServerDateText());
                    types[i] = kTimestamp;
                    shape[i] = 'd';
                    break;
                case Variant::Type::Blob:
                    values[i] = v.toBlob();
                    if (values[i].isEmpty())
                        continue;
                    formats[i] = 1;
                    types[i] = kBytea;
                    shape[i] = 'b';
                    break;
                }
            }
            pointers[i] = values[i].constData();
            lengths[i] = static_cast<int>(values[i].size());
        }
    }
    ~Bound() { // bound secrets do not outlive the statement
        for (QByteArray& b : values)
            b.fill('\0');
    }
    int count() const { return static_cast<int>(values.size()); }
};

namespace {

// Gives every occurrence of a parameter ($1 ... $1) a number of its own, so the server types each
// from its own use (a date bound to a date and a timestamp column); refs follow the new numbers.
// Skips quoted texts and names and comments.
void numberEachOccurrence(sql::TranslatedStatement& ts) {
    const std::string& in = ts.sql;
    std::string out;
    std::vector<sql::ParamRef> refs;
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '\'' || c == '"') {
            const size_t end = in.find(c, i + 1);
            const size_t stop = end == std::string::npos ? in.size() : end + 1;
            out.append(in, i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < in.size() && in[i + 1] == '-') {
            const size_t end = in.find('\n', i);
            const size_t stop = end == std::string::npos ? in.size() : end;
            out.append(in, i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
            const size_t end = in.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? in.size() : end + 2;
            out.append(in, i, stop - i);
            i = stop;
        } else if (c == '$' && i + 1 < in.size() && std::isdigit(static_cast<unsigned char>(in[i + 1]))) {
            size_t j = i + 1;
            int n = 0;
            while (j < in.size() && std::isdigit(static_cast<unsigned char>(in[j])))
                n = n * 10 + (in[j++] - '0');
            if (n < 1 || n > static_cast<int>(ts.params.size())) {
                out.append(in, i, j - i);
            } else {
                refs.push_back(ts.params[static_cast<size_t>(n - 1)]);
                out += "$" + std::to_string(refs.size());
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    ts.sql = std::move(out);
    ts.params = std::move(refs);
}

bool repeatsParameters(const sql::TranslatedStatement& ts) {
    sql::TranslatedStatement copy = ts;
    numberEachOccurrence(copy);
    return copy.params.size() != ts.params.size();
}

} // namespace

std::optional<std::string> PostgresConnection::prepare(Entry& entry, size_t index, const std::string& shape,
                                                       const std::vector<unsigned>& firstTypes) {
    if (auto it = entry.prepared[index].find(shape); it != entry.prepared[index].end())
        return it->second;
    sql::TranslatedStatement& ts = entry.translation.statements[index];
    const int kind = static_cast<int>(entry.kinds[index]);
    std::vector<Oid> types(firstTypes.begin(), firstTypes.end());
    const std::string name = "zavra_" + std::to_string(++m_statementNames);
    // Numbers typed as numeric suit arithmetic and number columns; where that meets a text column
    // (Oracle compares by converting the text) the statement is prepared again with untyped
    // values. A value no use types (":V IS NULL") is then taken as text.
    bool untyped = false;
    for (size_t attempt = 0; attempt <= types.size() + 1; ++attempt) {
        Result r(PQprepare(m_conn, name.c_str(), ts.sql.c_str(), static_cast<int>(types.size()),
                           types.empty() ? nullptr : types.data()));
        if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
            entry.prepared[index].emplace(shape, name);
            return name;
        }
        if (isConnectionLost())
            fail(r.get(), kind, entry.secrets);
        const std::string state = field(r.get(), PG_DIAG_SQLSTATE);
        const bool inTransaction = PQtransactionStatus(m_conn) == PQTRANS_INERROR;
        auto retry = [&] {
            if (inTransaction) // the statement's savepoint: undo the failed preparation only
                command("ROLLBACK TO SAVEPOINT zavra_statement");
        };
        if (!untyped && (state == "42883" || state == "42804" || state == "42725") &&
            std::find(types.begin(), types.end(), kNumeric) != types.end()) {
            untyped = true;
            std::replace(types.begin(), types.end(), kNumeric, Oid(0));
            retry();
            continue;
        }
        // One parameter in places of different types: "inconsistent types deduced for parameter",
        // or no type fits all its uses. Oracle types each place by the value bound; here each
        // place gets a number of its own (the statement's other preparations go with the old ones).
        const bool typeConflict = state == "42P08" || ((state == "42883" || state == "42804") && untyped);
        if (typeConflict && repeatsParameters(ts)) {
            retry();
            std::vector<std::string> old;
            for (const auto& [oldShape, oldName] : entry.prepared[index])
                old.push_back(oldName);
            dropPrepared(old);
            entry.prepared[index].clear();
            numberEachOccurrence(ts);
            return std::nullopt;
        }
        if (state == "42P18") { // "could not determine data type of parameter $N"
            const std::string message = field(r.get(), PG_DIAG_MESSAGE_PRIMARY);
            const size_t dollar = message.rfind('$');
            const int n = dollar == std::string::npos ? 0 : std::atoi(message.c_str() + dollar + 1);
            if (n >= 1 && n <= static_cast<int>(types.size()) && types[n - 1] == 0) {
                types[n - 1] = kText;
                retry();
                continue;
            }
        }
        fail(r.get(), kind, entry.secrets);
    }
    throw DatabaseError(600, "código de erro interno, argumentos: [a instrução não pôde ser preparada]");
}

std::string PostgresConnection::preparedStep(Entry& entry, size_t index, const Params& params,
                                             std::unique_ptr<Bound>& bound) {
    bound = std::make_unique<Bound>(entry.translation.statements[index], params);
    std::optional<std::string> name = prepare(entry, index, bound->shape, bound->types);
    if (!name) { // numbered again: bind again
        bound = std::make_unique<Bound>(entry.translation.statements[index], params);
        name = prepare(entry, index, bound->shape, bound->types);
    }
    if (!name)
        throw DatabaseError(600, "código de erro interno, argumentos: [a instrução não pôde ser preparada]");
    return *name;
}

std::optional<std::string> PostgresConnection::preparedAgain(Entry& entry, size_t index, const Bound& bound,
                                                             const std::string& name) {
    entry.prepared[index].erase(bound.shape);
    dropPrepared({name});
    return prepare(entry, index, bound.shape, bound.types);
}

namespace {

// "cached plan must not change result type": a table changed under a prepared statement.
bool planChangedResultType(const PGresult* r) { return field(r, PG_DIAG_SQLSTATE) == "0A000"; }

// How each column's values are read.
std::vector<Kind> kindsOf(const PGresult* res, Oid oracleDate) {
    std::vector<Kind> kinds;
    for (int c = 0; c < PQnfields(res); ++c)
        kinds.push_back(kindOf(PQftype(res, c), oracleDate));
    return kinds;
}

// A result's columns as the module sees them, and how each column's values are read.
std::vector<Kind> describeColumns(const PGresult* res, const std::vector<std::string>& names, Oid oracleDate,
                                  const std::function<int(Oid, int)>& declaredLength,
                                  std::vector<ResultColumn>& out) {
    const int columns = PQnfields(res);
    const std::vector<Kind> kinds = kindsOf(res, oracleDate);
    out.clear();
    for (int c = 0; c < columns; ++c) {
        ResultColumn col;
        col.name = static_cast<int>(names.size()) == columns ? QString::fromStdString(names[c])
                                                              : QString::fromUtf8(PQfname(res, c));
        switch (kinds[c]) {
        case Kind::Number:
        case Kind::Boolean:
            col.type = Variant::Type::Float;
            break;
        case Kind::Date:
            col.type = Variant::Type::DateTime;
            break;
        case Kind::Blob:
            col.type = Variant::Type::Blob;
            break;
        case Kind::DeclaredText:
            col.type = Variant::Type::Text;
            if (const int mod = PQfmod(res, c); mod >= 4) // varchar(n), char(n): n + the header
                col.size = mod - 4;
            else if (const Oid table = PQftable(res, c); table != InvalidOid)
                col.size = declaredLength(table, PQftablecol(res, c));
            break;
        case Kind::Text:
            break; // typed by its values
        }
        out.push_back(col);
    }
    return kinds;
}

// Row `i` of a result appended to `rows`.
void loadRow(const PGresult* res, int i, const std::vector<Kind>& kinds, RowStore& rows) {
    const int row = rows.appendRow();
    const int columns = static_cast<int>(kinds.size());
    for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(res, i, c))
            continue;
        const char* p = PQgetvalue(res, i, c);
        const int len = PQgetlength(res, i, c);
        switch (kinds[c]) {
        case Kind::Number: {
            double v = 0;
            if (std::from_chars(p, p + len, v).ec == std::errc())
                rows.setLoadedFloat(row, c, v);
            else if (len == 3 && std::memcmp(p, "NaN", 3) == 0)
                rows.setLoadedFloat(row, c, std::nan(""));
            else if (len >= 8 && std::strstr(p, "Infinity"))
                rows.setLoadedFloat(row, c, p[0] == '-' ? -HUGE_VAL : HUGE_VAL);
            else
                rows.setLoadedText(row, c, p, len);
            break;
        }
        case Kind::Boolean:
            rows.setLoadedFloat(row, c, p[0] == 't' ? 1.0 : 0.0);
            break;
        case Kind::Date: {
            // "2024-01-15 10:30:00", a date's "2024-01-15", a timestamp's fraction and zone.
            if (auto d = Variant::fromServerDateText(std::string_view(p, std::min(len, 19)), true))
                rows.setValue(row, c, *d);
            else
                rows.setLoadedText(row, c, p, len); // BC or infinity: shown as the server wrote it
            break;
        }
        case Kind::Blob: {
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &size);
            if (bytes && size > 0)
                rows.setValue(row, c, QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(size)));
            PQfreemem(bytes);
            break;
        }
        case Kind::DeclaredText:
        case Kind::Text:
            if (len == 0) // Oracle has no empty text: it is NULL
                break;
            if (len == 19) {
                if (auto d = Variant::fromServerDateText(std::string_view(p, len))) {
                    rows.setValue(row, c, *d);
                    break;
                }
            }
            rows.setLoadedText(row, c, p, len);
            break;
        }
    }
}

} // namespace

PGresult* PostgresConnection::runRowByRow(const std::string& name, const Bound& bound,
                                          const std::function<void(const PGresult*)>& row) {
    if (PQsendQueryPrepared(m_conn, name.c_str(), bound.count(), bound.pointers.data(), bound.lengths.data(),
                            bound.formats.data(), 0) != 1 ||
        PQsetSingleRowMode(m_conn) != 1)
        return nullptr; // the connection's error
    Result last;
    try {
        while (Result r{PQgetResult(m_conn)}) {
            if (last && PQresultStatus(last.get()) != PGRES_TUPLES_OK)
                continue; // after an error: only draining
            if (PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE)
                row(r.get());
            else
                last = std::move(r); // after the last row (with the columns), or the error
        }
    } catch (...) {
        // the receiver refused the row: read what is left, so the connection can run the next statement
        while (Result(PQgetResult(m_conn)))
            ;
        throw;
    }
    return last.release();
}

PGresult* PostgresConnection::runPrepared(const std::string& name, const Bound& bound, RowStore* rows) {
    if (!rows)
        return PQexecPrepared(m_conn, name.c_str(), bound.count(), bound.pointers.data(), bound.lengths.data(),
                              bound.formats.data(), 0);
    // Straight into the store: libpq never holds the whole result beside it.
    *rows = RowStore();
    std::vector<Kind> kinds;
    return runRowByRow(name, bound, [&](const PGresult* r) {
        if (kinds.empty()) {
            kinds = kindsOf(r, m_oracleDateOid);
            *rows = RowStore(static_cast<int>(kinds.size()));
        }
        loadRow(r, 0, kinds, *rows);
    });
}

void PostgresConnection::runStep(Entry& entry, size_t index, const Params& params, StatementResult& result,
                                 bool collect) {
    const SqliteStatementKind kind = entry.kinds[index];
    std::unique_ptr<Bound> bound;
    RowStore* rows = collect ? &result.rows : nullptr;

    // Inside a unit a failed statement must not abandon the caller's transaction.
    const bool guarded = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (guarded)
        command("SAVEPOINT zavra_statement");
    Result r;
    try {
        const std::string name = preparedStep(entry, index, params, bound);
        r.reset(runPrepared(name, *bound, rows));
        ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_FATAL_ERROR && planChangedResultType(r.get()) && !isConnectionLost()) {
            // prepare it again once
            if (guarded)
                command("ROLLBACK TO SAVEPOINT zavra_statement");
            const std::optional<std::string> again = preparedAgain(entry, index, *bound, name);
            if (!again)
                fail(r.get(), static_cast<int>(kind), entry.secrets);
            r.reset(runPrepared(*again, *bound, rows));
            status = PQresultStatus(r.get());
        }
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            fail(r.get(), static_cast<int>(kind), entry.secrets);
        if (guarded)
            command("RELEASE SAVEPOINT zavra_statement");
    } catch (...) {
        if (guarded && !isConnectionLost() && PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            Result(PQexec(m_conn, "ROLLBACK TO SAVEPOINT zavra_statement; RELEASE SAVEPOINT zavra_statement"));
        throw;
    }

    PGresult* res = r.get();
    if (kind == SqliteStatementKind::Insert || kind == SqliteStatementKind::Update ||
        kind == SqliteStatementKind::Delete)
        result.rowsAffected += std::atoll(PQcmdTuples(res));
    if (!collect)
        return;

    // The columns from the result after the last row (the rows are in result.rows already).
    const int columns = PQnfields(res);
    describeColumns(res, entry.translation.columnNames, m_oracleDateOid,
                    [this](Oid table, int column) { return declaredLength(table, column); }, result.columns);
    if (result.rows.columnCount() != columns) // no row
        result.rows = RowStore(columns);
    result.rows.finishLoading();
    const int rowCount = result.rows.rowCount();
    // Untyped columns (an expression's text) take the type of their first value, else text; text
    // widths without a declared one are the longest value (a placeholder of 44 blanks is 44 wide).
    for (int c = 0; c < columns; ++c) {
        ResultColumn& col = result.columns[c];
        for (int i = 0; i < rowCount && col.type == Variant::Type::Null; ++i)
            col.type = result.rows.typeAt(i, c);
        if (col.type == Variant::Type::Null)
            col.type = Variant::Type::Text;
        if (col.type == Variant::Type::Text && col.size == 0) {
            int longest = 0;
            for (int i = 0; i < rowCount; ++i)
                longest = std::max(longest, result.rows.textLengthAt(i, c));
            col.size = longest;
        }
    }
}

void PostgresConnection::stream(const QString& oracleText, const Params& params, int batchRows, RowBatchSink& sink) {
    checkConnected();
    const std::shared_ptr<Entry> entry = entryFor(oracleText);
    // A block, a statement inside a unit (its savepoint) or one with a secret: as execute() runs it.
    if (entry->translation.statements.size() != 1 || entry->rowsStep() != 0 || entry->isSecret() ||
        PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return Connection::stream(oracleText, params, batchRows, sink);
    if (effectOf(*entry) == CallEffect::Changes)
        m_results.clear();
    entry->requireValues(params);
    const int kind = static_cast<int>(entry->kinds[0]);
    std::unique_ptr<Bound> bound;
    std::string name = preparedStep(*entry, 0, params, bound);

    // The rows one at a time as they arrive, handed over in batches: neither the whole result nor
    // libpq's copy of it is ever kept.
    bool begun = false; // columns handed over
    std::vector<Kind> kinds;
    std::vector<ResultColumn> columns;
    RowStore batch;
    // The columns are described before the statement runs: their declared widths are read with
    // statements of their own, which could not run while the rows arrive.
    auto describe = [&] {
        for (bool again = false;; again = true) {
            Result d(PQdescribePrepared(m_conn, name.c_str()));
            if (PQresultStatus(d.get()) == PGRES_COMMAND_OK) {
                kinds = describeColumns(d.get(), entry->translation.columnNames, m_oracleDateOid,
                                        [this](Oid table, int column) { return declaredLength(table, column); },
                                        columns);
                return;
            }
            if (!again && planChangedResultType(d.get()) && !isConnectionLost()) {
                if (const std::optional<std::string> prepared = preparedAgain(*entry, 0, *bound, name)) {
                    name = *prepared;
                    continue;
                }
            }
            fail(d.get(), kind, entry->secrets);
        }
    };
    auto begin = [&] {
        sink.columns(columns);
        batch = RowStore(static_cast<int>(kinds.size()));
        begun = true;
    };
    auto handOver = [&] {
        batch.finishLoading();
        sink.rows(std::move(batch));
        batch = RowStore(static_cast<int>(kinds.size()));
    };
    describe();
    Result last(runRowByRow(name, *bound, [&](const PGresult* r) {
        if (!begun)
            begin();
        loadRow(r, 0, kinds, batch);
        if (batch.rowCount() >= batchRows)
            handOver();
    }));
    if (PQresultStatus(last.get()) != PGRES_TUPLES_OK || isConnectionLost())
        fail(last.get(), kind, entry->secrets);
    if (!begun) // no row: the columns alone
        begin();
    if (batch.rowCount() > 0)
        handOver();
}

void PostgresConnection::beginUnit() {
    checkConnected();
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        command("BEGIN");
        m_units.push_back(true);
    } else {
        command(("SAVEPOINT zavra_unit_" + std::to_string(m_units.size())).c_str());
        m_units.push_back(false);
    }
}

void PostgresConnection::commitUnit() {
    if (m_units.empty())
        throw std::logic_error("PostgresConnection::commitUnit without a unit");
    const bool transaction = m_units.back();
    const std::string name = "zavra_unit_" + std::to_string(m_units.size() - 1);
    m_units.pop_back();
    checkConnected();
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        throw DatabaseError(600, "código de erro interno, argumentos: [a unidade de trabalho já foi desfeita]");
    if (!transaction) {
        command(("RELEASE SAVEPOINT " + name).c_str());
        return;
    }
    Result r(PQexec(m_conn, "COMMIT"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        if (!isConnectionLost() && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            Result(PQexec(m_conn, "ROLLBACK"));
        fail(r.get(), static_cast<int>(SqliteStatementKind::Other), {});
    }
    // COMMIT of a transaction an error had abandoned answers ROLLBACK: nothing was kept.
    if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
        throw DatabaseError(600, "código de erro interno, argumentos: [a unidade de trabalho já foi desfeita]");
}

void PostgresConnection::rollbackUnit() {
    if (m_units.empty())
        throw std::logic_error("PostgresConnection::rollbackUnit without a unit");
    const bool transaction = m_units.back();
    const std::string name = "zavra_unit_" + std::to_string(m_units.size() - 1);
    m_units.pop_back();
    if (isConnectionLost() || PQtransactionStatus(m_conn) == PQTRANS_IDLE) // nothing left to undo
        return;
    if (transaction)
        command("ROLLBACK");
    else
        command(("ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name).c_str());
}

} // namespace zavra::db
