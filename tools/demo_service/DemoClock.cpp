/*
 * Tells a time that is the system's or a held one, plus an offset, and turns times into local text
 * and back.
 */
#include "tools/demo_service/DemoClock.h"

#include <chrono>
#include <iomanip>
#include <sstream>

long long DemoClock::systemNow() {
    return static_cast<long long>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

std::time_t DemoClock::now() const {
    const long long held = heldAt_.load();
    // Held at 1000 with an offset of 60, the clock tells 1060.
    return static_cast<std::time_t>((held != 0 ? held : systemNow()) + offset_.load());
}

std::string DemoClock::textOf(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<std::time_t> DemoClock::timeOf(const std::string& text) {
    std::tm local{};
    std::istringstream in(text);
    in >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
    // get_time takes fields of fewer digits and stops before trailing text; the length of 19
    // refuses both.
    if (in.fail() || text.size() != 19) return std::nullopt;
    // A negative value leaves mktime to find whether summer time holds; 0 would read summer times
    // as standard time.
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    if (at == static_cast<std::time_t>(-1)) return std::nullopt;
    return at;
}
