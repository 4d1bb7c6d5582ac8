#pragma once
// The value that follows an option on a command line ("--db FILE"): moves the index to it, or
// sets the error naming the option when the line ends first. Shared by the host's parsers.
#include <QString>
#include <QStringList>

#include <optional>

namespace zavra::host {

inline bool takeOptionValue(const QStringList& args, int& i, QString& out, QString& error) {
    if (i + 1 >= args.size()) {
        error = QStringLiteral("option %1 needs a value").arg(args[i]);
        return false;
    }
    out = args[++i];
    return true;
}

// The largest code an option takes (companies, materials, groups, ...).
constexpr qint64 kMaxCode = 999999999;

// A code typed on the command line: a whole number from 0 to kMaxCode ("nan", "1.5", "-1" and
// "1e3" are not codes). Nothing when the text is not one.
inline std::optional<double> wholeCode(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const qint64 n = t.toLongLong();
    if (n < 0 || n > kMaxCode)
        return std::nullopt;
    return static_cast<double>(n);
}

} // namespace zavra::host
