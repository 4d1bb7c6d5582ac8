/*
 * Keeps the results of read-only queries for one connection and decides which statements may be
 * kept and under which key. ResultCache holds entries in a list ordered by use: find moves a hit
 * to the front and drops an entry whose Version differs, and store replaces any entry with the
 * same key, then evicts from the back until the entry count and the byte budget allow the new
 * copy. mayKeepResults and resultKey gate and key a translated statement. For SQLite,
 * pureFunctionAuthorizer and isPureFunction grade a statement while it is prepared. For
 * PostgreSQL, postgresCallEffect scans the text for calls and names and grades it Pure, Reads or
 * Changes.
 */
#include "platform/db/ResultCache.h"

#include "platform/db/SqliteExtension.h"
#include "platform/db/sql/OracleText.h"
#include "platform/db/sql/Translator.h"

#include <sqlite3.h>

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <vector>
#include <cstring>
#include <iterator>
#include <string_view>

namespace zavra::db {

const StatementResult* ResultCache::find(const std::string& key, const Version& version) {
    // Linear search by key; its cost is bounded because store never lets the list grow past
    // m_maxEntries entries.
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Kept& k) { return k.key == key; });
    if (it == m_entries.end())
        return nullptr;
    if (!(it->version == version)) { // the versions only grow: it cannot be valid again
        drop(it);
        return nullptr;
    }
    // splice relinks the node without copying, so the back of the list stays the least recently
    // used entry. The returned pointer remains valid until that entry is erased by drop or clear.
    m_entries.splice(m_entries.begin(), m_entries, it);
    // Only successful finds count, and clear does not reset the count.
    ++m_hits;
    return &m_entries.front().result;
}

void ResultCache::store(const std::string& key, const Version& version, const StatementResult& result) {
    // Removing the old entry under the same key first keeps keys unique and takes its bytes out of
    // m_bytes before the budget check. The old entry stays removed even when the new result is
    // then refused.
    auto same = std::find_if(m_entries.begin(), m_entries.end(), [&](const Kept& k) { return k.key == key; });
    if (same != m_entries.end())
        drop(same);
    // Size estimate: the row store's own count, plus the key, plus a fixed size per column. For
    // example, 10 000 bytes of rows, a 200-byte key and 5 columns give 10 200 + 5 ×
    // sizeof(ResultColumn).
    const std::size_t bytes = result.rows.memoryBytes() + key.size() + result.columns.size() * sizeof(ResultColumn);
    // A zero entry limit turns keeping off. A result larger than the whole budget could not fit
    // even in an empty cache, so nothing is evicted for it.
    if (m_maxEntries == 0 || bytes > m_byteBudget)
        return;
    // Evicts least recently used entries until one more entry fits under both limits. With
    // m_maxEntries 3 and 3 entries kept, one is dropped even when bytes allow. The emptiness test
    // ends the loop once nothing is left to drop.
    while (!m_entries.empty() && (m_entries.size() >= m_maxEntries || m_bytes + bytes > m_byteBudget))
        drop(std::prev(m_entries.end()));
    // The result is copied into the new front node; the caller's object is not referenced
    // afterwards.
    m_entries.push_front(Kept{key, version, result, bytes});
    m_bytes += bytes;
}

// m_hits is left as it is.
void ResultCache::clear() {
    m_entries.clear();
    m_bytes = 0;
}

// Every removal goes through here, so m_bytes stays equal to the sum of the kept entries' bytes.
void ResultCache::drop(std::list<Kept>::iterator it) {
    m_bytes -= it->bytes;
    m_entries.erase(it);
}

bool mayKeepResults(const sql::Translation& translation) {
    // Only a single statement qualifies. It must return rows, must not be marked secret, and no
    // parameter may carry a literal value.
    if (translation.statements.size() != 1)
        return false;
    const sql::TranslatedStatement& st = translation.statements.front();
    return st.returnsRows && !st.secret &&
           std::none_of(st.params.begin(), st.params.end(), [](const sql::ParamRef& p) { return p.literal.has_value(); });
}

namespace {

// Appends a bound value to a cache key: its type and its value, unambiguously.
void appendKeyValue(std::string& key, const Variant& value) {
    // Writes the length as raw size_t bytes before the data. This way "ab" followed by "c" and "a"
    // followed by "bc" give different keys.
    auto appendSized = [&key](const char* data, std::size_t size) {
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(data, size);
    };
    // The type byte comes first, so Integer 1 and Float 1.0 produce different keys, and Null
    // appends only this byte.
    key += static_cast<char>(value.type());
    switch (value.type()) {
    case Variant::Type::Null:
        break;
    case Variant::Type::Float: {
        // The double's raw bytes in host order and size, so equal keys need equal bit patterns.
        const double d = value.toFloat();
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
        break;
    }
    case Variant::Type::Integer: {
        const qint64 i = value.toInteger();
        key.append(reinterpret_cast<const char*>(&i), sizeof i);
        break;
    }
    case Variant::Type::Text: {
        const QByteArray utf8 = value.toText().toUtf8();
        appendSized(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        break;
    }
    case Variant::Type::DateTime: {
        // A DateTime is keyed by its server text, with the same length prefix as other texts.
        const std::string text = value.toServerDateText();
        appendSized(text.data(), text.size());
        break;
    }
    case Variant::Type::Blob: {
        const QByteArray blob = value.toBlob();
        appendSized(blob.constData(), static_cast<std::size_t>(blob.size()));
        break;
    }
    }
}

} // namespace

// The key is the Oracle text, followed by the encoded value of each parameter without a literal,
// in the statement's parameter order. Each such parameter's name must be bound in params, because
// the result of find is dereferenced directly.
std::string resultKey(const QString& oracleText, const sql::TranslatedStatement& statement, const Params& params) {
    std::string key = oracleText.toStdString();
    for (const auto& p : statement.params)
        if (!p.literal)
            appendKeyValue(key, params.find(QString::fromStdString(p.name))->value());
    return key;
}

namespace {

// SQLite's built-in functions whose result depends on their arguments (and, for aggregates and
// window functions, on the rows) alone. Not here: random(), randomblob(), changes(),
// total_changes(), last_insert_rowid(), the date and time functions (they read the clock with
// 'now'), sqlite_version() and friends, load_extension().
constexpr const char* kPureBuiltins[] = {
    "ABS",        "AVG",         "CEIL",       "CEILING",  "CHAR",         "COALESCE",  "CONCAT",    "CONCAT_WS",
    "COUNT",      "CUME_DIST",   "DENSE_RANK", "EXP",      "FIRST_VALUE",  "FLOOR",     "FORMAT",    "GLOB",
    "GROUP_CONCAT", "HEX",       "IFNULL",     "IIF",      "INSTR",        "LAG",       "LAST_VALUE", "LEAD",
    "LENGTH",     "LIKE",        "LIKELIHOOD", "LIKELY",   "LN",           "LOG",       "LOG10",     "LOG2",
    "LOWER",      "LTRIM",       "MAX",        "MIN",      "MOD",          "NTH_VALUE", "NTILE",     "NULLIF",
    "OCTET_LENGTH", "PERCENT_RANK", "PI",      "POW",      "POWER",        "PRINTF",    "QUOTE",     "RANK",
    "REPLACE",    "ROUND",       "ROW_NUMBER", "RTRIM",    "SIGN",         "SQRT",      "STRING_AGG", "SUBSTR",
    "SUBSTRING",  "SUM",         "TOTAL",      "TRIM",     "TRUNC",        "TYPEOF",    "UNHEX",     "UNICODE",
    "UNLIKELY",   "UPPER",       "ZEROBLOB",
};

} // namespace

bool isPureFunction(const char* name) {
    // A null name is not pure.
    if (!name)
        return false;
    // Names are compared in upper case, so "abs" and "Abs" both match "ABS". The built-in list is
    // checked first, then the dialect's Oracle functions, then the routines declared pure by an
    // extension.
    const std::string upper = sql::upperAscii(name);
    if (std::any_of(std::begin(kPureBuiltins), std::end(kPureBuiltins),
                    [&](const char* builtin) { return upper == builtin; }))
        return true;
    return sql::isDeterministicOracleFunction(upper.c_str()) || isPureRoutine(upper);
}

int pureFunctionAuthorizer(void* pure, int action, const char* arg1, const char* arg2, const char*, const char*) {
    bool& flag = *static_cast<bool*>(pure);
    if (action == SQLITE_FUNCTION && !isPureFunction(arg2))
        flag = false;
    else if (action == SQLITE_PRAGMA)
        flag = false;
    else if (action == SQLITE_READ && arg1 && std::strncmp(sql::upperAscii(arg1).c_str(), "PRAGMA_", 7) == 0)
        flag = false; // the table-valued pragmas report the connection's state
    // Always SQLITE_OK, so preparation is never refused; the authorizer only observes.
    return SQLITE_OK;
}

namespace {

// PostgreSQL's built-in functions (and orafce's Oracle ones) whose result depends on their
// arguments, and for aggregates and window functions on the rows, alone; lower case.
constexpr const char* kPostgresPure[] = {
    "abs",        "add_months",   "array_agg",  "avg",         "bool_and",   "bool_or",     "btrim",
    "cast",       "ceil",         "ceiling",    "char_length", "character_length", "coalesce", "concat",
    "concat_ws",  "count",        "date_part",  "decode",      "dense_rank", "div",         "every",
    "exp",        "extract",      "first_value", "floor",      "greatest",   "initcap",     "instr",
    "lag",        "last_day",     "last_value", "lead",        "least",      "left",        "length",
    "ln",         "log",          "lower",      "lpad",        "ltrim",      "max",         "min",
    "mod",        "months_between", "nth_value", "ntile",      "nullif",     "numeric",     "nvl",
    "nvl2",       "octet_length", "percent_rank", "position",  "power",      "rank",        "repeat",
    "replace",    "reverse",      "right",      "round",       "row_number", "rpad",        "rtrim",
    "sign",       "sqrt",         "stddev",     "string_agg",  "strpos",     "substr",      "substring",
    "sum",        "to_char",      "to_date",    "to_number",   "translate",  "trim",        "trunc",
    "upper",      "variance",
};
// Functions and words that read the clock or the session: a statement using them is not kept, and
// changes nothing. (session_user is the connection's login, which never changes: pure.)
constexpr const char* kPostgresReaders[] = {
    "clock_timestamp", "current_catalog", "current_date",   "current_role",      "current_schema",
    "current_setting", "current_time",    "current_timestamp", "current_user",   "localtime",
    "localtimestamp",  "now",             "pg_backend_pid", "random",            "statement_timestamp",
    "sysdate",         "systimestamp",    "timeofday",      "transaction_timestamp", "user",
};
// Words that may stand before an opening bracket without calling a function.
constexpr const char* kPostgresKeywords[] = {
    "all",    "and",    "any",      "array",  "as",       "between", "by",     "case",   "distinct",
    "else",   "end",    "escape",   "except", "exists",   "filter",  "from",   "group",  "having",
    "ilike",  "in",     "intersect", "into",  "is",       "join",    "lateral", "like",  "limit",
    "not",    "offset", "on",       "or",     "order",    "over",    "partition", "range", "recursive",
    "returning", "row", "rows",     "select", "set",      "some",    "table",  "then",   "union",
    "using",  "values", "when",     "where",  "with",     "within",
};

// Exact, case-sensitive comparison, so callers pass text that is already lower case.
template <std::size_t N> bool listed(const char* const (&words)[N], const std::string& lower) {
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return lower == w; });
}

// Folds ASCII letters only; bytes of 0x80 and above pass through unchanged.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One name of a dotted chain: as written when quoted, folded to lower case when not.
struct NamePart {
    std::string text;
    bool quoted = false;
};

// What calling the dotted name does.
CallEffect effectOfCall(const std::vector<NamePart>& chain, const PostgresPurity& purity) {
    // Takes the chain's first and last part, so it expects at least one part, which the scanner
    // always supplies.
    const NamePart& first = chain.front();
    const NamePart& last = chain.back();
    // A lone unquoted word may be a keyword before a bracket, such as IN ( or VALUES (; these
    // grade as Pure. A quoted lone name never matches a built-in and falls to Changes at the end.
    if (chain.size() == 1 && !first.quoted) {
        if (listed(kPostgresKeywords, first.text) || listed(kPostgresPure, first.text))
            return CallEffect::Pure;
        return listed(kPostgresReaders, first.text) ? CallEffect::Reads : CallEffect::Changes;
    }
    // Three or more parts, such as db.schema.f, are never recognised and count as Changes.
    if (chain.size() != 2)
        return CallEffect::Changes;
    // The built-in lists apply only under the unquoted schemas oracle and pg_catalog, so
    // pg_catalog.now( grades Reads. Other pairs are looked up as "first.last", with quoted parts
    // as written and unquoted parts lower case: "MySchema".f is looked up as "MySchema.f".
    const bool builtin = !first.quoted && (first.text == "oracle" || first.text == "pg_catalog");
    const std::string routine = first.text + "." + last.text;
    if ((builtin && listed(kPostgresPure, last.text)) || purity.pureRoutines.count(routine))
        return CallEffect::Pure;
    if ((builtin && listed(kPostgresReaders, last.text)) || purity.readingRoutines.count(routine))
        return CallEffect::Reads;
    return CallEffect::Changes;
}

// What reading the dotted name (not called) does: a change of rows, the clock or the session, a
// view that reads them, or a relation outside what the change counter counts.
CallEffect effectOfName(const std::vector<NamePart>& chain, const PostgresPurity& purity) {
    const NamePart& first = chain.front();
    const bool word = chain.size() == 1 && !first.quoted;
    // The unquoted standalone words insert, update, delete or merge anywhere in the text grade the
    // statement Changes.
    if (word && (first.text == "insert" || first.text == "update" || first.text == "delete" || first.text == "merge"))
        return CallEffect::Changes;
    // Reads when any of these holds: a reader word used without brackets (current_date); a first
    // part starting with pg_, quoted or not; information_schema; or a first part, or first two
    // parts, listed in uncounted. For example, sales.orders with "sales" in uncounted grades
    // Reads.
    if ((word && listed(kPostgresReaders, first.text)) || first.text.rfind("pg_", 0) == 0 ||
        first.text == "information_schema" || purity.uncounted.count(first.text) ||
        (chain.size() >= 2 && purity.uncounted.count(first.text + "." + chain[1].text)))
        return CallEffect::Reads;
    return CallEffect::Pure;
}

} // namespace

CallEffect postgresCallEffect(std::string_view text, const PostgresPurity& purity) {
    // The result only rises: CallEffect is ordered Pure < Reads < Changes and each name is merged
    // with std::max.
    CallEffect effect = CallEffect::Pure;
    const size_t n = text.size();
    size_t i = 0;
    std::vector<NamePart> chain; // the dotted name being read
    bool afterCast = false;      // the chain is the type of a "::" cast
    std::string previousWord;    // the unquoted word before the chain, lower case
    auto skipSpace = [&] {
        for (;;) {
            while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            if (i + 1 < n && text[i] == '-' && text[i + 1] == '-') {
                while (i < n && text[i] != '\n')
                    ++i;
            } else if (i + 1 < n && text[i] == '/' && text[i + 1] == '*') {
                const size_t close = text.find("*/", i + 2);
                i = close == std::string_view::npos ? n : close + 2;
            } else {
                return;
            }
        }
    };
    // A doubled '' stays inside the string. With backslashes, as in E'it\'s', a backslash also
    // skips the next character. An unterminated string ends the scan at n.
    auto skipString = [&](bool backslashes) { // text[i] is the opening quote
        for (++i; i < n; ++i) {
            if (backslashes && text[i] == '\\') {
                ++i;
            } else if (text[i] == '\'') {
                if (i + 1 < n && text[i + 1] == '\'')
                    ++i;
                else {
                    ++i;
                    return;
                }
            }
        }
    };
    // A quoted name keeps its case, and "" inside it becomes ", so "Foo""x" reads as Foo"x. An
    // unquoted name takes letters, digits, _, $ and bytes of 0x80 and above, then folds to lower
    // case, so Foo_1 reads as foo_1.
    auto readPart = [&](NamePart& part) { // at a name: reads it
        if (text[i] == '"') {
            part.quoted = true;
            part.text.clear();
            for (++i; i < n; ++i) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        part.text += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    part.text += text[i];
                }
            }
            return;
        }
        const size_t start = i;
        while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '$' ||
                         static_cast<unsigned char>(text[i]) >= 0x80))
            ++i;
        part.quoted = false;
        part.text = lowerAscii(std::string(text.substr(start, i - start)));
    };
    // Digits cannot start a name, so the digits of a number are skipped one character at a time by
    // the loop below.
    auto isNameStart = [&](size_t at) {
        if (at >= n)
            return false;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        return c == '"' || std::isalpha(c) || c == '_' || c >= 0x80;
    };

    while (i < n) {
        skipSpace();
        if (i >= n)
            break;
        const char c = text[i];
        if (c == '\'') {
            skipString(false);
            // A string between AS and a bracket breaks the AS-type rule, so previousWord is
            // forgotten.
            previousWord.clear();
            continue;
        }
        // Checked only at the start of a token. A name ending in e is read whole by readPart and
        // never reaches this test.
        if ((c == 'e' || c == 'E') && i + 1 < n && text[i + 1] == '\'') {
            ++i;
            skipString(true);
            previousWord.clear();
            continue;
        }
        // A $ followed by a digit, such as $1, is a parameter and falls through as punctuation.
        // For $fn$ the tag is "$fn$", and the body runs to the next "$fn$"; "$$" is its own tag.
        if (c == '$' && i + 1 < n && !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            // a dollar-quoted text: $tag$ ... $tag$
            const size_t close = text.find('$', i + 1);
            if (close == std::string_view::npos)
                return CallEffect::Changes;
            const std::string_view tag = text.substr(i, close - i + 1);
            const size_t end = text.find(tag, close + 1);
            i = end == std::string_view::npos ? n : end + tag.size();
            previousWord.clear();
            continue;
        }
        // The name after "::" is a type, as in x::numeric, and is not graded.
        if (c == ':' && i + 1 < n && text[i + 1] == ':') {
            i += 2;
            afterCast = true;
            continue;
        }
        // Any other character (operator, bracket, comma, digit) ends a cast and forgets the
        // previous word.
        if (!isNameStart(i)) {
            ++i;
            afterCast = false;
            previousWord.clear();
            continue;
        }
        // Reads names joined by dots, allowing spaces and comments around each dot: "s . f ("
        // gives [s, f]. When a dot is not followed by a name, as in t.*, i returns to just after
        // the last part, and the dot is handled as punctuation.
        chain.clear();
        for (;;) {
            NamePart part;
            readPart(part);
            chain.push_back(std::move(part));
            const size_t after = i;
            skipSpace();
            if (i < n && text[i] == '.') {
                ++i;
                skipSpace();
                if (isNameStart(i))
                    continue;
            }
            i = after;
            break;
        }
        skipSpace();
        // A chain followed by '(' is a call. A call right after the word AS is a type, as in
        // CAST(x AS varchar(10)), so varchar is not graded.
        const bool call = i < n && text[i] == '(';
        const bool type = afterCast || (call && previousWord == "as");
        afterCast = false;
        // Only a lone unquoted word is remembered, which is what the AS test needs.
        previousWord = chain.size() == 1 && !chain.front().quoted ? chain.front().text : std::string();
        if (!type)
            effect = std::max(effect, call ? effectOfCall(chain, purity) : effectOfName(chain, purity));
    }
    return effect;
}

} // namespace zavra::db
