/*
 * Returns $USER, else $LOGNAME (trimmed, blanks skipped), else the effective user's passwd login
 * name, else an empty string.
 */
#include "host/SystemUser.h"

#include <pwd.h>
#include <unistd.h>

namespace zavra::host {

QString operatingSystemUser() {
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return {};
}

} // namespace zavra::host
