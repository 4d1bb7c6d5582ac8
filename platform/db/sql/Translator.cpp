// Interim translator: binds to ?N, SELECT detection; the rewrite pipeline replaces this.
#include "platform/db/sql/Translator.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteExtension.h"

#include <cctype>

namespace zavra::db::sql {

bool Catalog::isRoutine(const std::string& upperDottedName) const {
    return zavra::db::isRegisteredRoutine(upperDottedName);
}

Translation translate(std::string_view text, const Catalog&) {
    TranslatedStatement st;
    std::string& out = st.sql;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (true) {
                if (j >= n)
                    throw DatabaseError(1756, "o texto entre aspas não foi encerrado corretamente");
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out.append(text.substr(i, j + 1 - i));
            i = j + 1;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            size_t j = text.find('\n', i);
            if (j == std::string_view::npos) j = n;
            out.append(text.substr(i, j - i));
            i = j;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t j = text.find("*/", i + 2);
            if (j == std::string_view::npos)
                throw DatabaseError(1742, "comentário não encerrado corretamente");
            out.append(text.substr(i, j + 2 - i));
            i = j + 2;
        } else if (c == ':' && i + 1 < n && (std::isalnum(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_')) {
            size_t j = i + 1;
            while (j < n && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            std::string name;
            for (char ch : text.substr(i + 1, j - i - 1)) name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            st.params.push_back({name, std::nullopt});
            out += "?" + std::to_string(st.params.size());
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    size_t k = 0;
    while (k < out.size() && std::isspace(static_cast<unsigned char>(out[k]))) ++k;
    std::string head;
    while (k < out.size() && std::isalpha(static_cast<unsigned char>(out[k]))) head += static_cast<char>(std::toupper(static_cast<unsigned char>(out[k++])));
    st.returnsRows = head == "SELECT" || head == "WITH";
    Translation t;
    t.statements.push_back(std::move(st));
    return t;
}

void registerOracleFunctions(sqlite3*) {}

} // namespace zavra::db::sql
