#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/CLLocation+KZLibraries.h"
#include "tests/runner/DemoServiceFixture.h"

namespace {

using DemoMallsTest = DemoServiceFixture;

// "mall/position" as the app asks it: the fix of the phone (WGS-84) in BD-09, each coordinate "%f".
std::string positionOf(double latitude, double longitude) {
    const CLLocationCoordinate2D sent = KZLibraries::WGS84ToBD09(CLLocation(latitude, longitude));
    char text[96];
    std::snprintf(text, sizeof text, "longitude=%f&latitude=%f", sent.longitude, sent.latitude);
    return text;
}

// The stores of the chooser's city groups, as the chooser lists them.
std::vector<Value> chooserStores(const Value& list) {
    std::vector<Value> stores;
    for (const Value& group : list["mallgroups"].allValues())
        for (const Value& store : group["malles"].allValues()) stores.push_back(store);
    return stores;
}

}  // namespace

// The store nearest a place is the one of the chooser's stores nearest it, answered with the record the
// chooser lists for it: the phone where the demo's device.json places it is beside the store that
// delivers there, and another place has another store.
TEST_F(DemoMallsTest, TheNearestStoreIsTheChoosersStoreNearestThePlace) {
    std::ifstream deviceFile(std::string(PLUMORA_DEMO_DIRECTORY) + "/device.json");
    const auto device = nlohmann::ordered_json::parse(deviceFile, nullptr, false);
    ASSERT_TRUE(device.is_object());
    const double phoneLatitude = device["device_location"]["latitude"].get<double>();
    const double phoneLongitude = device["device_location"]["longitude"].get<double>();

    const Value list = request("mall/list", "");
    const auto listed = [&](const std::string& id) {
        for (const Value& store : chooserStores(list))
            if (store["mall_id"].stringValue() == id) return store;
        return Value();
    };
    struct Case {
        const char* place;
        double latitude;
        double longitude;
        const char* store;
    };
    for (const Case& c : {Case{"the phone of the demo", phoneLatitude, phoneLongitude, "2002"},
                          Case{"Jinqiao, Pudong", 31.2655, 121.5880, "2001"},
                          Case{"the Bund, Shanghai", 31.2395, 121.4900, "1001"},
                          Case{"Wuyi Square, Changsha", 28.1962, 112.9770, "4301"},
                          Case{"Nanshan, Shenzhen", 22.5330, 113.9300, "2003"},
                          Case{"Harbin, where the chain has no store", 45.7500, 126.6300, "1003"}}) {
        SCOPED_TRACE(c.place);
        const Value reply = request("mall/position", positionOf(c.latitude, c.longitude));
        ASSERT_EQ(reply["code"].integerValue(), 200);
        EXPECT_EQ(reply["mall"]["mall_id"].stringValue(), c.store);
        EXPECT_TRUE(reply["mall"].isEqual(listed(c.store))) << "the chooser's own record of the store";
    }
    // What quick delivery opens with at the phone's place: the store that delivers there, in the city
    // of the delivery cities that it matches.
    const Value phone = request("mall/position", positionOf(phoneLatitude, phoneLongitude))["mall"];
    EXPECT_EQ(phone["store_name"].stringValue(), "张江店");
    EXPECT_EQ(phone["city_code"].stringValue(), "310100");
    EXPECT_EQ(phone["district_code"].stringValue(), "310115");
    EXPECT_TRUE(service.unanswered().empty());
}

// A position that is no position is answered as what the demo has no data for, never with a store.
TEST_F(DemoMallsTest, APositionThatIsNoPositionHasNoStore) {
    for (const char* parameters : {"", "longitude=121.594000", "latitude=31.207500", "longitude=east&latitude=31.2",
                                   "longitude=121.5x&latitude=31.2", "longitude=nan&latitude=31.2",
                                   "longitude=121.5&latitude=1e999", "longitude=121.5&latitude=91.000000",
                                   "longitude=-181&latitude=31.2"}) {
        SCOPED_TRACE(parameters);
        const Value reply = request("mall/position", parameters);
        EXPECT_EQ(reply["code"].integerValue(), 404);
        EXPECT_FALSE(reply["mall"].isDictionary());
    }
}
