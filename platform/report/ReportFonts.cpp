/*
 * Maps the font families reports name to installed ones and builds the layout-resolution QFont
 * that both measures and draws. Built fonts are cached by family, size and style in a
 * function-local static. Every later call with the same spec therefore gets the same font for the
 * rest of the process.
 */
#include "platform/report/ReportFonts.h"

#include "platform/report/ReportUnits.h"

#include <QHash>

#include <cmath>

namespace zavra::report {

QString ReportFonts::installedFamily(const QString& family) {
    static const QHash<QString, QString> map = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("microsoft sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("verdana"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
    };
    // The lookup ignores case and surrounding spaces, but an unmapped family is returned exactly
    // as given, untrimmed.
    return map.value(family.trimmed().toLower(), family);
}

QFont ReportFonts::layoutFont(const TextFont& spec) {
    // Reports use a handful of fonts over thousands of items: build each once.
    static QHash<QString, QFont> cache;
    // The key keeps the family's case, so "Arial" and "arial" get separate cache entries even
    // though both resolve to the same installed family.
    const QString key = QStringLiteral("%1|%2|%3%4%5")
                            .arg(spec.family)
                            .arg(spec.pointSize)
                            .arg(spec.bold)
                            .arg(spec.italic)
                            .arg(spec.underline);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QFont font(installedFamily(spec.family));
    // At the 720 dots per inch the header gives, a 10-point font is 10 × 720 / 72 = 100 pixels.
    // The size is at least 1 pixel.
    font.setPixelSize(std::max(1, int(std::lround(spec.pointSize * kLayoutDpi / 72.0))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Without hinting, and with outlines forced, advances stay at the scaled design widths, so a
    // device's hinting cannot shift measured widths.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferMatch));
    cache.insert(key, font);
    return font;
}

} // namespace zavra::report
