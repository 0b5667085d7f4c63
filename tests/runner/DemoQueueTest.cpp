#include <httplib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestHome.h"
#include "tools/demo_service/DemoService.h"

namespace {

// The demo service as the outside queueing service: signed form posts, percent-encoded JSON answers.
class DemoQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start(error)) << error; }

    // A form post as the app's queueing client makes it, signed with the secret given (the demo's own
    // unless a test says otherwise).
    Value post(const std::string& path, const std::string& fields, const std::string& secret = DemoService::kQueueSecret) {
        const std::string t = "1495100000";
        const std::string body = fields + "token=" + DemoService::kQueueToken + "&t=" + t +
                                 "&sn=" + KZLibraries::MD5String(t + secret);
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(5, 0);
        const auto result = client.Post(path, body, "application/x-www-form-urlencoded; charset=utf-8");
        if (!result || result->status != 200) return Value();
        const auto decoded = NSString::stringByRemovingPercentEncoding(result->body);
        return decoded ? KZLibraries::jsonObject(*decoded) : Value();
    }

    TestHome home;
    DemoService service{{PLUMORA_DEMO_DIRECTORY, home.path() + "/demo-service", 0}};
    std::string error;
};

}  // namespace

TEST_F(DemoQueueTest, AnswersSignedRequestsFromItsDataAndRefusesOthers) {
    const Value shanghai = post("/queue/queue/near/", "lat=0.000000&lng=0.000000&page=0&pageSize=20&");
    EXPECT_EQ(shanghai["errno"].stringValue(), "0");
    EXPECT_GE(shanghai["result"]["shops"].count(), 3u);
    EXPECT_EQ(shanghai["result"]["shops"][0]["logo"].stringValue().rfind(service.baseURL(), 0), 0u);
    const Value hangzhou = post("/queue/queue/near/", "cname=%E6%9D%AD%E5%B7%9E&page=0&");
    EXPECT_NE(hangzhou["result"]["shops"][0]["name"].stringValue(), shanghai["result"]["shops"][0]["name"].stringValue())
        << "restaurants of another city";
    for (const char* path : {"/queue/queue/detail/", "/queue/queue/req/", "/queue/queue/user/", "/queue/queue/cancel/"})
        EXPECT_EQ(post(path, "sid=1001&m=13800138000&p=2&")["errno"].stringValue(), "0") << path;
    EXPECT_GE(post("/queue/queue/user/", "m=13800138000&")["result"]["queues"].count(), 2u);

    const Value forged = post("/queue/queue/req/", "sid=1001&", "00000000000000000000000000000000");
    EXPECT_EQ(forged["errno"].stringValue(), "403");
    EXPECT_FALSE(forged["errmsg"].stringValue().empty());
}

// Each restaurant of the lists opens as itself: its detail names it, and its queue types wait as many
// tables as its row of the list counts; a restaurant the demo does not list has no detail.
TEST_F(DemoQueueTest, EveryRestaurantOpensAsItself) {
    size_t opened = 0;
    for (const char* city : {"", "cname=%E6%9D%AD%E5%B7%9E&"}) {
        const Value shops = post("/queue/queue/near/", std::string(city) + "page=0&")["result"]["shops"];
        for (const Value& shop : shops.allValues()) {
            SCOPED_TRACE(shop["name"].stringValue());
            const Value detail = post("/queue/queue/detail/", "sid=" + shop["sid"].stringValue() + "&");
            ASSERT_EQ(detail["errno"].stringValue(), "0");
            const Value restaurant = detail["result"];
            for (const char* key : {"name", "style", "score", "avg", "distant", "limit"})
                EXPECT_EQ(restaurant[key].description(), shop[key].description()) << key;
            ASSERT_EQ(restaurant["queues"].count(), shop["queues"].count());
            for (NSUInteger i = 0; i < shop["queues"].count(); ++i)
                EXPECT_EQ(restaurant["queues"][i]["wait"].integerValue(), shop["queues"][i]["wait"].integerValue());
            // A restaurant giving out no numbers says why instead of offering one.
            EXPECT_EQ(restaurant["state"].integerValue() == 0, shop["queues"].count() > 0);
            ++opened;
        }
    }
    EXPECT_EQ(opened, 8u);
    EXPECT_EQ(post("/queue/queue/detail/", "sid=9999&")["errno"].stringValue(), "404");
}

// "Mine" starts with no number in force. A number is taken at the restaurant where it was asked, in the
// queue type that seats the party, and listed first among the member's numbers; a take there while it
// is in force hands it out again, and a take the restaurant cannot serve is refused.
TEST_F(DemoQueueTest, ANumberIsTakenAtTheRestaurantWhereItWasAsked) {
    const auto take = [&](const std::string& sid, const std::string& people) {
        return post("/queue/queue/req/", "sid=" + sid + "&m=13800138000&p=" + people + "&");
    };
    const auto mine = [&] {
        std::vector<std::string> numbers;
        const Value queues = post("/queue/queue/user/", "m=13800138000&")["result"]["queues"];
        for (NSUInteger i = 0; i < queues.count(); ++i)
            numbers.push_back(queues[i]["name"].stringValue() + " " + queues[i]["num"].stringValue() + " " +
                              queues[i]["state"].description() + " " + queues[i]["wait"].description());
        return numbers;
    };
    const std::vector<std::string> before = {"外婆家(来福士店) B052 7 0", "鼎泰丰(新天地店) C006 4 0"};
    ASSERT_EQ(mine(), before);

    EXPECT_EQ(take("1002", "2")["result"]["msg"].stringValue(), "Number A041 is yours: 12 tables ahead of you");
    EXPECT_EQ(take("1002", "2")["result"]["msg"].stringValue(), "Number A041 is yours: 12 tables ahead of you")
        << "the member still holds it";
    EXPECT_EQ(take("1001", "6")["result"]["msg"].stringValue(), "Number C007 is yours: 2 tables ahead of you")
        << "a party of six at the large tables";
    const Value first = post("/queue/queue/user/", "m=13800138000&")["result"]["queues"][0];
    EXPECT_EQ(first["sname"].stringValue(), "Waiting");
    EXPECT_EQ(first["nowwait"].stringValue(), "About 10 min");
    EXPECT_FALSE(first["notice"].stringValue().empty());
    EXPECT_EQ(mine(), (std::vector<std::string>{"小杨生煎(南京东路店) C007 1 2", "外婆家(来福士店) A041 1 12",
                                                "外婆家(来福士店) B052 7 0", "鼎泰丰(新天地店) C006 4 0"}));

    const struct {
        const char* sid;
        const char* people;
        const char* errorNumber;
    } refused[] = {{"1004", "2", "2"}, {"1003", "0", "1"}, {"1003", "", "1"}, {"9999", "2", "404"}};
    for (const auto& row : refused) {
        const Value reply = take(row.sid, row.people);
        EXPECT_EQ(reply["errno"].stringValue(), row.errorNumber) << row.sid << " for " << row.people;
        EXPECT_FALSE(reply["errmsg"].stringValue().empty());
    }
    EXPECT_EQ(take("1004", "2")["errmsg"].stringValue(), "No numbers today");
    EXPECT_EQ(mine().size(), 4u) << "nothing taken where it was refused";

    // A new start forgets the numbers taken.
    service.stop();
    ASSERT_TRUE(service.start(error)) << error;
    EXPECT_EQ(mine(), before);
}

// A number given back is listed as given back from then on (the member's numbers reload after the
// give-back, and the ticket shows it spent instead of waiting with its button), and a number taken
// there after it is the next one, waiting.
TEST_F(DemoQueueTest, ANumberGivenBackIsListedAsGivenBackAndTheNextTakeIsANewNumber) {
    const auto take = [&] { return post("/queue/queue/req/", "sid=1001&m=13800138000&p=2&")["result"]["msg"].stringValue(); };
    const auto mine = [&] {
        std::vector<std::string> numbers;
        const Value queues = post("/queue/queue/user/", "m=13800138000&")["result"]["queues"];
        for (NSUInteger i = 0; i < queues.count(); ++i)
            numbers.push_back(queues[i]["num"].stringValue() + " " + queues[i]["orderid"].stringValue() + " " +
                              queues[i]["serialid"].stringValue() + " " + queues[i]["state"].description());
        return numbers;
    };
    EXPECT_NE(take().find("A018"), std::string::npos);
    ASSERT_EQ(mine(), (std::vector<std::string>{"A018 Q20170518001 S88001 1", "B052 Q20170517009 S77120 7",
                                                "C006 Q20170510021 S60311 4"}));

    const std::string giveBack = "orderied=Q20170518001&serialid=S88001&";
    post("/queue/queue/cancel/", giveBack, "00000000000000000000000000000000");
    post("/queue/queue/cancel/", "orderied=Q20170510021&serialid=S60311&");
    EXPECT_EQ(mine()[0], "A018 Q20170518001 S88001 1") << "a forged give-back, or another number's, changes nothing";
    EXPECT_EQ(post("/queue/queue/cancel/", giveBack)["errno"].stringValue(), "0");
    const Value spent = post("/queue/queue/user/", "m=13800138000&")["result"]["queues"][0];
    EXPECT_EQ(spent["state"].integerValue(), 7);
    EXPECT_EQ(spent["sname"].stringValue(), "Given back");
    EXPECT_EQ(spent["wait"].integerValue(), 0);
    EXPECT_FALSE(spent.objectForKey("notice"));

    const std::string taken = take();
    EXPECT_NE(taken.find("A019"), std::string::npos) << taken;
    EXPECT_EQ(take(), taken);
    EXPECT_EQ(mine(), (std::vector<std::string>{"A019 Q20170518002 S88002 1", "A018 Q20170518001 S88001 7",
                                                "B052 Q20170517009 S77120 7", "C006 Q20170510021 S60311 4"}));
    EXPECT_EQ(post("/queue/queue/user/", "m=13800138000&")["result"]["queues"][2]["state"].integerValue(), 7)
        << "a number already spent stays as it was";
}

TEST_F(DemoQueueTest, TheAppsSettingsCarryTheQueueingCredentialsAndTheMerchantPageIsServed) {
    std::ifstream file(service.settingsPath());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Value settings = KZLibraries::jsonObject(text);
    EXPECT_EQ(settings["queue_service_token"].stringValue(), DemoService::kQueueToken);
    EXPECT_EQ(settings["queue_service_secret"].stringValue(), DemoService::kQueueSecret);
    EXPECT_EQ(settings["queue_service_base_url"].stringValue(), service.baseURL() + "/queue/");

    httplib::Client client("127.0.0.1", service.port());
    const auto page = client.Get("/bbc/app.html?storeId=3001");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("林间生活馆"), std::string::npos);
    // Each merchant has a page of its own.
    const auto other = client.Get("/bbc/app.html?storeId=301");
    ASSERT_TRUE(other);
    EXPECT_NE(other->body.find("帆布工坊"), std::string::npos);
    EXPECT_EQ(other->body.find("林间生活馆"), std::string::npos);
    // A storeId that is no merchant's the demo knows gets the service's word that it has no data, never
    // another merchant's page, a nameless shop's or a file outside the pages.
    for (const char* none : {"/bbc/app.html?storeId=0", "/bbc/app.html", "/bbc/app.html?storeId=..%2Froutes"}) {
        const auto page = client.Get(none);
        ASSERT_TRUE(page) << none;
        EXPECT_EQ(page->status, 404) << none;
        EXPECT_NE(page->body.find(DemoData::kNoDataMessage), std::string::npos) << none;
        EXPECT_EQ(page->body.find("店铺介绍"), std::string::npos) << none;
    }
}
