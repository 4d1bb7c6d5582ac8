/*
 * Checks what a path holds before SQLite opens it and builds the name for a read-only open.
 * databaseFileProblem returns the first problem found: no path, not there, a folder, not a regular
 * file, unreadable, empty or a foreign header. readOnlyName gives a percent-encoded file: URI in
 * read-only mode.
 */
#include "platform/db/SqliteFile.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace zavra::db {

namespace fs = std::filesystem;

std::string databaseFileProblem(const std::string& path) {
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as not existing instead
    // of throwing.
    const fs::file_status status = fs::status(path, ec);
    if (path.empty())
        return "nenhum arquivo informado";
    if (!fs::exists(status))
        return path + " não existe";
    if (fs::is_directory(status))
        return path + " é uma pasta, não um arquivo de banco de dados";
    if (!fs::is_regular_file(status))
        return path + " não é um arquivo comum";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return path + ": sem permissão de leitura";
    static const char header[] = "SQLite format 3"; // 16 bytes with the closing zero
    char start[sizeof header] = {};
    // Compares 16 bytes, including the literal's closing zero, which the SQLite header also ends
    // with; a shorter file or any differing byte is "não é um banco de dados".
    in.read(start, sizeof header);
    if (in.gcount() == 0)
        return path + " está vazio (0 bytes): não é um banco de dados";
    if (in.gcount() < static_cast<std::streamsize>(sizeof header) || std::memcmp(start, header, sizeof header) != 0)
        return path + " não é um banco de dados";
    return {};
}

namespace {

std::string uriPath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // Everything but letters, digits and "/-._~" is percent-encoded, so a space becomes %20
        // and a "?" or "#" in a folder name cannot start the URI's query or fragment.
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool nonEmptyFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0;
}

} // namespace

std::string readOnlyName(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // When the absolute path cannot be formed, the path is used as given.
    if (ec)
        absolute = path;
    const fs::path folder = absolute.parent_path();
    std::string name = "file://" + uriPath(absolute.string()) + "?mode=ro";
    // Without a pending log and without a folder to create the shared-memory file in, nothing can
    // change the file under us that SQLite could learn of: read it as it stands.
    if (::access(folder.c_str(), W_OK) != 0 && !nonEmptyFile(path + "-wal"))
        name += "&immutable=1";
    return name;
}

} // namespace zavra::db
