// The grid model over a dataset: columns, texts, current record, summaries and tick boxes, with
// every change checked by Qt's model tester.
#include "tests/platform/ui/UiTestDb.h"

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/QueryTableModel.h"

#include <QAbstractItemModelTester>
#include <QtGlobal>

using namespace zavra;
using namespace zavra::ui;
using zavra::ui::test::HookRecorder;
using zavra::ui::test::LocaleScope;

namespace {

// Collects the model tester's complaints (it reports through qWarning in this mode).
class TesterFailures {
public:
    // Sends Qt messages to a handler that keeps those containing FAIL, the marker the model
    // tester's warnings carry. Messages are not passed on to the previous handler while this
    // object lives, and the destructor puts that handler back. current() holds one instance, so
    // only one recorder can be active at a time.
    TesterFailures() {
        current() = this;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (current() && text.contains(QStringLiteral("FAIL")))
                current()->m_failures.append(text);
        });
    }
    ~TesterFailures() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    const QStringList& failures() const { return m_failures; }

private:
    // A function-local static, because the handler is a plain function pointer and cannot capture
    // this.
    static TesterFailures*& current() {
        static TesterFailures* c = nullptr;
        return c;
    }
    QtMessageHandler m_previous;
    QStringList m_failures;
};

class GridModelTest : public test::UiDbTest {
protected:
    void SetUp() override {
        UiDbTest::SetUp();
        // Four rows: PRECO has a grouped value, a fraction and a negative; row 40 is null apart
        // from its code; SEL is 1 only on row 20.
        exec(R"(
            CREATE TABLE MATERIAL (CODIGO NUMBER PRIMARY KEY, NOME VARCHAR2(40), PRECO NUMBER(12,2),
                                   CADASTRO DATE, SEL NUMBER);
            INSERT INTO MATERIAL VALUES
              (10, 'PARAFUSO', 1234.5, '2024-01-15 00:00:00', 0),
              (20, 'PORCA', 0.25, NULL, 1),
              (30, 'TINTA', -45.9, '2023-12-31 00:00:00', 0),
              (40, NULL, NULL, NULL, 0);
        )");
    }
    // ORDER BY CODIGO puts codes 10, 20, 30 and 40 at model rows 0 to 3.
    std::unique_ptr<db::Query> materials() {
        return query({QStringLiteral("SELECT CODIGO, NOME, PRECO, CADASTRO, SEL FROM MATERIAL ORDER BY CODIGO")});
    }
};

// Reads the display-role text of one cell.
QString text(const QueryTableModel& m, int row, int column) { return m.index(row, column).data().toString(); }

} // namespace

TEST_F(GridModelTest, ColumnsAreTheFieldsInOrderAndTextsAreTheDisplayTexts) {
    LocaleScope locale("pt_BR");
    auto q = materials();
    db::DataSource ds(q.get());
    QueryTableModel model;
    TesterFailures failures;
    // In Warning mode the tester reports through qWarning instead of stopping the test, so the
    // recorder can collect its complaints.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSource(&ds);
    EXPECT_EQ(model.columnCount(), 0) << "a closed dataset shows no automatic columns";

    q->open();
    // With no columns defined, opening gives one column per selected field, titled with the field
    // name.
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.rowCount(), 4);
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles.append(model.headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(titles, (QStringList{"CODIGO", "NOME", "PRECO", "CADASTRO", "SEL"}));

    q->field(QStringLiteral("PRECO")).setDisplayFormat(QStringLiteral("###,##0.00"));
    // With the pt_BR format 1234.5 shows as "1.234,50" and -45.9 as "-45,90"; the date shows as
    // 15/01/2024 and the null name as empty.
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("1.234,50"));
    EXPECT_EQ(text(model, 2, 2), QStringLiteral("-45,90"));
    EXPECT_EQ(text(model, 0, 3), QStringLiteral("15/01/2024"));
    EXPECT_EQ(text(model, 3, 1), QString());
    // The numeric field is right-aligned and the text field left-aligned.
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(model.index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    q->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(failures.failures().isEmpty()) << failures.failures().join('\n').toStdString();
}

TEST_F(GridModelTest, DefinedColumnsTakeCaptionsAndSurviveReopening) {
    auto q = materials();
    db::DataSource ds(q.get());
    QueryTableModel model;
    model.setDataSource(&ds);
    // "nome" still binds to NOME (columnOfField finds it at column 1), so column field names match
    // regardless of case.
    GridColumn name = GridColumn::of(QStringLiteral("nome"), QStringLiteral("Material"));
    // A column for an absent field stays in place with field index -1 and empty cells.
    GridColumn missing = GridColumn::of(QStringLiteral("NAO_EXISTE"), QStringLiteral("Outro"));
    model.setColumns({GridColumn::of(QStringLiteral("CODIGO"), QStringLiteral("Código")), name, missing});
    EXPECT_EQ(model.columnCount(), 3) << "defined columns stand while the dataset is closed";
    q->open();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(text(model, 1, 1), QStringLiteral("PORCA"));
    EXPECT_EQ(model.fieldIndex(2), -1);
    EXPECT_EQ(text(model, 1, 2), QString());
    // A closed and reopened dataset keeps the defined columns and the hidden state of column 0.
    model.setColumnVisible(0, false);
    q->close();
    q->open();
    EXPECT_FALSE(model.column(0).visible);
    EXPECT_EQ(model.columnOfField(QStringLiteral("NOME")), 1);
}

TEST_F(GridModelTest, CurrentRowFollowsTheDatasetAndMovesIt) {
    auto q = materials();
    db::DataSource ds(q.get());
    QueryTableModel model;
    model.setDataSource(&ds);
    std::vector<int> told;
    QObject::connect(&model, &QueryTableModel::currentRowChanged, [&](int row) { told.push_back(row); });
    q->open();
    EXPECT_EQ(model.currentRow(), 0);
    // recNo counts from 1 and model rows from 0: recNo 3 is row 2, and row 3 is recNo 4; the
    // signal reports the row.
    q->setRecNo(3);
    EXPECT_EQ(model.currentRow(), 2);
    model.setCurrentRow(3);
    EXPECT_EQ(q->recNo(), 4);
    EXPECT_EQ(told.back(), 3);
    // Only the current row's vertical header carries text.
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString().isEmpty(), false) << "the row indicator";
    EXPECT_TRUE(model.headerData(0, Qt::Vertical).toString().isEmpty());
    q->close();
    EXPECT_EQ(model.currentRow(), -1);
}

TEST_F(GridModelTest, CachedEditingKeepsTheTesterSatisfied) {
    auto q = materials();
    q->setCachedUpdates(true);
    db::DataSource ds(q.get());
    QueryTableModel model;
    TesterFailures failures;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSource(&ds);
    q->open();
    // Inserting at record 2 puts the new row before PORCA, at model row 1, and the row count grows
    // to 5.
    q->setRecNo(2);
    q->insert();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.currentRow(), 1);
    q->field(QStringLiteral("CODIGO")).setAsFloat(15);
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("ARRUELA"));
    q->post();
    EXPECT_EQ(text(model, 1, 1), QStringLiteral("ARRUELA"));
    EXPECT_EQ(text(model, 2, 1), QStringLiteral("PORCA"));
    // The appended row is added and removed again on cancel, leaving 5 rows.
    q->append();
    q->cancel(); // dropped again
    EXPECT_EQ(model.rowCount(), 5);
    // Removing record 1 (PARAFUSO) leaves ARRUELA at row 0.
    q->setRecNo(1);
    q->remove();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("ARRUELA"));
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("ARRUELA LISA"));
    q->post();
    // The row is read through recNo rather than a fixed index.
    EXPECT_EQ(text(model, q->recNo() - 1, 1), QStringLiteral("ARRUELA LISA"));
    // cancelAll drops every cached change and gives back the original four rows with PARAFUSO
    // first.
    q->cancelAll();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("PARAFUSO"));
    EXPECT_TRUE(failures.failures().isEmpty()) << failures.failures().join('\n').toStdString();
}

TEST_F(GridModelTest, FooterSummariesCountAndSumEveryRecordAndFollowChanges) {
    LocaleScope locale("pt_BR");
    // 1230 extra rows, codes 1000 and up, NOME 'X', PRECO 1, for 1234 rows in all.
    std::string rows = "INSERT INTO MATERIAL (CODIGO, NOME, PRECO) VALUES ";
    for (int i = 0; i < 1230; ++i)
        rows += (i ? "," : "") + std::string("(") + std::to_string(1000 + i) + ", 'X', 1)";
    exec(rows);
    auto q = materials();
    q->setCachedUpdates(true);
    db::DataSource ds(q.get());
    QueryTableModel model;
    model.setDataSource(&ds);
    GridColumn code = GridColumn::of(QStringLiteral("CODIGO"));
    code.summary = GridColumn::Summary::Count;
    // The prefix is kept and ",0" groups the count, so 1234 shows as "Total:1.234".
    code.summaryFormat = QStringLiteral("Total:,0");
    GridColumn name = GridColumn::of(QStringLiteral("NOME"));
    // Row 40 has a null NOME, so this count is 1233.
    name.summary = GridColumn::Summary::Count; // counts values, not rows
    GridColumn price = GridColumn::of(QStringLiteral("PRECO"));
    price.summary = GridColumn::Summary::Sum;
    // The part after ";" formats negative sums: 2418.85 shows as " 2.418,85" and a negative as "-
    // ...".
    price.summaryFormat = QStringLiteral(" ,0.00;- ,0.00");
    model.setColumns({code, name, price, GridColumn::of(QStringLiteral("SEL"))});
    EXPECT_EQ(model.summaryText(0), QString()) << "nothing to sum while closed";
    q->open();
    EXPECT_EQ(model.summaryText(0), QStringLiteral("Total:1.234"));
    EXPECT_EQ(model.summaryText(1), QStringLiteral("1233"));
    EXPECT_EQ(model.summaryText(2), QStringLiteral(" 2.418,85")); // 1234.5 + 0.25 - 45.9 + 1230
    // A column with no summary shows an empty text.
    EXPECT_EQ(model.summaryText(3), QString());

    int told = 0;
    QObject::connect(&model, &QueryTableModel::summariesChanged, [&] { ++told; });
    // Record 1 changes from 1234.5 to -5000: 2418.85 - 1234.5 - 5000 = -3815.65, shown by the
    // negative part as "- 3.815,65".
    q->setRecNo(1);
    q->edit();
    q->field(QStringLiteral("PRECO")).setAsFloat(-5000);
    q->post();
    EXPECT_GT(told, 0);
    EXPECT_EQ(model.summaryText(2), QStringLiteral("- 3.815,65"));
    // Removing the edited record drops the count from 1234 to 1233.
    q->remove();
    EXPECT_EQ(model.summaryText(0), QStringLiteral("Total:1.233"));
}

TEST_F(GridModelTest, TickBoxesEditInCachedModeOnly) {
    HookRecorder hook;
    // The same checks run with and without cached updates, and the tick only edits in cached mode.
    for (const bool cached : {true, false}) {
        auto q = materials();
        q->setCachedUpdates(cached);
        db::DataSource ds(q.get());
        QueryTableModel model;
        TesterFailures failures;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setDataSource(&ds);
        GridColumn tick = GridColumn::of(QStringLiteral("SEL"));
        tick.checkBox = true;
        tick.editable = true;
        model.setColumns({tick, GridColumn::of(QStringLiteral("NOME"))});
        q->open();
        // SEL 1 shows Checked and 0 Unchecked; a tick column has no display text.
        EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_FALSE(model.index(0, 0).data(Qt::DisplayRole).isValid());
        // Only in cached mode is the cell checkable and does setData succeed.
        EXPECT_EQ(bool(model.flags(model.index(2, 0)) & Qt::ItemIsUserCheckable), cached);
        EXPECT_EQ(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole), cached);
        if (cached) {
            // A successful tick moves the dataset to that record (row 2, recNo 3), writes 1 and
            // posts it to the cache, leaving Browse state and a Modified update status.
            EXPECT_EQ(q->recNo(), 3);
            EXPECT_EQ(q->state(), db::Query::State::Browse) << "the tick is posted to the cache";
            EXPECT_EQ(q->field(QStringLiteral("SEL")).asFloat(), 1);
            EXPECT_EQ(q->updateStatus(), db::Query::UpdateStatus::Modified);
            EXPECT_EQ(model.index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
            EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
            EXPECT_EQ(q->field(QStringLiteral("SEL")).asFloat(), 0);
        } else {
            // In uncached mode the refused tick leaves SEL at 0 and sends no message to the hook.
            EXPECT_EQ(q->field(QStringLiteral("SEL")).asFloat(), 0);
        }
        EXPECT_TRUE(failures.failures().isEmpty()) << failures.failures().join('\n').toStdString();
    }
    EXPECT_TRUE(hook.messages.isEmpty()) << hook.messages.join('\n').toStdString();
}

TEST_F(GridModelTest, DataSourceAndModelMayGoInEitherOrder) {
    auto q = materials();
    q->open();
    {
        auto ds = std::make_unique<db::DataSource>(q.get());
        QueryTableModel model;
        model.setDataSource(ds.get());
        EXPECT_EQ(model.rowCount(), 4);
        // With the data source gone the model's link is cleared, and the next move reaches no
        // model.
        ds.reset(); // the window's data source goes first
        EXPECT_EQ(model.dataSource(), nullptr);
        q->next(); // nobody is told: nothing dangles
    }
    db::DataSource ds(q.get());
    {
        QueryTableModel model;
        model.setDataSource(&ds);
    } // the model goes first and stops listening
    q->next();
    q->close();
    SUCCEED();
}
