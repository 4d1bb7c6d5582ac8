/*
 * Turns zavra-db's argument list into a DbToolCommand and supplies the usage texts. parse reads
 * the command word, turns any --help or -h after it into a help request for that command, and
 * moves the database word to the front when options come first. It then reads what the command
 * kind allows: copy takes exactly a destination, check and stats take nothing more, and sql and
 * init read their options through the number parsers below. The first problem stops parsing and is
 * returned in the command's error field.
 */
#include "server/DbToolCommand.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zavra::server {

namespace {

// Accepts only plain decimal digits, with no sign or spaces, within [lo, hi]. At most 19 digits
// pass the first check; a 19-digit value above LLONG_MAX sets errno to ERANGE and is rejected.
// Leading zeros are fine: "007" gives 7.
bool parseCount(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Seconds as a positive number with an optional fraction ("30", "0.5").
bool parseSeconds(const std::string& text, double& out) {
    // Only digits and dots get through. strtod then has to consume the whole text, so "1.2.3"
    // stops at the second dot and "." parses nothing; both fail the *end check. The value must be
    // above 0 and at most 31536000.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || v <= 0 || v > 31536000)
        return false;
    out = v;
    return true;
}

} // namespace

// An empty or unknown topic gives the full text. The copy text is its own block; the init and sql
// texts end with the role-password note.
std::string DbToolCommand::usage(const std::string& topic) {
    const std::string senha = "A senha da função ZAVRA_USER vem da variável de ambiente ZAVRA_ROLE_PASSWORD\n"
                              "(letras, algarismos e _; sem a variável, a senha de demonstração).\n";
    const std::string copyUsage =
        "uso: zavra-db copy ORIGEM DESTINO\n"
        "     copia todas as linhas entre um arquivo e um servidor PostgreSQL (postgresql://... ou\n"
        "     \"host=... dbname=...\"), em qualquer sentido; o destino já tem o esquema (zavra-db init)\n"
        "     e suas linhas são substituídas numa transação; confere contagens e somas de cada tabela.\n";
    if (topic == "copy")
        return copyUsage;
    if (topic == "init")
        return "uso: zavra-db init ARQUIVO [--demo] [--materials N] [--seed S] [--date AAAA-MM-DD] [--force]\n"
               "                         [--compiled-routines /caminho/zavra_pg.so]\n"
               "     --compiled-routines (PostgreSQL, superusuário): instala as rotinas de estoque e compras\n"
               "       compiladas, do caminho dado na máquina do servidor, no lugar das de PL/pgSQL.\n" + senha;
    if (topic == "check")
        return "uso: zavra-db check ARQUIVO\n"
               "     verifica o arquivo (e migra um arquivo de versão anterior)\n";
    if (topic == "stats")
        return "uso: zavra-db stats ARQUIVO\n";
    if (topic == "sql")
        return "uso: zavra-db sql ARQUIVO [--user NOME] [--company N] [--timeout S] [--param NOME=VALOR ...]  < comandos\n"
               "       (valores: f:número, i:inteiro, d:dd/mm/aaaa, s:texto)\n"
               "       COMMIT, ROLLBACK, SAVEPOINT e ROLLBACK TO agem como no Oracle; o que não foi confirmado\n"
               "       é confirmado no fim, e desfeito (até o último COMMIT) quando uma instrução falha.\n"
               "       --timeout S interrompe uma instrução que passe de S segundos (padrão: sem limite).\n" +
               senha;
    return "uso: zavra-db init ARQUIVO [--demo] [--materials N] [--seed S] [--date AAAA-MM-DD] [--force]\n"
           "                         [--compiled-routines /caminho/zavra_pg.so]\n"
           "     zavra-db check ARQUIVO\n"
           "     zavra-db stats ARQUIVO\n"
           "     zavra-db sql ARQUIVO [--user NOME] [--company N] [--timeout S] [--param NOME=VALOR ...]  < comandos\n"
           "       (valores: f:número, i:inteiro, d:dd/mm/aaaa, s:texto)\n"
           "       COMMIT, ROLLBACK, SAVEPOINT e ROLLBACK TO agem como no Oracle; o que não foi confirmado\n"
           "       é confirmado no fim, e desfeito (até o último COMMIT) quando uma instrução falha.\n"
           "       --timeout S interrompe uma instrução que passe de S segundos (padrão: sem limite).\n"
           "     zavra-db copy ORIGEM DESTINO\n"
           "     zavra-db --help\n"
           "ARQUIVO, ORIGEM e DESTINO podem ser um servidor PostgreSQL: postgresql://usuario@servidor/banco ou\n"
           "\"host=... dbname=... user=...\" (a senha vem de PGPASSWORD ou ~/.pgpass); lá o usuário é o login.\n"
           "A senha da função ZAVRA_USER vem da variável de ambiente ZAVRA_ROLE_PASSWORD\n"
           "(letras, algarismos e _; sem a variável, a senha de demonstração).\n";
}

// rolePassword is empty when the environment gives none, and then the demo default is used. today
// becomes init's date unless --date gives another.
DbToolCommand DbToolCommand::parse(const std::vector<std::string>& given, const std::optional<std::string>& rolePassword,
                                   const CalendarDay& today) {
    DbToolCommand c;
    // A copy, since the database word may be moved to the front below.
    std::vector<std::string> args = given;
    // Returns c as filled so far, kind included, with error set.
    auto wrong = [&](const std::string& why) {
        c.error = why;
        return c;
    };
    if (args.empty())
        return wrong("informe um comando (init, check, stats, sql ou copy)");
    const std::string command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        c.kind = Kind::Help;
        return c;
    }
    if (command == "init")
        c.kind = Kind::Init;
    else if (command == "check")
        c.kind = Kind::Check;
    else if (command == "stats")
        c.kind = Kind::Stats;
    else if (command == "sql")
        c.kind = Kind::Sql;
    else if (command == "copy")
        c.kind = Kind::Copy;
    else
        return wrong("comando desconhecido: " + command);
    // Any -h or --help after the command wins, even one given as an option's value: "sql db
    // --param -h" becomes help for sql.
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--help" || args[i] == "-h") {
            c.kind = Kind::Help;
            c.topic = command;
            return c;
        }
    // The database may also come after the options ("init --demo postgresql://..."): it is the
    // first word that is neither an option nor an option's value.
    if (args.size() >= 2 && args[1].rfind("--", 0) == 0) {
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a.rfind("--", 0) == 0) {
                const bool takesValue = a == "--user" || a == "--company" || a == "--param" || a == "--timeout" ||
                                        a == "--materials" || a == "--seed" || a == "--date" ||
                                        a == "--compiled-routines";
                if (takesValue)
                    ++i;
                continue;
            }
            std::string database = a;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            args.insert(args.begin() + 1, database);
            break;
        }
    }
    // Also covers options with no database word at all: in "init --demo" nothing moves, and index
    // 1 is still an option.
    if (args.size() < 2 || args[1].rfind("--", 0) == 0)
        return wrong("informe o arquivo do banco de dados depois de " + command);
    c.file = args[1];
    if (c.file.empty())
        return wrong("o nome do arquivo do banco de dados está vazio");

    if (c.kind == Kind::Copy) {
        // The destination must be the third word exactly, with nothing after it.
        if (args.size() < 3 || args[2].empty() || args[2].rfind("--", 0) == 0)
            return wrong("informe o destino da cópia depois da origem");
        if (args.size() > 3)
            return wrong("opção inválida para copy: " + args[3]);
        c.copyTo = args[2];
        return c;
    }
    if (c.kind == Kind::Check || c.kind == Kind::Stats) {
        if (args.size() > 2)
            return wrong("opção inválida para " + command + ": " + args[2]);
        return c;
    }

    // sql and init share one loop. Every value-taking option of either kind consumes its value
    // before the kind's own check rejects it, so "init db --user x" is reported as an invalid
    // --user.
    c.init.today = today;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--user" || a == "--company" || a == "--param" || a == "--timeout" || a == "--materials" ||
                                a == "--seed" || a == "--date" || a == "--compiled-routines";
        // A value-taking option as the last word has nothing to consume.
        if (takesValue && i + 1 >= args.size())
            return wrong("a opção " + a + " precisa de um valor");
        const std::string value = takesValue ? args[i + 1] : std::string();
        if (takesValue)
            ++i;
        long long n = 0;
        if (c.kind == Kind::Sql) {
            if (a == "--user") {
                if (value.empty())
                    return wrong("--user precisa de um nome de usuário");
                c.sql.userName = value;
            } else if (a == "--company") {
                if (!parseCount(value, 0, 999999999, n))
                    return wrong("empresa inválida: " + value + " (um número inteiro de 0 a 999999999)");
                c.sql.setCompany = true;
                // The company is stored as a double, within 0 to 999999999.
                c.sql.company = static_cast<double>(n);
            } else if (a == "--param") {
                c.sql.params.push_back(value);
            } else if (a == "--timeout") {
                // parseSeconds writes the field directly on success.
                if (!parseSeconds(value, c.sql.timeoutSeconds))
                    return wrong("--timeout precisa de um número de segundos maior que zero, não " + value);
            } else {
                return wrong("opção inválida para sql: " + a);
            }
            continue;
        }
        if (a == "--demo") {
            c.init.demo = true;
        } else if (a == "--force") {
            c.init.replace = true;
        } else if (a == "--materials") {
            if (!parseCount(value, 1, 10000000, n))
                return wrong("--materials precisa de um número de 1 a 10000000, não " + value);
            c.init.materials = static_cast<int>(n);
            // Asking for a material count implies --demo.
            c.init.demo = true;
        } else if (a == "--seed") {
            // The upper bound fits in long long, so the cast to uint64_t never sees a negative
            // value.
            if (!parseCount(value, 0, 9000000000000000000LL, n))
                return wrong("--seed precisa de um número inteiro não negativo, não " + value);
            c.init.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--date") {
            const auto day = CalendarDay::parse(value);
            // Beyond what CalendarDay::parse accepts, the text must be exactly ten characters,
            // like 2024-01-31.
            if (!day || value.size() != 10)
                return wrong("--date precisa de uma data AAAA-MM-DD, não " + value);
            c.init.today = *day;
        } else if (a == "--compiled-routines") {
            // Only an absolute path, one starting with '/', is accepted.
            if (value.empty() || value[0] != '/')
                return wrong("--compiled-routines precisa do caminho absoluto da biblioteca no servidor, não " + value);
            c.init.compiledRoutines = value;
        } else {
            return wrong("opção inválida para init: " + a);
        }
    }
    // Only init uses a role password and checks the demo date range. A given but empty password is
    // kept as it is, and init refuses it later through rolePasswordProblem.
    if (c.kind == Kind::Init) {
        c.init.rolePassword = rolePassword ? *rolePassword : DatabaseTool::kDefaultRolePassword;
        if (c.init.demo && (c.init.today < DatabaseTool::earliestDemoDay() || DatabaseTool::latestDemoDay() < c.init.today))
            return wrong("--date deve estar entre " + DatabaseTool::earliestDemoDay().dateText() + " e "
                         + DatabaseTool::latestDemoDay().dateText());
    }
    return c;
}

} // namespace zavra::server
