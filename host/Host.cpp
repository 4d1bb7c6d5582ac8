/*
 * Starts the purchase module's window from the host, for interactive use, a screenshot or a tour.
 * runHost works in a fixed order: it checks the screenshot target, installs the server, loads the
 * module library, finds the database file (creating the demo one when asked) and opens a SQLite
 * connection as the chosen user. It then sets the company and writes the session rows. For a
 * screenshot or a tour it replaces the modal and prompter instances before the module shows its
 * window. Afterwards it releases the module, reports the tour's or the screenshot's outcome and
 * restores the instances it replaced.
 */
#include "host/Host.h"
#include "host/SystemUser.h"

#include "host/ModuleLibrary.h"
#include "host/Tour.h"
#include "host/UnattendedPrompter.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Params.h"
#include "platform/db/SqliteConnection.h"
#include "platform/report/PrintOutput.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ScriptedPrompter.h"
#include "server/CalendarDay.h"
#include "server/DatabaseTool.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/Server.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <sstream>

namespace zavra::host {

namespace {

void fail(const QString& message) { std::fprintf(stderr, "zavra: %s\n", qPrintable(message.simplified())); }

// Turns an exception's text into one line for the messages built around it.
QString oneLine(const char* what) { return QString::fromUtf8(what).simplified(); }

bool createDemo(const QString& path) {
    // The folder is created first, because init writes the file into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    server::InitOptions init;
    init.demo = true;
    const QDate today = QDate::currentDate();
    // The demo data is built around today's date.
    init.today = server::CalendarDay(today.year(), today.month(), today.day());
    // Set but empty is refused by init, never taken for the demo password.
    init.rolePassword = qEnvironmentVariableIsSet(server::DatabaseTool::kRolePasswordVariable)
                            ? qgetenv(server::DatabaseTool::kRolePasswordVariable).toStdString()
                            : server::DatabaseTool::kDefaultRolePassword;
    // init's normal output is discarded; its error text is shown without its own prefix.
    std::ostringstream out, err;
    std::fprintf(stderr, "zavra: creating the demo database %s ...\n", qPrintable(path));
    if (server::DatabaseTool::init(path.toStdString(), init, out, err) != 0) {
        fail(QStringLiteral("cannot create the demo database: ") + QString::fromStdString(err.str()).remove(QStringLiteral("zavra-db: ")));
        return false;
    }
    return true;
}

// Shows the module's window for a screenshot instead of waiting for a user. Windows the module
// shows modally meanwhile (the request detail window after "&Adiciona", the error dialog) are
// closed at once, unanswered.
class ScreenshotModal : public ui::Modal {
public:
    ScreenshotModal(QString file, bool execute, bool add)
        : m_file(std::move(file)), m_execute(execute), m_add(add) {}
    int run(QWidget& window) override { return capture(window); }
    int showAndWait(QWidget& window) override { return capture(window); }
    bool saved() const { return m_saved; }
    bool shown() const { return m_done; }

    int capture(QWidget& window) {
        if (m_done) {
            // A second window (a message box's owner, a dialog opened by the first): close it.
            return 0;
        }
        m_done = true;
        // A maximized window is restored and sized to at least 1280 by 800, or to the screen's
        // available size when that is larger: a 1024 by 768 screen gives 1280 by 800, a 1920 by
        // 1040 screen gives 1920 by 1040.
        if (window.isMaximized() || window.windowState() & Qt::WindowMaximized) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            window.setWindowState(Qt::WindowNoState);
            window.resize(std::max(1280, screen.width()), std::max(800, screen.height()));
        }
        window.show();
        // Events are processed so the window is laid out and painted before the grab.
        QApplication::processEvents();
        if (m_execute) {
            // With execute set, the analysis runs through its b_executa button before the capture,
            // and events are processed again so its result shows.
            if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("b_executa")))
                button->click();
            QApplication::processEvents();
        }
        if (m_add)
            addFirstLine(window);
        // The outcome of saving is kept for runHost, which reports a failed save; the window is
        // closed after the grab either way.
        m_saved = window.grab().save(m_file, "PNG");
        window.close();
        return 0;
    }

private:
    // Presses "&Adiciona" on the first material of the analysis; when the module refuses it
    // (blocked, not released for purchase) on the next one, until the request list holds a line.
    static void addFirstLine(QWidget& window) {
        auto* button = window.findChild<QAbstractButton*>(QStringLiteral("b_adiciona"));
        auto* analysis = window.findChild<QAbstractItemView*>(QStringLiteral("cxGrid1"));
        auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("DBGrid2"));
        // When the button, either grid or an enabled button is lacking, nothing is pressed and the
        // problem is reported; the screenshot is still taken.
        if (!button || !analysis || !list || !button->isEnabled()) {
            fail(QStringLiteral("--add: the analysis listed no material to add"));
            return;
        }
        // At most kMaxAddTries rows are tried, and the loop stops as soon as the request list has
        // a line. Example: with 50 materials where the first two are refused, rows 0, 1 and 2 are
        // pressed and the loop ends.
        const int rows = std::min(analysis->model()->rowCount(), kMaxAddTries);
        for (int row = 0; row < rows && list->model()->rowCount() == 0; ++row) {
            analysis->setCurrentIndex(analysis->model()->index(row, 0));
            button->click();
            QApplication::processEvents();
        }
        if (list->model()->rowCount() == 0)
            fail(QStringLiteral("--add: no material of the first %1 could be added").arg(rows));
    }
    static constexpr int kMaxAddTries = 20;

    QString m_file;
    bool m_execute;
    bool m_add;
    bool m_done = false;
    bool m_saved = false;
};

void writeSessionRows(db::Connection& connection, const QStringList& lines) {
    int order = 1;
    for (const QString& line : lines) {
        // Each line is split at its first =; the name gets the *BDE* prefix and the rows are
        // numbered 1, 2, 3 in the order given.
        const int eq = line.indexOf(QLatin1Char('='));
        db::Params p;
        p.param(QStringLiteral("name")).setAsText(QStringLiteral("*BDE*") + line.left(eq));
        p.param(QStringLiteral("valor")).setAsText(line.mid(eq + 1));
        p.param(QStringLiteral("ordem")).setAsFloat(order++);
        connection.execute(QStringLiteral("insert into zavra.zavra_session (name, c_value, n_value) "
                                          "values (:name, :valor, :ordem)"),
                           p);
    }
}

} // namespace

QString defaultDatabasePath() {
    // The file is zavra/zavra.db under the platform's shared data folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("zavra/zavra.db"));
}

// Why the screenshot cannot be written where asked; empty when it can.
QString screenshotProblem(const QString& file) {
    const QFileInfo info(file);
    if (info.isDir())
        return QStringLiteral("cannot save the screenshot as %1: it is a folder").arg(file);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("cannot save the screenshot as %1: the folder %2 does not exist").arg(file, folder.filePath());
    // An existing file must be writable as well; a new one needs only a writable folder.
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral("cannot save the screenshot as %1: no permission to write there").arg(file);
    return QString();
}

int runHost(const HostOptions& options) {
    // The target is checked first, so a bad path fails before the module is loaded or a window is
    // shown.
    if (!options.screenshot.isEmpty()) {
        if (const QString problem = screenshotProblem(options.screenshot); !problem.isEmpty()) {
            fail(problem);
            return 1;
        }
    }
    server::install();
    // From here on, printed output goes to the given PDF file instead of a printer.
    if (!options.printToPdf.isEmpty())
        report::PrintOutput::setPdfRedirect(options.printToPdf);
    ModuleLibrary module;
    const QString modulePath =
        options.module.isEmpty() ? ModuleLibrary::defaultPath(QApplication::applicationDirPath()) : options.module;
    if (!module.load(modulePath)) {
        fail(module.error());
        return 1;
    }

    const QString path = options.dbPath.isEmpty() ? defaultDatabasePath() : options.dbPath;
    // A missing file is created only with --demo; an existing file is never replaced by the demo.
    if (!QFileInfo::exists(path)) {
        if (!options.demo) {
            fail(QStringLiteral("database file not found: %1 (use --demo to create the demo database)").arg(path));
            return 1;
        }
        if (!createDemo(path))
            return 1;
    }

    QString user = options.user;
    // The user given is used; otherwise the demo's main user with --demo, else the operating
    // system user.
    if (user.isEmpty())
        user = options.demo ? QString::fromLatin1(server::DemoData::kMainUser) : operatingSystemUser();
    // Company 1 unless one is given.
    const double company = options.company.value_or(1);

    // The tour records a request line to show the printed summary: it works on a copy of the file.
    QString file = path;
    // The temporary folder and the copy in it last until runHost returns; the connection, declared
    // after it, is destroyed before the folder is removed.
    std::unique_ptr<QTemporaryDir> tourCopy;
    if (!options.tour.isEmpty()) {
        tourCopy = std::make_unique<QTemporaryDir>();
        file = tourCopy->filePath(QStringLiteral("tour.db"));
        if (QString error; !tourCopy->isValid() || !copyDatabaseForTour(path, file, error)) {
            fail(QStringLiteral("cannot copy %1 for the tour: %2").arg(path, error));
            return 1;
        }
    }

    std::unique_ptr<db::SqliteConnection> connection;
    try {
        db::SqliteConnection::Options o;
        o.path = file.toStdString();
        // The user name is upper-cased both for the connection and in the USER NAME session row.
        o.userName = user.toUpper().toStdString();
        connection = std::make_unique<db::SqliteConnection>(o);
        // A file that fails the schema check is refused, naming its first problem.
        const auto problems = server::Schema::problems(connection->handle());
        if (!problems.empty()) {
            fail(QStringLiteral("%1 is not a purchase module database (%2)").arg(path, QString::fromStdString(problems.front())));
            return 1;
        }
        db::Params p;
        p.param(QStringLiteral("empresa")).setAsFloat(company);
        // The company is set before the session rows are written; any exception in this block is
        // reported as a failure to open the database.
        connection->execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"), p);
        writeSessionRows(*connection, {QStringLiteral("LANGUAGE=1"),
                                       QStringLiteral("DEFAULT COMPANY=") + QString::number(company),
                                       QStringLiteral("SERVER NAME=") + QFileInfo(file).absoluteFilePath(),
                                       QStringLiteral("USER NAME=") + user.toUpper()});
    } catch (const std::exception& e) {
        fail(QStringLiteral("cannot open the database %1: %2").arg(path, oneLine(e.what())));
        return 1;
    }


    std::unique_ptr<ui::Modal> previousModal;
    std::unique_ptr<ui::Prompter> previousPrompter;
    ScreenshotModal* screenshot = nullptr;
    // The instances are replaced before the module runs, so its windows and message boxes go
    // through them; the previous ones are kept for restoring.
    if (!options.screenshot.isEmpty()) {
        auto m = std::make_unique<ScreenshotModal>(options.screenshot, options.execute, options.add);
        screenshot = m.get();
        previousModal = ui::Modal::setInstance(std::move(m));
        // Nobody is there to answer a message box: answer and record it, never wait.
        previousPrompter = ui::Prompter::setInstance(std::make_unique<UnattendedPrompter>());
    }

    TourModal* tour = nullptr;
    std::unique_ptr<ui::PrompterScope> answers;
    if (!options.tour.isEmpty()) {
        auto m = std::make_unique<TourModal>(options.tour);
        tour = m.get();
        previousModal = ui::Modal::setInstance(std::move(m));
        // Nobody answers message boxes on a tour: OK / Yes, each reported below.
        answers = std::make_unique<ui::PrompterScope>();
    }

    int code = 0;
    try {
        module.dbSync(nullptr, connection.get(), nullptr);
        // The module is asked for a modal run (1) with --modal, a screenshot or a tour; only
        // otherwise does the host run the event loop itself.
        module.exSolicitacaoCompraDireta(nullptr, options.modal || screenshot || tour ? 1 : 0);
        if (!options.modal && !screenshot && !tour)
            QApplication::exec();
    } catch (const std::exception& e) {
        fail(oneLine(e.what()));
        code = 1;
    }
    // The module is released after an exception as well.
    module.libExit();
    module.unload();
    if (tour) {
        // Tour messages go to standard error and saved files, one per line, to standard output;
        // the tour fails when it saved nothing or any file failed.
        for (const ui::PromptRecord& r : (*answers)->records())
            std::fprintf(stderr, "zavra: tour: message: %s\n", qPrintable(r.text.simplified()));
        for (const QString& f : tour->saved())
            std::printf("%s\n", qPrintable(f));
        for (const QString& f : tour->failed())
            fail(QStringLiteral("cannot write %1").arg(f));
        if (code == 0 && (tour->saved().isEmpty() || !tour->failed().isEmpty()))
            code = 1;
        // The recorded answers are released before the previous modal is restored.
        answers.reset();
        ui::Modal::setInstance(std::move(previousModal));
    }
    if (screenshot) {
        // A missing screenshot is reported only when nothing failed before, so an earlier error is
        // not hidden; the message tells whether no window appeared or saving failed.
        if (!screenshot->saved() && code == 0) {
            fail(screenshot->shown() ? QStringLiteral("could not write the screenshot %1").arg(options.screenshot)
                                     : QStringLiteral("no window was shown to save as %1").arg(options.screenshot));
            code = 1;
        }
        ui::Modal::setInstance(std::move(previousModal));
        ui::Prompter::setInstance(std::move(previousPrompter));
    }
    return code;
}

} // namespace zavra::host
