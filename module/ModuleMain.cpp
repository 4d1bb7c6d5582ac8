// The module's entry points, called by the host in this order: DBSync (attach to the host's
// connection), ex_solicitacao_compra_direta (as often as needed), LibExit (last). C linkage, so the
// host resolves them by name; the Boolean is one byte. Failures inside the entry points themselves
// go back to the host as exceptions; failures inside window handlers go to the error dialog.
#include "module/ModuleMain.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_Erro.h"
#include "module/U_Datamodule_Library.h"
#include "module/U_ZAVRA.h"
#include "platform/core/Clock.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Formats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/lang/LanguageDispatcher.h"
#include "platform/ui/Application.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportHooks.h"
#include "purchase/U_Solicitacao_Compra_Direta.h"

#include <QPointer>

#include <memory>
#include <vector>

using namespace zavra;
using namespace zavra::compras;
using zavra::framework::F_Erro;
using zavra::framework::TF_Erro;
using namespace zavra::framework;

namespace {

bool g_started = false;
std::vector<QPointer<QWidget>> g_nonModalWindows;

} // namespace

namespace zavra::compras {

// Library start. Widgets need the host's QApplication, so the singletons are created on the first
// call of an entry point rather than while the library is being mapped; the host sees no
// difference (it creates its application before loading the module).
void LibraryStart() {
    if (g_started)
        return;
    QObject* owner = ui::Application::instance().owner();
    // The data module first: the search dialogs' queries name its connection.
    DataModule_Library = new TDataModule_Library(owner);
    F_PesquisaGlobal = new TF_PesquisaGlobal(Data_Base());
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2(Data_Base());
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(Data_Base());
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(Data_Base());
    F_Erro = new TF_Erro();
    ui::installReportHooks();
    FormatSettings s = formatSettings();
    s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    setFormatSettings(s);
    g_started = true;
}

bool LibraryStarted() { return g_started; }

} // namespace zavra::compras

extern "C" {

ZAVRA_EXPORT void DBSync(void*, void* handle, void*) {
    LibraryStart();
    // 1. The application object owns the module's windows and message boxes.
    ui::Application::instance().owner();
    // 2. From now on every failure in a window handler goes to the error dialog.
    ui::Application::instance().setExceptionHook([](QObject* sender, std::exception_ptr e) {
        if (F_Erro)
            F_Erro->Translate(sender, e);
        else
            ui::Application::showDefault(e);
    });
    auto* connection = static_cast<db::Connection*>(handle);
    db::Database& database = Data_Base();
    // 3-4. Close whatever was open and work on the host's session.
    database.closeDatasets();
    database.close();
    database.attach(*connection);
    // 5-6. Take over the host's parameters; the list of an open connection cannot change.
    const QString params = LeParametrosSessao();
    database.detach();
    database.setParamsText(params);
    database.attach(*connection);
    // 7. The language number.
    const std::optional<qint64> language = tryTextToInt(database.paramValue(QStringLiteral("LANGUAGE")));
    lang::LanguageDispatcher::instance().setActiveLanguage(language ? static_cast<int>(*language) : 1);
}

ZAVRA_EXPORT void ex_solicitacao_compra_direta(void*, std::uint8_t modal) {
    LibraryStart();
    auto window = std::make_unique<TF_Solicitacao_Compra_Direta>();
    F_Solicitacao_Compra_Direta = window.get();
    if (!modal) {
        // No clock check; the window lives until the module is released.
        QWidget* w = window.release();
        g_nonModalWindows.emplace_back(w);
        w->show();
        return;
    }
    const double server = toDays(DataServidor());
    const double local = toDays(Clock::now());
    if (server - 0.125 > local || server + 0.125 < local) {
        ui::showWarning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return; // the window is released unshown
    }
    ui::runModal(*window);
}

ZAVRA_EXPORT void LibExit() {
    if (!g_started)
        return;
    // Windows still open (non-modal) go first: their code lives in this library.
    for (auto& w : g_nonModalWindows)
        delete w.data();
    g_nonModalWindows.clear();
    ui::Application::instance().clearExceptionHook();
    auto release = [](auto*& reference) {
        auto* object = reference;
        reference = nullptr;
        delete object;
    };
    release(F_PesquisaGlobal);
    release(F_PesquisaGlobal2);
    release(F_PesquisaGlobal5);
    release(F_PesquisaGlobal5Report);
    if (TF_Erro* e = F_Erro) {
        F_Erro = nullptr;
        delete e;
    }
    if (TDataModule_Library* d = DataModule_Library) {
        DataModule_Library = nullptr;
        delete d;
    }
    g_started = false;
}
}
