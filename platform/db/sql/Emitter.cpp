#include "platform/db/sql/Emitter.h"

#include "platform/db/sql/OracleErrors.h"

namespace zavra::db::sql {

namespace {

bool wordish(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c == '?' || static_cast<unsigned char>(c) >= 0x80;
}
bool opChar(char c) {
    return c == '<' || c == '>' || c == '=' || c == '!' || c == '|' || c == '-' || c == '/' || c == '*' ||
           c == '+' || c == '^' || c == '~';
}
bool needsSpace(char a, char b) {
    return (wordish(a) && wordish(b)) || (opChar(a) && opChar(b)) || (a == b && (a == '"' || a == '\'')) ||
           (a == '.' && b >= '0' && b <= '9') || (b == '.' && a >= '0' && a <= '9');
}

std::string quote(const std::string& text, char q) {
    std::string out(1, q);
    for (char c : text) {
        out += c;
        if (c == q)
            out += q;
    }
    out += q;
    return out;
}

class Writer {
public:
    TranslatedStatement st;

    void node(const Node& n) {
        if (n.kind == Node::Kind::Leaf) {
            token(n.tok);
            return;
        }
        token(n.tok);
        for (const Node& k : n.kids)
            node(k);
        token(n.close);
    }

private:
    void token(const Token& t) {
        std::string text;
        switch (t.kind) {
        case Token::Kind::Word: text = Emitter::identifier(upperWord(t.text)); break;
        case Token::Kind::Quoted: text = quote(t.text, '"'); break;
        case Token::Kind::String: text = quote(t.text, '\''); break;
        case Token::Kind::Bind: text = "?" + std::to_string(bindNumber(t)); break;
        case Token::Kind::OuterJoin: raiseOracleError(30563);
        default: text = t.text; break;
        }
        if (text.empty())
            return;
        std::string& out = st.sql;
        if (!out.empty()) {
            if (!t.lead.empty())
                out += t.lead;
            else if (needsSpace(out.back(), text.front()))
                out += ' ';
        }
        out += text;
    }

    size_t bindNumber(const Token& t) {
        if (!t.literal) {
            for (size_t i = 0; i < st.params.size(); ++i)
                if (!st.params[i].literal && st.params[i].name == t.text)
                    return i + 1;
        } else {
            st.secret = true;
        }
        st.params.push_back(ParamRef{t.text, t.literal});
        return st.params.size();
    }
};

} // namespace

std::string Emitter::identifier(const std::string& name) {
    bool bare = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  static_cast<unsigned char>(c) >= 0x80;
        bare = bare && ok;
    }
    return bare ? name : quote(name, '"');
}

TranslatedStatement Emitter::emit(const Nodes& nodes) {
    Writer w;
    for (const Node& n : nodes)
        w.node(n);
    return std::move(w.st);
}

} // namespace zavra::db::sql
