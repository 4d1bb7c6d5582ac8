#pragma once
// Resolves the font families reports name to fonts installed here and builds the QFont the layout
// measures with and the renderers draw with (the same object, so measured and drawn widths agree).
// Windows families map to metric-compatible ones: Arial, Tahoma, MS Sans Serif and Helvetica to
// Liberation Sans, Times New Roman to Liberation Serif, Courier New to Liberation Mono, Verdana to
// DejaVu Sans (Verdana is about 12 % wider than Arial; DejaVu Sans, from the same wide humanist
// design family, keeps texts placed for Verdana ending where their author put them).
// Called on the user-interface thread only (fonts need the Gui application).
#include "platform/report/TextFont.h"

#include <QFont>
#include <QString>

namespace zavra::report {

class ReportFonts {
public:
    // The installed family used for a family a report names; unknown families pass unchanged.
    static QString installedFamily(const QString& family);

    // The font at layout resolution: pixel size = points at 720 dots per inch, no hinting, so
    // advances are the design widths scaled (the same on screen, PDF and printer).
    static QFont layoutFont(const TextFont& spec);
};

} // namespace zavra::report
