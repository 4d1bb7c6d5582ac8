/*
 * Loads a sectioned ini file of grid texts into GridLocalizer and checks the rules it keeps:
 * languages are listed in the order their sections appear, text() returns the caller's fallback
 * until a language is chosen and for any key the chosen section lacks, and a failed language
 * choice or file load leaves the current selection as it was.
 */
#include "platform/ui/GridLocalizer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zavra::ui::GridLocalizer;

namespace {
// Writes the bytes under a fixed file name in the temporary folder, so each test gets its own
// file, and the file is removed with the folder when dir goes out of scope.
QString writeFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}
} // namespace

TEST(GridLocalizer, SectionsKeepTheFileOrderAndTextsFallBack) {
    QTemporaryDir dir;
    GridLocalizer l;
    ASSERT_TRUE(l.loadFile(writeFile(dir, "; comment\n[English]\nSortAscending=Sort up\n"
                                          "[Portugu\xc3\xaas]\nSortAscending=Ordem crescente\nbroken line\n"
                                          "[Espa\xc3\xb1ol]\n")));
    EXPECT_EQ(l.languages(), (QStringList{QStringLiteral("English"), QStringLiteral("Português"),
                                          QStringLiteral("Español")}));
    EXPECT_FALSE(l.isActive());
    EXPECT_EQ(l.text(QStringLiteral("SortAscending"), QStringLiteral("built-in")), QStringLiteral("built-in"));
    ASSERT_TRUE(l.selectLanguage(1));
    EXPECT_EQ(l.text(QStringLiteral("SortAscending"), QStringLiteral("x")), QStringLiteral("Ordem crescente"));
    EXPECT_EQ(l.text(QStringLiteral("SortDescending"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_FALSE(l.selectLanguage(3));
    EXPECT_FALSE(l.loadFile(dir.filePath(QStringLiteral("missing.ini"))));
    EXPECT_TRUE(l.isActive()); // a failed load changes nothing
}
