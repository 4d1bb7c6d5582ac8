#pragma once
// The value that follows an option on a command line ("--db FILE"): moves the index to it, or
// sets the error naming the option when the line ends first. Shared by the host's parsers.
#include <QString>
#include <QStringList>

namespace zavra::host {

inline bool takeOptionValue(const QStringList& args, int& i, QString& out, QString& error) {
    if (i + 1 >= args.size()) {
        error = QStringLiteral("option %1 needs a value").arg(args[i]);
        return false;
    }
    out = args[++i];
    return true;
}

} // namespace zavra::host
