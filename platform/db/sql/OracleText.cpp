/*
 * Upper- and lower-cases UTF-8 text and converts between UTF-8 bytes and code points. mapText
 * takes a byte-by-byte path when every byte is ASCII; otherwise it decodes to code points, maps
 * each one with QChar and re-encodes it with appendUtf8. decodeUtf8 accepts any input: a byte that
 * does not start a complete sequence becomes the code point of its own value.
 */
#include "platform/db/sql/OracleText.h"

#include <QChar>

namespace zavra::db::sql {

namespace {
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

template <typename Map>
std::string mapText(std::string_view utf8, Map map, char (*ascii)(char)) {
    std::string out;
    out.reserve(utf8.size());
    // All-ASCII text skips the decode and encode; "Straße" holds a non-ASCII byte and goes through
    // QChar.
    if (isAscii(utf8)) {
        for (char c : utf8)
            out += ascii(c);
        return out;
    }
    for (char32_t c : decodeUtf8(utf8))
        appendUtf8(out, map(c));
    return out;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
} // namespace

std::string upperText(std::string_view utf8) {
    return mapText(utf8, [](char32_t c) { return QChar::toUpper(c); }, asciiUpper);
}

std::string lowerText(std::string_view utf8) {
    return mapText(utf8, [](char32_t c) { return QChar::toLower(c); }, asciiLower);
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Only lead bytes C2–DF, E0–EF and F0–F4 start a sequence; C0, C1 and F5–FF get zero extra
        // bytes and fall to the stray-byte branch.
        int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
        // The last continuation byte sits at i + extra, so it must be below the size: for "é" (C3
        // A9), i = 0 and extra = 1, and 1 < 2 passes.
        bool ok = extra > 0 && i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (c < 0x80) {
            out += char32_t(c);
            ++i;
        } else if (ok) {
            out += cp;
            i += extra + 1;
        } else {
            out += char32_t(c); // a stray byte stands for itself
            ++i;
        }
    }
    return out;
}

// Picks one to four bytes by value: U+00E9 is below 0x800, giving 0xC0|(0xE9>>6) = C3 and
// 0x80|(0xE9&0x3F) = A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(out, c);
    return out;
}

} // namespace zavra::db::sql
