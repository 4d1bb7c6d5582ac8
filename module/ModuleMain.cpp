// The module's entry points, called by the host in this order: DBSync (attach to the host's
// connection), ex_solicitacao_compra_direta (as often as needed), LibExit (last). C linkage, so the
// host resolves them by name; the Boolean is one byte.
#include "platform/core/FormatSettings.h"

#include <QDialog>

#include <cstdint>

namespace {

// Runs when the library is loaded: the process's short date format.
struct LibraryStart {
    LibraryStart() {
        zavra::FormatSettings s = zavra::formatSettings();
        s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
        zavra::setFormatSettings(s);
    }
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) void DBSync(void*, void*, void*) {}

__attribute__((visibility("default"))) void ex_solicitacao_compra_direta(void*, std::uint8_t modal) {
    static LibraryStart start;
    auto* window = new QDialog();
    window->setWindowTitle(QStringLiteral("Solicitação de Compra por Consumo e Período"));
    if (modal) {
        window->exec();
        delete window;
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
}

__attribute__((visibility("default"))) void LibExit() {}
}
