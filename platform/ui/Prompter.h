#pragma once
// Every message box of the module goes through the Prompter, so windows can be driven without a
// human: production shows a QMessageBox; tests install a ScriptedPrompter that records each box and
// answers from a script. One instance per process, replaced with setInstance(); user-interface
// thread only.
#include <QString>

#include <memory>

class QWidget;

namespace zavra::ui {

enum class MessageKind { Error, Warning, Information, Confirmation, Plain };
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows one box and returns the button pressed (closing the box answers Cancel, or No for
    // Yes/No, or Ok for Ok).
    virtual Answer ask(MessageKind kind, const QString& text, Buttons buttons, const QString& caption,
                       QWidget* parent) = 0;

    static Prompter& instance();
    // Takes ownership; null restores the message-box prompter. Returns the previous one.
    static std::unique_ptr<Prompter> setInstance(std::unique_ptr<Prompter> prompter);
};

// The message-box prompter used in production.
class MessageBoxPrompter : public Prompter {
public:
    Answer ask(MessageKind kind, const QString& text, Buttons buttons, const QString& caption,
               QWidget* parent) override;
};

// Shorthands for windows.
Answer showMessage(MessageKind kind, const QString& text, Buttons buttons = Buttons::Ok,
                   QWidget* parent = nullptr, const QString& caption = QString());
inline void showError(const QString& text, QWidget* parent = nullptr) {
    showMessage(MessageKind::Error, text, Buttons::Ok, parent);
}
inline void showWarning(const QString& text, QWidget* parent = nullptr) {
    showMessage(MessageKind::Warning, text, Buttons::Ok, parent);
}
inline void showInformation(const QString& text, QWidget* parent = nullptr) {
    showMessage(MessageKind::Information, text, Buttons::Ok, parent);
}
// A yes/no question; true when the answer is Yes.
inline bool confirm(const QString& text, QWidget* parent = nullptr) {
    return showMessage(MessageKind::Confirmation, text, Buttons::YesNo, parent) == Answer::Yes;
}

} // namespace zavra::ui
