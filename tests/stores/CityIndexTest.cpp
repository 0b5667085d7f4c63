#include "stores/CityIndex.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* name;
    std::optional<std::string> key;
};

// What each kind of first character files under.
const KeyCase kKeyCases[] = {
    {"北京", "B"},
    {"上海市", "S"},
    {"长沙", "C"},     // read "zhang" elsewhere
    {"重庆", "C"},     // read "zhong" elsewhere
    {"厦门", "X"},     // read "sha" elsewhere
    {"大兴安岭地区", "D"},
    {"3号城", "#"},
    {"0", "#"},
    {"", "#"},
    {"abc", "A"},
    {"Zhuhai", "Z"},
    {"(x)", std::nullopt},
    {"·城", std::nullopt},
    {"３号城", std::nullopt},   // a full-width digit is no ASCII digit
    {"édimbourg", std::nullopt},
    {"一城", std::nullopt},    // U+4E00 lies before the filed Han characters and is no letter
    {"😀城", std::nullopt},
};

}  // namespace

TEST(CityIndexTest, EachNameFilesUnderTheKeyOfItsFirstCharacter) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CityIndex::keyForName(c.name), c.key);
    }
}

TEST(CityIndexTest, GroupsKeepTheStripsOrderAndTheNamesOrderAndDropEmptyLetters) {
    const std::vector<std::string> names{"厦门", "北京", "长沙", "3号城", "(x)", "重庆", "abc", "白城"};
    const auto groups = CityIndex::group(names);
    ASSERT_EQ(groups.size(), 5u);
    const std::vector<std::pair<std::string, std::vector<size_t>>> expected{
        {"A", {6}}, {"B", {1, 7}}, {"C", {2, 5}}, {"X", {0}}, {"#", {3}}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(groups[i].key, expected[i].first);
        EXPECT_EQ(groups[i].members, expected[i].second);
    }
    EXPECT_TRUE(CityIndex::group({}).empty());
    EXPECT_TRUE(CityIndex::group({"(x)", "-"}).empty());
    ASSERT_EQ(CityIndex::keys().size(), 27u);
    EXPECT_EQ(CityIndex::keys().front(), "A");
    EXPECT_EQ(CityIndex::keys().back(), "#");
}
