/*
 * Answers every message box of an unattended run at once and records it. Each call picks the
 * answer from the buttons offered, builds one line naming the box's kind, its caption when it has
 * one, the answer and the text, and appends that line to m_lines. When a log stream was given, the
 * line is also written there with a "zavra: " prefix.
 */
#include "host/UnattendedPrompter.h"

namespace zavra::host {

namespace {

QString kindText(ui::MessageKind kind) {
    switch (kind) {
    case ui::MessageKind::Error: return QStringLiteral("error");
    case ui::MessageKind::Warning: return QStringLiteral("warning");
    case ui::MessageKind::Information: return QStringLiteral("information");
    case ui::MessageKind::Confirmation: return QStringLiteral("question");
    case ui::MessageKind::Plain: return QStringLiteral("message");
    }
    // Reached only for a value outside the listed kinds.
    return QStringLiteral("message");
}

QString answerText(ui::Answer answer) {
    switch (answer) {
    case ui::Answer::Ok: return QStringLiteral("OK");
    case ui::Answer::Yes: return QStringLiteral("Yes");
    case ui::Answer::No: return QStringLiteral("No");
    case ui::Answer::Cancel: return QStringLiteral("Cancel");
    }
    // An answer outside the listed ones gives an empty text.
    return QString();
}

} // namespace

ui::Answer UnattendedPrompter::answerFor(ui::Buttons buttons) {
    switch (buttons) {
    case ui::Buttons::Ok: return ui::Answer::Ok;
    case ui::Buttons::YesNo: return ui::Answer::No;
    case ui::Buttons::YesNoCancel: return ui::Answer::Cancel;
    }
    return ui::Answer::Cancel;
}

ui::Answer UnattendedPrompter::ask(ui::MessageKind kind, const QString& text, ui::Buttons buttons, const QString& caption,
                                   QWidget*) {
    const ui::Answer answer = answerFor(buttons);
    // For a warning captioned "Aviso" answered No the line reads: unattended: warning box "Aviso"
    // answered No: text.
    QString line = QStringLiteral("unattended: %1 box").arg(kindText(kind));
    if (!caption.isEmpty())
        line += QStringLiteral(" \"%1\"").arg(caption.simplified());
    // simplified() folds line breaks and runs of spaces, so each box stays one line even when its
    // text spans several.
    line += QStringLiteral(" answered %1: %2").arg(answerText(answer), text.simplified());
    m_lines << line;
    if (m_log) {
        std::fprintf(m_log, "zavra: %s\n", line.toUtf8().constData());
        // Flushed at once so the line is not left in the stream's buffer.
        std::fflush(m_log);
    }
    return answer;
}

} // namespace zavra::host
