/*
 * Checks the demo service's canned replies straight from disk, with no server running.
 * demo/routes.json maps request paths to reply files; replyFor follows that map, and the tests
 * look at what it finds. Two tests go through the paths the sign-in and account screens ask for
 * and check the reply codes, then a few fields and pictures. The other two read the store list:
 * its cities must fall under certain index keys, and the sign-in tour script must tap a store that
 * the list holds.
 */
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Value.h"
#include "stores/CityIndex.h"

namespace {

// The suites run in the repository's folder.
std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string and no error, so callers check for
    // emptiness where the file matters. Binary mode keeps the bytes of pictures as they are.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Value replyFor(const std::string& path) {
    const Value routes = Value::JSONObjectWithData(readFile("demo/routes.json"));
    // The path must match exactly and the first matching route wins. An unknown path falls through
    // to an empty Value, which the isDictionary checks are there to catch.
    for (const Value& route : routes["replies"].allValues()) {
        if (route["path"].stringValue() == path) return Value::JSONObjectWithData(readFile("demo/" + route["file"].stringValue()));
    }
    return Value();
}

TEST(DemoSignInDataTest, TheDemoServiceAnswersTheSignInRequests) {
    for (const char* path : {"/v2.1/member/sms/captcha", "/v2.1/member/fast/login", "/v2.1/member/login",
                             "/v2.1/member/thirdparty/login", "/v2.1/member/thirdparty/register", "/v2.1/member/register",
                             "/v2.1/member/set/pwd", "/v2.1/member/forget/pwd", "/v2.1/member/bind/storecode",
                             "/v2.1/plumora/mall/list"}) {
        SCOPED_TRACE(path);
        const Value reply = replyFor(path);
        // An assertion inside the loop ends the whole test, so the paths after a missing reply are
        // not looked at in that run.
        ASSERT_TRUE(reply.isDictionary());
        EXPECT_TRUE(reply["code"].integerValue() == 200 || reply["code"].integerValue() == 201);
    }
    // A member without a store, so that the tour goes on to the chooser.
    const Value login = replyFor("/v2.1/member/fast/login");
    EXPECT_FALSE(login["token"].stringValue().empty());
    EXPECT_TRUE(login["member"]["member_id"]);
    EXPECT_FALSE(login["member"]["store_code"]);
}

TEST(DemoSignInDataTest, TheDemoServiceAnswersEveryRequestOfTheAccountScreens) {
    struct Case {
        const char* path;
        long long success;
    };
    // The asset server's uploads succeed with 0, the service's requests with 200.
    for (const Case& c : {Case{"/v2.1/member/fetch/profile", 200}, Case{"/v2.1/member/modify/profile", 200},
                          Case{"/v2.1/member/modify/push", 200}, Case{"/v2.1/member/modify/pwd", 200},
                          Case{"/v2.1/member/logout", 200}, Case{"/v2.1/member/identity", 200},
                          Case{"/v2.1/member/fetch/address", 200}, Case{"/v2.1/member/set/address", 200},
                          Case{"/v2.1/member/delete/address", 200}, Case{"/v2.1/member/add/address", 200},
                          Case{"/v2.1/member/edit/address", 200}, Case{"/v2.1/plumora/match/merchant/storecode", 200},
                          Case{"/v2.1/plumora/get_province_list", 200}, Case{"/v2.1/plumora/message_list_v2", 200},
                          Case{"/v2.1/plumora/message_read", 200}, Case{"/v2.1/plumora/message_delete", 200},
                          Case{"/v2.1/plumora/message_clear", 200}, Case{"/v2.1/plumora/message_count_v2", 200},
                          Case{"/v2.1/plumora/customer/signin/history/today", 200},
                          Case{"/v2.1/plumora/customer/signin", 200}, Case{"/upload/idcard", 0}, Case{"/upload/image", 0}}) {
        SCOPED_TRACE(c.path);
        const Value reply = replyFor(c.path);
        ASSERT_TRUE(reply.isDictionary());
        EXPECT_EQ(reply["code"].longLongValue(), c.success);
    }
    // The member's picture and the uploaded one are pictures the demo service holds.
    const std::string prefix = "{service}/pictures/";
    for (const std::string& address : {replyFor("/v2.1/member/fetch/profile")["profile"]["headimgurl"].stringValue(),
                                       replyFor("/upload/image")["assetsUrl"].stringValue()}) {
        SCOPED_TRACE(address);
        // rfind with position 0 can only match at the start, which makes this a "starts with"
        // check. It has to hold before the prefix is cut off below: "{service}/pictures/a.jpg" is
        // then looked up as demo/pictures/a.jpg, and substr would throw on an address shorter than
        // the prefix.
        ASSERT_EQ(address.rfind(prefix, 0), 0u);
        EXPECT_FALSE(readFile("demo/pictures/" + address.substr(prefix.size())).empty());
    }
}

TEST(DemoSignInDataTest, TheDemoStoresFileTheirCitiesUnderLettersAndHash) {
    const Value stores = replyFor("/v2.1/plumora/mall/list");
    EXPECT_GT(stores["hotmalles"].count(), 0u);
    std::vector<std::string> names;
    for (const Value& city : stores["mallgroups"].allValues()) {
        names.push_back(city["city_name"].stringValue());
        EXPECT_GT(city["malles"].count(), 0u) << names.back();
        for (const Value& store : city["malles"].allValues()) EXPECT_FALSE(store["mall_id"].stringValue().empty());
    }
    // Only the keys matter here, not their order or how many cities share one. The demo cities
    // must yield at least the letters C and X, and "#" as the key that is no letter.
    std::set<std::string> keys;
    for (const auto& group : CityIndex::group(names)) keys.insert(group.key);
    EXPECT_TRUE(keys.count("C"));
    EXPECT_TRUE(keys.count("X"));
    EXPECT_TRUE(keys.count("#"));
}

TEST(DemoSignInDataTest, TheSignInTourPicksAStoreTheDemoListHolds) {
    const std::string tour = readFile("tools/tours/sign-in.tour");
    // An empty text would mean that the script was not found, and the search below could then only
    // fail with a less telling message.
    ASSERT_FALSE(tour.empty());
    const Value stores = replyFor("/v2.1/plumora/mall/list");
    bool found = false;
    for (const Value& city : stores["mallgroups"].allValues()) {
        // The name is searched for with its quotes, as in tap "Plaza", so a store called Plaza is
        // not found in a tour that taps "Plaza East". One match in any city is enough.
        for (const Value& store : city["malles"].allValues())
            found = found || tour.find("tap \"" + store["name"].stringValue() + "\"") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

}  // namespace
