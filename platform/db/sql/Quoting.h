#pragma once
// A text as an SQL string literal ('d''água') and a name as a quoted identifier ("A""B"): the forms
// both servers read, for statements the system writes itself (the schema, copies, the tools).
// Pure; any thread.
#include <string>
#include <string_view>

namespace zavra::db::sql {

inline std::string doubled(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    return out + quote;
}

inline std::string stringLiteral(std::string_view text) { return doubled(text, '\''); }
inline std::string quotedName(std::string_view name) { return doubled(name, '"'); }

} // namespace zavra::db::sql
