#include "platform/core/HugePages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace zavra {

namespace {
constexpr const char* kTunable = "glibc.malloc.hugetlb";
}

std::optional<std::string> hugePageTunables(const char* currentTunables, const char* optOut) {
    if (optOut && std::strcmp(optOut, "0") == 0)
        return std::nullopt;
    const std::string current = currentTunables ? currentTunables : "";
    // Tunables are name=value pairs joined by ':'; any value the user gave for this one stands.
    for (size_t at = 0; at <= current.size();) {
        const size_t end = std::min(current.find(':', at), current.size());
        const std::string pair = current.substr(at, end - at);
        if (pair.substr(0, pair.find('=')) == kTunable)
            return std::nullopt;
        at = end + 1;
    }
    return current.empty() ? std::string(kTunable) + "=1" : current + ":" + kTunable + "=1";
}

bool hugePagesWorthwhile(int argc, char** argv) {
    const char* path = nullptr;
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            path = argv[i + 1];
        else if (std::strncmp(argv[i], "--db=", 5) == 0)
            path = argv[i] + 5;
    }
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    return st.st_size >= kHugePagesFileBytes;
}

void restartWithHugePages(char** argv) {
    const auto tunables = hugePageTunables(std::getenv("GLIBC_TUNABLES"), std::getenv("ZAVRA_HUGEPAGES"));
    if (!tunables || !argv || !argv[0])
        return;
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> original = before ? std::optional<std::string>(before) : std::nullopt;
    if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // No restart (no /proc, say): go on without huge pages, with the environment as it was for the
    // programs this one starts.
    if (original)
        setenv("GLIBC_TUNABLES", original->c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

} // namespace zavra
