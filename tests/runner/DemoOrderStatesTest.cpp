/*
 * Checks that what a member does to an order over HTTP shows in every later answer of the demo
 * service. Requests are sealed with the service's public key and sent to 127.0.0.1. One group of
 * tests runs over a small set of orders written here, the others over the repository's demo data.
 * Changes to orders live in the running service and are gone after stop and start, which the tests
 * use to get back to the starting state.
 */
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/Value.h"
#include "tests/runner/DemoServiceFixture.h"
#include "tests/support/TestHome.h"
#include "tools/demo_service/DemoService.h"
#include "tools/service_stand_in/StandInCrypto.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The id goes into the JSON as it is given, so a caller chooses between a number (880001) and a
// quoted text ("880002"). The order number is D plus the number, and its sub-order adds -1, as in
// D880001-1.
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
        // The detail routes share one path and are told apart by the order_id parameter; pay and
        // list each have a single reply file, whatever the parameters.
        writeFile(demo / "routes.json", R"({"replies": [
            {"path": "/v2.1/plumora/order/pay", "file": "replies/pay.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880001"}, "file": "replies/d1.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880002"}, "file": "replies/d2.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880003"}, "file": "replies/d3.json"},
            {"path": "/v2.1/plumora/order/detail", "parameters": {"order_id": "880004"}, "file": "replies/d4.json"},
            {"path": "/v2.1/plumora/order/list", "file": "replies/list.json"}]})");
        writeFile(demo / "replies/pay.json", R"({"code":200,"result":{"traceid":"T1"}})");
        writeFile(demo / "replies/d1.json", detailReply("880001", "880001", 1));
        // This order's id is a text here but a number in the list, so the tests also cover finding
        // one order under both forms.
        writeFile(demo / "replies/d2.json", detailReply("\"880002\"", "880002", 1));
        writeFile(demo / "replies/d3.json", detailReply("880003", "880003", 1));
        writeFile(demo / "replies/d4.json", detailReply("880004", "880004", 6));
        writeFile(demo / "replies/list.json",
                  R"({"code":200,"orders":[{"order_id":880001,"order_status":1},{"order_id":880002,"order_status":1},)"
                  R"({"order_id":880003,"order_status":1},{"order_id":880004,"order_status":6}]})");
        service = std::make_unique<DemoService>(DemoService::Options{demo.string(), home.path() + "/data", 0});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test talks to a
        // service that did not start.
        ASSERT_TRUE(service->start(error)) << error;
    }

    // Seals the parameters for this service, posts them with the key and nonce in the headers that
    // go with the sealed body, and parses the answer. No answer, or an HTTP status other than 200,
    // gives an empty Value, so the caller's expectation fails rather than the call itself.
    Value post(const std::string& path, const std::string& parameterText) const {
        const auto sealed = StandInCrypto::seal(parameterText, service->publicKeyHex());
        httplib::Client client("127.0.0.1", service->port());
        // A service that never answers fails the test after five seconds and does not hang it.
        client.set_read_timeout(5, 0);
        const auto result = client.Post("/v2.1/plumora/" + path,
                                        httplib::Headers{{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}},
                                        sealed.body, "");
        return result && result->status == 200 ? KZLibraries::jsonObject(result->body) : Value();
    }
    NSInteger detailStatus(const std::string& id) const {
        return post("order/detail", "user_id=42&order_id=" + id)["order"]["order_status"].integerValue();
    }
    // The states come in the order of list.json, so position 0 is 880001 and position 3 is 880004.
    std::vector<NSInteger> listStatuses() const {
        std::vector<NSInteger> statuses;
        const Value orders = post("order/list", "user_id=42&order_status=0")["orders"];
        for (NSUInteger i = 0; i < orders.count(); ++i) statuses.push_back(orders[i]["order_status"].integerValue());
        return statuses;
    }

    TestHome home;
    // Declared after home, so it is destroyed first, while the home with its demo and data folders
    // still exists.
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
    // Only the first entry has gone from 1 to 2; the list and the detail come from separate files,
    // yet both show the payment.
    EXPECT_EQ(listStatuses(), (std::vector<NSInteger>{2, 1, 1, 6}));

    // Several orders of the list together, by their ids; an order already past payment keeps its state.
    post("order/pay", "user_id=42&pay_way=1&order_type=0&is_batch=1&order_no=880002_880004");
    // A batch joins plain order ids with underscores, without the D of an order number:
    // 880002_880004.
    EXPECT_EQ(detailStatus("880002"), 2);
    EXPECT_EQ(detailStatus("880004"), 6);
    EXPECT_EQ(listStatuses(), (std::vector<NSInteger>{2, 2, 1, 6}));

    // A sub-order pays its own order only; numbers the demo does not know pay nothing.
    post("order/pay", "user_id=42&pay_way=3&order_type=0&is_batch=0&order_no=D880002&sub_order_no=D880003-1");
    post("order/pay", "user_id=42&pay_way=3&order_type=0&is_batch=0&order_no=D999");
    // D880002 was already paid, so the one change is the third entry, from 1 to 2, brought about
    // by D880003-1.
    EXPECT_EQ(listStatuses(), (std::vector<NSInteger>{2, 2, 2, 6}));

    // A new start forgets every payment.
    service->stop();
    // The same object starts again over the same folders, so this also shows that payments are not
    // read back from the data folder.
    ASSERT_TRUE(service->start(error)) << error;
    EXPECT_EQ(detailStatus("880001"), 1);
}

// The repository's demo data: a payment's parameters for each way and the refund answers.
TEST(DemoPaymentData, EachPayWayHasItsParametersAndRefundsAreTaken) {
    // The demo data is the repository's own, while the service's data folder lies in a temporary
    // home.
    TestHome home;
    DemoService service({PLUMORA_DEMO_DIRECTORY, home.path() + "/data", 0});
    std::string error;
    ASSERT_TRUE(service.start(error)) << error;
    const auto post = [&](const std::string& path, const std::string& text) {
        const auto sealed = StandInCrypto::seal(text, service.publicKeyHex());
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(5, 0);
        const auto result = client.Post("/v2.1/plumora/" + path,
                                        httplib::Headers{{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}},
                                        sealed.body, "");
        return result && result->status == 200 ? KZLibraries::jsonObject(result->body) : Value();
    };
    // For each pay_way, the keys its "result" must hold with a text that is not empty.
    const std::pair<const char*, std::vector<const char*>> ways[] = {
        {"1", {"partnerid", "prepayid", "noncestr", "timestamp", "package", "app_signature"}},
        {"2", {"partner", "seller_id", "out_trade_no", "subject", "notify_url", "amount", "split_fund_info", "currency"}},
        {"3", {"traceid"}},
    };
    for (const auto& [way, keys] : ways) {
        // The same order is paid in all three ways, so the second and third payments meet an order
        // already paid and still get code 200 with their parameters.
        const Value reply = post("order/pay", std::string("user_id=42&pay_way=") + way + "&order_no=D880001");
        EXPECT_EQ(reply["code"].integerValue(), 200) << way;
        for (const char* key : keys) EXPECT_FALSE(reply["result"][key].stringValue().empty()) << way << " " << key;
    }
    // The expected address is built from the running service's baseURL(), so the reply has to name
    // the service that gave it.
    EXPECT_EQ(post("order/pay", "user_id=42&pay_way=2")["result"]["notify_url"].stringValue(),
              service.baseURL() + "/alipay/notify");
    for (const char* path : {"order/return_apply", "coupon_order/refund_apply"}) {
        EXPECT_EQ(post(path, "user_id=42&order_id=880007&return_type=1")["code"].integerValue(), 200) << path;
    }
}

// The member's orders over the repository's demo data, as the order lists, the order detail and the
// account tab's order counts read them.
class DemoOrderStatesTest : public DemoServiceFixture {
protected:
    // The states of the lists (0 all orders … 4 refunds) that show the order, each with the state the
    // order shows there, page after page as the list loads them.
    std::vector<std::string> listsShowing(const std::string& orderId) const {
        // Each entry is "list:state", in rising order of list: a refunded order gives "0:4" and
        // "4:4", a deleted one gives nothing. An order listed twice would appear twice and fail
        // the comparison.
        std::vector<std::string> shown;
        for (int state = 0; state <= 4; ++state) {
            for (const Value& order : listed(state))
                if (order["order_id"].stringValue() == orderId)
                    shown.push_back(std::to_string(state) + ":" + order["order_status"].stringValue());
        }
        return shown;
    }
    // Collects a whole list, ten orders a page, until has_next is 0.
    std::vector<Value> listed(int state) const {
        std::vector<Value> orders;
        for (int page = 0;; ++page) {
            const Value reply = request("order/list", "order_status=" + std::to_string(state) + "&page_index=" +
                                                          std::to_string(page) + "&page_size=10");
            for (const Value& order : reply["order"].isArray() ? reply["order"].allValues() : std::vector<Value>())
                orders.push_back(order);
            // Tested after the page's orders are added, so the last page counts too. The page
            // limit ends the loop after page 6 even if has_next never becomes 0.
            if (reply["pagination"]["has_next"].integerValue() == 0 || page > 5) return orders;
        }
    }
    // The account tab's badges, "To pay,To ship,To receive,Refunds", and the lengths of those lists.
    std::string counts() const {
        const Value stat = request("order/status_stat", "")["stat"];
        return stat["1"].stringValue() + "," + stat["2"].stringValue() + "," + stat["3"].stringValue() + "," + stat["4"].stringValue();
    }
    // Written in the same form as counts(), so one expected text serves for both.
    std::string listLengths() const {
        return std::to_string(listed(1).size()) + "," + std::to_string(listed(2).size()) + "," + std::to_string(listed(3).size()) +
               "," + std::to_string(listed(4).size());
    }
};

// What the member does to an order shows in its detail and in every list, and the account tab counts
// the orders as the lists show them; an action the order's state does not allow changes nothing.
TEST_F(DemoOrderStatesTest, AnOrderReadsAsTheMemberLeftItEverywhere) {
    struct Road {
        const char* name;
        std::vector<std::pair<const char*, const char*>> steps;   // path, order id
        // The code of the last step only; with no steps it is the 200 that reply starts with.
        NSInteger lastCode;
        // The order looked at afterwards, which need not be the one acted on: the last road
        // cancels 990001 and checks that 880001 is unchanged.
        const char* orderId;
        NSInteger detailStatus;                                   // 0: the detail is refused
        std::vector<std::string> lists;
        const char* counts;
    };
    // Untouched, the data counts 3,3,1,1. Paying 880002 moves one order from the first number to
    // the second, 2,4,1,1. Cancelled (5) and received (6) orders show only in list 0, so they
    // leave a badge without adding to another.
    const Road roads[] = {
        {"nothing done", {}, 200, "880001", 1, {"0:1", "1:1"}, "3,3,1,1"},
        {"cancelled while waiting for payment", {{"order/cancel", "880001"}}, 200, "880001", 5, {"0:5"}, "2,3,1,1"},
        {"paid", {{"order/pay", "880002"}}, 200, "880002", 2, {"0:2", "2:2"}, "2,4,1,1"},
        {"a refund of a completed order", {{"order/return_apply", "880007"}}, 200, "880007", 4, {"0:4", "4:4"}, "3,3,1,2"},
        {"a refund before delivery", {{"order/return_apply", "880003"}}, 200, "880003", 4, {"0:4", "4:4"}, "3,2,1,2"},
        {"receipt confirmed", {{"order/confirm_receipt", "880004"}}, 200, "880004", 6, {"0:6"}, "3,3,0,1"},
        {"a closed order deleted", {{"order/delete", "880006"}}, 200, "880006", 0, {}, "3,3,1,1"},
        {"paid, then refunded", {{"order/pay", "880008"}, {"order/return_apply", "880008"}}, 200, "880008", 4, {"0:4", "4:4"},
         "2,3,1,2"},
        {"a paid order cancelled", {{"order/cancel", "880003"}}, 400, "880003", 2, {"0:2", "2:2"}, "3,3,1,1"},
        {"cancelled twice", {{"order/cancel", "880002"}, {"order/cancel", "880002"}}, 400, "880002", 5, {"0:5"}, "2,3,1,1"},
        {"a refund asked again", {{"order/return_apply", "880005"}}, 400, "880005", 4, {"0:4", "4:4"}, "3,3,1,1"},
        {"a refund before payment", {{"order/return_apply", "880001"}}, 400, "880001", 1, {"0:1", "1:1"}, "3,3,1,1"},
        {"an order waiting for payment deleted", {{"order/delete", "880001"}}, 400, "880001", 1, {"0:1", "1:1"}, "3,3,1,1"},
        {"an order the demo does not know", {{"order/cancel", "990001"}}, 404, "880001", 1, {"0:1", "1:1"}, "3,3,1,1"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Every road starts from the untouched demo data; without the restart the counts would
        // carry over the changes of the roads before.
        service.stop();
        ASSERT_TRUE(service.start(error)) << error;
        Value reply = Value::dictionary({{"code", 200}});
        for (const auto& [path, id] : road.steps) {
            // A payment names its order by number, D plus the id; the other actions name it by
            // order_id and share one parameter text.
            reply = std::string(path) == "order/pay"
                        ? request(path, std::string("pay_way=2&order_type=0&is_batch=0&is_hwht=0&order_no=D") + id)
                        : request(path, std::string("order_id=") + id + "&return_type=1&content=");
        }
        EXPECT_EQ(reply["code"].integerValue(), road.lastCode) << reply["message"].stringValue();
        // A refused action has to say why.
        if (road.lastCode != 200) {
            EXPECT_FALSE(reply["message"].stringValue().empty());
        }
        // Read after a refusal too, to show that the refused action left the order as it was.
        const Value detail = request("order/detail", std::string("order_id=") + road.orderId);
        EXPECT_EQ(detail["code"].integerValue(), road.detailStatus ? 200 : 404);
        // For a deleted order the reply is expected to hold no state, which reads as 0 and so
        // matches the road's 0.
        EXPECT_EQ(detail["order"]["order_status"].integerValue(), road.detailStatus);
        EXPECT_EQ(listsShowing(road.orderId), road.lists);
        EXPECT_EQ(counts(), road.counts);
        EXPECT_EQ(listLengths(), road.counts) << "the badges count what the lists show";
    }
}

}  // namespace
