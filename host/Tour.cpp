#include "host/Tour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <functional>
#include <vector>

namespace zavra::host {

namespace {

using Passo = std::function<void(TourModal&, QWidget&)>;

Passo salva() {
    return [](TourModal& tour, QWidget& w) { tour.save(w); };
}

// Presses a button of the window as the user would (nothing when the window has no such button).
Passo clica(const char* botao) {
    return [botao](TourModal&, QWidget& w) {
        auto* b = w.findChild<QAbstractButton*>(QLatin1String(botao));
        if (!b || !b->isEnabled()) {
            std::fprintf(stderr, "zavra: tour: %s has no usable button %s\n", qPrintable(windowClassName(w)), botao);
            return;
        }
        b->click();
        QApplication::processEvents();
    };
}

// Presses a button that works on the grid's current row, moving down the rows until it opens a
// window (a user passes over the materials that may not be bought).
Passo clicaNaLinha(const char* grade, const char* botao, int linhas) {
    return [grade, botao, linhas](TourModal& tour, QWidget& w) {
        auto* view = w.findChild<QAbstractItemView*>(QLatin1String(grade));
        auto* b = w.findChild<QAbstractButton*>(QLatin1String(botao));
        if (!view || !view->model() || !b) {
            std::fprintf(stderr, "zavra: tour: %s has no %s or %s\n", qPrintable(windowClassName(w)), grade, botao);
            return;
        }
        const int antes = tour.shown();
        for (int r = 0; r < std::min(linhas, view->model()->rowCount()) && tour.shown() == antes; ++r) {
            view->setCurrentIndex(view->model()->index(r, 0));
            QApplication::processEvents();
            if (b->isEnabled())
                b->click();
            QApplication::processEvents();
        }
    };
}

struct Parada {
    const char* janela;
    std::vector<Passo> passos;
};

// The tour, window by window. A window the module opens that is not listed is saved and closed.
// A new window joins the tour with one line here (or one step on the window that opens it).
const std::vector<Parada>& roteiro() {
    static const std::vector<Parada> r = {
        // The main window with the analysis; then a new request line for its first material.
        // (The observations window joins with one more step here: clica("SpeedButton1").)
        {"TF_Solicitacao_Compra_Direta", {clica("b_executa"), salva(), clicaNaLinha("cxGrid1", "b_adiciona", 50)}},
        // The new line with its defaults and stock panel; then the pending requests of its material.
        {"TF_Detalhe_Solicitacao_Direta", {salva(), clica("B_SolicitacoesPendentes")}},
        {"TF_SolicitacoesPendentes", {salva()}},
    };
    return r;
}

} // namespace

QString windowClassName(const QWidget& window) {
    QString name = QString::fromLatin1(window.metaObject()->className());
    const int at = name.lastIndexOf(QLatin1String("::"));
    return at < 0 ? name : name.mid(at + 2);
}

TourModal::TourModal(QString dir) : m_dir(std::move(dir)) { QDir().mkpath(m_dir); }

void TourModal::save(QWidget& window) {
    QApplication::processEvents();
    const QString file = QDir(m_dir).filePath(windowClassName(window) + QStringLiteral(".png"));
    if (window.grab().save(file, "PNG"))
        m_saved << file;
    else
        m_failed << file;
}

int TourModal::run(QWidget& window) {
    ++m_shown;
    if (window.isMaximized() || window.windowState() & Qt::WindowMaximized) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        window.setWindowState(Qt::WindowNoState);
        window.resize(std::max(1280, screen.width()), std::max(800, screen.height()));
    }
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    const QString nome = windowClassName(window);
    bool listada = false;
    for (const Parada& p : roteiro()) {
        if (nome != QLatin1String(p.janela))
            continue;
        listada = true;
        for (const Passo& passo : p.passos)
            passo(*this, window);
    }
    if (!listada)
        save(window);
    // Closed without its closing question: the tour records nothing.
    window.hide();
    if (auto* d = qobject_cast<QDialog*>(&window))
        return d->result();
    return 0;
}

} // namespace zavra::host
