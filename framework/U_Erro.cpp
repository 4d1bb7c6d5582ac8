/*
 * Shows failures in a frameless error dialog and also acts as the exception translator. Translate
 * reduces an exception to its message. Messages containing "CTB_ONLINE" go to accountingPath,
 * which has the server record the inconsistencies, shows them in their own window if any exist,
 * then clears them and rethrows any failure from showing them. Any other message goes to
 * ordinaryPath, which keeps the raw text as technical information, asks the server for the user's
 * text and shows it modally. Enter, the OK button and the Fechar menu entry close the dialog; Esc
 * does not.
 */
#include "framework/U_Erro.h"

#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "module/U_Datamodule_Library.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace zavra::framework {

// The module's single instance; null until it is created.
TF_Erro* F_Erro = nullptr;

namespace {
// Drawn at run time, at the 53x57 size of Image2: a red disc with a white bar and dot.
QPixmap messageIcon() {
    QPixmap p(53, 57);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(200, 30, 30));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QRectF(2, 4, 48, 48));
    g.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(26, 14), QPointF(26, 32));
    g.drawPoint(QPointF(26, 42));
    return p;
}
} // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // Frameless, so there is no title-bar close; only OK, Enter and Fechar1 end the dialog.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Created first and covering the whole dialog, it draws the border box under the widgets made
    // after it.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setFrameShape(QFrame::Box);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(messageIcon());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    Memo1->setPalette(mp);
    // A custom menu replaces the editor's default one, so right-clicking offers the copy and close
    // commands.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    // No focus and no auto-default: the focus stays in Memo1, and Enter is handled by
    // keyPressEvent and Fechar1 rather than by the button.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setAutoDefault(false);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Added to the dialog with window context, the Return shortcut works without the menu being
    // open.
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar1);
    connect(Copiarinformaestcnicas1, &QAction::triggered, this, [this] { Copiarinformaestcnicas1Click(); });
    connect(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(); });
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });
    Memo1->setFocus();
}

void TF_Erro::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepted here, the key never reaches QDialog::keyPressEvent, which would reject the
        // dialog.
        event->accept(); // Esc has no binding: the user reads the message and presses OK or Enter
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SpeedButton1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Erro::SpeedButton1Click() { done(QDialog::Accepted); }

QString TF_Erro::technicalInformation() const {
    // Line ends become CRLF, e.g. "a\nb" becomes "a\r\nb". Every entry, the empty one included, is
    // followed by CRLF, which leaves a blank line between the two sections.
    const QString shown = Memo1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QStringList entries{QStringLiteral("****** Mensagem Exibida ******"), shown, QString(),
                              QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString text;
    for (const QString& e : entries)
        text += e + QStringLiteral("\r\n");
    return text;
}

void TF_Erro::Copiarinformaestcnicas1Click() { ui::Clipboard::setText(technicalInformation()); }

void TF_Erro::Translate(QObject* Sender, std::exception_ptr E) {
    // Only the message is kept; Sender plays no part in either path.
    Translate(Sender, ui::Application::messageOf(E));
}

void TF_Erro::Translate(QObject*, const QString& message) {
    // A case-sensitive substring test anywhere in the message.
    if (message.contains(QStringLiteral("CTB_ONLINE"))) {
        accountingPath();
        return;
    }
    ordinaryPath(message);
}

void TF_Erro::ordinaryPath(const QString& message) {
    // A second failure while the dialog is up goes to a plain error box; the technical text stays
    // that of the first failure.
    if (isVisible()) {
        // A failure while this dialog is already up (one level deep) cannot reuse it.
        ui::showError(message);
        return;
    }
    sMensagemTecnica = message;
    {
        // Scoped, so the query is gone before the modal loop starts. The message is bound as a
        // parameter, not written into the statement.
        db::Query q(compras::Data_Base(), QStringLiteral("Query"));
        q.setSql({QStringLiteral("select zavra.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        q.param(QStringLiteral("1")).setAsText(message);
        q.open();
        Memo1->setPlainText(q.field(QStringLiteral("mensagem")).asText());
    }
    Memo1->setFocus();
    // The dialog's result is not used.
    ui::runModal(*this);
}

void TF_Erro::accountingPath() {
    {
        // The inconsistencies must be recorded before the window's query reads them.
        db::Query q(compras::Data_Base(), QStringLiteral("Query"));
        q.clearSql();
        q.addSql(QStringLiteral("BEGIN") + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                 QStringLiteral("END;"));
        q.execute();
    }
    std::exception_ptr showing;
    try {
        // unique_ptr frees the window on every exit. Its query is closed and reopened to read the
        // rows just recorded; an empty result shows nothing.
        auto window = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>();
        window->Q_Inconsistencia.close();
        window->Q_Inconsistencia.open();
        if (!window->Q_Inconsistencia.isEmpty())
            ui::runModal(*window);
    } catch (...) {
        // Kept rather than thrown here, so the clearing step below still runs.
        showing = std::current_exception();
    }
    // The inconsistencies are cleared whatever happened while showing them.
    {
        db::Query q(compras::Data_Base(), QStringLiteral("Query"));
        q.clearSql();
        q.addSql(QStringLiteral("BEGIN") + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                 QStringLiteral("  DELETE ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
        q.execute();
    }
    // Only after the clearing does the failure from showing propagate to the caller.
    if (showing)
        std::rethrow_exception(showing);
}

} // namespace zavra::framework
