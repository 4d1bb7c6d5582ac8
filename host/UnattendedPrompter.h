#pragma once
// The prompter of an unattended run (--screenshot, --execute): nobody is there to click, so every
// message box is answered at once and written to the run's output instead of waiting. The answer
// is the one that changes nothing: Ok to a notice, No to a yes/no question, Cancel when there is a
// Cancel. Installed by the host for the run; user-interface thread only.
#include "platform/ui/Prompter.h"

#include <QStringList>

#include <cstdio>

namespace zavra::host {

class UnattendedPrompter : public ui::Prompter {
public:
    // Each box is also written to `log` as one line (standard error by default; null: not written).
    explicit UnattendedPrompter(std::FILE* log = stderr) : m_log(log) {}

    ui::Answer ask(ui::MessageKind kind, const QString& text, ui::Buttons buttons, const QString& caption,
                   QWidget* parent) override;

    // The lines written so far, in order.
    const QStringList& lines() const { return m_lines; }

    static ui::Answer answerFor(ui::Buttons buttons);

private:
    std::FILE* m_log;
    QStringList m_lines;
};

} // namespace zavra::host
