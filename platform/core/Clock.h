#pragma once
// The local clock of the user's computer, as a seam: production reads the system clock, tests set a
// fixed or shifted time. Used where the system compares local and server time.
// User-interface thread only.
#include <QDateTime>

#include <functional>

namespace zavra {

class Clock {
public:
    static QDateTime now();
    // Replaces the clock; an empty function restores the system clock.
    static void setSource(std::function<QDateTime()> source);
};

// The embedded server's clock (what SYSDATE returns), as a seam of its own: in production the
// machine's time, like the local clock; tests move one against the other.
class ServerClock {
public:
    static QDateTime now();
    static void setSource(std::function<QDateTime()> source);
};

} // namespace zavra
