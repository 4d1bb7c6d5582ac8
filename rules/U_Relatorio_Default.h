#pragma once
// TF_Relatorio_Default: the page base of every printed layout of the module. A4 portrait, margins
// of 10 mm, Arial 10, no pages for an empty dataset; the page header QRBand2 with the company logo
// (QRImage1), the title (QRLabel1) and a rule; the page footer QRBand4 with the system line, the
// issue date and time and the page number. Derived layouts set the title and add their bands.
//
// Widget-free, so the headless report commands build the very layouts the windows preview. The
// logo comes from the function given at construction (LogotipoEmpresa in the module); it is read
// at the first production of the layout instance and kept for later ones (a preview followed by a
// print). The caller owns the layout and creates one per print. User-interface thread (fonts).
#include "platform/report/Report.h"

#include <QDateTime>
#include <QImage>

#include <functional>
#include <optional>

namespace zavra::report {
class DataSource;
}

namespace zavra::compras {

class TF_Relatorio_Default {
public:
    using Logotipo = std::function<std::optional<QImage>()>;

    explicit TF_Relatorio_Default(Logotipo logotipo = {});
    virtual ~TF_Relatorio_Default() = default;
    TF_Relatorio_Default(const TF_Relatorio_Default&) = delete;
    TF_Relatorio_Default& operator=(const TF_Relatorio_Default&) = delete;

    report::Report& report() { return m_report; }
    const report::Report& report() const { return m_report; }

    // The caption of QRLabel1 (also the document's title).
    void setTitulo(const QString& titulo);
    QString titulo() const;

    // QRImage1 disabled: the logo is never read.
    bool QRImage1Enabled = true;
    // 0 until the logo step has run for this instance.
    int QRImage1Tag = 0;

    // Runs the before-print steps and lays the report out over `source`.
    report::ReportDocument produce(report::DataSource& source, const QDateTime& printedAt = {});

protected:
    // The logo step, bound to the report's before-print hook.
    void F_Relatorio_DefaultBeforePrint();

private:
    report::Report m_report;
    Logotipo m_logotipo;
};

} // namespace zavra::compras
