/*
 * Finds, loads and unloads the module shared library with dlopen and dlsym, and fills the three
 * public function pointers. load first unloads any earlier library, so one object holds at most
 * one handle. On any failure the pointers are null and error() names the cause. The destructor
 * unloads, so pointers copied out of the object must not be called once it is gone.
 */
#include "host/ModuleLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace zavra::host {

namespace {
const char* const kLibraryName = "libzavra_compras.so";
}

ModuleLibrary::~ModuleLibrary() { unload(); }

// The build-tree layout is tried first and ../lib second. When neither file exists, the build-tree
// path is returned so that load() names a concrete path in its message.
QString ModuleLibrary::defaultPath(const QString& programDir) {
    const QString beside = QDir(programDir).filePath(QString::fromLatin1(kLibraryName));
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir(programDir).filePath(QStringLiteral("../lib/") + QString::fromLatin1(kLibraryName));
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return beside; // reported as missing by load()
}

bool ModuleLibrary::load(const QString& path) {
    unload();
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("module library not found: %1").arg(path);
        return false;
    }
    // RTLD_NOW binds every undefined symbol at load time, so a library with unresolved
    // dependencies fails here instead of at its first call. RTLD_LOCAL keeps its symbols from
    // serving libraries loaded later.
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = QStringLiteral("cannot load module library %1: %2").arg(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    auto resolve = [&](const char* name) -> void* {
        // Clears any pending dlerror state before the lookup. m_error is set only while it is
        // empty, so the message names only the first missing entry point.
        dlerror();
        void* s = dlsym(m_handle, name);
        if (!s && m_error.isEmpty())
            m_error = QStringLiteral("module library %1 has no entry point %2").arg(path, QString::fromLatin1(name));
        return s;
    };
    // An earlier failed load leaves its message in m_error, and unload() does not clear it.
    // Without this clear, resolve() would record nothing and the check below would fail even when
    // every symbol is found.
    m_error.clear();
    dbSync = reinterpret_cast<DBSyncFn>(resolve("DBSync"));
    exSolicitacaoCompraDireta = reinterpret_cast<ExSolicitacaoFn>(resolve("ex_solicitacao_compra_direta"));
    libExit = reinterpret_cast<LibExitFn>(resolve("LibExit"));
    // When any entry point is missing, the handle is closed and all three pointers are reset, so a
    // partly resolved library is never left callable. The message is carried across unload().
    if (!m_error.isEmpty()) {
        const QString keep = m_error;
        unload();
        m_error = keep;
        return false;
    }
    return true;
}

void ModuleLibrary::unload() {
    dbSync = nullptr;
    exSolicitacaoCompraDireta = nullptr;
    libExit = nullptr;
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

} // namespace zavra::host
