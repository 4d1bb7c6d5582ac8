/*
 * Logs each prompt, then answers from the queued script; PrompterScope swaps it in and back.
 */
#include "platform/ui/ScriptedPrompter.h"

#include <QStringList>

namespace zavra::ui {

Answer ScriptedPrompter::ask(MessageKind kind, const QString& text, Buttons buttons, const QString&, QWidget*) {
    m_records.push_back({kind, text, buttons});
    if (!m_answers.empty()) {
        const Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // Empty queue: an Ok-only box answers Ok, every other button set answers Yes.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& r : m_records)
        out << r.text;
    return out;
}

PrompterScope::PrompterScope() {
    auto p = std::make_unique<ScriptedPrompter>();
    // The pointer is taken before the move hands ownership to Prompter, so the scoped prompter
    // stays reachable.
    m_prompter = p.get();
    m_previous = Prompter::setInstance(std::move(p));
}

PrompterScope::~PrompterScope() { Prompter::setInstance(std::move(m_previous)); }

} // namespace zavra::ui
