#include "server/DatabaseFiles.h"

#include "platform/db/DatabaseError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zavra::server {

namespace fs = std::filesystem;

namespace {

// SQLite's lock bytes in a database file (its unix VFS: the pending byte, the reserved byte and
// the shared range after them) and the byte of the shared-memory file every open WAL connection
// holds a read lock on.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;
constexpr off_t kShmAliveByte = 128;

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr const char* kTemporaryMark = ".criando-";

// True when a lock of another process overlaps [start, start + length) of `path`.
bool lockedByOther(const std::string& path, off_t start, off_t length) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

bool digitsOnly(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::string DatabaseFiles::targetProblem(const std::string& file) {
    if (file.empty())
        return "informe o nome do arquivo do banco de dados";
    std::error_code ec;
    if (fs::is_directory(file, ec))
        return file + " é uma pasta; informe o nome do arquivo do banco de dados";
    fs::path folder = fs::path(file).parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::exists(folder, ec))
        return "a pasta " + folder.string() + " de " + file + " não existe";
    if (!fs::is_directory(folder, ec))
        return folder.string() + " não é uma pasta (em " + file + ")";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "sem permissão para criar arquivos na pasta " + folder.string() + " (para " + file + ")";
    if (fs::exists(fs::symlink_status(file, ec)) && !fs::is_regular_file(fs::symlink_status(file, ec)))
        return file + " não é um arquivo comum";
    return {};
}

bool DatabaseFiles::inUse(const std::string& file) {
    return lockedByOther(file, kPendingByte, kLockBytes) || lockedByOther(file + "-shm", kShmAliveByte, 1);
}

std::string DatabaseFiles::temporaryFor(const std::string& file) {
    return file + kTemporaryMark + std::to_string(::getpid());
}

std::vector<std::string> DatabaseFiles::removeAbandoned(const std::string& file) {
    std::vector<std::string> removed;
    fs::path folder = fs::path(file).parent_path();
    if (folder.empty())
        folder = ".";
    const std::string prefix = fs::path(file).filename().string() + kTemporaryMark;
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        std::string rest = name.substr(prefix.size());
        for (const char* suffix : kCompanions)
            if (rest.size() > std::strlen(suffix) && rest.ends_with(suffix))
                rest.resize(rest.size() - std::strlen(suffix));
        if (digitsOnly(rest))
            candidates.push_back(entry.path());
    }
    for (const fs::path& candidate : candidates) {
        const std::string name = candidate.string();
        // A companion goes with its main file; one without a main file is left over on its own.
        std::string main = name;
        for (const char* suffix : kCompanions)
            if (main.ends_with(suffix)) {
                main.resize(main.size() - std::strlen(suffix));
                break;
            }
        bool abandoned = true;
        const int fd = ::open(main.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0; // its maker holds the lock while alive
            ::close(fd);
        }
        if (abandoned && fs::remove(candidate, ec))
            removed.push_back(name);
    }
    return removed;
}

void DatabaseFiles::removeCompanions(const std::string& file) {
    std::error_code ec;
    for (const char* suffix : kCompanions)
        fs::remove(file + suffix, ec);
}

DatabaseFiles::BuildMark::BuildMark(const std::string& temporary) {
    m_fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw db::DatabaseError("não foi possível criar " + temporary + ": " + std::strerror(errno));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        throw db::DatabaseError("não foi possível reservar " + temporary + ": " + std::strerror(errno));
    }
}

DatabaseFiles::BuildMark::~BuildMark() {
    if (m_fd >= 0)
        ::close(m_fd);
}

DatabaseFiles::ReplaceLock::ReplaceLock(const std::string& file) {
    m_fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        // Nothing to replace (nobody can have it open), or a file we may not write to but may
        // replace: then only look.
        m_locked = !fs::exists(file) || !inUse(file);
        return;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kPendingByte;
    lock.l_len = kLockBytes;
    m_locked = ::fcntl(m_fd, F_SETLK, &lock) == 0 && !lockedByOther(file + "-shm", kShmAliveByte, 1);
}

DatabaseFiles::ReplaceLock::~ReplaceLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

} // namespace zavra::server
