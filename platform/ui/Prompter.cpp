/*
 * Routes message boxes through one replaceable Prompter kept in a process-wide slot, created
 * lazily as a MessageBoxPrompter. showMessage() and the header's shorthands all end in
 * instance().ask(). The production prompter builds a QMessageBox from the kind and the button set,
 * relabels the buttons in Portuguese, and maps the box's result back onto Answer.
 */
#include "platform/ui/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace zavra::ui {

namespace {
std::unique_ptr<Prompter>& current() {
    static std::unique_ptr<Prompter> p;
    return p;
}

QString defaultCaption(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return QStringLiteral("Erro");
    case MessageKind::Warning: return QStringLiteral("Aviso");
    case MessageKind::Information: return QStringLiteral("Informação");
    case MessageKind::Confirmation: return QStringLiteral("Confirmação");
    case MessageKind::Plain: break;
    }
    // Plain boxes, and any kind not listed above, take the application's display name as their
    // caption.
    return QApplication::applicationDisplayName();
}
} // namespace

Prompter& Prompter::instance() {
    if (!current())
        current() = std::make_unique<MessageBoxPrompter>();
    return *current();
}

std::unique_ptr<Prompter> Prompter::setInstance(std::unique_ptr<Prompter> prompter) {
    std::unique_ptr<Prompter> previous = std::move(current());
    current() = std::move(prompter);
    return previous;
}

Answer MessageBoxPrompter::ask(MessageKind kind, const QString& text, Buttons buttons, const QString& caption,
                               QWidget* parent) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MessageKind::Error: icon = QMessageBox::Critical; break;
    case MessageKind::Warning: icon = QMessageBox::Warning; break;
    case MessageKind::Information: icon = QMessageBox::Information; break;
    case MessageKind::Confirmation: icon = QMessageBox::Question; break;
    case MessageKind::Plain: icon = QMessageBox::NoIcon; break;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    if (buttons == Buttons::YesNo)
        standard = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == Buttons::YesNoCancel)
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(icon, caption.isEmpty() ? defaultCaption(kind) : caption, text, standard, parent);
    // box.button() is null for a button the box does not have, so only the buttons present are
    // relabelled; the '&' marks each label's mnemonic letter.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Yes, "&Sim"}, {QMessageBox::No, "&Não"}, {QMessageBox::Cancel, "Cancelar"}};
    for (const auto& [button, label] : texts)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(label));
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: break;
    }
    // Any other result, such as the box being closed without a button, falls back by button set:
    // No for Yes/No, Ok for Ok, and Cancel for Yes/No/Cancel.
    if (buttons == Buttons::YesNo)
        return Answer::No;
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return Answer::Cancel;
}

Answer showMessage(MessageKind kind, const QString& text, Buttons buttons, QWidget* parent, const QString& caption) {
    return Prompter::instance().ask(kind, text, buttons, caption, parent);
}

} // namespace zavra::ui
