#include "module/ModuleSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <map>

#include <unistd.h>

namespace zavra::compras {

QString ModuleSettings::filePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zavra/compras.conf");
}

namespace {
std::map<QString, QString> readPrivateFile(const QString& path) {
    std::map<QString, QString> values;
    QFileInfo info(path);
    if (!info.exists())
        return values;
    const auto open = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (info.permissions() & open)
        return values; // readable by others: not trusted with passwords
    // Someone else's file, or one in a folder anybody may write to (and so swap the file), could
    // point the module at another server: trusted only when the user owns it, in a folder not open to all.
    const QFileInfo folder(info.absolutePath());
    if (info.ownerId() != ::getuid() || (folder.permissions() & QFileDevice::WriteOther))
        return values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.emplace(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
    }
    return values;
}
} // namespace

ModuleSettings ModuleSettings::load() {
    const auto file = readPrivateFile(filePath());
    auto get = [&](const char* key) {
        const QString env = qEnvironmentVariable(key);
        if (!env.isEmpty())
            return env;
        const auto it = file.find(QString::fromLatin1(key));
        return it == file.end() ? QString() : it->second;
    };
    ModuleSettings s;
    s.serverName = get("ZAVRA_SERVER_NAME");
    s.userName = get("ZAVRA_USER_NAME");
    s.password = get("ZAVRA_PASSWORD");
    s.rolePassword = get("ZAVRA_ROLE_PASSWORD");
    return s;
}

} // namespace zavra::compras
