// Creating, replacing and reading database files when other programs, killed programs and
// read-only media are about: init never corrupts a file in use, never leaves its half-made files
// behind for good, and reading commands write nothing.
#include "ServerTestSupport.h"
#include "platform/db/SqliteConnection.h"
#include "server/DatabaseFiles.h"
#include "server/DatabaseTool.h"
#include "server/Server.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using zavra::server::DatabaseFiles;
using zavra::server::DatabaseTool;
using zavra::server::InitOptions;

namespace {

// Outcome of one DatabaseTool command: its exit code, which stays -1 until a command sets it, and
// everything it wrote to each stream.
struct Result {
    int code = -1;
    std::string out, err;
};

// Gives each test its own empty folder with a live.db path inside it. The helpers run the tool's
// commands against `live` and capture their output.
class DatabaseFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        zavra::server::install();
        // The folder name joins the process id and the test name, so separate runs of this binary
        // and separate tests never share files. remove_all first clears whatever an earlier
        // crashed run with the same id left there.
        dir = fs::temp_directory_path() / ("zavra-files-" + std::to_string(::getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        live = (dir / "live.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Options for a small, fixed demo database: 20 materials and a set day. replace is on, so
    // repeated init calls overwrite an existing live.db instead of refusing.
    static InitOptions demo() {
        InitOptions o;
        o.demo = true;
        o.materials = 20;
        o.today = {2024, 6, 15};
        o.rolePassword = DatabaseTool::kDefaultRolePassword;
        o.replace = true;
        return o;
    }
    Result init(const InitOptions& o) {
        std::ostringstream out, err;
        Result r;
        r.code = DatabaseTool::init(live, o, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    Result check() {
        std::ostringstream out, err;
        Result r;
        r.code = DatabaseTool::check(live, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // Runs SQLite's own integrity check on a read-only handle. It returns "ok" for a sound file;
    // otherwise it returns the check's text or the query's error.
    std::string integrity() {
        sqlite3* h = nullptr;
        sqlite3_open_v2(live.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
        const auto v = zavra::server::test::evaluate(h, "* FROM pragma_integrity_check");
        sqlite3_close(h);
        return v.text.value_or(v.error);
    }
    // File names directly inside the test folder, without subfolder contents, used to spot
    // temporary files left behind.
    std::set<std::string> names() {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.insert(e.path().filename().string());
        return out;
    }
    // The file passes zavra-db check and SQLite's integrity check.
    void expectSound(const char* when) {
        const Result c = check();
        EXPECT_EQ(c.code, 0) << when << ": " << c.err;
        EXPECT_EQ(integrity(), "ok") << when;
    }

    fs::path dir;
    std::string live;
};

// Runs `body` in a child process and returns its wait status.
int inChild(const std::function<void()>& body) {
    // Flushing stdio before fork keeps buffered output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child leaves through _exit, so no gtest or static destructors run in it. Status 3 marks
    // an exception and 0 a normal end; a raise(SIGKILL) in body shows up as a signal status
    // instead.
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_F(DatabaseFilesTest, AFileOpenInAnotherProgramIsNotReplaced) {
    ASSERT_EQ(init(demo()).code, 0);
    // Two pipes order the processes. The parent waits on `ready` until the child holds an open
    // connection and has read a table. The child blocks on `release` until the parent closes its
    // write end, which ends the child's read with end-of-file.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    const pid_t reader = ::fork();
    if (reader == 0) {
        // Another program with the database open, as the host keeps it while its window is up.
        ::close(release[1]);
        try {
            zavra::db::SqliteConnection::Options o;
            o.path = live;
            o.userName = "ZAVRA";
            zavra::db::SqliteConnection c(o);
            c.execute(QStringLiteral("select count(*) from zavra_mat.material"), {});
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1); // until the parent closes its end
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    // Returns only once the child has written its byte, that is, once its connection is open and
    // has been used.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // With replace on, init must still refuse while the child's connection is open. It must put
    // its message on err, print nothing on out, and leave the file sound.
    const Result refused = init(demo());
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("está aberto por outro programa"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    ::close(release[1]);
    int status = 0;
    ::waitpid(reader, &status, 0);
    ::close(ready[0]);
    // Exit 0 shows that the child's open, query and handshake all worked, so the refusal came from
    // a real open connection.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectSound("after the refusal");
    // The same init succeeds once the other connection is gone, so the refusal depended only on
    // that connection.
    EXPECT_EQ(init(demo()).code, 0) << "replaced once the other program closed it";
    expectSound("after the replacement");
}

TEST_F(DatabaseFilesTest, TheLogOfAKilledWriterIsNotReadIntoTheNewFile) {
    ASSERT_EQ(init(demo()).code, 0);
    // The child switches the file to WAL with automatic checkpoints off, adds a large table and
    // renames every material, then dies by SIGKILL. Its changes therefore stay only in the -wal
    // file.
    const int status = inChild([&] {
        sqlite3* h = nullptr;
        sqlite3_open(live.c_str(), &h);
        zavra::server::test::run(h, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                    "CREATE TABLE LIXO (X); WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N"
                                    " WHERE I < 20000) INSERT INTO LIXO SELECT randomblob(50) FROM N;"
                                    "UPDATE MATERIAL SET NOME = NOME || ' ALTERADO';");
        ::raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    // 20000 rows of 50-byte random blobs keep the log well above 100000 bytes, which proves there
    // really was stale content that could leak.
    ASSERT_GT(fs::file_size(live + "-wal"), 100000u) << "the writer left its log behind";
    const Result replaced = init(demo());
    ASSERT_EQ(replaced.code, 0) << replaced.err;
    expectSound("after replacing over a stale log");
    sqlite3* h = nullptr;
    sqlite3_open_v2(live.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    // LIXO must not exist, and no material name may carry the suffix. Either one would mean the
    // new file had read the killed writer's log.
    EXPECT_FALSE(zavra::server::test::evaluate(h, "COUNT(*) FROM LIXO").ok) << "nothing of the old log in the new file";
    EXPECT_EQ(zavra::server::test::evaluate(h, "COUNT(*) FROM MATERIAL WHERE NOME LIKE '%ALTERADO'").number, 0.0);
    sqlite3_close(h);
}

TEST_F(DatabaseFilesTest, InitKilledAtAnyStageLeavesTheOldFileAndTheNextInitCleansUp) {
    ASSERT_EQ(init(demo()).code, 0);
    // Each pass runs a fresh init in a child and kills it when onStage reports the named stage.
    // The old file must then still pass both checks, and the next init must succeed.
    for (const char* stage : {"temporario", "esquema", "dados", "verificado", "substituido"}) {
        SCOPED_TRACE(stage);
        const int status = inChild([&] {
            InitOptions o = demo();
            o.seed = 7;
            o.onStage = [stage](const char* reached) {
                if (std::string(reached) == stage)
                    ::raise(SIGKILL);
            };
            std::ostringstream out, err;
            DatabaseTool::init(live, o, out, err);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        expectSound("after the kill"); // the old file, or the new one once it took the name

        const Result again = init(demo());
        EXPECT_EQ(again.code, 0) << again.err;
        expectSound("after the next init");
        // No name containing ".criando-" may remain, so the next init removed whatever the killed
        // one left half-made.
        for (const std::string& name : names())
            EXPECT_EQ(name.find(".criando-"), std::string::npos) << name << " left behind";
    }
}

TEST_F(DatabaseFilesTest, OnlyHalfMadeFilesOfInitsNoLongerRunningAreRemoved) {
    // From these files, removeAbandoned is expected to remove only the dead id's file, its journal
    // and the lone -wal of another id. It must keep the file whose BuildMark is alive, the one
    // whose suffix is not a number, and the one belonging to another database.
    const std::string running = live + ".criando-4000001";
    const std::string dead = live + ".criando-4000002";
    DatabaseFiles::BuildMark alive(running); // an init of this file still at work
    std::ofstream(dead) << "metade";
    std::ofstream(dead + "-journal") << "x";
    std::ofstream(live + ".criando-4000003-wal") << "sozinho";
    std::ofstream(live + ".criando-outro") << "não é nosso";
    std::ofstream((dir / "outra.db.criando-4000004").string()) << "de outro arquivo";

    const auto removed = DatabaseFiles::removeAbandoned(live);
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
              (std::set<std::string>{dead, dead + "-journal", live + ".criando-4000003-wal"}));
    EXPECT_EQ(names(), (std::set<std::string>{"live.db.criando-4000001", "live.db.criando-outro", "outra.db.criando-4000004"}));
}

// Each case is one input that init must reject. It must return 1, write exactly one line to err
// containing the expected fragment, and leave the folder listing unchanged.
TEST_F(DatabaseFilesTest, WhatCannotBeBuiltIsRefusedBeforeBuilding) {
    const struct {
        std::string file;
        std::function<void(InitOptions&)> change;
        const char* message;
    } cases[] = {
        {"", {}, "informe o nome do arquivo"},
        {(dir / "nao/existe.db").string(), {}, "a pasta"},
        {dir.string(), {}, "é uma pasta"},
        {live, [](InitOptions& o) { o.rolePassword.clear(); }, "está vazia"},
        {live, [](InitOptions& o) { o.rolePassword = "com espaço"; }, "só pode ter letras"},
        {live, [](InitOptions& o) { o.rolePassword = "com-hifen"; }, "só pode ter letras"},
        {live, [](InitOptions& o) { o.today = {1, 1, 1}; }, "entre 1900-01-01 e 9990-12-31"},
        {live, [](InitOptions& o) { o.today = {9999, 12, 31}; }, "entre 1900-01-01 e 9990-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " / " + c.message);
        InitOptions o = demo();
        if (c.change)
            c.change(o);
        std::ostringstream out, err;
        const auto started = names();
        EXPECT_EQ(DatabaseTool::init(c.file, o, out, err), 1);
        const std::string message = err.str();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Exactly one newline means exactly one message, with no second error piled on from a
        // later step.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(names(), started) << "nothing built";
    }
}

TEST_F(DatabaseFilesTest, EmptyAndForeignFilesAreRefusedAndKept) {
    // Three files that are not databases: an empty one, plain text, and six bytes too short to be
    // a database header.
    const struct {
        const char* name;
        std::string content;
        const char* message;
    } cases[] = {
        {"vazio.db", "", "está vazio"},
        {"texto.db", "isto é um texto, não um banco de dados\n", "não é um banco de dados"},
        {"curto.db", "SQLite", "não é um banco de dados"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary) << c.content;
        std::ostringstream out, err;
        // Both check and SqliteConnection, in read-write and read-only mode, must refuse each file
        // with the same fragment. The file's bytes must stay identical, and no -wal or -shm file
        // may appear beside it.
        EXPECT_EQ(DatabaseTool::check(path, out, err), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        zavra::db::SqliteConnection::Options o;
        o.path = path;
        for (const bool readOnly : {false, true}) {
            o.readOnly = readOnly;
            try {
                zavra::db::SqliteConnection connection(o);
                ADD_FAILURE() << "opened " << c.name;
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
        std::stringstream kept;
        kept << std::ifstream(path, std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), c.content) << "never rewritten";
        EXPECT_FALSE(fs::exists(path + "-wal") || fs::exists(path + "-shm"));
    }
}

// A folder that cannot be written: a read-only bind mount when the tests run as root (who may
// write anywhere else), the folder's permissions otherwise.
class ReadOnlyFolder {
public:
    // Running as root, it bind-mounts source onto target and then remounts that read-only. If
    // either step fails, umount undoes a half-made mount and ready() reports false. Otherwise it
    // moves source to target and leaves the owner only read and search rights.
    ReadOnlyFolder(const fs::path& source, const fs::path& target) : m_target(target) {
        fs::create_directories(target);
        if (::geteuid() == 0) {
            m_mounted = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                        ::mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
            if (!m_mounted)
                ::umount(target.c_str());
        } else {
            // Removes the empty directory just created, so that rename can put source in its
            // place.
            fs::remove(target);
            fs::rename(source, target);
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
            m_mounted = true;
            m_chmod = true;
        }
    }
    // Gives the owner full rights back after a chmod, so TearDown's remove_all can delete the
    // folder. A bind mount is unmounted instead.
    ~ReadOnlyFolder() {
        if (m_chmod)
            fs::permissions(m_target, fs::perms::owner_all);
        else if (m_mounted)
            ::umount(m_target.c_str());
    }
    bool ready() const { return m_mounted; }

private:
    fs::path m_target;
    bool m_mounted = false;
    bool m_chmod = false;
};

// Builds the database in `origem`, then exposes it read-only at `midia`. check, stats and a
// read-only connection must all work there, and the listing must not change, so no journal, -wal
// or -shm file may be created.
TEST_F(DatabaseFilesTest, ReadingCommandsWorkOnReadOnlyMediaAndWriteNothing) {
    const fs::path source = dir / "origem";
    fs::create_directories(source);
    live = (source / "base.db").string();
    ASSERT_EQ(init(demo()).code, 0);
    ReadOnlyFolder media(source, dir / "midia");
    if (!media.ready())
        GTEST_SKIP() << "no way to make a read-only folder here";
    const std::string file = (dir / "midia" / "base.db").string();
    auto listing = [&] {
        std::set<std::string> present;
        for (const auto& e : fs::directory_iterator(dir / "midia"))
            present.insert(e.path().filename().string());
        return present;
    };
    const std::set<std::string> before = listing();
    ASSERT_TRUE(before.count("base.db"));

    std::ostringstream out, err;
    EXPECT_EQ(DatabaseTool::check(file, out, err), 0) << err.str();
    EXPECT_EQ(DatabaseTool::stats(file, out, err), 0) << err.str();
    zavra::db::SqliteConnection::Options o;
    o.path = file;
    o.userName = "ZAVRA";
    o.readOnly = true; // as zavra analyse opens it
    zavra::db::SqliteConnection c(o);
    const auto r = c.execute(QStringLiteral("select count(*) from zavra_mat.material"), {});
    // 20 matches the demo() material count, which shows the read-only connection sees the real
    // data.
    EXPECT_EQ(r.rows.value(0, 0).toFloat(), 20.0);
    EXPECT_EQ(listing(), before);
}

} // namespace
