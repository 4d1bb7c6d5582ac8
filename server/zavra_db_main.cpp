// zavra-db: creates, checks and describes the embedded server's database files, and runs
// statements by hand through the module's own connection and translation.
#include "server/DatabaseTool.h"
#include "server/SqlCommand.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::cerr << "uso: zavra-db init ARQUIVO [--demo] [--materials N] [--seed S] [--date AAAA-MM-DD] [--force]\n"
                 "     zavra-db check ARQUIVO\n"
                 "     zavra-db stats ARQUIVO\n"
                 "     zavra-db sql ARQUIVO [--user NOME] [--company N] [--param NOME=VALOR ...]  < comandos\n"
                 "       (valores: f:número, i:inteiro, d:dd/mm/aaaa, s:texto)\n"
                 "A senha da função ZAVRA_USER vem da variável de ambiente ZAVRA_ROLE_PASSWORD.\n";
    return 2;
}

bool parseCount(const std::string& text, long long lo, long long hi, long long& out) {
    try {
        size_t used = 0;
        long long v = std::stoll(text, &used);
        if (used != text.size() || v < lo || v > hi)
            return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

zavra::server::CalendarDay localToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace

int main(int argc, char** argv) {
    using zavra::server::DatabaseTool;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return usage();
    const std::string command = args[0];
    const std::string file = args[1];
    if (command == "check" && args.size() == 2)
        return DatabaseTool::check(file, std::cout, std::cerr);
    if (command == "stats" && args.size() == 2)
        return DatabaseTool::stats(file, std::cout, std::cerr);
    if (command == "sql") {
        zavra::server::SqlCommandOptions options;
        options.file = file;
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (i + 1 >= args.size()) {
                std::cerr << "zavra-db: opção inválida: " << a << "\n";
                return usage();
            }
            const std::string& value = args[++i];
            if (a == "--user") {
                options.userName = value;
            } else if (a == "--company") {
                long long n = 0;
                if (!parseCount(value, 0, 999999999, n)) {
                    std::cerr << "zavra-db: empresa inválida: " << value << "\n";
                    return 2;
                }
                options.setCompany = true;
                options.company = static_cast<double>(n);
            } else if (a == "--param") {
                options.params.push_back(value);
            } else {
                std::cerr << "zavra-db: opção inválida: " << a << "\n";
                return usage();
            }
        }
        return zavra::server::SqlCommand::run(options, std::cin, std::cout, std::cerr);
    }
    if (command != "init")
        return usage();

    zavra::server::InitOptions options;
    options.today = localToday();
    const char* password = std::getenv(DatabaseTool::kRolePasswordVariable);
    options.rolePassword = password && *password ? password : DatabaseTool::kDefaultRolePassword;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        long long n = 0;
        if (a == "--demo") {
            options.demo = true;
        } else if (a == "--force") {
            options.replace = true;
        } else if (a == "--materials" && hasValue && parseCount(args[i + 1], 1, 10000000, n)) {
            options.materials = static_cast<int>(n);
            options.demo = true;
            ++i;
        } else if (a == "--seed" && hasValue && parseCount(args[i + 1], 0, 9000000000000000000LL, n)) {
            options.seed = static_cast<std::uint64_t>(n);
            ++i;
        } else if (a == "--date" && hasValue && zavra::server::CalendarDay::parse(args[i + 1])) {
            options.today = *zavra::server::CalendarDay::parse(args[i + 1]);
            ++i;
        } else {
            std::cerr << "zavra-db: opção inválida: " << a << "\n";
            return usage();
        }
    }
    return DatabaseTool::init(file, options, std::cout, std::cerr);
}
