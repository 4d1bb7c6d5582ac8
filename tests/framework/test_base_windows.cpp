// The base windows as a user drives them: Enter moves on, Esc presses the exit button.
#include "framework/C_Form.h"
#include "framework/C_Form5.h"
#include "framework/C_Global_Form5.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zavra::framework;

namespace {

// A test window of either base class, with two line edits, a memo between them and a 2×3 grid, all
// placed in the content area. It counts exits by overriding B_SairClick and then calling the base
// handler, so the window still closes. showAndFocus shows the window, activates it, focuses a
// widget and flushes events, so that simulated keys reach an active window. The tests press Enter,
// Esc and a right click and check the focus, the text and whether the window is visible.
template <class Base>
class Window : public Base {
public:
    Window() {
        auto* layout = new QVBoxLayout(this->contentArea());
        first = new QLineEdit(this->contentArea());
        memo = new QPlainTextEdit(this->contentArea());
        second = new QLineEdit(this->contentArea());
        grid = new QTableView(this->contentArea());
        model.setRowCount(2);
        model.setColumnCount(3);
        grid->setModel(&model);
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(memo), static_cast<QWidget*>(second),
                           static_cast<QWidget*>(grid)})
            layout->addWidget(w);
    }
    // Counting comes before the base call, which closes the window; the Esc test expects one exit
    // and a hidden window.
    void B_SairClick() override {
        ++exits;
        Base::B_SairClick();
    }
    QLineEdit* first;
    QPlainTextEdit* memo;
    QLineEdit* second;
    QTableView* grid;
    QStandardItemModel model;
    int exits = 0;
};

template <class W>
void showAndFocus(W& w, QWidget* target) {
    w.show();
    w.activateWindow();
    target->setFocus();
    // Flushes the events, so that activation and focus take effect before the first simulated key.
    QApplication::processEvents();
}

} // namespace

TEST(BaseWindows, EnterInAnEditBoxMovesOnWithoutACharacter) {
    Window<TF_Single_Form> w;
    showAndFocus(w, w.first);
    // Enter moves focus to the next widget in layout order, the memo, without typing a character.
    QTest::keyClick(w.first, Qt::Key_Return);
    EXPECT_TRUE(w.first->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.memo);
}

// TF_Single_Form moves on from the memo on Enter. TF_Single_Form5 keeps Enter as a line break, so
// typing "um", Enter and "dois" gives two lines.
TEST(BaseWindows, EnterInAMemoDependsOnTheVariant) {
    {
        Window<TF_Single_Form> a;
        showAndFocus(a, a.memo);
        QTest::keyClick(a.memo, Qt::Key_Return);
        EXPECT_EQ(a.memo->toPlainText(), QString());
        EXPECT_EQ(QApplication::focusWidget(), a.second);
    }
    {
        Window<TF_Single_Form5> b;
        showAndFocus(b, b.memo);
        QTest::keyClicks(b.memo, QStringLiteral("um"));
        QTest::keyClick(b.memo, Qt::Key_Return);
        QTest::keyClicks(b.memo, QStringLiteral("dois"));
        EXPECT_EQ(b.memo->toPlainText(), QStringLiteral("um\ndois"));
        EXPECT_EQ(QApplication::focusWidget(), b.memo);
    }
}

// Starting at (1,1), Enter moves to (1,2) and then wraps to (1,0) on the same row. Once column 1
// is hidden, Enter from (1,0) jumps to (1,2).
TEST(BaseWindows, EnterInAGridWalksTheColumnsAndWraps) {
    Window<TF_Single_Form> w;
    showAndFocus(w, w.grid);
    w.grid->setCurrentIndex(w.model.index(1, 1));
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.grid->currentIndex(), w.model.index(1, 2));
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.grid->currentIndex(), w.model.index(1, 0));
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
    // Hidden columns are skipped.
    w.grid->setColumnHidden(1, true);
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.grid->currentIndex(), w.model.index(1, 2));
}

// Variant 1 focuses the memo of TF_Single_Form5, which keeps Enter, to show that Esc still exits
// from it.
TEST(BaseWindows, EscRunsTheDerivedExitHandler) {
    for (int variant = 0; variant < 2; ++variant) {
        std::unique_ptr<QDialog> dialog;
        int* exits = nullptr;
        QWidget* focus = nullptr;
        if (variant == 0) {
            auto* w = new Window<TF_Single_Form>();
            exits = &w->exits;
            focus = w->second;
            dialog.reset(w);
        } else {
            auto* w = new Window<TF_Single_Form5>();
            exits = &w->exits;
            focus = w->memo;
            dialog.reset(w);
        }
        showAndFocus(*dialog, focus);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(*exits, 1) << "variant " << variant;
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST(BaseWindows, CaptionsAndHintsOfTheExitButtons) {
    TF_Single_Form a;
    TF_Single_Form5 b;
    EXPECT_EQ(a.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(a.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(a.B_Sair->toolTip(), QStringLiteral("Cerra la pantalla"));
    EXPECT_EQ(a.Sair1->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(b.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(b.Sair1->text(), QStringLiteral("&Sair"));
    // The exit button of the newer base is 65 pixels wide.
    EXPECT_EQ(b.B_Sair->width(), 65);
}

TEST(BaseWindows, FontColoursOfTheNewerBases) {
    TF_Global_Form5 global;
    TF_Single_Form5 single;
    EXPECT_EQ(global.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(single.palette().color(QPalette::WindowText), QColor(Qt::black));
    // A label placed on the window takes the window's colour.
    auto* label = new QLabel(QStringLiteral("x"), single.contentArea());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST(BaseWindows, RightClickOpensTheExitMenu) {
    TF_Single_Form a;
    TF_Single_Form5 b;
    for (QDialog* w : {static_cast<QDialog*>(&a), static_cast<QDialog*>(&b)}) {
        QMenu* menu = w->findChild<QMenu*>(QStringLiteral("PopupMenu3"));
        ASSERT_NE(menu, nullptr);
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->contextMenuPolicy(), Qt::CustomContextMenu);
        // The signal is emitted directly, since the policy routes right clicks to it.
        emit w->customContextMenuRequested(QPoint(10, 10));
        QApplication::processEvents();
        EXPECT_TRUE(menu->isVisible()) << w->metaObject()->className();
        // Its one item is the exit: choosing it closes the window as Esc does.
        menu->actions().first()->trigger();
        QApplication::processEvents();
        // The menu is hidden after the trigger so that it does not stay visible into the next
        // window of the loop.
        menu->hide();
        EXPECT_FALSE(w->isVisible());
    }
}
