// The host program: the part of the corporate system that loads the purchase request module,
// hands it its open database connection and asks it for its window.
#include "host/HostOptions.h"
#include "host/ModuleLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include <unistd.h>

using namespace zavra::host;

namespace {
// Qt warns on every start when the session has no runtime folder (as under CI or ssh); give it the
// private one it would fall back to, so the program's own messages stay one line.
void quietRuntimeDir() {
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return;
    const QString dir = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}
} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ParseResult parsed = parseHostOptions(args);
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "zavra: %s (see zavra --help)\n", qPrintable(parsed.error));
        return 2;
    }
    const HostOptions& options = parsed.options;
    if (options.help) {
        std::fputs(qPrintable(hostUsage()), stdout);
        return 0;
    }

    quietRuntimeDir();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zavra"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZAVRA"));

    ModuleLibrary module;
    const QString path = options.module.isEmpty() ? ModuleLibrary::defaultPath(QApplication::applicationDirPath())
                                                  : options.module;
    if (!module.load(path)) {
        std::fprintf(stderr, "zavra: %s\n", qPrintable(module.error()));
        return 1;
    }
    module.exSolicitacaoCompraDireta(nullptr, options.modal ? 1 : 0);
    if (!options.modal)
        app.exec();
    module.libExit();
    module.unload();
    return 0;
}
