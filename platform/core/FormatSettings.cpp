/*
 * Keeps the settings in one lazily filled optional. The first formatSettings() call fills it from
 * the system locale unless setFormatSettings() ran first; setFormatLocale() replaces only the
 * separators.
 */
#include "platform/core/FormatSettings.h"

#include <optional>

namespace zavra {

namespace {
std::optional<FormatSettings>& current() {
    static std::optional<FormatSettings> settings;
    return settings;
}
} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale& locale) {
    FormatSettings s;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    s.decimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    s.thousandSeparator = grp.isEmpty() ? QLatin1Char(' ') : grp.at(0);
    // The C locale has no grouping character of its own; use the usual one beside a point.
    if (s.thousandSeparator == s.decimalSeparator)
        s.thousandSeparator = s.decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}

const FormatSettings& formatSettings() {
    auto& s = current();
    if (!s)
        s = FormatSettings::fromLocale(QLocale::system());
    return *s;
}

void setFormatSettings(const FormatSettings& settings) { current() = settings; }

void setFormatLocale(const QString& localeName) {
    FormatSettings s = FormatSettings::fromLocale(QLocale(localeName));
    // Read before the replacement so that a date format set earlier survives; this read also fills
    // the settings from the system locale if nothing has set them yet.
    s.shortDateFormat = formatSettings().shortDateFormat;
    setFormatSettings(s);
}

} // namespace zavra
