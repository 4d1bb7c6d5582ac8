#include "platform/db/ResultCache.h"

#include "platform/db/SqliteExtension.h"
#include "platform/db/sql/OracleText.h"
#include "platform/db/sql/Translator.h"

#include <sqlite3.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace zavra::db {

const StatementResult* ResultCache::find(const std::string& key, const Version& version) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Kept& k) { return k.key == key; });
    if (it == m_entries.end())
        return nullptr;
    if (!(it->version == version)) { // the versions only grow: it cannot be valid again
        drop(it);
        return nullptr;
    }
    m_entries.splice(m_entries.begin(), m_entries, it);
    return &m_entries.front().result;
}

void ResultCache::store(const std::string& key, const Version& version, const StatementResult& result) {
    auto same = std::find_if(m_entries.begin(), m_entries.end(), [&](const Kept& k) { return k.key == key; });
    if (same != m_entries.end())
        drop(same);
    const std::size_t bytes = result.rows.memoryBytes() + key.size() + result.columns.size() * sizeof(ResultColumn);
    if (m_maxEntries == 0 || bytes > m_byteBudget)
        return;
    while (!m_entries.empty() && (m_entries.size() >= m_maxEntries || m_bytes + bytes > m_byteBudget))
        drop(std::prev(m_entries.end()));
    m_entries.push_front(Kept{key, version, result, bytes});
    m_bytes += bytes;
}

void ResultCache::clear() {
    m_entries.clear();
    m_bytes = 0;
}

void ResultCache::drop(std::list<Kept>::iterator it) {
    m_bytes -= it->bytes;
    m_entries.erase(it);
}

bool mayKeepResults(const sql::Translation& translation) {
    if (translation.statements.size() != 1)
        return false;
    const sql::TranslatedStatement& st = translation.statements.front();
    return st.returnsRows && !st.secret &&
           std::none_of(st.params.begin(), st.params.end(), [](const sql::ParamRef& p) { return p.literal.has_value(); });
}

void appendKeyValue(std::string& key, const Variant& value) {
    auto appendSized = [&key](const char* data, std::size_t size) {
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(data, size);
    };
    key += static_cast<char>(value.type());
    switch (value.type()) {
    case Variant::Type::Null:
        break;
    case Variant::Type::Float: {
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
    if (!name)
        return false;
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
    return SQLITE_OK;
}

} // namespace zavra::db
