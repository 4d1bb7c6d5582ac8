#pragma once
// The process-wide number and date settings (the "format settings" every conversion of a number or
// date to and from text uses). Taken from the system locale at start; tests and the host may
// override them. Read and written on the user-interface thread only.
#include <QChar>
#include <QLocale>
#include <QString>

namespace zavra {

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");

    static FormatSettings fromLocale(const QLocale& locale);
};

// The settings in force. Initialised from the system locale on first use.
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);

// Sets the separators from a locale name ("pt_BR", "en_US") keeping the date format; for tests and
// the host's --locale option.
void setFormatLocale(const QString& localeName);

} // namespace zavra
