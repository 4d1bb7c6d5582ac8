// The numeric box: typing, sign, separators, decimal limit, paste, enter and exit, display.
#include "reports/NumEdit.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <random>

#include <QRegularExpression>

using zavra::compras::TNumEdit;

namespace {

class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_formats = zavra::formatSettings();
        zavra::setFormatLocale(QStringLiteral("pt_BR"));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new TNumEdit(window.get());
        box->setObjectName(QStringLiteral("NumEdit1"));
        other = new QLineEdit(window.get());
        layout->addWidget(box);
        layout->addWidget(other);
        window->resize(300, 80);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        other->setFocus();
    }
    void TearDown() override {
        window.reset();
        zavra::setFormatSettings(m_formats);
    }

    // Puts a text in the box with the caret at `caret` (-1: at the end) and nothing selected.
    void prepare(const QString& text, int caret = -1) {
        box->setFocus();
        box->setText(text);
        box->deselect();
        box->setCursorPosition(caret < 0 ? int(text.size()) : caret);
    }

    std::unique_ptr<QWidget> window;
    TNumEdit* box = nullptr;
    QLineEdit* other = nullptr;

private:
    zavra::FormatSettings m_formats;
};

TEST_F(NumEditTest, ReadsTheValueWhateverSeparatorsTheTextHolds) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"-1.234,5", -1234.5}, {"", 0}, {"-", 0}, {"12-3", 123}, {"1,2,3", 1.23}, {" 7 a", 7}, {"-0", 0},
        {"0,25", 0.25},
    };
    for (const auto& c : cases) {
        box->setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(box->Value(), c.value) << c.text;
    }
}

TEST_F(NumEditTest, StartsShowingZeroInTheFixedForm) {
    TNumEdit fresh;
    EXPECT_EQ(fresh.text(), QStringLiteral("0,00"));
    fresh.setDecimals(0);
    EXPECT_EQ(fresh.text(), QStringLiteral("0"));
    fresh.setValue(1);
    EXPECT_EQ(fresh.text(), QStringLiteral("1"));
}

TEST_F(NumEditTest, EnteringTheBoxSelectsItsPlainValue) {
    box->setDecimals(0);
    box->setFocus();
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("0"));
}

// Typed keys: the text before, where the caret stands, the keys, the text after and whether it beeped.
TEST_F(NumEditTest, KeySequences) {
    struct Case {
        int decimals;
        const char* before;
        int caret;
        const char* keys;
        const char* after;
        bool beeps;
    } cases[] = {
        {2, "12,34", -1, "5", "12,34", true},   // decimal part full, caret at the end
        {2, "12,34", 4, "5", "12,35", false},   // caret inside it: the last digit makes room
        {0, "12", -1, ",", "12", true},         // no decimals: no separator
        {0, "12", -1, ".", "12", true},
        {2, "12", -1, "-", "-12", false},       // sign toggles, wherever the caret is
        {2, "-12", -1, "-", "12", false},
        {2, "12", 1, "-", "-12", false},
        {2, "0", -1, "-", "0", false},          // zero has no sign
        {2, "-12", 0, "5", "-12", true},        // nothing in front of the minus sign
        {2, "1,5", 1, ",", "1,5", false},       // second separator: caret jumps after the first
        {2, "1,5", 1, ",7", "1,75", false},
        {2, "12", -1, ".5", "12,5", false},     // a full stop is the decimal separator here
        {2, "12345", 1, ",", "1,23", false},    // a separator cuts the text to the decimals it allows
        {2, "12", -1, "a", "12", true},         // letters are refused
        {2, "12", -1, " ", "12", true},
        {2, "12", -1, "\r", "12", true},        // Enter is not an accepted character
    };
    for (const auto& c : cases) {
        box->setDecimals(c.decimals);
        prepare(QString::fromUtf8(c.before), c.caret);
        QSignalSpy beeps(box, &TNumEdit::beeped);
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '\r')
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::keyClick(box, *k);
        }
        EXPECT_EQ(box->text(), QString::fromUtf8(c.after)) << c.before << " + " << c.keys;
        EXPECT_EQ(beeps.count() > 0, c.beeps) << c.before << " + " << c.keys;
    }
}

TEST_F(NumEditTest, SignKeepsTheCaretOnItsDigit) {
    prepare(QStringLiteral("123"), 2);
    QTest::keyClick(box, '-');
    EXPECT_EQ(box->cursorPosition(), 3);
    QTest::keyClick(box, '-');
    EXPECT_EQ(box->cursorPosition(), 2);
}

TEST_F(NumEditTest, MinusReplacesAWholeSelection) {
    prepare(QStringLiteral("12"));
    box->selectAll();
    QTest::keyClick(box, '-');
    EXPECT_EQ(box->text(), QStringLiteral("-"));
}

TEST_F(NumEditTest, ControlKeysNeverDropADigitOfAFullDecimalPart) {
    box->setDecimals(2);
    prepare(QStringLiteral("12,34"), 4);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("12,34"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("12,4"));
    prepare(QStringLiteral("12,34"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("12,3"));
}

TEST_F(NumEditTest, PasteKeepsOnlyWhatTheBoxAccepts) {
    EXPECT_EQ(TNumEdit::filterPasted(QStringLiteral("R$ 1.234,56"), QLatin1Char(','), 2), QStringLiteral("1,23456"));
    EXPECT_EQ(TNumEdit::filterPasted(QStringLiteral("-12abc"), QLatin1Char(','), 2), QStringLiteral("-12"));
    EXPECT_EQ(TNumEdit::filterPasted(QStringLiteral("1-2"), QLatin1Char(','), 2), QStringLiteral("12"));
    EXPECT_EQ(TNumEdit::filterPasted(QStringLiteral("12.5"), QLatin1Char(','), 0), QStringLiteral("125"));
    EXPECT_EQ(TNumEdit::filterPasted(QString(30, QLatin1Char('9')), QLatin1Char(','), 2), QString(20, QLatin1Char('9')));
    EXPECT_EQ(TNumEdit::filterPasted(QStringLiteral("000") + QString(25, QLatin1Char('1')), QLatin1Char(','), 2),
              QStringLiteral("000") + QString(20, QLatin1Char('1')));

    QApplication::clipboard()->setText(QStringLiteral("abc 4x2"));
    prepare(QStringLiteral("1"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("142"));
}

TEST_F(NumEditTest, LeavingOutOfRangeKeepsTheFocusAndSkipsTheExitStep) {
    box->setDecimals(0);
    box->setMinValue(1);
    box->setMaxValue(10);
    int exits = 0;
    box->OnExit = [&] { ++exits; };
    QSignalSpy beeps(box, &TNumEdit::beeped);

    prepare(QStringLiteral("11"));
    other->setFocus();
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), QStringLiteral("11"));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(exits, 0);

    box->setText(QStringLiteral("10"));
    other->setFocus();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 1);

    // An out-of-range handler replaces the beep.
    int handled = 0;
    box->OnOutOfRange = [&](TNumEdit* sender) {
        EXPECT_EQ(sender, box);
        ++handled;
    };
    prepare(QStringLiteral("0"));
    other->setFocus();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(NumEditTest, NoRangeWhileBothLimitsAreZero) {
    int exits = 0;
    box->OnExit = [&] { ++exits; };
    prepare(QStringLiteral("-99999"));
    other->setFocus();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(NumEditTest, UnfocusedDisplayGroupsThousandsWhenAsked) {
    box->setDecimals(0);
    box->setValue(12345);
    EXPECT_EQ(box->displayText(), QStringLiteral("12.345"));
    box->setShowSeparator(false);
    EXPECT_EQ(box->displayText(), QStringLiteral("12345"));
    box->setDecimals(2);
    box->setShowSeparator(true);
    box->setValue(-1234567.5);
    EXPECT_EQ(box->displayText(), QStringLiteral("-1.234.567,50"));

    zavra::setFormatLocale(QStringLiteral("en_US"));
    box->setValue(1234.5);
    EXPECT_EQ(box->text(), QStringLiteral("1234.50"));
    EXPECT_EQ(box->displayText(), QStringLiteral("1,234.50"));
}

TEST_F(NumEditTest, PaintsTheFormattedValueWhileUnfocused) {
    box->setDecimals(0);
    box->setValue(12345);
    other->setFocus();
    const QImage shown = box->grab().toImage();
    box->setValue(1);
    const QImage other1 = box->grab().toImage();
    EXPECT_NE(shown, other1); // the painting follows the value
}

} // namespace

// Random key sequences as a hurried user types them: whatever the order, the box holds only digits,
// signs and at most one decimal separator (none when it allows no decimals), with no more decimal
// digits than it allows, and reads back as a finite number. (A sign typed before a zero value's
// "-" stays where it is typed; the box reads a sign only in front.) Bounded in count, so the suite
// stays short; the keys are printed on failure.
TEST_F(NumEditTest, RandomKeySequencesLeaveAReadableNumber) {
    const int keys[] = {Qt::Key_0, Qt::Key_1, Qt::Key_5, Qt::Key_9, Qt::Key_Comma, Qt::Key_Period, Qt::Key_Minus,
                        Qt::Key_Plus, Qt::Key_A, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home,
                        Qt::Key_End, Qt::Key_Left, Qt::Key_Right};
    const QRegularExpression number(QStringLiteral("^[-0-9]*(,[-0-9]*)?$"));
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        const int decimals = int(random() % 4);
        box->setDecimals(decimals);
        prepare(QString());
        QString typed;
        for (int k = 0; k < 25; ++k) {
            const int key = keys[random() % std::size(keys)];
            const bool shiftSelect = random() % 8 == 0 && (key == Qt::Key_Left || key == Qt::Key_Home);
            QTest::keyClick(box, Qt::Key(key), shiftSelect ? Qt::ShiftModifier : Qt::NoModifier);
            typed += QString::number(key, 16) + (shiftSelect ? QStringLiteral("s ") : QStringLiteral(" "));
            const QString text = box->text();
            ASSERT_TRUE(number.match(text).hasMatch())
                << "round " << round << ", keys " << typed.toStdString() << "-> \"" << text.toStdString() << "\"";
            const qsizetype comma = text.indexOf(QLatin1Char(','));
            if (decimals == 0)
                ASSERT_LT(comma, 0) << "keys " << typed.toStdString() << "-> " << text.toStdString();
            else if (comma >= 0)
                ASSERT_LE(text.mid(comma + 1).count(QRegularExpression(QStringLiteral("[0-9]"))), decimals)
                    << "keys " << typed.toStdString() << "-> " << text.toStdString();
            ASSERT_TRUE(std::isfinite(box->Value())) << text.toStdString();
        }
    }
}
