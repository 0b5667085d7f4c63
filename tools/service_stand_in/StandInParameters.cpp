/*
 * Splits a parameter text at each '&' and each piece at its first '=', and keeps the pairs in a
 * list that lookups search from the front. Repeated names are therefore all kept, but operator[]
 * sees only the first.
 */
#include "tools/service_stand_in/StandInParameters.h"

#include <algorithm>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string StandInParameters::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text, so "%4" at the end is copied as it stands, while
        // "%2B" becomes a plus and skips three characters.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexDigit(text[i + 1]);
            int lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

StandInParameters StandInParameters::parse(std::string_view text) {
    StandInParameters parameters;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Empty pieces, as in "a=1&&b=2" or after a trailing '&', make no entry.
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            parameters.entries_.emplace_back(std::string(pair), std::string());
        } else {
            // Later '=' signs belong to the value: "a=b=c" gives "a" and "b=c". Decoding comes
            // after the split, so an escaped '&' or '=' cannot divide a pair.
            parameters.entries_.emplace_back(std::string(pair.substr(0, eq)), percentDecode(pair.substr(eq + 1)));
        }
    }
    return parameters;
}

const std::string& StandInParameters::operator[](std::string_view name) const {
    // Static, so that the reference returned for a missing name stays valid.
    static const std::string none;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    return it == entries_.end() ? none : it->second;
}

bool StandInParameters::contains(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
}

std::vector<std::string> StandInParameters::names() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}
