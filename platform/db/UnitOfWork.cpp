#include "platform/db/UnitOfWork.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"

namespace zavra::db {

UnitOfWork::UnitOfWork(Connection& connection) : m_connection(connection) { m_connection.beginUnit(); }

UnitOfWork::UnitOfWork(Database& database) : UnitOfWork(database.connection()) {}

UnitOfWork::~UnitOfWork() {
    if (m_finished)
        return;
    try {
        m_connection.rollbackUnit();
    } catch (...) { // a destructor never throws; the failure that brought us here is reported
    }
}

void UnitOfWork::commit() {
    if (m_finished)
        return;
    m_finished = true; // a failed commit has already undone the work
    m_connection.commitUnit();
    m_committed = true;
}

} // namespace zavra::db
