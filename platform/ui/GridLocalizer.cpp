/*
 * Holds per-language replacements for the grid's built-in texts. loadFile() parses the whole file
 * into a fresh list of sections and only then swaps it in. selectLanguage() picks a section by its
 * position. text() looks a key up in that section and falls back to the caller's built-in text
 * while no language is active or the key is absent.
 */
#include "platform/ui/GridLocalizer.h"

#include <QFile>
#include <QTextStream>

namespace zavra::ui {

GridLocalizer& GridLocalizer::instance() {
    static GridLocalizer localizer;
    return localizer;
}

bool GridLocalizer::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    std::vector<Language> languages;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The name between the brackets is trimmed, so '[ Português ]' gives 'Português'. A
            // repeated section name becomes a separate language entry.
            languages.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || languages.empty())
            continue; // a line outside any section, or without a key, says nothing
        // Only the key is trimmed. The value keeps everything after the first '=' up to the
        // trimmed line end, so 'SortAscending = Ordem' stores ' Ordem' with its leading space. A
        // repeated key overwrites the earlier one.
        languages.back().texts[line.left(eq).trimmed()] = line.mid(eq + 1);
    }
    // The swap happens only after the file opened, so an unreadable file leaves the old languages
    // in place. Loading also deactivates the localizer, so a language must be selected again.
    m_languages = std::move(languages);
    m_active = -1;
    return true;
}

QStringList GridLocalizer::languages() const {
    QStringList out;
    for (const auto& l : m_languages)
        out << l.name;
    return out;
}

bool GridLocalizer::selectLanguage(int index) {
    if (index < 0 || index >= static_cast<int>(m_languages.size()))
        return false;
    m_active = index;
    return true;
}

void GridLocalizer::deactivate() { m_active = -1; }

QString GridLocalizer::activeLanguage() const { return isActive() ? m_languages[m_active].name : QString(); }

QString GridLocalizer::text(const QString& key, const QString& builtIn) const {
    if (!isActive())
        return builtIn;
    const auto& texts = m_languages[m_active].texts;
    const auto it = texts.find(key);
    return it == texts.end() ? builtIn : it->second;
}

QStringList GridLocalizer::knownKeys() {
    return {QStringLiteral("SortAscending"),  QStringLiteral("SortDescending"), QStringLiteral("ClearSorting"),
            QStringLiteral("FooterCount"),    QStringLiteral("FooterSum"),      QStringLiteral("NoDataToDisplay"),
            QStringLiteral("CopyCell"),       QStringLiteral("CopyRow"),        QStringLiteral("SelectAll"),
            QStringLiteral("BestFitColumn")};
}

} // namespace zavra::ui
