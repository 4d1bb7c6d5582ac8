#pragma once
// The operating system's user for a session that names none: $USER, else $LOGNAME, else the login
// name of the process's user, so a refusal always says whom it refused. Any thread.
#include <QString>

namespace zavra::host {

QString operatingSystemUser();

} // namespace zavra::host
