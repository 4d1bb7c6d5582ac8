// The print options base: the guard against a second action, the exit step before an action,
// the permission on showing, closing refused while an action runs, the Enter rule and the menu.
#include "tests/module/ModuleTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/Modal.h"
#include "reports/C_Print_Form.h"
#include "reports/NumEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace zavra::compras {
namespace {

// A report filter window: its action records the sender and may click again or fail.
class JanelaTeste : public TF_Print_Form {
public:
    explicit JanelaTeste(const QString& nome) {
        setObjectName(nome);
        auto* layout = new QVBoxLayout(contentArea());
        Edit1 = new TNumEdit(contentArea());
        Edit1->setObjectName(QStringLiteral("Edit1"));
        Edit2 = new QLineEdit(contentArea());
        layout->addWidget(Edit1);
        layout->addWidget(Edit2);
    }
    TNumEdit* Edit1;
    QLineEdit* Edit2;
    std::vector<QObject*> senders;
    std::function<void()> during;
    void B_VisualizaClick(QObject* Sender) override { run(Sender); }
    void B_ImprimeClick(QObject* Sender) override { run(Sender); }

private:
    void run(QObject* Sender) {
        senders.push_back(Sender);
        if (during)
            during();
    }
};

class PrintFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.loaded()) << dlerror();
        host.fixture.insert("PERMISSAO_USUARIO",
                            {{"USUARIO", "ZAVRA"}, {"NOME_TELA", "F_Rel_Permitido"}, {"ACAO", "print"}});
        plugin.DBSync(nullptr, host.connection.get(), nullptr);
        ui::Application::instance().setExceptionHook(
            [this](QObject*, std::exception_ptr e) { errors << ui::Application::messageOf(e); });
    }
    void TearDown() override { ui::Application::instance().clearExceptionHook(); }

    void show(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    test::Plugin plugin;
    test::HostSession host;
    QStringList errors;
};

TEST_F(PrintFormTest, SecondClickWhileAnActionRunsDoesNothing) {
    JanelaTeste w(QStringLiteral("F_Rel_Permitido"));
    show(w);
    ASSERT_TRUE(w.B_Visualiza->isEnabled());
    w.during = [&] {
        EXPECT_TRUE(w.botaoClicado());
        w.B_Visualiza->click(); // as a click while the preview is open
        w.B_Imprime->click();
        w.close(); // and the window refuses to close under the running action
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
    };
    w.B_Visualiza->click();
    ASSERT_EQ(w.senders.size(), 1u);
    EXPECT_EQ(w.senders[0], w.B_Visualiza);
    EXPECT_FALSE(w.botaoClicado());

    // Afterwards both buttons work again, each naming itself as sender.
    w.during = nullptr;
    w.B_Imprime->click();
    ASSERT_EQ(w.senders.size(), 2u);
    EXPECT_EQ(w.senders[1], w.B_Imprime);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PrintFormTest, AFailingActionReachesTheErrorHookAndReleasesTheGuard) {
    JanelaTeste w(QStringLiteral("F_Rel_Permitido"));
    show(w);
    w.during = [] { throw std::runtime_error("falhou"); };
    w.B_Imprime->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(w.botaoClicado());
    w.during = nullptr;
    w.B_Imprime->click();
    EXPECT_EQ(w.senders.size(), 2u);
}

TEST_F(PrintFormTest, TheFocusedBoxIsLeftBeforeTheActionRuns) {
    JanelaTeste w(QStringLiteral("F_Rel_Permitido"));
    show(w);
    std::vector<QString> order;
    w.Edit1->setMinValue(1);
    w.Edit1->setMaxValue(10);
    w.Edit1->OnOutOfRange = [&](TNumEdit*) { order.push_back(QStringLiteral("fora")); };
    w.during = [&] { order.push_back(QStringLiteral("acao")); };
    w.Edit1->setFocus();
    w.Edit1->setText(QStringLiteral("50"));
    w.B_Visualiza->click();
    // The box's complaint comes first and does not stop the report.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("fora"), QStringLiteral("acao")}));
}

TEST_F(PrintFormTest, WithoutThePrintRightBothButtonsAreDisabledAndExitWorks) {
    JanelaTeste w(QStringLiteral("F_Rel_Negado"));
    show(w);
    EXPECT_FALSE(w.B_Visualiza->isEnabled());
    EXPECT_FALSE(w.B_Imprime->isEnabled());
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier); // the menu cannot bypass it
    EXPECT_TRUE(w.senders.empty());
    EXPECT_TRUE(w.B_Sair->isEnabled());
    w.B_Sair->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(PrintFormTest, MenuShortcutsAndEnterRule) {
    JanelaTeste w(QStringLiteral("F_Rel_Permitido"));
    show(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatorio"));
    w.Edit1->setFocus();
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_TRUE(w.Edit2->hasFocus());
    QTest::keyClick(w.Edit2, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(w.Edit2, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(w.senders.size(), 2u);
    EXPECT_EQ(w.senders[0], w.B_Visualiza);
    EXPECT_EQ(w.senders[1], w.B_Imprime);
    QTest::keyClick(w.Edit2, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
} // namespace zavra::compras
