#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the city lists (the store chooser's cities, the restaurant city picker's) file a city name
// under the letters of their index strip: "A" to "Z", then "#".
//
// A name files by its first character. "长" and "重" file under "C" and "厦" under "X", whatever
// their readings give; other Han characters (U+4E01 to U+9FFE) under the first letter of their
// reading in Latin letters; an ASCII digit, or an empty name, under "#"; any other character under
// itself upper-cased. A name whose key is none of the 27 (a bracket, a full-width digit, an accented
// letter) is left out of the list.
class CityIndex {
public:
    // One letter of the strip and the names filed under it.
    struct Group {
        std::string key;
        // Indexes into the names given, in their order.
        std::vector<size_t> members;
    };

    // "A" … "Z", "#".
    static const std::vector<std::string>& keys();
    // The key the name files under; nothing when it is left out.
    static std::optional<std::string> keyForName(std::string_view name);
    // The names filed: only letters that received a name, in the strip's order.
    static std::vector<Group> group(const std::vector<std::string>& names);
};
