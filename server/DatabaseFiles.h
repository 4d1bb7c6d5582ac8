#pragma once
// Creating and replacing database files safely, for zavra-db init and the host's --demo.
//
// A database file is never replaced while another program has it open: SQLite keeps the open
// file and its -wal/-shm companions, and a new file put under them is read through the old log
// and comes out corrupt. A stale -wal/-shm left by a program that died would do the same, so they
// go before the new file takes the name. Half-made files of an init that was killed are found by
// their name (FILE.criando-PID) and an advisory lock their maker holds for its whole life.
// One thread; the calls touch only the files they name.
#include <string>
#include <vector>

namespace zavra::server {

class DatabaseFiles {
public:
    // Why a new database cannot be made at `file` (empty path, missing or unwritable folder, a
    // folder of that name), as one line naming the path; empty when it can.
    static std::string targetProblem(const std::string& file);

    // True when another process holds SQLite's locks on `file` or on its shared-memory file,
    // that is, has it open (every connection of the system opens files in WAL mode).
    static bool inUse(const std::string& file);

    // The name of this process's temporary file for building `file`.
    static std::string temporaryFor(const std::string& file);

    // Removes the half-made files of inits of `file` that are no longer running, with their
    // companions; returns the names removed.
    static std::vector<std::string> removeAbandoned(const std::string& file);

    // Removes the -wal, -shm and -journal files of `file`.
    static void removeCompanions(const std::string& file);

    // Held by the init building a temporary file: marks it as alive for removeAbandoned().
    class BuildMark {
    public:
        explicit BuildMark(const std::string& temporary); // creates the empty file; throws on failure
        ~BuildMark();
        BuildMark(const BuildMark&) = delete;
        BuildMark& operator=(const BuildMark&) = delete;

    private:
        int m_fd = -1;
    };

    // Keeps every SQLite connection out of `file` while it is replaced (they wait, as for a writer).
    // Taken only when no other process has the file open; locked() says whether it was.
    class ReplaceLock {
    public:
        explicit ReplaceLock(const std::string& file);
        ~ReplaceLock();
        ReplaceLock(const ReplaceLock&) = delete;
        ReplaceLock& operator=(const ReplaceLock&) = delete;
        bool locked() const { return m_locked; }

    private:
        int m_fd = -1;
        bool m_locked = false;
    };
};

} // namespace zavra::server
