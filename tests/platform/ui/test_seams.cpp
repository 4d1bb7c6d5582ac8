/*
 * guarded runs a callable and returns whether it finished, sending any failure other than Abort to
 * the Application's exception hook, or to a plain error box through the prompter when no hook is
 * set or the hook itself throws. guard wraps a slot the same way and forwards the signal's
 * arguments. Hook calls nest one level deep, after which failures go to the box. Later tests cover
 * the wait cursor on unwinding, scripted answers and modal windows, and the clipboard sink.
 */
#include "platform/ui/Abort.h"
#include "platform/ui/Application.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zavra::ui;

namespace {
// Clears the hook when the test's scope ends, even on a failed ASSERT, so a hook that captures
// this test's locals is not left installed for the next test.
struct HookScope {
    ~HookScope() { Application::instance().clearExceptionHook(); }
};
} // namespace

TEST(Seams, AbortNeverReachesTheHookAndOtherFailuresReachItOnce) {
    HookScope scope;
    PrompterScope prompter;
    int calls = 0;
    QObject* seenSender = nullptr;
    QString seenMessage;
    Application::instance().setExceptionHook([&](QObject* sender, std::exception_ptr e) {
        ++calls;
        seenSender = sender;
        seenMessage = Application::messageOf(e);
    });
    QObject sender;
    // guarded returns false when the callable throws; Abort is dropped without reaching the hook.
    EXPECT_FALSE(guarded(&sender, [] { throw Abort(); }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(guarded(&sender, [] { throw std::runtime_error("ORA-00942: a tabela ou visão não existe"); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenSender, &sender);
    EXPECT_EQ(seenMessage, QStringLiteral("ORA-00942: a tabela ou visão não existe"));
    EXPECT_TRUE(guarded(&sender, [] {}));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(prompter->records().empty());
}

TEST(Seams, WithoutAHookTheDefaultBoxShowsTheMessage) {
    PrompterScope prompter;
    // With no hook, the failure becomes one Error box holding the exception's text.
    Application::instance().clearExceptionHook();
    guarded(nullptr, [] { throw std::runtime_error("falhou"); });
    ASSERT_EQ(prompter->records().size(), 1u);
    EXPECT_EQ(prompter->records()[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter->records()[0].text, QStringLiteral("falhou"));
}

TEST(Seams, AFailingHookFallsBackToThePlainBoxWithTheOriginalMessage) {
    HookScope scope;
    PrompterScope prompter;
    int calls = 0;
    Application::instance().setExceptionHook([&](QObject*, std::exception_ptr) {
        ++calls;
        throw std::runtime_error("conexão perdida");
    });
    // The hook runs once and throws, and the box then shows the original message rather than the
    // hook's.
    guarded(nullptr, [] { throw std::runtime_error("original"); });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(prompter->texts(), (QStringList{QStringLiteral("original")}));
}

TEST(Seams, AFailureWhileTheHookRunsReachesItOneLevelDeep) {
    HookScope scope;
    PrompterScope prompter;
    QStringList seen;
    Application::instance().setExceptionHook([&](QObject*, std::exception_ptr e) {
        seen << Application::messageOf(e);
        // A window the hook opened fails (no printer, say); that failure fails again while shown.
        guarded(nullptr, [&] { throw std::runtime_error(("dentro de " + seen.last()).toStdString()); });
    });
    // Trace: 'original' reaches the hook at depth 0, its nested failure reaches it at depth 1, and
    // the failure nested in that goes to the box; 'depois' later repeats this, so seen gains
    // 'depois' and 'dentro de depois'.
    guarded(nullptr, [] { throw std::runtime_error("original"); });
    // The hook sees the original and the first nested failure; the third level is a plain box.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("original"), QStringLiteral("dentro de original")}));
    EXPECT_EQ(prompter->texts(), (QStringList{QStringLiteral("dentro de dentro de original")}));
    // The depth is back to zero: the next failure reaches the hook again.
    guarded(nullptr, [] { throw std::runtime_error("depois"); });
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[2], QStringLiteral("depois"));
}

TEST(Seams, GuardPassesSignalArgumentsAndStopsFailures) {
    HookScope scope;
    int failures = 0;
    Application::instance().setExceptionHook([&](QObject*, std::exception_ptr) { ++failures; });
    QPushButton button;
    button.setCheckable(true);
    bool seen = false;
    QObject::connect(&button, &QPushButton::toggled, &button, guard(&button, [&](bool checked) {
                         seen = checked;
                         throw std::logic_error("x");
                     }));
    // toggle checks the button, so the slot gets true and then throws; the guard stops the
    // exception and the hook counts one failure.
    button.toggle();
    EXPECT_TRUE(seen);
    EXPECT_EQ(failures, 1);
}

TEST(Seams, WaitCursorIsRestoredWhenAStepThrows) {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    guarded(nullptr, [] {
        WaitCursor wait;
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw Abort();
    });
    // WaitCursor's destructor runs during the unwinding from Abort, so the override cursor is gone
    // again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Seams, PrompterAnswersFromItsScript) {
    PrompterScope prompter;
    prompter->queueAnswer(Answer::No);
    // The queued No answers the first confirm; the second finds the queue empty and gets yes.
    EXPECT_FALSE(confirm(QStringLiteral("Continua?")));
    EXPECT_TRUE(confirm(QStringLiteral("De novo?")));
    EXPECT_EQ(prompter->records()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(prompter->records()[0].kind, MessageKind::Confirmation);
}

TEST(Seams, ModalRunsScriptsInOrderAndReportsUnexpectedWindows) {
    ModalScope modal;
    QDialog first;
    first.setObjectName(QStringLiteral("first"));
    QDialog second;
    // Scripts are taken in queue order, one per window shown: this one handles 'first', and while
    // it runs the nested runModal(second) takes the next one, which accepts.
    modal->queue([&](QWidget& w) {
        EXPECT_TRUE(w.isVisible());
        // A modal window may open another one: the next script handles it.
        EXPECT_EQ(runModal(second), QDialog::Accepted);
        static_cast<QDialog&>(w).reject();
    });
    modal->queue([](QWidget& w) { static_cast<QDialog&>(w).accept(); });
    EXPECT_EQ(runModal(first), QDialog::Rejected);
    EXPECT_FALSE(first.isVisible());
    EXPECT_TRUE(modal->allScriptsUsed());
    EXPECT_EQ(modal->unexpected(), 0);
    // No script is left, so this showing counts as unexpected and ends Rejected; shown() lists
    // windows by objectName, with 'first' at the front.
    EXPECT_EQ(runModal(first), QDialog::Rejected);
    EXPECT_EQ(modal->unexpected(), 1);
    EXPECT_EQ(modal->shown().front(), QStringLiteral("first"));
}

TEST(Seams, ClipboardSinkSeesTheText) {
    QString got;
    // The sink receives setText's text unchanged, line breaks included, and text() returns it; the
    // sink is reset to nullptr at the end.
    Clipboard::setSink([&](const QString& t) { got = t; });
    Clipboard::setText(QStringLiteral("linha 1\r\nlinha 2"));
    EXPECT_EQ(got, QStringLiteral("linha 1\r\nlinha 2"));
    EXPECT_EQ(Clipboard::text(), got);
    Clipboard::setSink(nullptr);
}
