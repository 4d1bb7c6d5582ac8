/*
 * Provides a QLineEdit with a two, two and four digit mask whose unfilled positions show as
 * blanks. date() removes the blanks and parses with textToDateTime, turning any failure into a
 * ConversionError that quotes the text as shown. setDate writes through dateToText, or clears the
 * box for no date or an invalid one.
 */
#include "platform/ui/DateEdit.h"

#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"

namespace zavra::ui {

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("00/00/0000; "));
    // Empty text leaves only the blank mask showing, which isBlank() reads as no date.
    setText(QString());
}

bool DateEdit::isBlank() const { return isBlankDateText(displayText()); }

std::optional<QDate> DateEdit::date() const {
    const QString shown = displayText();
    if (isBlankDateText(shown))
        return std::nullopt;
    // Blanks left inside the mask are digits the user did not type: "1 /02/2024" is the 1st.
    QString digits = shown;
    digits.remove(QLatin1Char(' '));
    try {
        const std::optional<QDateTime> dt = textToDateTime(digits);
        if (!dt)
            throw ConversionError("");
        return dt->date();
    } catch (const ConversionError&) {
        // The message quotes the box as shown, blanks included, not the stripped digits.
        throw ConversionError(QStringLiteral("'%1' não é uma data válida").arg(shown).toStdString());
    }
}

QDate DateEdit::requireDate() const {
    const std::optional<QDate> d = date();
    // date() returns nothing for the blank mask, so a blank box fails here too.
    if (!d)
        throw ConversionError(QStringLiteral("'%1' não é uma data válida").arg(displayText()).toStdString());
    return *d;
}

void DateEdit::setDate(const std::optional<QDate>& date) {
    if (date && date->isValid())
        setText(dateToText(*date));
    else
        setText(QString());
}

} // namespace zavra::ui
