/*
 * Checks that a payment posted to the demo service changes the state its later order replies
 * report, and that the repository's demo data answers payments and refunds. Each request text is
 * sealed with the running service's public key and posted over loopback HTTP, and the JSON that
 * comes back is read as a Value. In the fixture's test the payments add up from one post to the
 * next, so the order of its steps matters until a restart clears them. The second test runs a
 * service of its own over the repository's data and looks only at replies.
 */
#include "tools/demo_service/DemoPayments.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestHome.h"
#include "tools/demo_service/DemoService.h"
#include "tools/service_stand_in/StandInCrypto.h"

namespace {

// An output stream does not create folders, so the parents are made first. The stream is a
// temporary, closed at the end of its statement, so the text is on disk before the service starts.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The id goes in without quotes, so the caller picks its JSON type: 880001 makes a number,
// "\"880002\"" a string. The number 880001 becomes the order number D880001 and the sub-order
// number D880001-1, the forms the payment requests use.
std::string detailReply(const std::string& id, const std::string& number, int status) {
    return R"({"code":200,"order":{"order_id":)" + id + R"(,"order_no":"D)" + number + R"(","sub_order_no":"D)" + number +
           R"(-1","order_status":)" + std::to_string(status) + "}}";
}

// The demo service over demo data of the test's own: three orders waiting for payment and one
// already delivered, their details and a list of them.
class DemoPaymentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path demo = home.path() + "/demo";
        // The detail routes share one path and differ by order_id. The pay route names no
        // parameters and has one fixed reply, so whether a payment took effect can be seen only in
        // the detail and list replies.
        writeFile(demo / "routes.json", R"({"replies": [
            {"path": "/v2.1/plumora/order/pay", "file": "replies/pay.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880001"}, "file": "replies/d1.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880002"}, "file": "replies/d2.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880003"}, "file": "replies/d3.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880004"}, "file": "replies/d4.json"},
            {"path": "/v2.1/plumora/order/list", "file": "replies/list.json"}]})");
        writeFile(demo / "replies/pay.json", R"({"code":200,"result":{"traceid":"T1"}})");
        writeFile(demo / "replies/d1.json", detailReply("880001", "880001", 1));
        // The id is a string here but a number in the list, so this order covers both forms.
        writeFile(demo / "replies/d2.json", detailReply("\"880002\"", "880002", 1));
        writeFile(demo / "replies/d3.json", detailReply("880003", "880003", 1));
        writeFile(demo / "replies/d4.json", detailReply("880004", "880004", 6));
        writeFile(demo / "replies/list.json",
                  R"({"code":200,"orders":[{"order_id":880001,"order_status":1},{"order_id":880002,"order_status":1},)"
                  R"({"order_id":880003,"order_status":1},{"order_id":880004,"order_status":6}]})");
        // Built here rather than with the fixture, because the data files have to be written
        // first.
        service = std::make_unique<DemoService>(DemoService::Options{demo.string(), home.path() + "/data", 0});
        ASSERT_TRUE(service->start(error)) << error;
    }

    // Key and port are asked of the service at each call, so this keeps working after a restart.
    // No answer, or a status other than 200, gives an empty Value; callers that drop the reply
    // depend on the status reads that follow.
    Value post(const std::string& path, const std::string& parameterText) const {
        const auto sealed = StandInCrypto::seal(parameterText, service->publicKeyHex());
        httplib::Client client("127.0.0.1", service->port());
        client.set_read_timeout(5, 0);
        const auto result = client.Post("/v2.1/plumora/" + path,
                                        httplib::Headers{{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}},
                                        sealed.body, "");
        return result && result->status == 200 ? KZLibraries::jsonObject(result->body) : Value();
    }
    NSInteger detailStatus(const std::string& id) const {
        return post("order/detail", "user_id=42&order_id=" + id)["order"]["order_status"].integerValue();
    }
    // Statuses come in the order of the list reply, so index 0 is order 880001 and index 3 is
    // 880004.
    std::vector<NSInteger> listStatuses() const {
        std::vector<NSInteger> statuses;
        const Value orders = post("order/list", "user_id=42&order_status=0")["orders"];
        for (NSUInteger i = 0; i < orders.count(); ++i) statuses.push_back(orders[i]["order_status"].integerValue());
        return statuses;
    }

    // Members are destroyed in reverse order, so the service, whose folders lie under this path,
    // goes before it.
    TestHome home;
    std::unique_ptr<DemoService> service;
    std::string error;
};

TEST_F(DemoPaymentsTest, AnOrderPaidReadsAsPaidFromThenOn) {
    EXPECT_EQ(detailStatus("880001"), 1);
    EXPECT_EQ(post("order/pay", "user_id=42&pay_way=2&order_type=0&is_batch=0&order_no=D880001&sub_order_no=D880001-1")["result"]
                  ["traceid"]
                      .stringValue(),
              "T1");
    EXPECT_EQ(detailStatus("880001"), 2);
    EXPECT_EQ(detailStatus("880002"), 1);
    EXPECT_EQ(listStatuses(), (std::vector<NSInteger>{2, 1, 1, 6}));

    // Several orders of the list together, by their ids; an order already past payment keeps its state.
    post("order/pay", "user_id=42&pay_way=1&order_type=0&is_batch=1&order_no=880002_880004");
    // The batch joins plain ids with an underscore, without the D of the order numbers. Of
    // 880002_880004 the first goes from 1 to 2 and the second stays at 6.
    EXPECT_EQ(detailStatus("880002"), 2);
    EXPECT_EQ(detailStatus("880004"), 6);
    EXPECT_EQ(listStatuses(), (std::vector<NSInteger>{2, 2, 1, 6}));

    // A sub-order pays its own order only; numbers the demo does not know pay nothing.
    post("order/pay", "user_id=42&pay_way=3&order_type=0&is_batch=0&order_no=D880002&sub_order_no=D880003-1");
    post("order/pay", "user_id=42&pay_way=3&order_type=0&is_batch=0&order_no=D999");
    // With both numbers given, the sub-order decides: D880003-1 takes the third status from 1 to
    // 2, though order_no named D880002.
    EXPECT_EQ(listStatuses(), (std::vector<NSInteger>{2, 2, 2, 6}));

    // A new start forgets every payment.
    service->stop();
    ASSERT_TRUE(service->start(error)) << error;
    EXPECT_EQ(detailStatus("880001"), 1);
}

// The repository's demo data: a payment's parameters for each way and the refund answers.
TEST(DemoPaymentData, EachPayWayHasItsParametersAndRefundsAreTaken) {
    TestHome home;
    DemoService service({PLUMORA_DEMO_DIRECTORY, home.path() + "/data", 0});
    std::string error;
    ASSERT_TRUE(service.start(error)) << error;
    // Does what the fixture's post does, for a test that has no fixture.
    const auto post = [&](const std::string& path, const std::string& text) {
        const auto sealed = StandInCrypto::seal(text, service.publicKeyHex());
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(5, 0);
        const auto result = client.Post("/v2.1/plumora/" + path,
                                        httplib::Headers{{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}},
                                        sealed.body, "");
        return result && result->status == 200 ? KZLibraries::jsonObject(result->body) : Value();
    };
    // Each pay_way value with the keys its result must fill; an empty text counts as missing.
    const std::pair<const char*, std::vector<const char*>> ways[] = {
        {"1", {"partnerid", "prepayid", "noncestr", "timestamp", "package", "app_signature"}},
        {"2", {"partner", "seller_id", "out_trade_no", "subject", "notify_url", "amount", "split_fund_info", "currency"}},
        {"3", {"traceid"}},
    };
    for (const auto& [way, keys] : ways) {
        const Value reply = post("order/pay", std::string("user_id=42&pay_way=") + way + "&order_no=D880001");
        EXPECT_EQ(reply["code"].integerValue(), 200) << way;
        for (const char* key : keys) EXPECT_FALSE(reply["result"][key].stringValue().empty()) << way << " " << key;
    }
    // The expected address is put together at run time, since it must lead back to the service now
    // running.
    EXPECT_EQ(post("order/pay", "user_id=42&pay_way=2")["result"]["notify_url"].stringValue(),
              service.baseURL() + "/alipay/notify");
    for (const char* path : {"order/return_apply", "coupon_order/refund_apply"}) {
        EXPECT_EQ(post(path, "user_id=42&order_id=880006&return_type=1")["code"].integerValue(), 200) << path;
    }
}

}  // namespace
