/*
 * Implements the number box: each key press becomes one character that passes four stages in turn
 * (filter, sign, decimal separator, decimal limit), while the text itself stays raw during editing
 * and is drawn formatted only when the box lacks the focus. Value() parses whatever the text
 * holds, so setValue, setDecimals and focus-in all write the fixed form and read back through it.
 * Focus-out checks the range and pulls the focus back, setting m_refocusing so the following
 * focus-in neither rewrites the text nor runs OnEnter. Ctrl keys the box does not use are handed
 * to the window through ShortcutOverride.
 */
#include "reports/NumEdit.h"

#include "platform/core/FormatSettings.h"
#include "platform/core/Formats.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace zavra::compras {

namespace {

// Backspace and the clipboard keys as single control characters, so keyPressEvent can treat every
// key as one character and exempt these four from the digit rules.
constexpr QChar kBackspace(0x08);
constexpr QChar kCopy(0x03);
constexpr QChar kPaste(0x16);
constexpr QChar kCut(0x18);
// Cap used only by filterPasted; leading zeros of the whole part do not count, so "000123" uses 3
// of the 20.
constexpr int kSignificantDigits = 20;

bool isControlCharacter(QChar c) {
    return c == kBackspace || c == kCopy || c == kPaste || c == kCut;
}

// The character a key press types, as the native edit sees it: the clipboard keys and Backspace
// as their control characters; a null character for keys that type nothing (arrows, Delete, ...).
QChar typedCharacter(QKeyEvent* event) {
    // Clipboard sequences are matched first because they carry Ctrl, which the modifier test below
    // would otherwise turn into a null character.
    if (event->matches(QKeySequence::Copy))
        return kCopy;
    if (event->matches(QKeySequence::Paste))
        return kPaste;
    if (event->matches(QKeySequence::Cut))
        return kCut;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter type a carriage return, which the filter in keyPressEvent refuses with
        // a beep unless OnKeyDown takes the key first.
        return QChar(0x0D);
    default:
        break;
    }
    const QString text = event->text();
    // Ctrl and Alt combinations and multi-character input type nothing here and fall through to
    // QLineEdit's own key handling.
    if (text.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QChar();
    return text.at(0).isPrint() ? text.at(0) : QChar();
}

// Pattern handed to formatFloat: numberFormat(2, true) gives "#,##0.00", numberFormat(0, false)
// gives "0".
QString numberFormat(int decimals, bool grouped) {
    QString format = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return format;
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    applyAlignment();
    // m_decimals starts at 2, so a new box shows zero in the fixed form with two decimals.
    setText(fixedText(0, m_decimals));
}

QString TNumEdit::fixedText(double value, int decimals) {
    return formatFloat(value, numberFormat(decimals, false));
}

QString TNumEdit::groupedText(double value, int decimals) {
    return formatFloat(value, numberFormat(decimals, true));
}

QString TNumEdit::displayText() const {
    return m_showSeparator ? groupedText(Value(), m_decimals) : fixedText(Value(), m_decimals);
}

double TNumEdit::Value() const {
    const QChar separator = formatSettings().decimalSeparator;
    const QString raw = text();
    QString digits = QStringLiteral("0");
    bool hasSeparator = false;
    for (QChar c : raw) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        } else if (c == separator && !hasSeparator) {
            digits += QLatin1Char('.');
            hasSeparator = true;
        }
    }
    double value = digits.toDouble();
    // The comparison keeps a text holding only "-" at 0 instead of negating it.
    if (digits != QLatin1String("0") && raw.startsWith(QLatin1Char('-')))
        value = -value;
    return value;
}

void TNumEdit::setValue(double value) {
    // Always the fixed form; the grouped form is only painted. With the focus, the new text is
    // selected so typing replaces it.
    setText(fixedText(value, m_decimals));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals) {
    // The value is read before m_decimals changes so the same number is rewritten with the new
    // count, e.g. "7" with 0 decimals becomes seven with two decimals after setDecimals(2).
    const double value = Value();
    m_decimals = std::clamp(decimals, 0, 255);
    setText(fixedText(value, m_decimals));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool on) {
    if (m_showSeparator == on)
        return;
    m_showSeparator = on;
    // Grouping only affects displayText, which is used only when unfocused, so a repaint is all
    // that is needed.
    update();
}

void TNumEdit::setAlignment(TAlignment alignment) {
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    applyAlignment();
    if (hasFocus())
        selectAll();
}

// paintEvent draws with QLineEdit::alignment(), so the formatted text lines up the same way as the
// edited text.
void TNumEdit::applyAlignment() {
    switch (m_alignment) {
    case TAlignment::Left:
        QLineEdit::setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case TAlignment::Right:
        QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case TAlignment::Center:
        QLineEdit::setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    }
}

void TNumEdit::beep() {
    QApplication::beep();
    emit beeped();
}

// True when the selection covers all the text; an empty box counts as wholly selected, so "-" or a
// separator typed into it take the replace path.
bool TNumEdit::wholeTextSelected() const {
    return selectedText() == text() && (hasSelectedText() || text().isEmpty());
}

// Example with separator ',' and 2 decimals: "0012.50" becomes "0012,50", counting 4 significant
// digits. With 0 decimals the separator is dropped, so "12.5" becomes "125".
QString TNumEdit::filterPasted(const QString& text, QChar decimalSeparator, int decimals) {
    QString out;
    bool hasSeparator = false;
    int significant = 0;
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = decimalSeparator;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Zeros in front of the first other digit of the whole part are not significant.
            const bool leadingZero = c == QLatin1Char('0') && significant == 0 && !hasSeparator;
            // The 21st significant digit ends the scan; it and everything after it are discarded.
            if (!leadingZero && ++significant > kSignificantDigits)
                break;
            out += c;
        } else if (c == decimalSeparator && !hasSeparator && decimals > 0) {
            hasSeparator = true;
            out += c;
        } else if (c == QLatin1Char('-') && out.isEmpty()) {
            out += c;
        }
    }
    return out;
}

// Builds the text as it would read after the character replaces the selection (or goes in at the
// caret), only to measure it.
void TNumEdit::typeCharacter(QChar c) {
    QString after = text();
    int start = cursorPosition();
    int removed = 0;
    if (hasSelectedText()) {
        start = selectionStart();
        removed = int(selectedText().size());
    }
    after.replace(start, removed, QString(c));
    // The native edit does not scroll: once the text fills the box no further character is taken.
    if (isVisible()) {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        // A box that is not visible skips the width check; the 4 pixels leave room at the edges of
        // the contents rectangle.
        if (fontMetrics().horizontalAdvance(after) > area.width() - 4)
            return;
    }
    // insert replaces any selected text, matching the text measured above.
    insert(QString(c));
}

// The pasted text is not width-checked or trimmed to the decimal count; it goes in at the caret,
// replacing any selection.
void TNumEdit::pasteFiltered() {
    if (isReadOnly())
        return;
    const QString pasted =
        filterPasted(QApplication::clipboard()->text(), formatSettings().decimalSeparator, m_decimals);
    if (!pasted.isEmpty())
        insert(pasted);
}

bool TNumEdit::event(QEvent* e) {
    // Ctrl keys the box does not use (Ctrl+Z, Ctrl+P, Ctrl+G ...) stay the window's shortcuts: the
    // box takes only the clipboard keys and the caret moves.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool clipboard =
            k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut);
        const bool caret = k->key() == Qt::Key_Home || k->key() == Qt::Key_End || k->key() == Qt::Key_Left ||
                           k->key() == Qt::Key_Right || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete;
        // Ignoring the override and returning true keeps QLineEdit from claiming the key, so e.g.
        // Ctrl+P reaches the window's action while Ctrl+Left still moves the caret.
        if ((k->modifiers() & Qt::ControlModifier) && !clipboard && !caret) {
            e->ignore();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    // The hook sees every key, including navigation keys, before any filtering.
    if (OnKeyDown && OnKeyDown(event))
        return;
    QChar key = typedCharacter(event);
    if (key.isNull()) { // navigation and editing keys: the edit box's own handling
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Accepted even when refused below, so a refused character beeps but does not reach the
    // parent.
    event->accept();
    const QChar separator = formatSettings().decimalSeparator;

    // 1. Filter.
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = separator;
    const bool accepted = (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == separator ||
                          key == QLatin1Char('-') || isControlCharacter(key);
    if (!accepted)
        return beep();
    // Value() < 0 means the text starts with "-"; a digit typed at position 0 would land before
    // it.
    if (Value() < 0 && cursorPosition() == 0 && !hasSelectedText() && key != QLatin1Char('-'))
        return beep(); // nothing goes in front of the minus sign
    if (key == separator && m_decimals == 0)
        return beep();

    // 2. Sign.
    if (key == QLatin1Char('-')) {
        if (wholeTextSelected())
            return typeCharacter(key);
        const int position = cursorPosition();
        const QString before = text();
        const double value = Value();
        QString after = before;
        // A zero value is left as it is: "-" adds no sign to "0". Example: "12,50" with the caret
        // at 2 becomes "-12,50" with the caret at 3, still before the "5".
        if (value > 0)
            after.prepend(QLatin1Char('-'));
        else if (value < 0)
            after.remove(0, 1);
        setText(after);
        // Keeps the caret on the same digit; removing the sign at caret 0 would give -1, hence the
        // floor of 0.
        setCursorPosition(std::max(0, position + int(after.size() - before.size())));
        return;
    }

    // 3. Decimal separator.
    if (key == separator) {
        const int existing = int(text().indexOf(separator));
        // A second separator is never inserted: the caret jumps past the existing one, e.g.
        // "12,50" with the caret at 0 moves it to 3.
        if (existing >= 0 && !wholeTextSelected()) {
            deselect();
            setCursorPosition(existing + 1);
            return;
        }
        const int position = hasSelectedText() ? selectionStart() : cursorPosition();
        // Text after the caret longer than the decimal count is cut so the new decimal part fits:
        // decimals 2, "12345", caret 1 gives "123", then the separator makes "1,23".
        if (!hasSelectedText() && position + m_decimals < text().size()) {
            setText(text().left(position + m_decimals));
            setCursorPosition(position);
        }
        return typeCharacter(key);
    }

    // 4. Decimal limit. Backspace and the clipboard keys are exempt: they never add a digit.
    if (!isControlCharacter(key)) {
        const QString current = text();
        const int at = int(current.indexOf(separator));
        const int position = cursorPosition();
        // With the caret in a full decimal part and no selection, the last digit is dropped so the
        // new one fits: "1,25" with 2 decimals and the caret at 2, typing "7", gives "1,72". At
        // the end of the text the key beeps instead.
        if (at >= 0 && position > at && current.size() - at - 1 >= m_decimals && !hasSelectedText()) {
            if (position < current.size()) {
                setText(current.left(current.size() - 1));
                setCursorPosition(position);
            } else {
                return beep();
            }
        }
        return typeCharacter(key);
    }

    // Only the filtered clipboard text is pasted; Backspace, copy and cut fall through to
    // QLineEdit.
    if (key == kPaste)
        return pasteFiltered();
    QLineEdit::keyPressEvent(event); // Backspace, copy, cut
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    // The flag is cleared on every focus-in, so it affects exactly the one focus-in after an exit
    // out of range.
    const bool refocusing = m_refocusing;
    m_refocusing = false;
    // Rewrites the raw text in the fixed form, e.g. a typed "1,5" with 2 decimals becomes fixed
    // text of 1.5 with two decimals.
    if (!refocusing)
        setText(fixedText(Value(), m_decimals));
    QLineEdit::focusInEvent(event);
    if (!refocusing && OnEnter)
        OnEnter();
    // Selected on every focus-in, so the first key typed replaces the whole value.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window becoming active (a message box) or a menu opening is not leaving the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const double value = Value();
    // Example: MinValue 1, MaxValue 10 and a value of 12 is out of range, so OnExit does not run
    // and the focus is put back with the text selected.
    const bool inRange = (m_minValue == 0 && m_maxValue == 0) || (m_minValue <= value && value <= m_maxValue);
    if (inRange) {
        update();
        if (OnExit)
            OnExit();
        return;
    }
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        beep();
    // Marks the coming focus-in as a return, so it keeps the typed text and skips OnEnter.
    m_refocusing = true;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    const bool hadFocus = hasFocus();
    QLineEdit::mousePressEvent(event);
    // The base press has already placed the caret and cleared the selection made by focusInEvent,
    // so a click that brings the focus in selects everything again.
    if (event->button() == Qt::LeftButton && !hadFocus)
        selectAll();
}

// With the focus, the raw text is drawn natively so the caret and selection show.
void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Unfocused, the box shows its value formatted, not the raw text as typed.
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // The contents rectangle less the text margins and 2 pixels at each side, clipped so a long
    // value does not spill onto the frame.
    area = area.marginsRemoved(margins).adjusted(2, 0, -2, 0);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setClipRect(area);
    painter.drawText(area, int(QLineEdit::alignment()), displayText());
}

} // namespace zavra::compras
