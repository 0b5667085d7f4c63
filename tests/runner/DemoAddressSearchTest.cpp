#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSString.h"
#include "service/BaseModel.h"
#include "tests/runner/DemoServiceFixture.h"

namespace {

using DemoAddressSearchTest = DemoServiceFixture;

}  // namespace

// The address search of quick delivery lists what a person typing the keyword looks for: the city's
// addresses and delivery ranges whose area, street or district hold it (the typed keywords' addresses
// first, then the nearby list's places, then the ranges), in that city only; with no keyword the
// city's ranges; and nothing at all for a keyword that nothing holds, never every range of the city.
TEST_F(DemoAddressSearchTest, AKeywordListsTheCitysAddressesThatHoldItAndNoOthers) {
    const std::string shanghai = "/v2.1/plumora/match/merchant/rang/31/310100/";
    const std::string shenzhen = "/v2.1/plumora/match/merchant/rang/44/440300/";
    const struct {
        std::string city;
        std::string keyword;
        std::vector<std::string> areas;   // "matches", else "rang"
    } cases[] = {
        {shanghai, "", {"金桥", "碧云", "张江", "唐镇"}},
        {shanghai, "金桥", {"金桥国际小区", "证大家园", "金桥"}},
        {shanghai, " 碧云 ", {"碧云国际社区", "碧云"}},
        {shanghai, "唐安路", {"唐镇新市镇", "唐镇"}},
        {shanghai, "张江", {"张江高科", "张江药谷", "张江汤臣豪园", "中芯花园", "张江"}},
        {shanghai, "张", {"张江高科", "张江药谷", "张江汤臣豪园", "中芯花园", "金桥国际小区", "金桥", "张江"}},
        {shanghai, "浦东", {"张江高科", "张江药谷", "张江汤臣豪园", "中芯花园", "汤臣豪园", "唐镇新市镇", "碧云国际社区", "金杨新村",
                            "金桥国际小区", "证大家园", "森兰名轩", "金桥", "碧云", "张江", "唐镇"}},
        {shanghai, "金杨", {"金杨新村"}},
        {shanghai, "人民广场", {}},
        {shanghai, "蛇口", {}},
        {shenzhen, "蛇口", {"蛇口"}},
        {shenzhen, "金桥", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.city + c.keyword);
        const Value reply = requestAt(c.city + BaseModel::pathSegment(c.keyword), "");
        ASSERT_EQ(reply["code"].integerValue(), 200) << reply.description();
        const bool matched = reply["matches"].isArray() && reply["matches"].count() > 0;
        std::vector<std::string> areas;
        for (const Value& address : reply[matched ? "matches" : "rang"].allValues()) areas.push_back(address["area"].stringValue());
        EXPECT_EQ(areas, c.areas);
    }
    // A city the demo has no ranges of is one it has no data for.
    EXPECT_EQ(requestAt("/v2.1/plumora/match/merchant/rang/11/110100/" + BaseModel::pathSegment("金桥"), "")["code"].integerValue(), 404);
}

// Every place the nearby list shows is found by a part of its name, in its own city, and leads to the
// store the nearby list gives it.
TEST_F(DemoAddressSearchTest, EveryNearbyPlaceIsFoundByAPartOfItsName) {
    size_t places = 0;
    for (const char* page : {"0", "1"}) {
        const Value nearby = request("merchant/rang/near", std::string("page_index=") + page + "&latitude=31.2&longitude=121.6");
        ASSERT_TRUE(nearby["rang"].isArray()) << nearby.description();
        for (const Value& place : nearby["rang"].allValues()) {
            ++places;
            const std::string area = place["area"].stringValue();
            const std::string part = NSString::substringToIndex(area, 2);
            SCOPED_TRACE(area + " by " + part);
            const Value reply = requestAt("/v2.1/plumora/match/merchant/rang/" + place["province_code"].stringValue() + "/" +
                                              place["city_code"].stringValue() + "/" + BaseModel::pathSegment(part),
                                          "");
            std::vector<std::string> stores;
            for (const Value& found : reply["matches"].allValues())
                if (found["area"].stringValue() == area && found["street"].stringValue() == place["street"].stringValue())
                    stores.push_back(found["mall_id"].stringValue() + " " + found["store_name"].stringValue());
            EXPECT_EQ(stores, std::vector<std::string>{place["mall_id"].stringValue() + " " + place["store_name"].stringValue()});
        }
    }
    EXPECT_GE(places, 8u);
}
