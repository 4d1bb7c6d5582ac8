// Ordering a consultation grid by a column title; the printer selection dialog.
#include "../module/ModuleTestSupport.h"

#include "framework/C_Consult_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"

#include <QDialog>
#include <QToolButton>

using namespace zavra;
using namespace zavra::test;

// These tests bind a consultation window's title clicks to a grid over a plug-in query on
// zavra_fis.empresa. Clicking a title appends WHERE and ORDER BY marker lines once, ends the
// statement with an ORDER BY on the quoted title of the column, and leaves the query reopened. A
// second click replaces only the order line. The printer dialog goes through the modal seam:
// accepting it returns true and leaves a printer, and rejecting it returns false. Nulls sort last.
TEST(ConsultForm, TitleClickOrdersAndKeepsTheMarkerOnce) {
    Plugin plugin;
    HostSession host;
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    host.fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "ALFA"}});
    host.fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 3}, {"RAZAO_SOCIAL", "BETA"}});

    framework::TF_Consult_Form5 window;
    EXPECT_EQ(window.b_grafico->isVisibleTo(&window), false);
    EXPECT_EQ(window.B_Localiza->toolTip(), QStringLiteral("Localiza um registro"));
    db::Query q(compras::Data_Base());
    db::DataSource ds(&q);
    ui::DataGrid grid(&window);
    grid.setDataSource(&ds);
    window.bindTitleClicks(grid);

    // Without markers: the lines stay and the markers and the order line follow.
    q.setSql({QStringLiteral("select codigo_empresa \"Código\", razao_social \"Nome\""),
              QStringLiteral("  from zavra_fis.empresa where codigo_empresa > 1")});
    q.open();
    // Column 1 is "Nome", so after the reopen ALFA comes before BETA.
    emit grid.titleClicked(1);
    EXPECT_EQ(q.sql(), (QStringList{QStringLiteral("select codigo_empresa \"Código\", razao_social \"Nome\""),
                                    QStringLiteral("  from zavra_fis.empresa where codigo_empresa > 1"),
                                    QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                                    QStringLiteral("ORDER BY \"Nome\"")}));
    ASSERT_TRUE(q.isActive());
    q.first();
    EXPECT_EQ(q.field(QStringLiteral("Nome")).asText(), QStringLiteral("ALFA"));

    // Again on another title: the order line is replaced, the marker stays once.
    emit grid.titleClicked(0);
    // Each marker occurs once even after a second click; only the trailing order line changes.
    EXPECT_EQ(q.sql().count(QStringLiteral("/* Clausula ORDER BY */")), 1);
    EXPECT_EQ(q.sql().last(), QStringLiteral("ORDER BY \"Código\""));
    EXPECT_EQ(q.sql().count(QStringLiteral("/* Clausula WHERE */")), 1);
    // The reopened query still lists both companies above code 1.
    EXPECT_EQ(q.recordCount(), 2);
}

TEST(ConsultForm, PrinterDialogRunsThroughTheModalSeam) {
    zavra::ui::ModalScope modal;
    zavra::framework::TF_Consult_Form5 w;
    modal->queue([](QWidget& dlg) { static_cast<QDialog&>(dlg).accept(); });
    EXPECT_TRUE(w.executaPrintDialog1());
    ASSERT_NE(w.printer(), nullptr);
    modal->queue([](QWidget& dlg) { static_cast<QDialog&>(dlg).reject(); });
    EXPECT_FALSE(w.executaPrintDialog1());
    // The seam records the dialog's name each time it is shown, so two runs give two entries.
    EXPECT_EQ(modal->shown(), (std::vector<QString>{QStringLiteral("PrintDialog1"), QStringLiteral("PrintDialog1")}));
}

TEST(ConsultForm, TitleClickListsNullsLastAsTheServerOrders) {
    Plugin plugin;
    HostSession host;
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    host.fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "ALFA"}, {"NOME_FANTASIA", "ZETA"}});
    // Company 3 has no NOME_FANTASIA: ordering by "Fantasia" gives ALFA (4), then ZETA (2), then
    // the null (3).
    host.fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 3}, {"RAZAO_SOCIAL", "BETA"}});
    host.fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 4}, {"RAZAO_SOCIAL", "GAMA"}, {"NOME_FANTASIA", "ALFA"}});

    framework::TF_Consult_Form5 window;
    db::Query q(compras::Data_Base());
    db::DataSource ds(&q);
    ui::DataGrid grid(&window);
    grid.setDataSource(&ds);
    window.bindTitleClicks(grid);
    q.setSql({QStringLiteral("select codigo_empresa \"Código\", nome_fantasia \"Fantasia\""),
              QStringLiteral("  from zavra_fis.empresa where codigo_empresa > 1")});
    q.open();
    emit grid.titleClicked(1);
    std::vector<int> codes;
    for (q.first(); !q.isEof(); q.next())
        codes.push_back(static_cast<int>(q.field(QStringLiteral("Código")).asFloat()));
    EXPECT_EQ(codes, (std::vector<int>{4, 2, 3}));
}
