#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"

// The quick-delivery address search of a city: "match/merchant/rang/PROVINCE/CITY/KEYWORD", the typed
// keyword percent-encoded as the last part of the path. Without a keyword the city's route answers
// with its delivery ranges ("rang"), as a person who has typed nothing sees them. With one, the answer
// is made here: "matches" holds the city's addresses whose area, street or district holds the
// keyword (letters in either case), those its routes answer typed keywords with first, then the
// places of the nearby list ("merchant/rang/near") in that city, then its ranges, each once; "rang"
// is empty, so that a keyword that matches nothing lists nothing rather than the whole city. A city
// the demo has no route for is answered as any request it has no data for. Holds no state of its
// own: safe from the service's threads.
class DemoAddressSearch {
public:
    static constexpr const char* kMatchPath = "/plumora/match/merchant/rang/";
    static constexpr const char* kNearbyPath = "/plumora/merchant/rang/near";

    explicit DemoAddressSearch(const DemoData& data);

    // The reply to a search with a keyword; nothing for any other request.
    std::optional<nlohmann::ordered_json> answer(const std::string& path) const;

private:
    // A city's addresses, the typed keywords' answers first, then its nearby places: by the path of
    // the city's search, up to the keyword.
    std::map<std::string, nlohmann::ordered_json> addresses_;
};
