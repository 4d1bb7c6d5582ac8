/*
 * Picks the backend for a connection spec and builds it. isPostgresSpec looks for a PostgreSQL URL
 * prefix or a conninfo keyword followed by '='. openConnection then passes the spec to
 * PostgresConnection as conninfo, or to SqliteConnection as a file path, and copies over the
 * options each backend takes.
 */
#include "platform/db/Connections.h"

#include "platform/db/PostgresConnection.h"
#include "platform/db/SqliteConnection.h"

#include <cctype>

namespace zavra::db {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A conninfo keyword at the start or after a blank: "host=", " dbname =".
bool hasKeyword(const std::string& spec, const std::string& keyword) {
    // An occurrence counts only at the start or after a blank, so "xhost=a" does not match "host".
    // Blanks before '=' are skipped, so "dbname =x" does match.
    for (size_t at = spec.find(keyword); at != std::string::npos; at = spec.find(keyword, at + 1)) {
        if (at > 0 && !std::isspace(static_cast<unsigned char>(spec[at - 1])))
            continue;
        size_t i = at + keyword.size();
        while (i < spec.size() && std::isspace(static_cast<unsigned char>(spec[i])))
            ++i;
        // A keyword that is the start of a longer word fails here and the search moves on: "host"
        // inside "hostaddr=" is followed by 'a', not '='.
        if (i < spec.size() && spec[i] == '=')
            return true;
    }
    return false;
}

} // namespace

bool isPostgresSpec(const std::string& spec) {
    size_t start = 0;
    while (start < spec.size() && std::isspace(static_cast<unsigned char>(spec[start])))
        ++start;
    const std::string s = spec.substr(start);
    if (startsWith(s, "postgresql://") || startsWith(s, "postgres://"))
        return true;
    return hasKeyword(s, "host") || hasKeyword(s, "dbname") || hasKeyword(s, "hostaddr") || hasKeyword(s, "service");
}

std::unique_ptr<Connection> openConnection(const std::string& spec, const ConnectionOptions& options) {
    if (isPostgresSpec(spec)) {
        PostgresConnection::Options o;
        o.conninfo = spec;
        o.readOnly = options.readOnly;
        // PostgreSQL takes the busy timeout as its lock timeout. userName, create and resultCache
        // go only to the file backend.
        o.lockTimeoutMs = options.busyTimeoutMs;
        return std::make_unique<PostgresConnection>(o);
    }
    SqliteConnection::Options o;
    o.path = spec;
    o.userName = options.userName;
    o.create = options.create;
    o.readOnly = options.readOnly;
    o.busyTimeoutMs = options.busyTimeoutMs;
    o.resultCache = options.resultCache;
    return std::make_unique<SqliteConnection>(o);
}

} // namespace zavra::db
