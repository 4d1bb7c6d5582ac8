#pragma once
// Salted password hashes for the server's roles: PBKDF2 with HMAC-SHA-256. Only the salt, the
// iteration count and the derived key are ever stored; the password itself is never kept, logged
// or put into a message. Pure functions; any thread.
#include <string>

namespace zavra::server {

class PasswordHash {
public:
    static constexpr int kDefaultIterations = 20000;

    struct Record {
        std::string saltHex;
        std::string hashHex;
        int iterations = kDefaultIterations;
    };

    // A new record with a random 16-byte salt.
    static Record make(const std::string& password, int iterations = kDefaultIterations);
    // True when the password derives the record's hash (compared in constant time).
    static bool verify(const std::string& password, const Record& record);
    // The 32-byte derived key, in lower-case hex.
    static std::string derive(const std::string& password, const std::string& saltHex, int iterations);
};

} // namespace zavra::server
