#pragma once
// The module's entry points (C linkage, resolved by name by the host) and its library start.
#include <cstdint>

#define ZAVRA_EXPORT __attribute__((visibility("default")))

extern "C" {
// first and third arguments: ignored; handle: the host's open zavra::db::Connection*.
ZAVRA_EXPORT void DBSync(void* ignored1, void* handle, void* ignored3);
// modal: non-zero shows the main window modally (after the server clock check).
ZAVRA_EXPORT void ex_solicitacao_compra_direta(void* ignored, std::uint8_t modal);
ZAVRA_EXPORT void LibExit();
}

namespace zavra::compras {
// Creates the module-wide singletons once (see ModuleMain.cpp).
void LibraryStart();
bool LibraryStarted();
} // namespace zavra::compras
