#pragma once
// Makes several statements take effect together (recording a request deletes the stored row and
// inserts the new one as one unit): created before the first statement, commit() after the last;
// destroyed without commit() (a statement failed, a check stopped the handler) it undoes them.
// Units nest: an inner unit is a savepoint of the outer one, and only the outermost commit makes
// the work visible to other programs.
//
// A stack object of the handler that records; the Connection must outlive it.
namespace zavra::db {

class Connection;
class Database;

class UnitOfWork {
public:
    explicit UnitOfWork(Connection& connection);
    explicit UnitOfWork(Database& database); // on the database's connection (opening it if needed)
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    // Makes the work permanent (or part of the outer unit). Throws DatabaseError when the server
    // refuses; the work is then undone.
    void commit();
    bool isCommitted() const { return m_committed; }

private:
    Connection& m_connection;
    bool m_committed = false;
    bool m_finished = false;
};

} // namespace zavra::db
