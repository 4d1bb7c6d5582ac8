// The main window's opening, activation and filter panel: the code boxes' exit checks with their
// messages and silent stops, the lookups through the search dialog, and the period check box.
#include "MainWindowTestSupport.h"

#include "detail/U_Detalhe_Solicitacao_Direta.h"
#include "platform/ui/DbLookupComboBox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

using namespace zavra;
using namespace zavra::test;
using compras::TF_Solicitacao_Compra_Direta;

namespace {

const QString kMaterialPermissao = QStringLiteral(
    "Usuário conectado não tem permissão para solicitar compra deste Material. Verificar permissão \"Solicitar "
    "Compra\" no cadastro de grupos de Família!");
const QString kGrupoPermissao =
    QStringLiteral("Usuário conectado não tem permissão para solicitar compra deste grupo de família!");

class FilterTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Family 2 with group 1 (may request) and group 2 (listed for the user, may not request);
        // group 3 of family 1 is inactive.
        db().insert("FAMILIA", {{"CODIGO_FAMILIA", 2}, {"NOME", "FERRAMENTAS"}});
        db().insert("GRUPO", {{"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 1}, {"NOME", "CHAVES"}});
        db().insert("GRUPO", {{"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 2}, {"NOME", "ALICATES"}});
        db().insert("GRUPO", {{"CODIGO_FAMILIA", 1}, {"CODIGO_GRUPO", 3}, {"NOME", "INATIVO"}, {"ATIVO", 0}});
        db().insert("GRUPO_USUARIO", {{"USUARIO", "ZAVRA"}, {"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 1}, {"SOLICITA_COMPRA", 1}});
        db().insert("GRUPO_USUARIO", {{"USUARIO", "ZAVRA"}, {"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 2}, {"SOLICITA_COMPRA", 0}});
        db().insert("GRUPO_USUARIO", {{"USUARIO", "ZAVRA"}, {"CODIGO_FAMILIA", 1}, {"CODIGO_GRUPO", 3}, {"SOLICITA_COMPRA", 1}});
        db().material(10, "PARAFUSO SEXTAVADO");
        db().material(11, "ALICATE DE CORTE");
        exec("UPDATE MATERIAL SET CODIGO_FAMILIA = 2, CODIGO_GRUPO = 2 WHERE CODIGO_MATERIAL = 11");
        db().material(12, "MATERIAL DE GRUPO INATIVO");
        exec("UPDATE MATERIAL SET CODIGO_GRUPO = 3 WHERE CODIGO_MATERIAL = 12");
        db().insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"NOME", "SUCATA"}, {"CODIGO_EMPRESA", 1}, {"ATIVO", 0}});
        db().insert("IDENTIFICACAO", {{"CODIGO_IDENTIFICACAO", 3}, {"DESCRICAO", "MANUTENÇÃO"}, {"CONFIRMA", 0}, {"COMPRA", 1}});
    }

    // Runs a lookup with a script acting on the search dialog; returns the statement it listed.
    QString lookupWith(QAbstractButton* button, std::function<void(framework::TF_PesquisaGlobal2&)> script) {
        QString listed;
        modal->queue([&](QWidget& dlg) {
            auto& pesquisa = static_cast<framework::TF_PesquisaGlobal2&>(dlg);
            listed = pesquisa.Query.sqlText();
            script(pesquisa);
        });
        button->click();
        EXPECT_TRUE(modal->allScriptsUsed());
        return listed;
    }
    static std::vector<double> listedCodes(framework::TF_PesquisaGlobal2& dlg) {
        std::vector<double> out;
        for (int r = 0; r < dlg.Query.recordCount(); ++r)
            out.push_back(dlg.Query.valueAt(r, 0).toFloat());
        return out;
    }
    // Picks the row of the code and accepts it, as a double click would.
    static void pick(framework::TF_PesquisaGlobal2& dlg, double code) {
        ASSERT_TRUE(dlg.Query.locate(dlg.Query.field(0).name(), db::Variant(code)));
        dlg.B_OK->click();
    }
};

} // namespace

TEST_F(FilterTest, ShowingSetsTheDefaultsAndActivationTheEnabledStates) {
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Solicitação de Compra por Consumo e Período"));
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->B_Sair->toolTip(), QStringLiteral("Sair da tela"));
    EXPECT_EQ(w->b_executa->toolTip(), QStringLiteral("Executa a consulta"));
    for (QLineEdit* box : {w->Edit1, w->Edit2, w->Edit3, w->Edit4, w->Edit5})
        EXPECT_EQ(box->text(), QStringLiteral("0")) << qPrintable(box->objectName());
    EXPECT_EQ(w->Label5->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(w->Label6->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(w->Label7->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(w->Label8->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(w->Label18->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(w->DateEdit3->text(), QStringLiteral("15/03/2024"));
    for (QCheckBox* c : {w->CheckBox3, w->CheckBox4, w->CheckBox5})
        EXPECT_TRUE(c->isChecked());
    EXPECT_FALSE(w->CheckBox1->isChecked());
    EXPECT_FALSE(w->CheckBox2->isChecked());

    // Activation: the list's buttons, the group row and the period dates start disabled.
    for (QWidget* off : std::initializer_list<QWidget*>{w->B_Altera, w->b_adiciona, w->b_remove, w->b_cancela,
                                                       w->b_imprime, w->b_grupo, w->Edit3, w->DateEdit1, w->DateEdit2})
        EXPECT_FALSE(off->isEnabled()) << qPrintable(off->objectName());
    for (QWidget* on : std::initializer_list<QWidget*>{w->b_executa, w->b_material, w->b_familia, w->Edit1, w->Edit2,
                                                      w->b_imprime_solicitacao, w->b_seleciona, w->SpeedButton1})
        EXPECT_TRUE(on->isEnabled()) << qPrintable(on->objectName());
    EXPECT_TRUE(prompter->records().empty());

    // The detail window exists for the window's life, owned by it.
    ASSERT_NE(compras::F_Detalhe_Solicitacao_Direta, nullptr);
    EXPECT_EQ(compras::F_Detalhe_Solicitacao_Direta->parent(), w.get());
    w.reset();
    EXPECT_EQ(compras::F_Detalhe_Solicitacao_Direta, nullptr);
    EXPECT_EQ(compras::F_Solicitacao_Compra_Direta, nullptr);
}

TEST_F(FilterTest, CompanyListShowsPermittedCompaniesAndSelectsTheCurrentOne) {
    db().insert("EMPRESA", {{"CODIGO_EMPRESA", 7}, {"RAZAO_SOCIAL", "FILIAL SETE"}});
    db().insert("USUARIO_EMPRESA", {{"USUARIO", "ZAVRA"}, {"CODIGO_EMPRESA", 7}});
    db().insert("EMPRESA", {{"CODIGO_EMPRESA", 8}, {"RAZAO_SOCIAL", "NÃO PERMITIDA"}});
    const struct {
        int config;
        bool visible;
    } cases[] = {{1, true}, {0, false}, {2, false}};
    for (const auto& c : cases) {
        exec("UPDATE CONFIG_ZAVRA SET UTILIZA_BAIXA_SOLICIT_COMPRA = " + std::to_string(c.config));
        setCompany(7);
        open();
        QStringList entries;
        for (int i = 0; i < w->DBLookupComboBox1->count(); ++i)
            entries << w->DBLookupComboBox1->itemText(i);
        EXPECT_EQ(entries, (QStringList{QStringLiteral("( 01) EMPRESA DE TESTE LTDA"), QStringLiteral("( 07) FILIAL SETE"),
                                        QStringLiteral("<Todas>")}));
        // Hidden or not, the box holds the current company, and so does its list's current row.
        EXPECT_EQ(w->DBLookupComboBox1->keyValue(), db::Variant(7.0));
        EXPECT_EQ(w->Q_Empresa.field(QStringLiteral("CODIGO_EMPRESA")).asFloat(), 7);
        EXPECT_EQ(w->DBLookupComboBox1->isVisible(), c.visible) << c.config;
        EXPECT_EQ(w->Label22->isVisible(), c.visible) << c.config;
        w.reset();
    }
}

TEST_F(FilterTest, CompanyZeroIsAnnouncedOnceAndTheWindowStaysUsable) {
    setCompany(0);
    open();
    ASSERT_EQ(prompter->records().size(), 1u);
    EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(prompter->records()[0].text,
              QStringLiteral("ATENÇÃO: A empresa conectada é ZERO, mude a conexão para \r\nacessar os dados !"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->DBLookupComboBox1->keyValue(), db::Variant(0.0)); // "<Todas>"
    // Coming back from a dialog is not a new activation.
    modal->queue([](QWidget& dlg) { static_cast<QDialog&>(dlg).reject(); });
    w->b_material->click();
    w->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(prompter->records().size(), 1u);
}

TEST_F(FilterTest, MaterialBoxChecksExistenceAndPurchasePermission) {
    open();
    const struct {
        const char* code;
        const char* message; // nullptr: accepted
        const char* label;
    } cases[] = {
        {"10", nullptr, "PARAFUSO SEXTAVADO"},
        {"99", "Material inexistente!", nullptr},
        {"11", nullptr, nullptr}, // exists, but its group may not be requested from
        {"12", "Material inexistente!", nullptr}, // its group is inactive
        {" 10 ", nullptr, "PARAFUSO SEXTAVADO"},
        {"0", nullptr, "<Todos>"},
    };
    for (const auto& c : cases) {
        prompter->clear();
        w->Label5->setText(QStringLiteral("antes"));
        typeAndLeave(w->Edit1, QString::fromUtf8(c.code));
        const bool refused = c.message || !c.label;
        if (refused) {
            ASSERT_EQ(prompter->records().size(), 1u) << c.code;
            EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error);
            EXPECT_EQ(prompter->records()[0].text, c.message ? QString::fromUtf8(c.message) : kMaterialPermissao);
            EXPECT_TRUE(w->Edit1->hasFocus()) << c.code << ": the focus goes back to the box";
            EXPECT_EQ(w->Label5->text(), QStringLiteral("antes")) << c.code;
        } else {
            EXPECT_TRUE(prompter->records().empty()) << c.code;
            EXPECT_EQ(w->Label5->text(), QString::fromUtf8(c.label));
            EXPECT_TRUE(w->Edit5->hasFocus()) << c.code << ": Tab went on to the identification";
        }
    }
    EXPECT_EQ(errorShown(), QString());
}

TEST_F(FilterTest, AFocusChangeThatIsNotAnExitRunsNoCheck) {
    open();
    type(w->Edit1, QStringLiteral("99"));
    // The search dialog taking the activation and giving it back is not leaving the box.
    modal->queue([](QWidget& dlg) {
        QApplication::processEvents();
        static_cast<QDialog&>(dlg).reject();
    });
    QTest::keyClick(w->Edit1, Qt::Key_F3);
    EXPECT_EQ(w->focusWidget(), w->Edit1);
    w->activateWindow(); // the window manager gives the activation back
    QApplication::processEvents();
    EXPECT_TRUE(prompter->records().empty());
    EXPECT_TRUE(w->Edit1->hasFocus());

    // A lookup button of another box moves the focus: that is an exit of this one.
    modal->queue([](QWidget& dlg) { static_cast<QDialog&>(dlg).reject(); });
    w->b_identificacao->click();
    ASSERT_EQ(prompter->texts(), QStringList{QStringLiteral("Material inexistente!")});
    EXPECT_EQ(w->focusWidget(), w->Edit1);
    // The identification box never really got the focus, so it was not left either.
    EXPECT_EQ(w->Label18->text(), QStringLiteral("<Todas>"));
}

TEST_F(FilterTest, FamilyEnablesTheGroupRowAndZeroLeavesItEnabled) {
    open();
    ASSERT_FALSE(w->Edit3->isEnabled());
    typeAndLeave(w->Edit2, QStringLiteral("2"));
    EXPECT_EQ(w->Label6->text(), QStringLiteral("FERRAMENTAS"));
    EXPECT_TRUE(w->Edit3->isEnabled());
    EXPECT_TRUE(w->b_grupo->isEnabled());
    EXPECT_TRUE(w->Edit3->hasFocus());

    typeAndLeave(w->Edit2, QStringLiteral("0"));
    EXPECT_EQ(w->Label6->text(), QStringLiteral("<Todas>"));
    EXPECT_TRUE(w->Edit3->isEnabled());
    EXPECT_TRUE(w->b_grupo->isEnabled());

    // A family that does not exist: empty name, no message, the group row still enabled.
    typeAndLeave(w->Edit2, QStringLiteral("55"));
    EXPECT_EQ(w->Label6->text(), QString());
    EXPECT_TRUE(prompter->records().empty());
    EXPECT_TRUE(w->Edit3->hasFocus());
}

TEST_F(FilterTest, IdentificationShowsItsNameOrNothing) {
    open();
    const struct {
        const char* code;
        const char* label;
    } cases[] = {{"3", "MANUTENÇÃO"}, {"77", ""}, {"0", "<Todos>"}, {"1", "MATERIAL DE CONSUMO"}};
    for (const auto& c : cases) {
        typeAndLeave(w->Edit5, QString::fromUtf8(c.code));
        EXPECT_EQ(w->Label18->text(), QString::fromUtf8(c.label)) << c.code;
    }
    EXPECT_TRUE(prompter->records().empty());
}

TEST_F(FilterTest, GroupBoxChecksExistenceInTheFamilyAndPermission) {
    open();
    typeAndLeave(w->Edit2, QStringLiteral("2"));
    const struct {
        const char* family;
        const char* group;
        const char* message; // nullptr: accepted
        const char* label;
    } cases[] = {
        {"2", "1", nullptr, "CHAVES"},
        {"2", "2", nullptr, nullptr},               // no right to request
        {"2", "9", "Grupo inexistente !", nullptr}, // not in the family
        {"1", "3", "Grupo inexistente !", nullptr}, // inactive
        {"0", "1", "Grupo inexistente !", nullptr}, // family 0 does not name the group's family
        {"1", "1", nullptr, "GRUPO DE TESTE"},
        {"1", "0", nullptr, "<Todos>"},
    };
    for (const auto& c : cases) {
        w->Edit2->setText(QString::fromUtf8(c.family));
        prompter->clear();
        w->Label7->setText(QStringLiteral("antes"));
        typeAndLeave(w->Edit3, QString::fromUtf8(c.group));
        if (c.label) {
            EXPECT_TRUE(prompter->records().empty()) << c.family << "/" << c.group;
            EXPECT_EQ(w->Label7->text(), QString::fromUtf8(c.label));
        } else {
            EXPECT_EQ(prompter->texts(), QStringList{c.message ? QString::fromUtf8(c.message) : kGrupoPermissao})
                << c.family << "/" << c.group;
            EXPECT_TRUE(w->Edit3->hasFocus());
            EXPECT_EQ(w->Label7->text(), QStringLiteral("antes"));
        }
    }
}

TEST_F(FilterTest, UnknownWarehouseEmptiesTheBoxAndAnEmptyBoxIsAConversionError) {
    open();
    typeAndLeave(w->Edit4, QStringLiteral("1"));
    EXPECT_EQ(w->Label8->text(), QStringLiteral("ALMOXARIFADO CENTRAL"));
    for (const char* code : {"5", "2"}) { // unknown; inactive
        prompter->clear();
        typeAndLeave(w->Edit4, QString::fromUtf8(code));
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Almoxarifado não cadastrado ou inativo no Sistema!")});
        EXPECT_EQ(w->Edit4->text(), QString()) << code;
        EXPECT_FALSE(w->Edit4->hasFocus()) << "the focus goes on";
    }
    EXPECT_EQ(errorShown(), QString());

    // Leaving the empty box: its text is not a number.
    w->Edit4->setFocus();
    leave(w->Edit4);
    EXPECT_EQ(shownCount(QStringLiteral("F_Erro")), 1);
    EXPECT_EQ(errorShown(), QStringLiteral("'' não é um valor numérico válido"));

    // Executing with it empty fails the same way; the grid stays closed.
    w->b_executa->click();
    EXPECT_EQ(shownCount(QStringLiteral("F_Erro")), 2);
    EXPECT_EQ(errorShown(), QStringLiteral("'' não é um valor numérico válido"));
    EXPECT_FALSE(w->Q_Material.isActive());
    EXPECT_EQ(prompter->records().size(), 1u) << "nothing but the warehouse message";
}

TEST_F(FilterTest, LookupsFillTheBoxAndRunItsCheck) {
    open();
    // Material: only materials of groups the user may request from, with the code and the name.
    QString sql = lookupWith(w->b_material, [](framework::TF_PesquisaGlobal2& dlg) {
        EXPECT_EQ(listedCodes(dlg), (std::vector<double>{10}));
        EXPECT_EQ(dlg.Query.fieldNames(), (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
        EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(dlg.ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_TRUE(dlg.Panel1->isVisibleTo(&dlg));
        pick(dlg, 10);
    });
    EXPECT_TRUE(sql.contains(QStringLiteral("/*PRG# 2075*/")));
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("10"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_TRUE(w->Edit1->hasFocus());

    // Cancelling changes nothing.
    lookupWith(w->b_material, [](framework::TF_PesquisaGlobal2& dlg) { dlg.B_Cancela->click(); });
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("10"));

    // F3 in a box presses its button, whatever the shift state.
    w->Edit5->setFocus();
    modal->queue([](QWidget& dlg) {
        auto& p = static_cast<framework::TF_PesquisaGlobal2&>(dlg);
        EXPECT_EQ(listedCodes(p), (std::vector<double>{3, 1})); // by description
        pick(p, 3);
    });
    QTest::keyClick(w->Edit5, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(modal->allScriptsUsed());
    EXPECT_EQ(w->Edit5->text(), QStringLiteral("3"));
    EXPECT_EQ(w->Label18->text(), QStringLiteral("MANUTENÇÃO"));

    // A warehouse picked from the list (active ones only) is checked like a typed one.
    lookupWith(w->b_almoxarifado, [](framework::TF_PesquisaGlobal2& dlg) {
        EXPECT_EQ(listedCodes(dlg), (std::vector<double>{1}));
        pick(dlg, 1);
    });
    EXPECT_EQ(w->Label8->text(), QStringLiteral("ALMOXARIFADO CENTRAL"));

    // Family: picking it enables the group row.
    lookupWith(w->b_familia, [](framework::TF_PesquisaGlobal2& dlg) { pick(dlg, 2); });
    EXPECT_EQ(w->Label6->text(), QStringLiteral("FERRAMENTAS"));
    EXPECT_TRUE(w->Edit3->isEnabled());
}

TEST_F(FilterTest, GroupLookupFollowsTheFamilyCodeInForce) {
    open();
    typeAndLeave(w->Edit2, QStringLiteral("2"));
    // Family 2: its groups the user may request from.
    lookupWith(w->b_grupo, [](framework::TF_PesquisaGlobal2& dlg) {
        EXPECT_EQ(listedCodes(dlg), (std::vector<double>{1}));
        pick(dlg, 1);
    });
    EXPECT_EQ(w->Label7->text(), QStringLiteral("CHAVES"));

    // Family 0: the permitted groups of every family (group 1 of families 1 and 2).
    w->Edit2->setText(QStringLiteral("0"));
    lookupWith(w->b_grupo, [](framework::TF_PesquisaGlobal2& dlg) {
        EXPECT_EQ(dlg.Query.recordCount(), 2);
        EXPECT_EQ(listedCodes(dlg), (std::vector<double>{1, 1}));
        dlg.B_Cancela->click();
    });

    // The family's text enters the statement only as a number: anything else is a conversion
    // error, and no search is shown.
    w->Edit2->setText(QStringLiteral("1) or (1=1"));
    w->b_grupo->click();
    EXPECT_TRUE(errorShown().contains(QStringLiteral("não é um valor numérico válido"))) << qPrintable(errorShown());
    EXPECT_EQ(shownCount(QStringLiteral("F_PesquisaGlobal2")), 2);
}

TEST_F(FilterTest, PeriodCheckBoxEnablesAndEmptiesTheDates) {
    open();
    w->CheckBox2->click();
    EXPECT_TRUE(w->DateEdit1->isEnabled());
    EXPECT_TRUE(w->DateEdit2->isEnabled());
    w->DateEdit1->setDate(QDate(2024, 1, 1));
    w->DateEdit2->setDate(QDate(2024, 1, 31));
    w->CheckBox2->click();
    EXPECT_FALSE(w->DateEdit1->isEnabled());
    EXPECT_FALSE(w->DateEdit2->isEnabled());
    EXPECT_TRUE(w->DateEdit1->isBlank());
    EXPECT_TRUE(w->DateEdit2->isBlank());
}

TEST_F(FilterTest, EnterMovesThroughTheFilterPanelInItsOrder) {
    open();
    typeAndLeave(w->Edit2, QStringLiteral("1")); // the group row is enabled and focused
    w->Edit1->setFocus();
    const QStringList expected{QStringLiteral("Edit5"),     QStringLiteral("Edit2"),     QStringLiteral("Edit3"),
                               QStringLiteral("Edit4"),     QStringLiteral("CheckBox2"), QStringLiteral("CheckBox1"),
                               QStringLiteral("CheckBox3"), QStringLiteral("CheckBox4"), QStringLiteral("CheckBox5"),
                               QStringLiteral("DateEdit3")};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(prompter->records().empty());
}
