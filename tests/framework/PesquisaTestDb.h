#pragma once
// Set-up shared by the search dialog tests: a MATERIAL table with names that exercise the
// comparisons (accents, a null, an apostrophe, wildcard characters), and small helpers to read
// the listed rows, to type and to click a column title as the user does.
#include "tests/platform/ui/UiTestDb.h"

#include "platform/db/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <vector>

namespace zavra::framework::test {

class PesquisaTest : public ui::test::UiDbTest {
protected:
    void SetUp() override {
        UiDbTest::SetUp();
        exec(R"(
            CREATE TABLE MATERIAL (CODIGO NUMBER PRIMARY KEY, NOME VARCHAR2(40));
            INSERT INTO MATERIAL VALUES
              (1, 'TINTA AZUL'), (2, 'PARAFUSO'), (3, 'AÇÚCAR CRISTAL'), (4, 'CAFÉ'), (5, NULL),
              (6, 'TINTA BRANCA'), (7, 'O''BRIEN'), (8, '100% ALGODAO'), (9, 'A_B'), (10, 'AXB'),
              (11, 'TINTA VERDE');
        )");
    }

    static QString lookup() {
        return QStringLiteral("select codigo \"Código\", nome \"Nome\" from material order by codigo");
    }

    // The codes listed, in the query's order (the code is the named column, wherever it stands).
    static std::vector<int> codes(db::Query& q, const QString& column = QStringLiteral("Código")) {
        std::vector<int> out;
        if (!q.isActive())
            return out;
        const int f = q.field(column).index();
        for (int r = 0; r < q.recordCount(); ++r)
            out.push_back(static_cast<int>(q.valueAt(r, f).toFloat()));
        return out;
    }

    // Replaces the box's text by typing, as the user does (accented letters too).
    static void type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(box, static_cast<char>(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Clicks a column title of the grid, as the user does.
    static void clickTitle(ui::DataGrid* grid, int column) {
        QHeaderView* h = grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
    }
};

} // namespace zavra::framework::test
