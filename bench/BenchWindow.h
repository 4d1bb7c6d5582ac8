#pragma once
// The consumption analysis in the real plug-in's main window, as a user clicking "Executa", for
// the benchmarks of either server: the plug-in is loaded from the program's folder and shown on a
// connection of the caller's; each run is a click just after another program wrote to the stock
// ledger (nothing the connection kept can serve it), a second click with data and filters
// unchanged, and a click after another program changed a purchase request.
#include "platform/db/Connection.h"
#include "platform/ui/Modal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zavra::bench {

// Another program's write: to the stock ledger (one row rewritten as it is: its triggers run), or
// to one purchase request, which leaves what the routines read of the ledger and the orders valid.
enum class Write { Ledger, Request };

// Resident and peak resident memory of this process, in MiB.
inline std::pair<double, double> memoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double rss = 0, hwm = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::atof(line.c_str() + 6) / 1024.0;
        if (line.rfind("VmHWM:", 0) == 0)
            hwm = std::atof(line.c_str() + 6) / 1024.0;
    }
    return {rss, hwm};
}

struct WindowRun {
    std::vector<double> times;        // first click after another program's write
    std::vector<double> seconds;      // the click after it, nothing changed
    std::vector<double> afterRequest; // a click after another program changed a request
    int gridRows = -1;
    double rss = 0, hwm = 0;
    QString failure;
};

// Shows the window, clicks "Executa" `runs` times three, and closes it.
class WindowBenchModal : public ui::Modal {
public:
    WindowBenchModal(int runs, std::function<void(Write)> touch) : m_runs(runs), m_touch(std::move(touch)) {}
    WindowRun result;
    int run(QWidget& window) override {
        if (m_shown) { // the error dialog: the analysis failed
            result.failure = window.objectName();
            return 0;
        }
        m_shown = true;
        window.setWindowState(Qt::WindowNoState);
        window.resize(1280, 800);
        window.show();
        QApplication::processEvents();
        auto* executa = window.findChild<QAbstractButton*>(QStringLiteral("b_executa"));
        auto* grid = window.findChild<QAbstractItemView*>(QStringLiteral("cxGrid1"));
        if (!executa || !grid) {
            result.failure = QStringLiteral("window without b_executa or cxGrid1");
            return 0;
        }
        using Clock = std::chrono::steady_clock;
        auto click = [&] {
            const auto started = Clock::now();
            executa->click();
            QApplication::processEvents(); // the grid paints its first page
            return std::chrono::duration<double>(Clock::now() - started).count();
        };
        for (int i = 0; i < m_runs; ++i) {
            m_touch(Write::Ledger);
            result.times.push_back(click());
            result.seconds.push_back(click());
            m_touch(Write::Request);
            result.afterRequest.push_back(click());
        }
        result.gridRows = grid->model()->rowCount();
        std::tie(result.rss, result.hwm) = memoryMiB();
        window.close();
        return 0;
    }
    int showAndWait(QWidget& window) override { return run(window); }

private:
    int m_runs;
    std::function<void(Write)> m_touch;
    bool m_shown = false;
};

// Loads the plug-in, hands it the connection and times its window.
inline WindowRun runWindow(db::Connection& connection, int runs, std::function<void(Write)> touch) {
    const QString lib = QApplication::applicationDirPath() + QStringLiteral("/libzavra_compras.so");
    void* handle = dlopen(lib.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    WindowRun none;
    if (!handle) {
        none.failure = QString::fromLocal8Bit(dlerror());
        return none;
    }
    auto dbSync = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(handle, "DBSync"));
    auto ex = reinterpret_cast<void (*)(void*, std::uint8_t)>(dlsym(handle, "ex_solicitacao_compra_direta"));
    auto libExit = reinterpret_cast<void (*)()>(dlsym(handle, "LibExit"));
    auto modal = std::make_unique<WindowBenchModal>(runs, std::move(touch));
    WindowBenchModal* bench = modal.get();
    auto previous = ui::Modal::setInstance(std::move(modal));
    dbSync(nullptr, &connection, nullptr);
    ex(nullptr, 1);
    WindowRun result = bench->result;
    libExit();
    ui::Modal::setInstance(std::move(previous));
    dlclose(handle);
    return result;
}

} // namespace zavra::bench
