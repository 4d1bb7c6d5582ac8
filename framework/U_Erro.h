#pragma once
// The error dialog and the module's exception translator. Every failure that escapes a window
// handler (after DBSync installs Translate as the exception hook) ends here:
//  - a failure of the server's accounting posting (its message contains "CTB_ONLINE"): the server
//    records the inconsistencies, the inconsistency window shows them, and they are cleared again;
//  - any other: the server translates the message for the user, the dialog shows it, and the
//    original message is kept as technical information the user can copy.
// One instance, created at library start and released by LibExit. User-interface thread only.
#include <QDialog>

#include <exception>

class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;

namespace zavra::framework {

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // The exception hook: Sender is the object whose handler failed; only E's message is used.
    void Translate(QObject* Sender, std::exception_ptr E);
    void Translate(QObject* Sender, const QString& message);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    const QString& mensagemTecnica() const { return sMensagemTecnica; }
    // The text the copy command puts on the clipboard.
    QString technicalInformation() const;

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ordinaryPath(const QString& message);
    void accountingPath();

    QString sMensagemTecnica;
};

extern TF_Erro* F_Erro;

} // namespace zavra::framework
