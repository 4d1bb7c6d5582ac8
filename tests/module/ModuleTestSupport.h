#pragma once
// Drives the real plug-in as the host does: loads libzavra_compras.so with dlopen, opens a
// connection on a fixture database, writes session rows, and calls the entry points.
#include "module/U_Datamodule_Library.h"
#include "platform/db/Params.h"
#include "platform/db/SqliteConnection.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <QString>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace zavra::test {

struct Plugin {
    void* handle = nullptr;
    void (*DBSync)(void*, void*, void*) = nullptr;
    void (*ex_solicitacao_compra_direta)(void*, std::uint8_t) = nullptr;
    void (*LibExit)() = nullptr;

    Plugin() {
        handle = dlopen(ZAVRA_BIN_DIR "/libzavra_compras.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        DBSync = reinterpret_cast<decltype(DBSync)>(dlsym(handle, "DBSync"));
        ex_solicitacao_compra_direta =
            reinterpret_cast<decltype(ex_solicitacao_compra_direta)>(dlsym(handle, "ex_solicitacao_compra_direta"));
        LibExit = reinterpret_cast<decltype(LibExit)>(dlsym(handle, "LibExit"));
    }
    ~Plugin() {
        if (LibExit)
            LibExit();
        if (handle)
            dlclose(handle);
    }
    bool loaded() const { return handle && DBSync && ex_solicitacao_compra_direta && LibExit; }
};

// A fixture database with company 1 and a host connection for the user ZAVRA on it.
struct HostSession {
    server::Fixture fixture;
    std::unique_ptr<db::SqliteConnection> connection;

    HostSession() {
        server::install();
        fixture.basics();
        db::SqliteConnection::Options o;
        o.path = fixture.path();
        o.userName = "ZAVRA";
        connection = std::make_unique<db::SqliteConnection>(o);
    }
    ~HostSession() { connection.reset(); }

    void sessionRow(const QString& name, const QString& value, double order) {
        db::Params p;
        p.param(QStringLiteral("n")).setAsText(name);
        p.param(QStringLiteral("v")).setAsText(value);
        p.param(QStringLiteral("o")).setAsFloat(order);
        connection->execute(
            QStringLiteral("insert into zavra.zavra_session (name, c_value, n_value) values (:n, :v, :o)"), p);
    }
    double number(const QString& sql) {
        auto r = connection->execute(sql, db::Params());
        return r.rows.rowCount() ? r.rows.value(0, 0).toFloat() : -1;
    }
};

} // namespace zavra::test

#include "platform/core/Clock.h"

namespace zavra::test {
// Fixes the server's clock (SYSDATE) for the scope's life.
struct ServerClockScope {
    explicit ServerClockScope(const QDateTime& at) {
        ServerClock::setSource([at] { return at; });
    }
    ~ServerClockScope() { ServerClock::setSource(nullptr); }
};
} // namespace zavra::test
