/*
 * Sorts city names under index letters by their first character and returns the groups in the
 * order of the keys, A to Z and then "#". Names are represented by their positions in the caller's
 * list, so a result fits only that list in that order.
 */
#include "stores/CityIndex.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSString.h"

namespace {

// The Han characters filed by their reading.
constexpr char32_t kFirstFiledHan = 0x4E01;
constexpr char32_t kLastFiledHan = 0x9FFE;

// The first character of the text, and its UTF-8 bytes.
std::pair<char32_t, std::string> firstCharacter(std::string_view s) {
    const std::u16string units = NSString::utf16(s);
    if (units.empty()) return {0, std::string()};
    const char16_t lead = units[0];
    size_t length = 1;
    char32_t code = lead;
    // A surrogate pair counts as one character: D840 DC00 gives 0x10000 + (0x40 << 10) + 0 =
    // 0x20000.
    if (lead >= 0xD800 && lead <= 0xDBFF && units.size() > 1 && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
        code = 0x10000 + ((static_cast<char32_t>(lead) - 0xD800) << 10) + (units[1] - 0xDC00);
        length = 2;
    }
    return {code, NSString::fromUTF16(std::u16string_view(units).substr(0, length))};
}

}  // namespace

const std::vector<std::string>& CityIndex::keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (char c = 'A'; c <= 'Z'; ++c) k.emplace_back(1, c);
        k.emplace_back("#");
        return k;
    }();
    return keys;
}

// The fixed characters are tested before the Han range, which contains them and would file them by
// the general reading.
std::optional<std::string> CityIndex::keyForName(std::string_view name) {
    const auto [code, character] = firstCharacter(name);
    std::string key;
    if (character.empty()) {
        key = "#";
    } else if (character == "长" || character == "重") {
        // Both have a second reading ("zhang", "zhong"); the cities read "chang" and "chong".
        key = "C";
    } else if (character == "厦") {
        key = "X";
    } else if (code >= kFirstFiledHan && code <= kLastFiledHan) {
        const std::string reading = KZLibraries::trim(KZLibraries::pinYinString(character));
        key = NSString::uppercaseString(NSString::substringToIndex(reading, 1));
    } else if (KZLibraries::allCharacterIsNumber(character)) {
        key = "#";
    } else {
        key = NSString::uppercaseString(character);
    }
    const auto& all = keys();
    // Whatever is not a key gives nothing: "b" becomes "B" and passes, "-" stays "-" and fails.
    if (std::find(all.begin(), all.end(), key) == all.end()) return std::nullopt;
    return key;
}

// For "北京", "8", "-" the result is B with 0 and "#" with 1; the third name is dropped.
std::vector<CityIndex::Group> CityIndex::group(const std::vector<std::string>& names) {
    std::vector<Group> groups;
    for (const auto& key : keys()) groups.push_back(Group{key, {}});
    for (size_t i = 0; i < names.size(); ++i) {
        const auto key = keyForName(names[i]);
        if (!key) continue;
        const auto& all = keys();
        const auto position = static_cast<size_t>(std::find(all.begin(), all.end(), *key) - all.begin());
        groups[position].members.push_back(i);
    }
    // Empty groups go only now, because the loop relies on groups and keys sharing positions.
    std::erase_if(groups, [](const Group& g) { return g.members.empty(); });
    return groups;
}
