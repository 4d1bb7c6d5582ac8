// The consumption analysis on PostgreSQL beside the same on the embedded file: "zavra analyse"
// writing the CSV of the same demo data (10,000 materials unless a count is given), whole
// process, median of three runs each, and their ratio. The cluster is the conninfo in
// ZAVRA_BENCH_PG or ZAVRA_TEST_PG (a superuser on the maintenance database): the database
// "zavra_bench_analysis_<materials>" is made there with zavra-db init and copy, and kept for the
// next run. Prints its figures; asserts nothing.
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string program(const char* name) { return (QApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name)).toStdString(); }

// Runs a program quietly; its exit code (-1 when it did not end normally).
int run(const std::vector<std::string>& args) {
    std::fflush(nullptr); // the child's freopen would write our buffered lines again
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("USER", "ZAVRA", 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double medianAnalyse(const std::string& db) {
    const std::string csv = QDir::temp().filePath(QStringLiteral("zavra-bench-analysis-pg.csv")).toStdString();
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        const auto started = Clock::now();
        if (run({program("zavra"), "analyse", "--db", db, "--csv", csv}) != 0)
            return -1;
        times.push_back(std::chrono::duration<double>(Clock::now() - started).count());
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

std::string query(pg_conn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
        out = PQgetvalue(r, 0, 0);
    else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        std::fprintf(stderr, "%s", PQresultErrorMessage(r));
    PQclear(r);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int materials = argc > 1 ? std::atoi(argv[1]) : 10000;
    const char* cluster = std::getenv("ZAVRA_BENCH_PG") ? std::getenv("ZAVRA_BENCH_PG") : std::getenv("ZAVRA_TEST_PG");
    if (!cluster || materials <= 0) {
        std::fprintf(stderr, "usage: ZAVRA_BENCH_PG='host=... user=... dbname=postgres' %s [materials]\n", argv[0]);
        return 2;
    }
    const std::string file = zavra::bench::demoFile("analysis", materials);
    const std::string name = "zavra_bench_analysis_" + std::to_string(materials);
    const std::string server = std::string(cluster) + " dbname=" + name;

    pg_conn* admin = PQconnectdb(cluster);
    if (PQstatus(admin) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(admin));
        return 1;
    }
    if (query(admin, "SELECT 1 FROM pg_database WHERE datname = '" + name + "'").empty()) {
        std::printf("creating %s on the cluster ...\n", name.c_str());
        std::fflush(stdout);
        query(admin, "CREATE DATABASE " + name);
        const auto started = Clock::now();
        if (run({program("zavra-db"), "init", server}) != 0 || run({program("zavra-db"), "copy", file, server}) != 0) {
            std::fprintf(stderr, "zavra-db init or copy failed on %s\n", name.c_str());
            query(admin, "DROP DATABASE " + name + " WITH (FORCE)");
            return 1;
        }
        std::printf("init and copy: %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
    }
    // The demo's main user logs in as itself.
    query(admin, "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ZAVRA') THEN CREATE ROLE \"ZAVRA\" LOGIN; "
                 "END IF; END $$");
    PQsetNoticeProcessor(admin, [](void*, const char*) {}, nullptr);
    query(admin, "GRANT \"ZAVRA_USUARIOS\" TO \"ZAVRA\"");
    PQfinish(admin);

    const double onFile = medianAnalyse(file);
    const double onServer = medianAnalyse(server + " user=ZAVRA");
    std::printf("materials:                                  %d\n", materials);
    std::printf("zavra analyse on the file, whole process:   %.3f s (median of 3)\n", onFile);
    std::printf("zavra analyse on PostgreSQL, whole process: %.3f s (median of 3)\n", onServer);
    if (onFile > 0 && onServer > 0)
        std::printf("ratio PostgreSQL / file:                    %.2f (target 2.00)\n", onServer / onFile);
    return onFile > 0 && onServer > 0 ? 0 : 1;
}
