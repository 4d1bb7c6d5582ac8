#pragma once
// TNumEdit: a one-line box for numbers. It filters the keys typed into it (digits, one decimal
// separator, the sign key, Backspace and the clipboard keys), keeps the decimal part within
// `Decimals` digits, toggles the sign with "-", reads its text back as a number whatever
// separators it holds, shows the formatted value (thousands grouped when `ShowSeparator`) while it
// does not have the focus, and refuses to be left while its value is outside MinValue..MaxValue
// (no range while both are 0).
//
// Used by the preview window's page box and by the code boxes of report filter windows. Owned by
// its window (Qt parent). User-interface thread only; numbers follow the process's FormatSettings.
#include <QLineEdit>

#include <functional>

class QKeyEvent;

namespace zavra::compras {

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class TAlignment { Left, Right, Center };

    explicit TNumEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);

    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals); // 0 to 255

    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool on);

    // The number the text holds: its digits and first decimal separator, negative when the text
    // starts with "-". Blanks, letters, grouping and further separators are ignored.
    double Value() const;
    void setValue(double value);

    double MinValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }

    // Called instead of the beep when the box is left with a value outside the range.
    std::function<void(TNumEdit* Sender)> OnOutOfRange;
    // Called for every key pressed in the box before the box handles it; returning true takes the
    // key (the box does nothing more with it). The preview's page box uses it for its paging keys.
    std::function<bool(QKeyEvent* event)> OnKeyDown;
    // The window's enter and exit steps: run when the box gains the focus (after its text is set
    // to the plain value) and when it is left with a value in range.
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    // The text of a value in the fixed form (no grouping, exactly `decimals` decimals) and in the
    // grouped form, with the process's separators.
    static QString fixedText(double value, int decimals);
    static QString groupedText(double value, int decimals);
    // What the box shows while it does not have the focus.
    QString displayText() const;

    // Clipboard text reduced to what the box accepts: digits, one decimal separator (a comma or a
    // full stop becomes the process's separator), a leading "-", at most 20 significant digits.
    static QString filterPasted(const QString& text, QChar decimalSeparator, int decimals);

signals:
    // A refused key or an exit out of range without an OnOutOfRange handler (the box also beeps).
    void beeped();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void beep();
    bool wholeTextSelected() const;
    // Types one accepted character at the caret, as the native edit would: refused when the text
    // already fills the box.
    void typeCharacter(QChar c);
    void pasteFiltered();
    void applyAlignment();

    TAlignment m_alignment = TAlignment::Right;
    int m_decimals = 2;
    bool m_showSeparator = true;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_refocusing = false; // the focus is being put back after an exit out of range
};

} // namespace zavra::compras
