#pragma once
// A font as a report names it: family ("Arial", "Verdana", ...), size in points, style and colour.
// ReportFonts turns it into the installed font the layout measures and the renderers draw with.
// A value type; any thread.
#include <QColor>
#include <QString>

namespace zavra::report {

struct TextFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    static TextFont of(const QString& family, double pointSize, bool bold = false, bool italic = false) {
        TextFont f;
        f.family = family;
        f.pointSize = pointSize;
        f.bold = bold;
        f.italic = italic;
        return f;
    }

    bool operator==(const TextFont&) const = default;
};

} // namespace zavra::report
