#pragma once
// One lexical token of an Oracle statement, as the translator's steps pass it along. Comments are
// gone by then; the blank before a token is kept only as "", " " or "\n" so the SQLite text keeps
// the statement's line layout. Plain data; any thread.
#include <cstddef>
#include <optional>
#include <string>

namespace zavra::db::sql {

struct Token {
    enum class Kind {
        Word,      // identifier or keyword, as written (emitted in upper case)
        Quoted,    // "quoted identifier": text without the quotes, doubled quotes undone
        String,    // 'string': text without the quotes, doubled quotes undone
        Number,    // 12, 1.5, .5, 1e3
        Bind,      // :name or :1; text is the name in upper case, without the colon
        Op,        // || = <> != ^= < > <= >= + - * /
        LParen,
        RParen,
        Comma,
        Semicolon,
        Dot,
        OuterJoin, // (+)
        Raw,       // text a dialect's rewrite wrote itself ("::numeric"): emitted as it is
    };

    Kind kind = Kind::Word;
    std::string text;
    std::string lead;                   // "", " " or "\n": what separated it from the previous token
    std::optional<std::string> literal; // a Bind the translator made for a hidden value (a role's password)
};

} // namespace zavra::db::sql
