#pragma once
// The main window on the real plug-in: a fixture database (company 1, warehouse 1, family 1 with
// group 1 the user ZAVRA may request from), the host's connection handed over by DBSync, a fixed
// local date, scripted message boxes and modal windows, and the window shown and active so the
// focus moves as it does for the user.
#include "tests/module/ModuleTestSupport.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_Erro.h"
#include "platform/core/Clock.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedPrompter.h"
#include "purchase/U_Solicitacao_Compra_Direta.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>

namespace zavra::test {

class MainWindowTest : public ::testing::Test {
protected:
    // The local date of every test unless a test moves it.
    static QDate today() { return QDate(2024, 3, 15); }

    void SetUp() override {
        ASSERT_TRUE(plugin.loaded()) << dlerror();
        m_formats = formatSettings();
        setFormatLocale(QStringLiteral("pt_BR"));
        setToday(today());
        setCompany(1);
        plugin.DBSync(nullptr, host.connection.get(), nullptr);
        // Library start will own the search dialog; until then a test brings its own.
        if (!framework::F_PesquisaGlobal2) {
            m_pesquisa = std::make_unique<framework::TF_PesquisaGlobal2>(compras::Data_Base());
            framework::F_PesquisaGlobal2 = m_pesquisa.get();
        }
    }

    void TearDown() override {
        w.reset();
        if (m_pesquisa) {
            framework::F_PesquisaGlobal2 = nullptr;
            m_pesquisa.reset();
        }
        Clock::setSource(nullptr);
        setFormatSettings(m_formats);
    }

    void setToday(const QDate& day) {
        Clock::setSource([day] { return QDateTime(day, QTime(10, 30)); });
    }

    // The session's current company on the host's connection.
    void setCompany(double company) {
        db::Params p;
        p.param(QStringLiteral("e")).setAsFloat(company);
        host.connection->execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:e); END;"), p);
    }

    // Creates the window as ex_solicitacao_compra_direta does, shows it and makes it active.
    void open() {
        w = std::make_unique<compras::TF_Solicitacao_Compra_Direta>();
        compras::F_Solicitacao_Compra_Direta = w.get();
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(w->isActiveWindow());
    }

    // Types into a code box as the user does (the box is focused first).
    void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Leaves the box with Tab, which runs its exit check.
    void leave(QLineEdit* box) { QTest::keyClick(box, Qt::Key_Tab); }
    void typeAndLeave(QLineEdit* box, const QString& text) {
        type(box, text);
        leave(box);
    }

    // ---- rows ----
    server::Fixture& db() { return host.fixture; }
    void exec(const std::string& sql) { host.fixture.exec(sql); }

    // A material of family 1 / group 1 with its stock row in warehouse 1.
    void material(long long code, const std::string& name, const char* xyz = "X", std::optional<double> minimo = 0,
                  std::optional<double> maximo = 0, double leadTime = 0) {
        db().material(code, name);
        exec("UPDATE MATERIAL SET XYZ = " + (xyz ? "'" + std::string(xyz) + "'" : std::string("NULL")) +
             ", LEAD_TIME = " + std::to_string(leadTime) + " WHERE CODIGO_MATERIAL = " + std::to_string(code));
        db().insert("ESTOQUE", {{"CODIGO_MATERIAL", code},
                                {"CODIGO_ALMOXARIFADO", 1},
                                minimo ? server::FixtureColumn("ESTOQUE_MINIMO", *minimo)
                                       : server::FixtureColumn("ESTOQUE_MINIMO", nullptr),
                                maximo ? server::FixtureColumn("ESTOQUE_MAXIMO", *maximo)
                                       : server::FixtureColumn("ESTOQUE_MAXIMO", nullptr),
                                {"ATIVO", 1}});
    }

    // ---- reading the window ----
    db::Query& analise() { return w->Q_Material; }
    // The values of one column of the analysis, in the grid's order.
    std::vector<double> numbers(const QString& field) {
        std::vector<double> out;
        const int f = analise().field(field).index();
        for (int r = 0; r < analise().recordCount(); ++r)
            out.push_back(analise().valueAt(r, f).toFloat());
        return out;
    }
    std::vector<double> codes() { return numbers(QStringLiteral("CODIGO_MATERIAL")); }
    // Moves the analysis to the material's row.
    void goTo(double code) {
        ASSERT_TRUE(analise().locate(QStringLiteral("CODIGO_MATERIAL"), db::Variant(code))) << code;
    }
    double value(const QString& field) { return analise().field(field).asFloat(); }

    // How many times a window was shown modally.
    long shownCount(const QString& name) {
        return std::count(modal->shown().begin(), modal->shown().end(), name);
    }
    // What the error dialog was last given (its technical text), and whether it was shown.
    QString errorShown() {
        const auto& shown = modal->shown();
        if (std::find(shown.begin(), shown.end(), QStringLiteral("F_Erro")) == shown.end())
            return QString();
        return framework::F_Erro ? framework::F_Erro->mensagemTecnica() : QString();
    }

    Plugin plugin;
    HostSession host;
    ui::PrompterScope prompter;
    ui::ModalScope modal;
    std::unique_ptr<compras::TF_Solicitacao_Compra_Direta> w;

private:
    std::unique_ptr<framework::TF_PesquisaGlobal2> m_pesquisa;
    FormatSettings m_formats;
};

} // namespace zavra::test
