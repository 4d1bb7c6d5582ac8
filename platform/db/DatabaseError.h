#pragma once
// A statement the server rejected, or a connection that failed. The message is the server's own
// text in the Oracle style, "ORA-NNNNN: text" (several lines when the server adds context), so the
// error dialog can hand it to the server's message translation unchanged.
// Thrown by the data layer and the SQL translator; never shown by them.
#include <stdexcept>
#include <string>

namespace zavra::db {

class DatabaseError : public std::runtime_error {
public:
    // code: the Oracle error number (942 for ORA-00942); text: the message after "ORA-NNNNN: ".
    DatabaseError(int code, const std::string& text)
        : std::runtime_error(format(code, text)), m_code(code) {}
    // A message that already carries its code (or a non-Oracle failure, code 0).
    explicit DatabaseError(const std::string& message, int code = 0)
        : std::runtime_error(message), m_code(code) {}

    int code() const { return m_code; }

    static std::string format(int code, const std::string& text) {
        std::string n = std::to_string(code);
        if (n.size() < 5)
            n.insert(0, 5 - n.size(), '0');
        return "ORA-" + n + ": " + text;
    }

private:
    int m_code;
};

} // namespace zavra::db
