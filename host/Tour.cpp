#include "host/Tour.h"

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/DateEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QImage>
#include <QPainter>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <sqlite3.h>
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

// Fills a date box of the window (nothing when the window has no such box).
Passo data(const char* caixa, QDate dia) {
    return [caixa, dia](TourModal&, QWidget& w) {
        if (auto* d = w.findChild<ui::DateEdit*>(QLatin1String(caixa)))
            d->setDate(dia);
    };
}

// Types a value into a box of the window as the user would: the box gets the focus, its text is
// replaced, and the focus stays there (the window commits it when it acts).
Passo digita(const char* caixa, const char* texto) {
    return [caixa, texto](TourModal&, QWidget& w) {
        auto* e = w.findChild<QLineEdit*>(QLatin1String(caixa));
        if (!e || !e->isEnabled() || e->isReadOnly()) {
            std::fprintf(stderr, "zavra: tour: %s has no usable box %s\n", qPrintable(windowClassName(w)), caixa);
            return;
        }
        e->setFocus();
        e->selectAll();
        for (const QChar c : QString::fromLatin1(texto)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &release);
        }
        QApplication::processEvents();
    };
}

// Ticks a check box of the window as the user would.
Passo marca(const char* caixa) {
    return [caixa](TourModal&, QWidget& w) {
        auto* c = w.findChild<QCheckBox*>(QLatin1String(caixa));
        if (c && c->isEnabled() && !c->isChecked())
            c->click();
        QApplication::processEvents();
    };
}

// A report preview: its first pages as PNGs and the whole report as a PDF, named after the
// layout's class (the preview's name, F_ -> TF_).
Passo salvaRelatorio(int paginas) {
    return [paginas](TourModal& tour, QWidget& w) {
        auto* viewer = w.findChild<report::ReportViewer*>();
        const report::ReportDocument* doc = viewer ? viewer->document() : nullptr;
        if (!doc || doc->isEmpty()) {
            std::fprintf(stderr, "zavra: tour: %s shows no pages\n", qPrintable(w.objectName()));
            tour.save(w);
            return;
        }
        QString nome = w.objectName();
        if (nome.startsWith(QLatin1String("F_")))
            nome = QStringLiteral("TF_") + nome.mid(2);
        tour.saveDocument(*doc, nome, paginas);
    };
}

// Moves the grid's current row down until the memo shows something (a material with
// observations, say), trying at most `linhas` rows.
Passo vaiAteMemoPreenchido(const char* grade, const char* memo, int linhas) {
    return [grade, memo, linhas](TourModal&, QWidget& w) {
        auto* view = w.findChild<QAbstractItemView*>(QLatin1String(grade));
        auto* texto = w.findChild<QPlainTextEdit*>(QLatin1String(memo));
        if (!view || !view->model() || !texto)
            return;
        for (int r = 0; r < std::min(linhas, view->model()->rowCount()); ++r) {
            view->setCurrentIndex(view->model()->index(r, 0));
            QApplication::processEvents();
            if (!texto->toPlainText().trimmed().isEmpty())
                return;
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
        // The main window with the analysis; a new request line for its first material that may be
        // bought; all observations of the current material; the summary of the request lines;
        // the report filter window.
        {"TF_Solicitacao_Compra_Direta",
         {clica("b_executa"), salva(), clicaNaLinha("cxGrid1", "b_adiciona", 50),
          vaiAteMemoPreenchido("cxGrid1", "DBMemo1", 500), clica("SpeedButton1"),
          clica("b_seleciona"), clica("b_imprime"), clica("b_imprime_solicitacao")}},
        // The new line with its defaults and stock panel; the pending requests of its material;
        // then the line completed (a warehouse of the company, a quantity) and recorded.
        {"TF_Detalhe_Solicitacao_Direta",
         {salva(), clica("B_SolicitacoesPendentes"), digita("DBEdit13", "12"), digita("DBEdit3", "10"),
          clica("b_grava")}},
        {"TF_SolicitacoesPendentes", {salva()}},
        // The observations, printed through the preview window.
        {"TF_Solicitacao_Compra_Direta_Observacao", {salva(), clica("SpeedButton1")}},
        {"TF_Preview", {salva()}},
        // The request summary (a preview of the printed layout).
        {"F_Relatorio_Solicitacao_Compra", {salvaRelatorio(3)}},
        // The report filter window (the print options base) with a period; the warehouse search
        // on active and inactive warehouses; the report itself.
        {"TF_Rel_Solicitacao_Material_Compra",
         {data("DateEdit1", QDate::currentDate().addYears(-5)), data("DateEdit2", QDate::currentDate().addYears(1)),
          salva(), clica("b_almoxarifado"), clica("B_Visualiza")}},
        {"TF_PesquisaGlobal5Report", {marca("chkInativos"), salva()}},
        {"F_Relatorio_Solicitacao_Material_Compra", {salvaRelatorio(1)}},
    };
    return r;
}

} // namespace

bool copyDatabaseForTour(const QString& from, const QString& to, QString& error) {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool ok = sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(to.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
                  SQLITE_OK;
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (backup)
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    if (!ok)
        error = QString::fromUtf8(sqlite3_errmsg(target ? target : source));
    sqlite3_close(source);
    sqlite3_close(target);
    return ok;
}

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

void TourModal::saveDocument(const report::ReportDocument& document, const QString& name, int pages) {
    const QDir dir(m_dir);
    constexpr double pxPerMm = 96 / 25.4;
    const QSizeF paper = document.pageSetup().paperSize();
    for (int n = 0; n < std::min(pages, document.pageCount()); ++n) {
        QImage image(int(paper.width() * pxPerMm), int(paper.height() * pxPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(pxPerMm, pxPerMm);
            document.paintPage(n, p);
        }
        const QString file = dir.filePath(QStringLiteral("%1-%2.png").arg(name).arg(n + 1));
        (image.save(file, "PNG") ? m_saved : m_failed) << file;
    }
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    try {
        (document.writePdf(pdf) ? m_saved : m_failed) << pdf;
    } catch (const std::exception&) {
        m_failed << pdf;
    }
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
        // A window is listed by its class, or by its name when its class is a general one (the
        // printed layouts' previews).
        if (nome != QLatin1String(p.janela) && window.objectName() != QLatin1String(p.janela))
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
