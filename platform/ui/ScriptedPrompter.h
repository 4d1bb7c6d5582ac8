#pragma once
// A Prompter for tests: records every box and answers from a queue (Ok / Yes by default when the
// queue is empty). Install with PrompterScope, which restores the previous prompter.
#include "platform/ui/Prompter.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace zavra::ui {

struct PromptRecord {
    MessageKind kind;
    QString text;
    Buttons buttons;
};

class ScriptedPrompter : public Prompter {
public:
    Answer ask(MessageKind kind, const QString& text, Buttons buttons, const QString& caption,
               QWidget* parent) override;

    void queueAnswer(Answer a) { m_answers.push_back(a); }
    const std::vector<PromptRecord>& records() const { return m_records; }
    void clear() { m_records.clear(); }
    // The texts shown, in order.
    QStringList texts() const;

private:
    std::deque<Answer> m_answers;
    std::vector<PromptRecord> m_records;
};

// Installs a ScriptedPrompter for the scope's life.
class PrompterScope {
public:
    PrompterScope();
    ~PrompterScope();
    PrompterScope(const PrompterScope&) = delete;
    PrompterScope& operator=(const PrompterScope&) = delete;
    ScriptedPrompter& operator*() { return *m_prompter; }
    ScriptedPrompter* operator->() { return m_prompter; }

private:
    ScriptedPrompter* m_prompter;
    std::unique_ptr<Prompter> m_previous;
};

} // namespace zavra::ui
