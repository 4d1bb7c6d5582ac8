#pragma once
// The texts the grid layer shows of its own (menu items, captions, hints of the grid), replaceable
// per language from a localisation file. The file is an INI text in UTF-8: one section per
// language, in the order the file gives them, each with KEY=text lines naming the grid's built-in
// texts (see GridLocalizer::knownKeys()). Lines starting with ';' or '#' are comments.
//
//   [Português]
//   FilterRowHint=Clique aqui para filtrar
//   SortAscending=Ordem crescente
//
// One per process; user-interface thread only. Inactive until a file is loaded and a language
// selected: text() then returns the built-in text.
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace zavra::ui {

class GridLocalizer {
public:
    static GridLocalizer& instance();

    // Reads the file; false when it cannot be read (the localizer stays as it was).
    bool loadFile(const QString& path);
    QStringList languages() const;
    // Selects a language by its position in the file (from 0) and activates the localizer;
    // false when there is no such language.
    bool selectLanguage(int index);
    void deactivate();
    bool isActive() const { return m_active >= 0; }
    QString activeLanguage() const;

    // The text for a key in the active language, or the built-in text.
    QString text(const QString& key, const QString& builtIn) const;

    static QStringList knownKeys();

private:
    struct Language {
        QString name;
        std::map<QString, QString> texts;
    };
    std::vector<Language> m_languages;
    int m_active = -1;
};

} // namespace zavra::ui
