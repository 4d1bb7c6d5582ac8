#pragma once
// Text helpers shared by the translator and the Oracle functions: UTF-8 upper and lower case that
// convert accented letters too (one code point to one code point, as Oracle's UPPER does), and
// code-point access for SUBSTR, INSTR, LPAD and LIKE.
// Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace zavra::db::sql {

std::string upperText(std::string_view utf8);
std::string lowerText(std::string_view utf8);
// ASCII letters only, every other byte as it is: names of users, roles, routines and columns.
inline std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Code points of a UTF-8 text; an invalid byte stands for itself (as Latin-1), so no input is
// rejected and every byte survives a decode/encode round trip of valid text.
std::u32string decodeUtf8(std::string_view utf8);
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

} // namespace zavra::db::sql
