#pragma once
// A date box typed through the mask "dd/mm/yyyy": the user types the digits, the slashes stand.
// The untouched mask ("  /  /    ") means no date. date() reads the box: nothing for the blank
// mask, the date for a valid one, and a ConversionError naming the text for anything else
// ("31/02/2024", "12/  /2024").
//
// Owned by its window (Qt parent). User-interface thread only.
#include <QDate>
#include <QLineEdit>

#include <optional>

namespace zavra::ui {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The blank mask, exactly as the box shows it.
    static QString blankMask() { return QStringLiteral("  /  /    "); }

    bool isBlank() const;
    std::optional<QDate> date() const;
    // Throws ConversionError when the box does not hold a date (the blank mask included).
    QDate requireDate() const;
    void setDate(const std::optional<QDate>& date);
    void clearDate() { setDate(std::nullopt); }
};

} // namespace zavra::ui
