// The host program: the part of the corporate system that loads the purchase request module,
// hands it its open database connection and asks it for its window.
#include "host/Analyse.h"
#include "host/HostOptions.h"
#include "host/ReportCommand.h"
#include "host/Request.h"
#include "host/Host.h"
#include "platform/core/HugePages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>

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

// The offscreen platform (screenshots, tests) warns about window hints it cannot honour; that is
// noise for the user, not a problem of the program.
QtMessageHandler g_defaultHandler = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (g_defaultHandler)
        g_defaultHandler(type, context, message);
}
} // namespace

int main(int argc, char** argv) {
    // The analysis, headless or in the window, fills a large heap: it is reserved at once in huge
    // pages (platform/core/HugePages.h). Requests and reports stay small.
    if (argc < 2 || (std::strcmp(argv[1], "request") != 0 && std::strcmp(argv[1], "report") != 0))
        zavra::reserveHugePageHeap(std::size_t(256) << 20);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The headless analysis needs no window system.
    if (!args.isEmpty() && args.front() == QLatin1String("analyse")) {
        QCoreApplication app(argc, argv);
        return zavra::host::runAnalyse(args.mid(1));
    }
    if (!args.isEmpty() && args.front() == QLatin1String("request")) {
        QCoreApplication app(argc, argv);
        return zavra::host::runRequest(args.mid(1));
    }
    // The headless report draws its PDF: fonts, but no window system.
    if (!args.isEmpty() && args.front() == QLatin1String("report")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        quietRuntimeDir();
        g_defaultHandler = qInstallMessageHandler(quietMessages);
        QGuiApplication app(argc, argv);
        return zavra::host::runReport(args.mid(1));
    }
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
    // A screenshot needs no display: use the offscreen platform when there is none.
    if ((!options.screenshot.isEmpty() || !options.tour.isEmpty()) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultHandler = qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zavra"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZAVRA"));

    return runHost(options);
}
