/*
 * Looks up recorded headers by a linear search that ignores case, leaving the list in its order of
 * arrival with any repeated names.
 */
#include "tools/service_stand_in/StandInRequest.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Gives the first match when a name is repeated. An empty result can also be a header sent without
// a value; hasHeader() tells the two apart.
std::string StandInRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return {};
}

bool StandInRequest::hasHeader(std::string_view name) const {
    return headerCount(name) > 0;
}

size_t StandInRequest::headerCount(std::string_view name) const {
    return static_cast<size_t>(std::count_if(headers.begin(), headers.end(),
                                             [&](const auto& h) { return sameName(h.first, name); }));
}
