/*
 * Decides whether a cached answer is still young enough to serve, from its headers and the time it
 * was stored. Cache-Control is looked at first, and Expires counts only when no max-age was given.
 */
#include "platform/foundation/NSCachedURLResponse.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A delta-seconds value of digits only; one too long for a double lasts as long as any.
double secondsOf(std::string_view digits) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<double>::max();
    return error == std::errc() && end == digits.data() + digits.size() ? seconds : 0;
}

}  // namespace

bool NSCachedURLResponse::isFresh() const {
    std::optional<double> lifetime;
    for (const std::string& directive : response_.cacheControlDirectives()) {
        if (directive == "no-cache" || directive == "no-store") return false;
        if (directive.starts_with("max-age=")) {
            const std::string_view seconds = std::string_view(directive).substr(8);
            if (seconds.empty() || !std::all_of(seconds.begin(), seconds.end(), isDigit)) return false;
            // The loop goes on after a max-age, so a later no-store still makes the answer stale,
            // and the last of several max-age values counts.
            lifetime = secondsOf(seconds);
        }
    }
    if (!lifetime) {
        auto expires = response_.valueForHTTPHeaderField("Expires");
        if (!expires) return false;
        time_t expiry = curl_getdate(expires->c_str(), nullptr);
        if (expiry < 0) return false;
        auto date = response_.valueForHTTPHeaderField("Date");
        time_t served = date ? curl_getdate(date->c_str(), nullptr) : -1;
        // Both times come from the server, so its clock error cancels out: Expires 12:10 with Date
        // 12:00 gives 600 seconds.
        lifetime = served >= 0 ? double(expiry - served) : double(expiry) - storedAt_.timeIntervalSince1970;
    }
    return NSDate::date().timeIntervalSinceDate(storedAt_) < *lifetime;
}
