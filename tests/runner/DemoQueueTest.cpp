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

// A number given back is listed as given back from then on: the member's numbers reload after the
// give-back, and the ticket shows it spent instead of waiting with its button.
TEST_F(DemoQueueTest, ANumberGivenBackIsListedAsGivenBackFromThenOn) {
    const auto mine = [&] { return post("/queue/queue/user/", "m=13800138000&")["result"]["queues"]; };
    const Value before = mine();
    ASSERT_EQ(before[0]["orderid"].stringValue(), "Q20170518001");
    ASSERT_EQ(before[0]["state"].integerValue(), 1);
    ASSERT_EQ(before[2]["state"].integerValue(), 4);

    const std::string giveBack = "orderied=Q20170518001&serialid=S88001&";
    post("/queue/queue/cancel/", giveBack, "00000000000000000000000000000000");
    post("/queue/queue/cancel/", "orderied=Q20170518002&serialid=S88002&");
    EXPECT_EQ(mine()[0]["state"].integerValue(), 1) << "a forged give-back, or another number's, changes nothing";

    EXPECT_EQ(post("/queue/queue/cancel/", giveBack)["errno"].stringValue(), "0");
    const Value after = mine();
    EXPECT_EQ(after[0]["state"].integerValue(), 7);
    EXPECT_EQ(after[0]["sname"].stringValue(), "Given back");
    EXPECT_EQ(after[0]["wait"].integerValue(), 0);
    EXPECT_EQ(after[0]["num"].stringValue(), "A018");
    EXPECT_EQ(after[2]["state"].integerValue(), 4) << "a number already used stays as it was";
}

// A number taken after the member's number was given back is a new one, waiting, listed first; while
// the number handed out is still in force a take hands out that one again.
TEST_F(DemoQueueTest, ANumberTakenAfterAGiveBackIsANewOneWaiting) {
    const auto take = [&] { return post("/queue/queue/req/", "sid=1001&m=13800138000&p=2&")["result"]["msg"].stringValue(); };
    const auto mine = [&] {
        std::vector<std::string> numbers;
        const Value queues = post("/queue/queue/user/", "m=13800138000&")["result"]["queues"];
        for (NSUInteger i = 0; i < queues.count(); ++i)
            numbers.push_back(queues[i]["num"].stringValue() + " " + queues[i]["orderid"].stringValue() + " " +
                              queues[i]["serialid"].stringValue() + " " + queues[i]["state"].description());
        return numbers;
    };
    const std::vector<std::string> atFirst = {"A018 Q20170518001 S88001 1", "B052 Q20170517009 S77120 7",
                                              "C006 Q20170510021 S60311 4"};
    EXPECT_NE(take().find("A018"), std::string::npos);
    EXPECT_NE(take().find("A018"), std::string::npos) << "the member still holds it";
    ASSERT_EQ(mine(), atFirst);

    post("/queue/queue/cancel/", "orderied=Q20170518001&serialid=S88001&");
    const std::string taken = take();
    EXPECT_NE(taken.find("A019"), std::string::npos) << taken;
    EXPECT_EQ(taken.find("A018"), std::string::npos) << taken;
    EXPECT_EQ(take(), taken);
    EXPECT_EQ(mine(), (std::vector<std::string>{"A019 Q20170518002 S88002 1", "A018 Q20170518001 S88001 7",
                                                "B052 Q20170517009 S77120 7", "C006 Q20170510021 S60311 4"}));
    const Value fresh = post("/queue/queue/user/", "m=13800138000&")["result"]["queues"][0];
    EXPECT_EQ(fresh["sname"].stringValue(), "Waiting");
    EXPECT_GT(fresh["wait"].integerValue(), 0);

    // The new number given back in its turn; the next take is newer still.
    post("/queue/queue/cancel/", "orderied=Q20170518002&serialid=S88002&");
    EXPECT_NE(take().find("A020"), std::string::npos);
    const std::vector<std::string> after = mine();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0], "A020 Q20170518003 S88003 1");
    EXPECT_EQ(after[1], "A019 Q20170518002 S88002 7");

    // A new start forgets the numbers taken and given back.
    service.stop();
    ASSERT_TRUE(service.start(error)) << error;
    EXPECT_EQ(mine(), atFirst);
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
    // A merchant without a page of its own, or a storeId that is no merchant's, gets the page of a shop
    // without an introduction, never another merchant's page or a file outside the pages.
    for (const char* none : {"/bbc/app.html?storeId=0", "/bbc/app.html", "/bbc/app.html?storeId=..%2Froutes"}) {
        const auto page = client.Get(none);
        ASSERT_TRUE(page && page->status == 200) << none;
        EXPECT_NE(page->body.find("店铺介绍"), std::string::npos) << none;
    }
}
