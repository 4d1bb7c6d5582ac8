#pragma once
// The tour (`zavra --tour DIR`): every window of the module opened on its database as a user
// reaches it, and a PNG of each saved in DIR under its window class's name
// (TF_Solicitacao_Compra_Direta.png, ...). It runs as the Modal seam: each window the module shows
// modally is shown, takes the steps the tour lists for its class (press a button that opens the
// next window, save the picture), and is closed. Message boxes are answered (OK / Yes) through the
// Prompter seam and reported on standard error, so the tour never waits.
//
// Installed by runHost for the life of one run; user-interface thread only.
#include "platform/ui/Modal.h"

#include <QString>
#include <QStringList>

namespace zavra::report {
class ReportDocument;
}

namespace zavra::host {

class TourModal : public ui::Modal {
public:
    explicit TourModal(QString dir);
    int run(QWidget& window) override;
    int showAndWait(QWidget& window) override { return run(window); }

    // The pictures saved, in order (file names), and those that could not be written.
    const QStringList& saved() const { return m_saved; }
    const QStringList& failed() const { return m_failed; }
    void save(QWidget& window);
    // The first `pages` pages of a printed document as PNGs (NAME-1.png, ...) and the whole
    // document as NAME.pdf.
    void saveDocument(const report::ReportDocument& document, const QString& name, int pages);
    // How many windows were shown so far.
    int shown() const { return m_shown; }

private:
    QString m_dir;
    QStringList m_saved;
    QStringList m_failed;
    int m_shown = 0;
};

// Copies the database file at `from` to `to` (a consistent copy, also of what another program has
// committed to the write-ahead log), so the tour, which records a request line, never changes the
// user's database. False with `error` set when it cannot.
bool copyDatabaseForTour(const QString& from, const QString& to, QString& error);

// A window's class name without its namespace ("TF_Detalhe_Solicitacao_Direta").
QString windowClassName(const QWidget& window);

} // namespace zavra::host
