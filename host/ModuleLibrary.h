#pragma once
// The module plug-in as the host sees it: found next to the host program (build tree: the same
// folder; install tree: ../lib), loaded with dlopen, its three entry points resolved by name.
// Owned by the host's main; unloads on destruction.
#include <QString>

#include <cstdint>

namespace zavra::host {

using DBSyncFn = void (*)(void*, void*, void*);
using ExSolicitacaoFn = void (*)(void*, std::uint8_t);
using LibExitFn = void (*)();

class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Where the module is looked for when no path is given.
    static QString defaultPath(const QString& programDir);

    // Loads and resolves; false with error() set to one line naming what is missing.
    bool load(const QString& path);
    void unload();
    const QString& error() const { return m_error; }

    DBSyncFn dbSync = nullptr;
    ExSolicitacaoFn exSolicitacaoCompraDireta = nullptr;
    LibExitFn libExit = nullptr;

private:
    void* m_handle = nullptr;
    QString m_error;
};

} // namespace zavra::host
