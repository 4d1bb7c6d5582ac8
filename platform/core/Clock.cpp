/*
 * Each clock keeps its own function-local static source, so setting one never moves the other.
 * now() calls the source when one is set and otherwise reads the system's current local date-time.
 */
#include "platform/core/Clock.h"

namespace zavra {

namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime Clock::now() {
    if (source())
        return source()();
    return QDateTime::currentDateTime();
}

void Clock::setSource(std::function<QDateTime()> s) { source() = std::move(s); }

namespace {
std::function<QDateTime()>& serverSource() {
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime ServerClock::now() {
    if (serverSource())
        return serverSource()();
    return QDateTime::currentDateTime();
}

void ServerClock::setSource(std::function<QDateTime()> s) { serverSource() = std::move(s); }

} // namespace zavra
