// The plug-in driven as the host drives it: DBSync's hand-over through the session table, the
// window entry point's clock check, LibExit; and the connect step when the module opens the
// connection itself.
#include "ModuleTestSupport.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_Erro.h"
#include "module/ModuleMain.h"
#include "module/U_ZAVRA.h"
#include "purchase/U_Solicitacao_Compra_Direta.h"
#include "platform/core/Clock.h"
#include "platform/core/Formats.h"
#include "platform/db/Query.h"
#include "platform/lang/LanguageDispatcher.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QDialog>

using namespace zavra;
using namespace zavra::test;
using compras::Data_Base;

namespace {

// Resets both the local and the server clock sources on leaving scope, so fixed times set by a
// test cannot reach later tests.
struct ClockScope {
    ~ClockScope() {
        Clock::setSource(nullptr);
        ServerClock::setSource(nullptr);
    }
};

} // namespace

// DBSync reads the "*BDE*" rows in n_value order and strips every "*BDE*" from the name
// ("*BDE*A*BDE*B" becomes "AB"). It turns them into name=value entries and deletes those rows.
// Names differing only by case stay separate entries, and the row without the prefix stays in the
// table.
TEST(ModuleInterface, SessionRowsBecomeTheParameterListAndAreDeleted) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    HostSession host;
    host.sessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("ZAVRA"), 3);
    host.sessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    host.sessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("7"), 2);
    host.sessionRow(QStringLiteral("*BDE*A*BDE*B"), QStringLiteral("v"), 4);
    host.sessionRow(QStringLiteral("*BDE*language"), QStringLiteral("3"), 5);
    host.sessionRow(QStringLiteral("OUTRO"), QStringLiteral("fica"), 0);

    // The host passes its connection as the second argument; the other two are null here.
    plugin.DBSync(nullptr, host.connection.get(), nullptr);

    EXPECT_EQ(Data_Base().params(), (QStringList{QStringLiteral("LANGUAGE=2"), QStringLiteral("DEFAULT COMPANY=7"),
                                                 QStringLiteral("USER NAME=ZAVRA"), QStringLiteral("AB=v"),
                                                 QStringLiteral("language=3")}));
    // The lower n_value wins a duplicate name.
    EXPECT_EQ(Data_Base().paramValue(QStringLiteral("Language")), QStringLiteral("2"));
    // The active language is taken from the LANGUAGE value of n_value 1.
    EXPECT_EQ(lang::LanguageDispatcher::instance().activeLanguage(), 2);
    // After DBSync, statements run on the host's connection, not a connection of the module's own.
    EXPECT_TRUE(Data_Base().isAttached());
    EXPECT_EQ(host.number(QStringLiteral("select count(*) from zavra.zavra_session where name like '*BDE*%'")), 0);
    EXPECT_EQ(host.number(QStringLiteral("select count(*) from zavra.zavra_session")), 1);
    // Statements now run in the host's session.
    EXPECT_EQ(compras::UsuarioConectado(), QStringLiteral("ZAVRA"));
}

// LibraryStart creates the shared search and error dialogs. The report search gets its object name
// and DefaultOperator 3, and LibExit clears that pointer and the started flag.
TEST(ModuleInterface, LibraryStartCreatesTheSharedDialogsAndLibExitFreesThem) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    compras::LibraryStart();
    ASSERT_NE(framework::F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(framework::F_PesquisaGlobal5Report->objectName(), QStringLiteral("F_PesquisaGlobal5Report"));
    EXPECT_EQ(framework::F_PesquisaGlobal5Report->parametrosPesquisa.DefaultOperator, 3) << "reset at creation";
    for (QObject* o : std::initializer_list<QObject*>{framework::F_PesquisaGlobal, framework::F_PesquisaGlobal2,
                                                      framework::F_PesquisaGlobal5, framework::F_Erro})
        EXPECT_NE(o, nullptr);
    plugin.LibExit();
    EXPECT_EQ(framework::F_PesquisaGlobal5Report, nullptr);
    EXPECT_FALSE(compras::LibraryStarted());
}

// LANGUAGE must read as a whole number; empty text, letters and "2,5" fall back to 1, while a
// leading space is accepted. DBSync deletes the row it reads, so each case sees only its own row,
// and the first case sees none.
TEST(ModuleInterface, LanguageFallsBackToPortuguese) {
    const struct {
        const char* value; // nullptr: no LANGUAGE row
        int expected;
    } cases[] = {{nullptr, 1}, {"", 1}, {"abc", 1}, {"2,5", 1}, {"3", 3}, {" 2", 2}};
    Plugin plugin;
    HostSession host;
    for (const auto& c : cases) {
        if (c.value)
            host.sessionRow(QStringLiteral("*BDE*LANGUAGE"), QString::fromUtf8(c.value), 1);
        plugin.DBSync(nullptr, host.connection.get(), nullptr);
        EXPECT_EQ(lang::LanguageDispatcher::instance().activeLanguage(), c.expected) << (c.value ? c.value : "(none)");
    }
}

// A second DBSync replaces the parameter list and closes any open query. The same query reopens
// and reads through the newly attached connection.
TEST(ModuleInterface, DBSyncAgainReattachesAndClosesOpenDatasets) {
    Plugin plugin;
    HostSession host;
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    EXPECT_TRUE(Data_Base().params().isEmpty()); // no rows: an empty list
    db::Query open(Data_Base());
    open.setSql({QStringLiteral("select 1 X from dual")});
    open.open();
    ASSERT_TRUE(open.isActive());
    host.sessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    EXPECT_FALSE(open.isActive());
    EXPECT_EQ(Data_Base().params(), QStringList{QStringLiteral("LANGUAGE=3")});
    open.open();
    EXPECT_EQ(open.field(QStringLiteral("X")).asFloat(), 1);
}

// The server clock is fixed at noon of 2024-03-05 and the local clock is moved. A three-hour
// difference either way opens the window; 0.13 of a day (11232 s, about 3 h 7 min) refuses with
// one message. Mode 1 shows the window through the modal queue, where the handler checks its title
// and closes it.
TEST(ModuleInterface, ClockCheckOfTheModalWindow) {
    Plugin plugin;
    HostSession host;
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    ClockScope clocks;
    const QDateTime server(QDate(2024, 3, 5), QTime(12, 0, 0));
    ServerClock::setSource([=] { return server; });
    const struct {
        qint64 localOffsetSeconds;
        bool opens;
    } cases[] = {{0, true},           {3 * 3600, true},          {-3 * 3600, true},
                 {qint64(0.13 * 86400), false}, {-qint64(0.13 * 86400), false}};
    for (const auto& c : cases) {
        // The lambda refers to c by reference, which holds because it is replaced before the next
        // case starts.
        Clock::setSource([&] { return server.addSecs(c.localOffsetSeconds); });
        ui::PrompterScope prompter;
        ui::ModalScope modal;
        bool shown = false;
        modal->queue([&](QWidget& w) {
            shown = true;
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Solicitação de Compra por Consumo e Período"));
            static_cast<QDialog&>(w).close();
        });
        plugin.ex_solicitacao_compra_direta(nullptr, 1);
        EXPECT_EQ(shown, c.opens) << c.localOffsetSeconds;
        if (c.opens)
            EXPECT_TRUE(prompter->records().empty());
        else
            EXPECT_EQ(prompter->texts(),
                      QStringList{QStringLiteral("Data/hora do servidor é muito diferente do computador local.")});
        // Released in both outcomes.
        EXPECT_EQ(compras::F_Solicitacao_Compra_Direta, nullptr);
    }
}

// Mode 0 skips the clock check even with a local clock in 1990. The window is shown non-modally,
// so the modal queue sees nothing and the window stays visible after the call.
TEST(ModuleInterface, NonModalWindowHasNoClockCheck) {
    Plugin plugin;
    HostSession host;
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    ClockScope clocks;
    Clock::setSource([] { return QDateTime(QDate(1990, 1, 1), QTime(0, 0)); });
    ui::PrompterScope prompter;
    ui::ModalScope modal;
    plugin.ex_solicitacao_compra_direta(nullptr, 0);
    EXPECT_TRUE(prompter->records().empty());
    EXPECT_EQ(modal->shown().size(), 0u);
    ASSERT_NE(compras::F_Solicitacao_Compra_Direta, nullptr);
    EXPECT_TRUE(compras::F_Solicitacao_Compra_Direta->isVisible());
    plugin.LibExit(); // releases it with the module
    EXPECT_EQ(compras::F_Solicitacao_Compra_Direta, nullptr);
}

// Each case loads a new plug-in and sets Data_Base's list by hand, so the first statement connects
// on its own. ZAVRA_ROLE_PASSWORD is taken from the fixture and removed at the end.
TEST(ModuleInterface, OwnConnectionRunsTheConnectStep) {
    // Before DBSync a statement opens Data_Base from its own list; the connect step enables the
    // role and makes DEFAULT COMPANY current (1 when absent, empty or not a number).
    server::install();
    server::Fixture fixture;
    fixture.basics();
    fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 5}, {"RAZAO_SOCIAL", "Filial Cinco"}});
    fixture.insert("USUARIO_EMPRESA", {{"USUARIO", "ZAVRA"}, {"CODIGO_EMPRESA", 5}});
    qputenv("ZAVRA_ROLE_PASSWORD", QByteArray::fromStdString(fixture.options().rolePassword));
    const struct {
        const char* line; // nullptr: no DEFAULT COMPANY line
        double company;
    } cases[] = {{nullptr, 1}, {"DEFAULT COMPANY=", 1}, {"DEFAULT COMPANY=x", 1}, {"DEFAULT COMPANY=5", 5}};
    for (const auto& c : cases) {
        Plugin plugin;
        compras::LibraryStart();
        QStringList params{QStringLiteral("SERVER NAME=") + QString::fromStdString(fixture.path()),
                           QStringLiteral("USER NAME=ZAVRA")};
        if (c.line)
            params << QString::fromUtf8(c.line);
        Data_Base().setParams(params);
        // Asking for the current company runs the connect step, which reads DEFAULT COMPANY from
        // the list.
        EXPECT_EQ(compras::EmpresaAtual().toFloat(), c.company) << (c.line ? c.line : "(none)");
        EXPECT_FALSE(Data_Base().isAttached());
        // The company name comes back upper case although it was stored as "Filial Cinco".
        EXPECT_EQ(compras::NomeEmpresa(5), QStringLiteral("FILIAL CINCO"));
    }
    qunsetenv("ZAVRA_ROLE_PASSWORD");
}

// A database path in a missing folder makes the connect step fail. guarded catches the failure and
// reports it as exactly one error box whose text starts with "ORA-".
TEST(ModuleInterface, AFailingOwnConnectionShowsItsErrorInTheDefaultBox) {
    Plugin plugin;
    compras::LibraryStart();
    Data_Base().setParams({QStringLiteral("SERVER NAME=/nonexistent/folder/zavra.db")});
    ui::PrompterScope prompter;
    ui::guarded(nullptr, [] { compras::EmpresaAtual(); });
    ASSERT_EQ(prompter->records().size(), 1u);
    EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(prompter->records()[0].text.startsWith(QStringLiteral("ORA-"))) << qPrintable(prompter->records()[0].text);
}
