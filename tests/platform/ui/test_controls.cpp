// The data-aware controls as the user works them: typing puts the record into edit state, leaving
// writes the text into the field, bad text reaches the exception hook and keeps the focus.
#include "tests/platform/ui/UiTestDb.h"

#include "platform/core/ConversionError.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/DbCheckBox.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbLookupComboBox.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/DbRadioGroup.h"
#include "platform/ui/DbText.h"

#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zavra;
using namespace zavra::ui;
using zavra::ui::test::HookRecorder;
using zavra::ui::test::LocaleScope;

namespace {

// Fixture for the bound controls: a LINHA table with one filled row and one all-null row, an
// EMPRESA table used as a lookup list, and one window holding every control under test.
class ControlsTest : public test::UiDbTest {
protected:
    void SetUp() override {
        UiDbTest::SetUp();
        // Row 1 carries a value for each control (ACME, 2.5, a date, TIPO 2, PRIORIDADE '1', memo
        // text, EMPRESA 20). Row 2 is null in every column except NUMERO, so a test can call
        // next() and check how each control shows an empty field.
        exec(R"(
            CREATE TABLE LINHA (NUMERO NUMBER, MARCA VARCHAR2(10), QUANTIDADE NUMBER, DATA DATE,
                                TIPO NUMBER, PRIORIDADE VARCHAR2(1), OBSERVACAO VARCHAR2(1024), EMPRESA NUMBER);
            INSERT INTO LINHA VALUES (1, 'ACME', 2.5, '2024-03-05 00:00:00', 2, '1', 'primeira', 20),
                                     (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
            CREATE TABLE EMPRESA (CODIGO NUMBER, NOME VARCHAR2(40));
            INSERT INTO EMPRESA VALUES (10, 'ALFA'), (20, 'BETA'), (30, 'GAMA');
        )");
        // ORDER BY NUMERO puts the filled row first, so first() and next() always move between the
        // filled row and the null row in that order.
        q = query({QStringLiteral("SELECT * FROM LINHA ORDER BY NUMERO")});
        // With cached updates on, the controls accept edits; BoxesOfAReadOnlyDatasetTakeNoTyping
        // shows that with them off the bound boxes turn read-only.
        q->setCachedUpdates(true);
        ds = std::make_unique<db::DataSource>(q.get());
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
        // A plain line edit with no binding. Giving it the focus makes a focused bound control
        // lose focus, which is the moment a control writes its text into the field.
        other = new QLineEdit(window.get());
        layout->addWidget(other);
    }
    // Destroys the window and its controls first, then the data source, then the query the data
    // source was built on.
    void TearDown() override {
        window.reset();
        ds.reset();
        q.reset();
    }
    // Creates the control as a child of the window, so the window deletes it, and binds it to ds
    // by field name.
    template <class C>
    C* add(const QString& field) {
        auto* c = new C(window.get());
        layout->addWidget(c);
        c->setDataSource(ds.get());
        c->setDataField(field);
        return c;
    }
    // Focus changes and key clicks only reach an active window, so this waits for activation and
    // fails if it never comes.
    void activate() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // processEvents delivers the focus-out and focus-in events before the test reads text or field
    // values.
    void focus(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    db::Field& field(const char* name) { return q->field(QString::fromLatin1(name)); }

    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> ds;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(ControlsTest, AnEditBoxShowsTypesAndWritesOnLeaving) {
    // pt_BR makes the comma the decimal separator and the period the grouping separator, so 2.5
    // shows as "2,50" and the typed "1234,5" reads as 1234.5.
    LocaleScope locale("pt_BR");
    auto* marca = add<DbEdit>(QStringLiteral("MARCA"));
    auto* qtde = add<DbEdit>(QStringLiteral("QUANTIDADE"));
    q->open();
    // The format is set after open and still reaches the control: "###,##0.00" gives two decimals
    // and grouping, so 1234.5 shows as "1.234,50".
    field("QUANTIDADE").setDisplayFormat(QStringLiteral("###,##0.00"));
    activate();
    EXPECT_EQ(marca->text(), QStringLiteral("ACME"));
    EXPECT_EQ(qtde->text(), QStringLiteral("2,50")) << "the display text while not focused";
    // The box takes its length limit from the column type, VARCHAR2(10).
    EXPECT_EQ(marca->maxLength(), 10);

    focus(qtde);
    // While the box has the focus it shows the unformatted value, "2,5", not the display text.
    EXPECT_EQ(qtde->text(), QStringLiteral("2,5")) << "the plain text while editing";
    // Selecting everything first makes the typed text replace the value instead of being added to
    // it.
    qtde->selectAll();
    QTest::keyClicks(qtde, QStringLiteral("1234,5"));
    EXPECT_EQ(q->state(), db::Query::State::Edit) << "typing puts the record into edit state";
    EXPECT_EQ(field("QUANTIDADE").asFloat(), 2.5) << "nothing is written before leaving";
    focus(other);
    EXPECT_EQ(field("QUANTIDADE").asFloat(), 1234.5);
    EXPECT_EQ(qtde->text(), QStringLiteral("1.234,50"));

    // After post, next() reaches the null row, where both boxes are empty, and first() shows the
    // value that was posted.
    q->post();
    q->next();
    EXPECT_EQ(marca->text(), QString());
    EXPECT_EQ(qtde->text(), QString());
    q->first();
    EXPECT_EQ(qtde->text(), QStringLiteral("1.234,50"));
}

TEST_F(ControlsTest, TextTheFieldRefusesReachesTheHookAndKeepsTheFocus) {
    HookRecorder hook;
    LocaleScope locale("pt_BR");
    auto* qtde = add<DbEdit>(QStringLiteral("QUANTIDADE"));
    q->open();
    activate();
    focus(qtde);
    qtde->selectAll();
    // "12a" cannot be read as a number, so the write on leaving fails.
    QTest::keyClicks(qtde, QStringLiteral("12a"));
    // The failure reaches the hook once, with the typed text in the message; the focus returns to
    // the box, its text is kept, and the field keeps 2.5.
    focus(other);
    ASSERT_EQ(hook.messages.size(), 1);
    EXPECT_TRUE(hook.messages.first().contains(QStringLiteral("12a")));
    EXPECT_EQ(QApplication::focusWidget(), qtde);
    EXPECT_EQ(qtde->text(), QStringLiteral("12a")) << "the user corrects what was typed";
    EXPECT_EQ(field("QUANTIDADE").asFloat(), 2.5);
    // Correcting the text to "7" and leaving writes 7 and adds no second message.
    qtde->selectAll();
    QTest::keyClicks(qtde, QStringLiteral("7"));
    focus(other);
    EXPECT_EQ(field("QUANTIDADE").asFloat(), 7);
    EXPECT_EQ(hook.messages.size(), 1);
}

TEST_F(ControlsTest, BoxesOfAReadOnlyDatasetTakeNoTyping) {
    auto* marca = add<DbEdit>(QStringLiteral("MARCA"));
    auto* data = add<DbDateEdit>(QStringLiteral("DATA"));
    // The query is closed, switched to uncached mode and reopened, and the boxes bound to it turn
    // read-only.
    q->close();
    q->setCachedUpdates(false);
    q->open();
    EXPECT_TRUE(marca->isReadOnly());
    EXPECT_TRUE(data->isReadOnly());
    // The window is never activated here; the typed X leaves the text as ACME and the dataset in
    // Browse state.
    QTest::keyClicks(marca, QStringLiteral("X"));
    EXPECT_EQ(marca->text(), QStringLiteral("ACME"));
    EXPECT_EQ(q->state(), db::Query::State::Browse);
}

TEST_F(ControlsTest, ControlsTheWindowMakesReadOnlyTakeNoChangeUntilReleased) {
    HookRecorder hook;
    // Ordered by NOME, the list rows are ALFA (10), BETA (20) and GAMA (30), so list index 2 is
    // GAMA.
    auto empresas = query({QStringLiteral("SELECT CODIGO, NOME FROM EMPRESA ORDER BY NOME")});
    db::DataSource listSource(empresas.get());
    empresas->open();
    auto* marca = add<DbEdit>(QStringLiteral("MARCA"));
    auto* data = add<DbDateEdit>(QStringLiteral("DATA"));
    auto* memo = add<DbMemo>(QStringLiteral("OBSERVACAO"));
    auto* prioridade = add<DbCheckBox>(QStringLiteral("PRIORIDADE"));
    auto* tipo = add<DbRadioGroup>(QStringLiteral("TIPO"));
    tipo->setItems({QStringLiteral("Estoque"), QStringLiteral("Aplicação Direta")});
    tipo->setValues({QStringLiteral("1"), QStringLiteral("2")});
    // Built by hand rather than with add() because the lookup box also needs a list source, a key
    // field and a list field; the window owns it.
    auto* empresa = new DbLookupComboBox(window.get());
    empresa->setListSource(&listSource);
    empresa->setKeyField(QStringLiteral("CODIGO"));
    empresa->setListField(QStringLiteral("NOME"));
    empresa->setDataSource(ds.get());
    empresa->setDataField(QStringLiteral("EMPRESA"));
    q->open();
    // Each control is made read-only separately, after open.
    marca->setDataReadOnly(true);
    data->setDataReadOnly(true);
    memo->setDataReadOnly(true);
    prioridade->setDataReadOnly(true);
    tipo->setDataReadOnly(true);
    empresa->setDataReadOnly(true);

    EXPECT_TRUE(marca->isReadOnly());
    EXPECT_TRUE(data->isReadOnly());
    EXPECT_TRUE(memo->isReadOnly());
    QTest::keyClicks(marca, QStringLiteral("X"));
    EXPECT_EQ(marca->text(), QStringLiteral("ACME"));
    // PRIORIDADE holds '1', which this box shows ticked; a click on the read-only box leaves it
    // ticked.
    prioridade->click();
    EXPECT_TRUE(prioridade->isChecked()) << "the click changes nothing";
    // Button 0 is "Estoque" (value 1), but the field holds 2, so the selection goes back to index
    // 1.
    tipo->button(0)->click();
    EXPECT_EQ(tipo->itemIndex(), 1) << "the selection goes back to the field's value";
    QSignalSpy chosen(empresa, &DbLookupComboBox::keyValueChanged);
    // Emitting activated(2) stands for the user picking GAMA; the read-only box goes back to BETA,
    // the key of the stored 20, and emits no keyValueChanged.
    emit empresa->activated(2);
    EXPECT_EQ(empresa->currentText(), QStringLiteral("BETA"));
    EXPECT_EQ(chosen.size(), 0);
    // Every refused change leaves the dataset in Browse state and each field with its stored
    // value, and nothing reaches the hook.
    EXPECT_EQ(q->state(), db::Query::State::Browse);
    EXPECT_EQ(field("MARCA").asText(), QStringLiteral("ACME"));
    EXPECT_EQ(field("PRIORIDADE").asText(), QStringLiteral("1"));
    EXPECT_EQ(field("TIPO").asFloat(), 2);
    EXPECT_EQ(field("EMPRESA").asFloat(), 20);
    EXPECT_TRUE(hook.messages.isEmpty()) << "a refused change is silent";

    // Only the edit box, the radio group and the lookup box are released; the same click and pick
    // now write TIPO 1 and EMPRESA 30, and the spy, counting since before the read-only pick,
    // holds just this one signal.
    marca->setDataReadOnly(false);
    tipo->setDataReadOnly(false);
    empresa->setDataReadOnly(false);
    EXPECT_FALSE(marca->isReadOnly());
    tipo->button(0)->click();
    emit empresa->activated(2);
    EXPECT_EQ(field("TIPO").asFloat(), 1);
    EXPECT_EQ(field("EMPRESA").asFloat(), 30);
    EXPECT_EQ(chosen.size(), 1);
}

TEST_F(ControlsTest, WindowsCollectTypedTextBeforePosting) {
    auto* marca = add<DbEdit>(QStringLiteral("MARCA"));
    q->open();
    activate();
    focus(marca);
    marca->selectAll();
    // The typed text stays in the box, which keeps the focus, so the field still holds ACME.
    QTest::keyClicks(marca, QStringLiteral("NOVA"));
    // "&Grava" is a tool button: it does not take the focus, so the box is still being edited.
    ui::updateRecord(*q);
    // updateRecord has already pushed the focused box's text into the field, so the post stores
    // NOVA and the box no longer counts as modified.
    q->post();
    EXPECT_EQ(field("MARCA").asText(), QStringLiteral("NOVA"));
    EXPECT_FALSE(marca->isModified());
}

TEST_F(ControlsTest, DateBoxesUseTheMaskAndTheBlankMaskMeansNoDate) {
    HookRecorder hook;
    auto* data = add<DbDateEdit>(QStringLiteral("DATA"));
    q->open();
    activate();
    // The stored 2024-03-05 shows day first with slashes, 05/03/2024.
    EXPECT_EQ(data->displayText(), QStringLiteral("05/03/2024"));
    focus(data);
    data->selectAll();
    // Only digits are typed; the mask supplies the slashes, so "28022025" shows as 28/02/2025 and
    // is written as 2025-02-28 on leaving.
    QTest::keyClicks(data, QStringLiteral("28022025"));
    EXPECT_EQ(data->displayText(), QStringLiteral("28/02/2025"));
    focus(other);
    EXPECT_EQ(field("DATA").asDateTime().date(), QDate(2025, 2, 28));

    focus(data);
    data->selectAll();
    // Delete on a full selection leaves the blank mask, and leaving stores a null.
    QTest::keyClick(data, Qt::Key_Delete);
    EXPECT_EQ(data->displayText(), DateEdit::blankMask());
    focus(other);
    EXPECT_TRUE(field("DATA").isNull()) << "the blank mask stores no date";

    focus(data);
    data->selectAll();
    // 31/02/2024 fills the mask but is not a real date: one hook message names it, the focus stays
    // on the box, and the field keeps the null written by the previous step.
    QTest::keyClicks(data, QStringLiteral("31022024"));
    focus(other);
    ASSERT_EQ(hook.messages.size(), 1);
    EXPECT_TRUE(hook.messages.first().contains(QStringLiteral("31/02/2024")));
    EXPECT_EQ(QApplication::focusWidget(), data);
    EXPECT_TRUE(field("DATA").isNull());
}

TEST_F(ControlsTest, APlainDateBoxReadsDatesAndRefusesOthers) {
    // An unbound DateEdit: a blank box has no date, date() returns an empty optional, and
    // requireDate() throws.
    DateEdit box;
    EXPECT_TRUE(box.isBlank());
    EXPECT_FALSE(box.date().has_value());
    EXPECT_THROW(box.requireDate(), ConversionError);
    box.setDate(QDate(2024, 12, 1));
    EXPECT_EQ(box.displayText(), QStringLiteral("01/12/2024"));
    EXPECT_EQ(box.date(), QDate(2024, 12, 1));
    // A partly filled mask is neither blank nor a date, so date() throws instead of returning an
    // empty optional.
    box.setText(QStringLiteral("12/  /2024"));
    EXPECT_THROW(box.date(), ConversionError);
}

TEST_F(ControlsTest, RadioGroupsShowAndWriteItemValues) {
    auto* tipo = add<DbRadioGroup>(QStringLiteral("TIPO"));
    tipo->setItems({QStringLiteral("Estoque"), QStringLiteral("Aplicação Direta")});
    // Values pair with items by position, "1" with index 0 and "2" with index 1, so the stored 2
    // selects index 1.
    tipo->setValues({QStringLiteral("1"), QStringLiteral("2")});
    // The spy exists before open, and it still holds only the click's signal, so loading a record
    // does not emit itemClicked.
    QSignalSpy picked(tipo, &DbRadioGroup::itemClicked);
    q->open();
    EXPECT_EQ(tipo->itemIndex(), 1) << "2 is the second item";
    // The click writes item 0's value, 1, and puts the record into Edit state; the signal's
    // argument is the clicked index, 0.
    tipo->button(0)->click();
    EXPECT_EQ(field("TIPO").asFloat(), 1);
    EXPECT_EQ(q->state(), db::Query::State::Edit);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 0);
    q->post();
    q->next();
    // On the null row no item is selected; back on the first row the posted 1 selects index 0.
    EXPECT_EQ(tipo->itemIndex(), -1) << "a null selects no item";
    q->first();
    EXPECT_EQ(tipo->itemIndex(), 0);
}

TEST_F(ControlsTest, CheckBoxesCompareAndWriteTheirValues) {
    struct Case {
        const char* checked;
        const char* unchecked;
        const char* stored;
        bool expectTicked;
    };
    // Each case gives the checked value, the unchecked value, the stored text and the expected
    // tick. "s" against "S" still ticks, so the comparison ignores case; "1" against "S" does not
    // tick, so a stored value other than the checked one shows unticked.
    for (const Case& c : {Case{"1", "0", "1", true}, Case{"S", "N", "s", true}, Case{"S", "N", "1", false}}) {
        // The dataset is closed before the direct UPDATE so the reopen reads the new stored value.
        q->close();
        exec(std::string("UPDATE LINHA SET PRIORIDADE = '") + c.stored + "' WHERE NUMERO = 1");
        // A fresh box is made each pass and deleted at its end, so only one box is bound to
        // PRIORIDADE at a time.
        auto* box = add<DbCheckBox>(QStringLiteral("PRIORIDADE"));
        box->setValueChecked(QString::fromLatin1(c.checked));
        box->setValueUnchecked(QString::fromLatin1(c.unchecked));
        q->open();
        EXPECT_EQ(box->isChecked(), c.expectTicked) << c.checked << " vs " << c.stored;
        // The click writes the opposite value: in the second case the box was ticked, so it writes
        // "N"; in the third it was unticked, so it writes "S".
        box->click();
        EXPECT_EQ(box->isChecked(), !c.expectTicked);
        EXPECT_EQ(field("PRIORIDADE").asText(), QString::fromLatin1(c.expectTicked ? c.unchecked : c.checked));
        // cancel drops the unposted edit, and the box shows the stored value again.
        q->cancel();
        EXPECT_EQ(box->isChecked(), c.expectTicked) << "cancelling shows the stored value again";
        q->next();
        EXPECT_FALSE(box->isChecked()) << "a null is unticked";
        delete box;
    }
}

TEST_F(ControlsTest, MemosStopAtTheirMaximumLength) {
    auto* memo = add<DbMemo>(QStringLiteral("OBSERVACAO"));
    // 12 characters: "primeira" takes 8 and the line break 1, leaving 3, so "linha longa" stops at
    // "lin".
    memo->setMaxLength(12);
    q->open();
    activate();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("primeira"));
    focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("linha longa"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("primeira\nlin"));
    memo->selectAll();
    QMimeData pasted;
    pasted.setText(QStringLiteral("colado muito comprido"));
    // Pasted text over a full selection is cut to 12 characters as well, "colado muito", and that
    // cut text is what leaving writes into the field.
    memo->insertFromMimeData(&pasted);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("colado muito"));
    focus(other);
    EXPECT_EQ(field("OBSERVACAO").asText(), QStringLiteral("colado muito"));
}

TEST_F(ControlsTest, StaticTextsFollowTheRecord) {
    LocaleScope locale("pt_BR");
    auto* text = add<DbText>(QStringLiteral("QUANTIDADE"));
    q->open();
    // A label-like DbText shows the display text, "2,50"; it is empty on the null row and once the
    // dataset is closed.
    field("QUANTIDADE").setDisplayFormat(QStringLiteral("###,##0.00"));
    EXPECT_EQ(text->text(), QStringLiteral("2,50"));
    q->next();
    EXPECT_EQ(text->text(), QString());
    q->close();
    EXPECT_EQ(text->text(), QString());
}

TEST_F(ControlsTest, LookupBoxesListKeysMoveTheListAndWriteTheField) {
    auto empresas = query({QStringLiteral("SELECT CODIGO, NOME FROM EMPRESA ORDER BY NOME")});
    db::DataSource listSource(empresas.get());
    auto* box = new DbLookupComboBox(window.get());
    box->setListSource(&listSource);
    box->setKeyField(QStringLiteral("CODIGO"));
    box->setListField(QStringLiteral("NOME"));
    box->setDataSource(ds.get());
    box->setDataField(QStringLiteral("EMPRESA"));
    empresas->open();
    q->open();
    // The list holds one entry per EMPRESA row.
    ASSERT_EQ(box->entryCount(), 3);
    // The stored key 20 selects BETA and moves the list dataset to the record with that key.
    EXPECT_EQ(box->currentText(), QStringLiteral("BETA"));
    EXPECT_EQ(empresas->field(QStringLiteral("CODIGO")).asFloat(), 20) << "the list follows the key";

    QSignalSpy chosen(box, &DbLookupComboBox::keyValueChanged);
    emit box->activated(2); // the user picks GAMA
    // One pick emits one keyValueChanged, writes key 30 into EMPRESA, puts the record into Edit
    // state and moves the list dataset to GAMA.
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(field("EMPRESA").asFloat(), 30);
    EXPECT_EQ(q->state(), db::Query::State::Edit);
    EXPECT_EQ(empresas->field(QStringLiteral("NOME")).asText(), QStringLiteral("GAMA"));
    q->post();
    q->next();
    // On the null row no entry is selected and the key value is null.
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_TRUE(box->keyValue().isNull());

    // Unbound: the box holds its own key (the main window's company list).
    DbLookupComboBox unbound;
    unbound.setListSource(&listSource);
    unbound.setKeyField(QStringLiteral("CODIGO"));
    unbound.setListField(QStringLiteral("NOME"));
    // The unbound box shares listSource, so setting its key to 10 also moves the list dataset to
    // ALFA.
    unbound.setKeyValue(db::Variant(10.0));
    EXPECT_EQ(unbound.currentText(), QStringLiteral("ALFA"));
    EXPECT_EQ(empresas->field(QStringLiteral("CODIGO")).asFloat(), 10);
}

TEST_F(ControlsTest, ADataSourceMayGoBeforeItsControls) {
    auto* marca = add<DbEdit>(QStringLiteral("MARCA"));
    q->open();
    EXPECT_EQ(marca->text(), QStringLiteral("ACME"));
    // Destroying the data source first clears the control's link to it, and moving the query
    // afterwards reaches no control.
    ds.reset();
    EXPECT_EQ(marca->dataSource(), nullptr);
    q->next();
    window.reset(); // the control goes last and lets go of nothing that is gone
    SUCCEED();
}
