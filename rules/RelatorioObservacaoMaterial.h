#pragma once
// The material observations report (ppReport1 of the main window): a header with the company logo
// (ppImage1), the title "Observação de Material" and the material's code and name; one detail
// band per observation, growing with long texts; a footer with the system line, the print date
// and time and "Página N de M". A4, margins of 6.35 mm.
//
// Fed by the main window's observation query (any source with CODIGO_MATERIAL, NOME and
// OBSERVACAO). The logo is read at the first production and kept while the object lives (the main
// window keeps one for its whole life). Widget-free; the owner keeps it alive while a preview
// shows it. User-interface thread (fonts).
#include "platform/report/Report.h"

#include <QImage>

#include <functional>
#include <optional>

namespace zavra::compras {

class RelatorioObservacaoMaterial {
public:
    using Logotipo = std::function<std::optional<QImage>()>;

    explicit RelatorioObservacaoMaterial(Logotipo logotipo = {});

    report::Report& report() { return m_report; }

    // Whether the preview may print to a file, and where the report goes ("Screen" when shown).
    bool AllowPrintToFile = false;
    QString DeviceType = QStringLiteral("Screen");

    // ppImage1 hidden: the logo is never read. The tag turns 1 once the logo step has run.
    bool ppImage1Visible = true;
    int ppImage1Tag = 0;

private:
    // The logo step, bound to the report's before-print hook.
    void ppReport1BeforePrint();

    report::Report m_report;
    Logotipo m_logotipo;
};

} // namespace zavra::compras
