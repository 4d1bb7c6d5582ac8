#pragma once
// The module's own settings, used only when it opens the connection itself (before the host hands
// over its session): the embedded server's file (SERVER NAME), the user and password, and the
// password of the role ZAVRA_USER. None is written in the source.
//
// Read from the environment (ZAVRA_SERVER_NAME, ZAVRA_USER_NAME, ZAVRA_PASSWORD,
// ZAVRA_ROLE_PASSWORD) or, for what the environment does not give, from the file
// $XDG_CONFIG_HOME/zavra/compras.conf (~/.config/zavra/compras.conf): KEY=value lines with the same
// keys. The file is ignored unless the user owns it, only its owner can read it and its folder is
// not writable by all, since it may hold passwords.
// Values are never logged or shown. User-interface thread.
#include <QString>

namespace zavra::compras {

struct ModuleSettings {
    QString serverName;
    QString userName;
    QString password;
    QString rolePassword;

    static ModuleSettings load();
    // The settings file's path (it may not exist).
    static QString filePath();
};

} // namespace zavra::compras
