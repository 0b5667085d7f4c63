/*
 * Answers address searches from lists gathered once out of the demo's recorded routes. The
 * constructor groups addresses under the path of their city's search and drops repeats; answer()
 * splits a request path the same way, looks up the city and filters its list by the keyword. Both
 * sides use citySearch(), so their keys agree.
 */
#include "tools/demo_service/DemoAddressSearch.h"

#include <set>
#include <tuple>

#include "platform/foundation/NSString.h"
#include "tools/service_stand_in/StandInParameters.h"

namespace {

using Json = nlohmann::ordered_json;

// Text of nothing but spaces and tabs comes back empty, which answer() then treats as no keyword.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string textAt(const Json& record, const char* key) { return DemoData::textOf(record.value(key, Json())); }

// The search's path up to its keyword ("…/rang/31/310100/"), and the keyword as typed; nothing for a
// path of another request.
std::optional<std::pair<std::string, std::string>> citySearch(const std::string& path) {
    // kMatchPath ends in a slash itself, so a last slash inside it means that no province or city
    // follows. The keyword is decoded after the split, so an encoded slash (%2F) in it does not
    // move the boundary.
    const size_t at = path.find(DemoAddressSearch::kMatchPath);
    const size_t last = path.rfind('/');
    if (at == std::string::npos || last < at + std::string(DemoAddressSearch::kMatchPath).size()) return std::nullopt;
    return std::pair(path.substr(0, last + 1), StandInParameters::percentDecode(path.substr(last + 1)));
}

}  // namespace

DemoAddressSearch::DemoAddressSearch(const DemoData& data) {
    std::map<std::string, Json> ranges;
    // One set per city, shared by all three sources, so an address already added from one is not
    // added again from another.
    std::map<std::string, std::set<std::tuple<std::string, std::string, std::string>>> seen;
    const auto add = [&](Json& into, const std::string& city, const Json& records) {
        for (const auto& record : records.is_array() ? records : Json::array()) {
            if (record.is_object() && seen[city].emplace(textAt(record, "area"), textAt(record, "street"), textAt(record, "mall_id")).second)
                into.push_back(record);
        }
    };
    for (const auto& route : data.routes()) {
        const auto search = citySearch(route.path);
        if (!search || !route.reply.is_object()) continue;
        // Made even when the route has no matches, so that the city is known to the second pass
        // and to answer().
        Json& addresses = addresses_.try_emplace(search->first, Json::array()).first->second;
        add(addresses, search->first, route.reply.value("matches", Json()));
        add(ranges.try_emplace(search->first, Json::array()).first->second, search->first, route.reply.value("rang", Json()));
    }
    // The places of the nearby list, each under the city of its codes.
    std::map<std::string, Json> nearby;
    // A second pass, since the cities must all be known before a place can be put under one. Codes
    // 31 and 310100 give "/31/310100/", matched against the end of the city's path; the leading
    // slash keeps province 1 from matching 31.
    for (const auto& route : data.routes()) {
        if (!route.path.ends_with(kNearbyPath) || !route.reply.is_object()) continue;
        const Json places = route.reply.value("rang", Json());
        for (const auto& place : places.is_array() ? places : Json::array()) {
            if (!place.is_object()) continue;
            const std::string codes = "/" + textAt(place, "province_code") + "/" + textAt(place, "city_code") + "/";
            for (const auto& [city, list] : addresses_)
                if (city.ends_with(codes)) add(nearby[city], city, Json::array({place}));
        }
    }
    // Appended last to fix the order of the answers. A city without nearby places gets a null
    // value here, which loops as empty.
    for (auto& [city, list] : addresses_) {
        for (const auto& place : nearby[city]) list.push_back(place);
        for (const auto& range : ranges[city]) list.push_back(range);
    }
}

// An unknown city or a blank keyword gives nothing, while a known city without a hit gives a reply
// with an empty "matches".
std::optional<nlohmann::ordered_json> DemoAddressSearch::answer(const std::string& path) const {
    const auto search = citySearch(path);
    if (!search) return std::nullopt;
    const auto city = addresses_.find(search->first);
    const std::string keyword = NSString::lowercaseString(trimmed(search->second));
    if (city == addresses_.end() || keyword.empty()) return std::nullopt;
    Json matches = Json::array();
    for (const auto& address : city->second) {
        // The first field that holds the keyword settles it, so an address is listed once even if
        // several do.
        for (const char* key : {"area", "street", "county"}) {
            if (NSString::lowercaseString(textAt(address, key)).find(keyword) == std::string::npos) continue;
            matches.push_back(address);
            break;
        }
    }
    return Json{{"code", 200}, {"matches", std::move(matches)}, {"rang", Json::array()}};
}
