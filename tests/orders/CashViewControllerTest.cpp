#include "orders/CashViewController_iPhone.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "coupons/CouponNotificationNames.h"
#include "home/CountdownView_iPhone.h"
#include "orders/CashOrderTableViewCell_iPhone.h"
#include "orders/CashOrdersViewController_iPhone.h"
#include "orders/CashTableViewCell_iPhone.h"
#include "orders/ClientPaidOrders.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "orders/OrderSummaryTableViewCell_iPhone.h"
#include "orders/OrdersViewController_iPhone.h"
#include "orders/PaymentSucceedViewController_iPhone.h"
#include "orders/RSADataSigner.h"
#include "common/ScreenMaker.h"
#include "common/WebViewController_iPhone.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/clients/LocalAlipay.h"
#include "platform/clients/LocalUnionPay.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/PayReq.h"
#include "platform/clients/PayResp.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIWebView.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/PaymentFixture.h"

namespace {

Value alipayParameters() {
    return Value::dictionary({{"partner", Value("2088101122136241")},
                              {"seller_id", Value("pay@molvane.example")},
                              {"out_trade_no", Value("T20160510001")},
                              {"subject", Value("Two goods")},
                              {"body", Value("Tea and cups")},
                              {"notify_url", Value("http://api.molvanecn.example/alipay/notify")},
                              {"amount", Value(12.5)}});
}

Value weChatParameters() {
    return Value::dictionary({{"partnerid", Value("1900000109")},
                              {"prepayid", Value("wx201605101234")},
                              {"noncestr", Value("5K8264ILTKCH16CQ2502SI8ZNMTM67VS")},
                              {"timestamp", Value(1462860000)},
                              {"package", Value("Sign=WXPay")},
                              {"app_signature", Value("C380BEC2BFD727A4B6845133519F3AD6")}});
}

Value payReply(const Value& result) {
    return Value::dictionary({{"code", Value(200)}, {"result", result}});
}

std::string jsonOf(const Value& value) { return KZLibraries::jsonString(value).value_or(""); }

// The part of a signed order string before its signature, and the signature's bytes.
struct SignedOrder {
    std::string order;
    NSData signature;
};

SignedOrder splitSigned(const std::string& signedOrder) {
    const std::string marker = "&sign=\"";
    const size_t at = signedOrder.find(marker);
    if (at == std::string::npos) return {};
    const size_t end = signedOrder.find('"', at + marker.size());
    const std::string encoded = signedOrder.substr(at + marker.size(), end - at - marker.size());
    return {signedOrder.substr(0, at),
            KZLibraries::dataWithBase64EncodedString(KZLibraries::stringURIDecoding(encoded).value_or(""))};
}

class CashierTest : public PaymentFixture {
protected:
    std::shared_ptr<CashViewController_iPhone> openCashier(bool overseas = false, NSInteger orderType = 0) {
        auto cashier = make<CashViewController_iPhone>();
        cashier->setOrderId("2016051012345");
        cashier->setSubOrderId("S-1");
        cashier->setTotalAmount(MoneyAmount::fromText("1234.5"));
        cashier->setIsOverSeasOrder(overseas);
        cashier->setOrderType(orderType);
        cashier->setIsBatch(0);
        cashier->setOrderIds({"9001"});
        push(cashier);
        return cashier;
    }

    void answerPay(const Value& result) {
        const std::string body = jsonOf(payReply(result));
        standIn.on("order/pay", [body](const StandInRequest&) { return Reply::json(body); });
    }
    // order/detail answers each order with the next status of its list, the last one from then on;
    // an order of `fixed` always with its own. Payable as it stands, with the deadline when one is set.
    void answerStatuses(std::vector<NSInteger> statuses, std::map<std::string, NSInteger> fixed = {}) {
        auto remaining = std::make_shared<std::vector<NSInteger>>(std::move(statuses));
        const std::string deadline = paymentDeadline;
        standIn.on("order/detail", [remaining, fixed, deadline](const StandInRequest& r) {
            const auto own = fixed.find(r.parameters["order_id"]);
            const NSInteger status = own != fixed.end() ? own->second : remaining->front();
            if (own == fixed.end() && remaining->size() > 1) remaining->erase(remaining->begin());
            const Value order = orderRecord(r.parameters["order_id"], status, deadline);
            return Reply::json(jsonOf(Value::dictionary({{"code", Value(200)}, {"order", order}})));
        });
    }
    static Value orderRecord(const std::string& orderId, NSInteger status, const std::string& deadline) {
        Value order = Value::mutableDictionary({{"order_id", Value(orderId)},
                                                {"order_no", Value("NO-" + orderId)},
                                                {"sub_order_no", Value("S-" + orderId)},
                                                {"order_status", Value(status)},
                                                {"over_delivery_time", Value(1)}});
        if (!deadline.empty()) order.setObject(Value(deadline), "end_payment_time");
        return order;
    }

    bool tapRow(const std::shared_ptr<CashViewController_iPhone>& cashier, NSInteger row) {
        const auto cell = cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        return cell && driver.tap(cell);
    }
    // Pays through the first way, then lets every round of asking the service pass.
    bool payAndWaitOutEveryRound(const std::shared_ptr<CashViewController_iPhone>& cashier) {
        if (!tapRow(cashier, 1)) return false;
        settle();
        for (int round = 1; round < 3; ++round) {
            driver.pump(2.0);
            settle();
        }
        return true;
    }
    std::vector<std::string> rowTitles(const std::shared_ptr<CashViewController_iPhone>& cashier) {
        std::vector<std::string> titles;
        for (NSInteger row = 0; row < cashier->tableView()->numberOfRowsInSection(0); ++row) {
            const auto cell = std::dynamic_pointer_cast<CashTableViewCell_iPhone>(
                cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
            titles.push_back(cell ? cell->titleLabel()->text() : "?");
        }
        return titles;
    }
    bool successPageShown() const {
        return std::dynamic_pointer_cast<PaymentSucceedViewController_iPhone>(navigation->topViewController()) != nullptr;
    }
    // Pushes the screen, runs what it asks for, tells what `look` sees of it, and takes it off again.
    template <class T>
    bool lookAt(const std::shared_ptr<T>& screen, const std::function<bool(const std::shared_ptr<T>&)>& look) {
        push(screen);
        settle();
        const bool seen = look(screen);
        navigation->popToRootViewControllerAnimated(false);
        driver.pump(0.5);
        return seen;
    }

    // "yyyy-MM-dd HH:mm:ss" of the orders' deadline; none when empty.
    std::string paymentDeadline;
};

// Ways and requests

TEST_F(CashierTest, TheRowsFollowWeChatAndEachSendsItsPayWay) {
    struct Case {
        bool installed;
        bool supportsApi;
        std::vector<std::string> titles;
        std::vector<std::string> payWays;   // sent for row 0, 1, …
    };
    const Case cases[] = {
        {true, true, {localized("PayWithWechat"), localized("PayWithAlipay"), localized("PayWithUnionpay")}, {"1", "2", "3"}},
        {false, true, {localized("PayWithAlipay"), localized("PayWithUnionpay")}, {"2", "3"}},
        {true, false, {localized("PayWithAlipay"), localized("PayWithUnionpay")}, {"2", "3"}},
    };
    standIn.on("order/pay", [](const StandInRequest&) { return Reply::json(R"({"code":500,"message":"Too busy"})"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "installed " << c.installed << ", supports " << c.supportsApi);
        LocalWeChat::setInstalled(c.installed);
        LocalWeChat::setSupportsApi(c.supportsApi);
        const auto cashier = openCashier();
        EXPECT_EQ(rowTitles(cashier), c.titles);
        for (size_t row = 0; row < c.payWays.size(); ++row) {
            standIn.clearRequests();
            ASSERT_TRUE(tapRow(cashier, static_cast<NSInteger>(row)));
            settle();
            const auto sent = standIn.requestsTo("order/pay");
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].parameters["pay_way"], c.payWays[row]);
            EXPECT_EQ(sent[0].parameterText,
                      "user_id=42&access_token=token-42&pay_way=" + c.payWays[row] +
                          "&order_type=0&is_batch=0&order_no=2016051012345&sub_order_no=S-1&is_hwht=0");
            // A refusal shows the server's words and keeps the cashier.
            EXPECT_EQ(tipText(), "Too busy");
            EXPECT_EQ(navigation->topViewController(), cashier);
            EXPECT_EQ(cashier->currentSelectedIndex(), static_cast<NSInteger>(row));
        }
        navigation->popToRootViewControllerAnimated(false);
    }
    EXPECT_TRUE(LocalAlipay::payments().empty());
    EXPECT_TRUE(LocalUnionPay::payments().empty());
    EXPECT_TRUE(LocalWeChat::sentRequests().empty());
    EXPECT_FALSE(ignoring());
}

TEST_F(CashierTest, AnOverseasOrderPaysOnlyWithAlipay) {
    const auto cashier = openCashier(true);
    const auto describe = [&](NSInteger row) {
        return std::dynamic_pointer_cast<CashTableViewCell_iPhone>(
                   cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)))
            ->descLabel()
            ->text();
    };
    EXPECT_EQ(describe(0), localized("ComingSoon"));
    EXPECT_EQ(describe(1), localized("PayWithAlipayDescription"));
    EXPECT_EQ(describe(2), localized("ComingSoon"));

    Value parameters = alipayParameters().mutableCopy();
    parameters.setObject(Value("[{transIn:2088111111,amount:12.50}]"), "split_fund_info");
    parameters.setObject(Value("HKD"), "currency");
    answerPay(parameters);
    for (NSInteger row : {0, 2}) {
        ASSERT_TRUE(tapRow(cashier, row));
        settle();
        EXPECT_EQ(tipText(), localized("OrderMustPayWithAlipay"));
        EXPECT_EQ(standIn.requestCount(), 0u);
    }
    LocalAlipay::setResultStatus("6001");
    ASSERT_TRUE(tapRow(cashier, 1));
    settle();
    ASSERT_EQ(standIn.requestsTo("order/pay").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("order/pay")[0].parameters["is_hwht"], "1");
    ASSERT_EQ(LocalAlipay::payments().size(), 1u);
    const SignedOrder paid = splitSigned(LocalAlipay::payments()[0].orderString);
    EXPECT_NE(paid.order.find("&rmb_fee=\"12.50\"&split_fund_info=\"[{transIn:2088111111,amount:12.50}]\""
                              "&currency=\"HKD\"&forex_biz=\"FP\"&product_code=\"NEW_WAP_OVERSEAS_SELLER\""),
              std::string::npos)
        << paid.order;
    EXPECT_EQ(paid.order.find("total_fee"), std::string::npos);
    EXPECT_TRUE(overseasKey().verifies(paid.order, paid.signature));
    EXPECT_FALSE(domesticKey().verifies(paid.order, paid.signature));
}

// The order string

TEST_F(CashierTest, TheOrderStringQuotesEachValueInItsPlace) {
    const std::string head =
        "partner=\"2088101122136241\"&seller_id=\"pay@molvane.example\"&out_trade_no=\"T20160510001\"";
    const std::string fixed = "&notify_url=\"http://api.molvanecn.example/alipay/notify\""
                              "&service=\"mobile.securitypay.pay\"&payment_type=\"1\"&_input_charset=\"utf-8\""
                              "&it_b_pay=\"30m\"&return_url=\"m.alipay.com\"";
    struct Case {
        const char* name;
        std::function<void(Value&)> change;
        std::string middle;   // subject and body
        std::string fee;
    };
    const Case cases[] = {
        {"as given", [](Value&) {}, "&subject=\"Two goods\"&body=\"Tea and cups\"", "12.50"},
        {"empty body", [](Value& p) { p.setObject(Value(""), "body"); }, "&subject=\"Two goods\"&body=\"Two goods\"", "12.50"},
        {"no body", [](Value& p) { p.removeObjectForKey("body"); }, "&subject=\"Two goods\"&body=\"Two goods\"", "12.50"},
        {"no amount", [](Value& p) { p.removeObjectForKey("amount"); }, "&subject=\"Two goods\"&body=\"Tea and cups\"", "0.00"},
        {"large amount", [](Value& p) { p.setObject(Value(12345678.91), "amount"); },
         "&subject=\"Two goods\"&body=\"Tea and cups\"", "12345678.91"},
        {"amount as text", [](Value& p) { p.setObject(Value("0.125"), "amount"); },
         "&subject=\"Two goods\"&body=\"Tea and cups\"", "0.13"},
        // Names of goods stay payable: a quote becomes the full-width one, control characters go.
        {"quotes in the names",
         [](Value& p) {
             p.setObject(Value("27\" 显示器"), "subject");
             p.setObject(Value("他说\"好\""), "body");
         },
         "&subject=\"27＂ 显示器\"&body=\"他说＂好＂\"", "12.50"},
        {"control characters in the names",
         [](Value& p) {
             p.setObject(Value("Two\ngoods\x7f"), "subject");
             p.setObject(Value("\t\r\n"), "body");
         },
         "&subject=\"Twogoods\"&body=\"Twogoods\"", "12.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value parameters = alipayParameters().mutableCopy();
        c.change(parameters);
        EXPECT_EQ(CashViewController_iPhone::unsignedAlipayOrderString(parameters, false),
                  head + c.middle + fixed + "&total_fee=\"" + c.fee + "\"");
        EXPECT_TRUE(CashViewController_iPhone::alipayOrderString(parameters, false)) << "signed, so payable";
    }

    // Any other value that could close its quotes or end the line makes no string: it would rewrite
    // the order.
    for (const char* key : {"partner", "seller_id", "out_trade_no", "notify_url", "split_fund_info", "currency"}) {
        for (const char* value : {"x\"&total_fee=\"0.01", "two\nlines", "tab\there", "del\x7f"}) {
            SCOPED_TRACE(testing::Message() << key << " = " << value);
            Value parameters = alipayParameters().mutableCopy();
            parameters.setObject(Value(value), key);
            EXPECT_FALSE(CashViewController_iPhone::unsignedAlipayOrderString(parameters, true));
            EXPECT_FALSE(CashViewController_iPhone::alipayOrderString(parameters, true));
        }
    }
    // Text that is only unusual passes as it is.
    Value parameters = alipayParameters().mutableCopy();
    parameters.setObject(Value("Tea & cups = 100% 'fine'"), "body");
    EXPECT_NE(CashViewController_iPhone::unsignedAlipayOrderString(parameters, false)->find("&body=\"Tea & cups = 100% 'fine'\""),
              std::string::npos);
}

TEST_F(CashierTest, TheSignatureIsTheSettingsKeysAndNoKeyIsWrittenAnywhere) {
    for (const bool overseas : {false, true}) {
        SCOPED_TRACE(overseas ? "overseas" : "domestic");
        const auto signedOrder = CashViewController_iPhone::alipayOrderString(alipayParameters(), overseas);
        ASSERT_TRUE(signedOrder);
        const auto order = CashViewController_iPhone::unsignedAlipayOrderString(alipayParameters(), overseas);
        EXPECT_EQ(signedOrder->substr(signedOrder->size() - 16), "&sign_type=\"RSA\"");
        const SignedOrder parts = splitSigned(*signedOrder);
        EXPECT_EQ(parts.order, *order);
        EXPECT_EQ(parts.signature.size(), 128u);
        EXPECT_EQ((overseas ? overseasKey() : domesticKey()).verifies(*order, parts.signature), true);
        EXPECT_EQ((overseas ? domesticKey() : overseasKey()).verifies(*order, parts.signature), false);
        // The signature travels URL-escaped: no "+", "/" or "=" of Base64 is left bare.
        const std::string encoded = signedOrder->substr(order->size());
        EXPECT_EQ(encoded.find_first_of("+/", 0), std::string::npos) << encoded;
    }

    // Nothing under the home holds a key or a file of the old key name.
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        EXPECT_NE(entry.path().filename(), "AlixPay-RSAPrivateKey");
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream contents;
        contents << in.rdbuf();
        const std::string text = contents.str();
        EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find(domesticKey().settingText().substr(40, 60)), std::string::npos) << entry.path();
        EXPECT_EQ(text.find(overseasKey().settingText().substr(40, 60)), std::string::npos) << entry.path();
    }

    // A key that does not read signs nothing.
    for (const char* broken : {"", "not a key", "MIIBOgIBAAJBAKj34GkxFhD90vcNLYLInFEX6Ppy1tPf9Cnzj4p4WGeKLs1Pt8Qu"}) {
        Settings::shared().set("alipay_private_key_domestic", Value(broken));
        EXPECT_FALSE(CashViewController_iPhone::alipayOrderString(alipayParameters(), false)) << broken;
        EXPECT_FALSE(RSADataSigner(broken).signString("text")) << broken;
    }
    EXPECT_EQ(RSADataSigner().formatPrivateKey(std::string(80, 'A') + "\r\n" + "BB"),
              "-----BEGIN PRIVATE KEY-----\n" + std::string(79, 'A') + "\nABB\n-----END PRIVATE KEY-----\n");
}

TEST_F(CashierTest, AStringThatCannotBeMadeReachesAlipayEmptyAndCountsAsAFailure) {
    const auto cashier = openCashier();
    Value parameters = alipayParameters().mutableCopy();
    parameters.setObject(Value("x\"&total_fee=\"0.01"), "out_trade_no");
    answerPay(parameters);
    ASSERT_TRUE(tapRow(cashier, 1));
    settle();
    ASSERT_EQ(LocalAlipay::payments().size(), 1u);
    EXPECT_EQ(LocalAlipay::payments()[0].orderString, "");
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_FAILED"});
    EXPECT_EQ(navigation->topViewController(), cashier);
    EXPECT_TRUE(standIn.requestsTo("order/detail").empty());
}

// Results

TEST_F(CashierTest, APaymentTheServerConfirmsLeadsToTheSuccessPage) {
    const auto cashier = openCashier();
    answerPay(alipayParameters());
    answerStatuses({2});
    ASSERT_TRUE(tapRow(cashier, 1));
    settle();

    ASSERT_EQ(LocalAlipay::payments().size(), 1u);
    EXPECT_EQ(LocalAlipay::payments()[0].fromScheme, "molvane-plumora");
    const auto asked = standIn.requestsTo("order/detail");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].parameterText, "user_id=42&access_token=token-42&order_id=9001");
    ASSERT_TRUE(successPageShown());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);   // the success page took the cashier's place
    EXPECT_TRUE(navigation->topViewController()->hidesBottomBarWhenPushed());
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
    EXPECT_EQ(orderNotifications, 1);
    EXPECT_FALSE(ignoring());
}

TEST_F(CashierTest, ThePaymentCountsOnlyOnceEveryOrderReadsAsPaid) {
    struct Case {
        const char* name;
        std::vector<NSInteger> statuses;   // of every order, round by round
        std::vector<std::string> orderIds;
        size_t rounds;
        const char* detailOf;              // nullptr: paid, the success page; else the order whose detail opens
        std::map<std::string, NSInteger> fixed = {};
    };
    const Case cases[] = {
        {"paid at once", {3}, {"9001"}, 1, nullptr},
        {"paid in the second round", {1, 6}, {"9001"}, 2, nullptr},
        {"in refund counts as paid", {4}, {"9001"}, 1, nullptr},
        {"never paid", {1, 1, 1, 1}, {"9001"}, 3, "9001"},
        {"closed", {5}, {"9001"}, 3, "9001"},
        {"two orders", {2}, {"9001", "9002"}, 1, nullptr},
        {"the second of two never read as paid", {2}, {"9001", "9002"}, 3, "9002", {{"9002", 1}}},
        {"no order to ask about: the client's word", {2}, {}, 0, nullptr},
        {"only an empty id", {2}, {""}, 0, nullptr},
    };
    answerPay(alipayParameters());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalAnalytics::reset();
        // Each case pays its orders afresh: one not read as paid in an earlier case would be refused.
        ClientPaidOrders::resetForTesting();
        orderNotifications = 0;
        answerStatuses(c.statuses, c.fixed);
        const auto cashier = openCashier();
        cashier->setOrderIds(c.orderIds);
        standIn.clearRequests();
        ASSERT_TRUE(tapRow(cashier, 1));
        settle();
        // The client's word is recorded at once, whatever the server reads.
        EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
        std::string tip;
        for (size_t round = 1; round < 4; ++round) {
            if (tip.empty()) tip = tipText();
            driver.pump(2.0);
            settle();
        }
        const size_t asked = c.orderIds.size() == 1 && c.orderIds[0].empty() ? 0 : c.rounds * c.orderIds.size();
        EXPECT_EQ(standIn.requestsTo("order/detail").size(), asked);
        EXPECT_EQ(successPageShown(), c.detailOf == nullptr);
        EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
        EXPECT_EQ(orderNotifications, 1);
        if (c.detailOf) {
            // Not yet read as paid: said so, and the order's detail takes the cashier's place.
            EXPECT_EQ(tip, localized("PaymentBeingConfirmed"));
            const auto detail = std::dynamic_pointer_cast<RecordingLinkTarget>(navigation->topViewController());
            ASSERT_TRUE(detail);
            EXPECT_EQ(detail->received["setOrderId"].stringValue(), c.detailOf);
            EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
            EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the cashier left the stack";
        }
        EXPECT_FALSE(ignoring());
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(CashierTest, APaidOrderIsNeverOfferedAgainWhileTheServerIsAsked) {
    answerPay(alipayParameters());
    answerStatuses({1});
    const auto cashier = openCashier();
    ASSERT_TRUE(tapRow(cashier, 1));
    settle();
    ASSERT_TRUE(cashier->isConfirmingPayment());
    EXPECT_TRUE(cashier->isPaidByClient());
    // Between two rounds a tap on a way (the wait box aside) offers no payment.
    cashier->didSelectRowAtIndexPath(*cashier->tableView(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(tipText(), localized("OrderRepeatOperationTip"));
    settle();
    EXPECT_EQ(standIn.requestsTo("order/pay").size(), 1u);
    EXPECT_EQ(LocalAlipay::payments().size(), 1u);
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
}

TEST_F(CashierTest, OpenedFromTheOrdersDetailTheCashierGoesBackToItReadAfresh) {
    answerPay(alipayParameters());
    answerStatuses({1});
    auto detail = make<OrderDetailViewController_iPhone>();
    detail->setOrderId("9001");
    push(detail);
    settle();
    standIn.clearRequests();
    const auto cashier = openCashier();
    ASSERT_TRUE(payAndWaitOutEveryRound(cashier));
    settle(1.0);
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // The three rounds, then the detail reading the order afresh.
    EXPECT_EQ(standIn.requestsTo("order/detail").size(), 4u);
    EXPECT_EQ(tipText(), localized("PaymentBeingConfirmed"));
    // It still reads as waiting for payment: the detail says the payment is being confirmed where it
    // counted the time to pay, and offers no payment.
    EXPECT_FALSE(driver.find<UIButton>(ViewQuery::text(localized("Payment")).within(detail)));
    EXPECT_TRUE(driver.find<UIButton>(ViewQuery::text(localized("Cancel")).within(detail)));
    EXPECT_TRUE(driver.find(ViewQuery::text(localized("PaymentBeingConfirmed")).within(detail->tableView())));
    EXPECT_FALSE(driver.isOnScreen(detail->countdownView()));
}

TEST_F(CashierTest, AnOrderPaidButNotYetReadAsPaidIsOfferedNowhereUntilItsTimeToPayRunsOut) {
    const double now = clock->now();
    delegate->setTimeInterval(now);
    const NSDate deadline = NSDate::dateWithTimeIntervalSince1970(now + 600);
    paymentDeadline = KZLibraries::dateStringWithFormat(deadline, "yyyy-MM-dd HH:mm:ss").value_or("");
    answerPay(alipayParameters());
    answerStatuses({1});
    const auto cashier = openCashier();
    ASSERT_TRUE(payAndWaitOutEveryRound(cashier));
    ASSERT_EQ(tipText(), localized("PaymentBeingConfirmed"));
    navigation->popToRootViewControllerAnimated(false);
    driver.pump(0.5);
    // Payments tried below are cancelled in the client, so that none is recorded.
    LocalAlipay::setResultStatus("6001");

    const auto list = [this](const std::string& orderId) {
        const std::string page = jsonOf(Value::dictionary(
            {{"code", Value(200)}, {"order", Value::array({orderRecord(orderId, 1, paymentDeadline)})}}));
        standIn.on("order/list", [page](const StandInRequest&) { return Reply::json(page); });
        auto screen = make<OrdersViewController_iPhone>();
        screen->setState(1);
        return screen;
    };
    const auto rowOf = [](const std::shared_ptr<OrdersViewController_iPhone>& screen, NSInteger row) {
        return screen->tableView()->cellForRowAtIndexPath(NSIndexPath(row, 0));
    };
    struct Place {
        const char* name;
        std::function<bool(const std::string& orderId)> offers;
    };
    const Place places[] = {
        {"the order's detail",
         [&](const std::string& orderId) {
             auto detail = make<OrderDetailViewController_iPhone>();
             detail->setOrderId(orderId);
             return lookAt<OrderDetailViewController_iPhone>(detail, [&](const auto& screen) {
                 const auto pay = driver.find<UIButton>(ViewQuery::text(localized("Payment")).within(screen));
                 return pay && pay->isEnabled();
             });
         }},
        {"the order list's pay button",
         [&](const std::string& orderId) {
             return lookAt<OrdersViewController_iPhone>(list(orderId), [&](const auto& screen) {
                 const auto summary = std::dynamic_pointer_cast<OrderSummaryTableViewCell_iPhone>(rowOf(screen, 1));
                 return summary && driver.isOnScreen(summary->payButton());
             });
         }},
        {"the order list's tick box",
         [&](const std::string& orderId) {
             return lookAt<OrdersViewController_iPhone>(list(orderId), [&](const auto& screen) {
                 const auto header = rowOf(screen, 0);
                 return header &&
                        driver.isOnScreen(header->contentView()->viewWithTag(OrdersViewController_iPhone::kTickTag));
             });
         }},
        {"a further cashier",
         [&](const std::string& orderId) {
             auto further = make<CashViewController_iPhone>();
             further->setOrderId("NO-" + orderId);
             further->setOrderIds({orderId});
             const size_t asked = standIn.requestsTo("order/pay").size();
             return lookAt<CashViewController_iPhone>(further, [&](const auto& screen) {
                 tapRow(screen, 1);
                 settle();
                 return standIn.requestsTo("order/pay").size() > asked;
             });
         }},
        {"the split cashier",
         [&](const std::string& orderId) {
             auto split = make<CashOrdersViewController_iPhone>();
             split->setOrderList(Value::array({orderRecord(orderId, 1, paymentDeadline)}));
             navigation->presentViewController(split, false);
             driver.pump(0.5);
             const auto cell = std::dynamic_pointer_cast<CashOrderTableViewCell_iPhone>(
                 split->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
             const bool offered = cell && cell->purchaseButton()->isEnabled();
             split->dismissViewControllerAnimated(false);
             driver.pump(0.5);
             return offered;
         }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_FALSE(place.offers("9001")) << "paid by the client";
        EXPECT_TRUE(place.offers("9002")) << "another order";
    }
    driver.pump(600);
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_TRUE(place.offers("9001")) << "its time to pay ran out";
    }
}

TEST_F(CashierTest, ATransportFailureOfTheCheckIsAskedAgain) {
    const auto cashier = openCashier();
    answerPay(alipayParameters());
    auto calls = std::make_shared<int>(0);
    standIn.on("order/detail", [calls](const StandInRequest&) {
        return ++*calls == 1 ? Reply::status(503) : Reply::json(R"({"code":200,"order":{"order_status":2}})");
    });
    ASSERT_TRUE(tapRow(cashier, 1));
    settle();
    EXPECT_FALSE(successPageShown());
    driver.pump(2.0);
    settle();
    EXPECT_TRUE(successPageShown());
    EXPECT_EQ(*calls, 2);
}

TEST_F(CashierTest, EachClientsWordIsReadByItsTable) {
    struct Case {
        const char* name;
        NSInteger row;   // with WeChat shown
        std::function<void()> answer;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Alipay cancelled", 1, [] { LocalAlipay::setResultStatus("6001"); }, {"EVENT_PAYMENT_CANCEL"}},
        {"Alipay failed", 1, [] { LocalAlipay::setResultStatus("4000"); }, {"EVENT_PAYMENT_FAILED"}},
        {"Alipay still processing", 1, [] { LocalAlipay::setResultStatus("8000"); }, {}},
        {"Alipay without network", 1, [] { LocalAlipay::setResultStatus("6002"); }, {}},
        {"WeChat cancelled", 0, [] { LocalWeChat::setErrCode(WXErrCodeUserCancel); }, {"EVENT_PAYMENT_CANCEL"}},
        {"WeChat failed", 0, [] { LocalWeChat::setErrCode(WXErrCodeCommon); }, {"EVENT_PAYMENT_FAILED"}},
        {"UnionPay cancelled", 2, [] { LocalUnionPay::setResult("cancel"); }, {"EVENT_PAYMENT_CANCEL"}},
        {"UnionPay failed", 2, [] { LocalUnionPay::setResult("fail"); }, {"EVENT_PAYMENT_FAILED"}},
    };
    Value parameters = alipayParameters().mutableCopy();
    parameters.addEntriesFromDictionary(weChatParameters());
    parameters.setObject(Value("201605101234567890"), "traceid");
    answerPay(parameters);
    answerStatuses({2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalAnalytics::reset();
        c.answer();
        const auto cashier = openCashier();
        ASSERT_TRUE(tapRow(cashier, c.row));
        settle();
        EXPECT_EQ(events(), c.events);
        // Nothing is shown, and the user may pick a way again.
        EXPECT_EQ(navigation->topViewController(), cashier);
        EXPECT_TRUE(standIn.requestsTo("order/detail").empty());
        navigation->popToRootViewControllerAnimated(false);
    }
    // What each client was handed.
    ASSERT_EQ(LocalWeChat::sentRequests().size(), 2u);
    const auto request = std::dynamic_pointer_cast<PayReq>(LocalWeChat::sentRequests()[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->partnerId(), "1900000109");
    EXPECT_EQ(request->prepayId(), "wx201605101234");
    EXPECT_EQ(request->nonceStr(), "5K8264ILTKCH16CQ2502SI8ZNMTM67VS");
    EXPECT_EQ(request->timeStamp(), 1462860000u);
    EXPECT_EQ(request->package(), "Sign=WXPay");
    EXPECT_EQ(request->sign(), "C380BEC2BFD727A4B6845133519F3AD6");
    ASSERT_EQ(LocalUnionPay::payments().size(), 2u);
    EXPECT_EQ(LocalUnionPay::payments()[0].tn, "201605101234567890");
    EXPECT_EQ(LocalUnionPay::payments()[0].mode, "00");
}

TEST_F(CashierTest, AWeChatAnswerCountsOnceAndOnlyForTheCashierThatPaid) {
    answerPay(weChatParameters());
    answerStatuses({2});
    const auto below = openCashier();
    const auto cashier = openCashier();
    // A login answer and a payment nobody here started are not heard.
    NSNotificationCenter::defaultCenter().postNotificationName(
        weChatRequestDidFinishNotificationName, nullptr, Value::dictionary({{"method", Value("auth")}, {"code", Value("1")}}));
    NSNotificationCenter::defaultCenter().postNotificationName(
        weChatRequestDidFinishNotificationName, nullptr, Value::dictionary({{"method", Value("pay")}, {"code", Value("1")}}));
    settle();
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(navigation->topViewController(), cashier);

    ASSERT_TRUE(tapRow(cashier, 0));
    settle();
    ASSERT_TRUE(successPageShown());
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(navigation->viewControllers()[1], below);
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});

    // The same answer again changes nothing.
    PayResp again;
    again.setErrCode(WXSuccess);
    weChatAnswers->onResp(again);
    settle();
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
    EXPECT_EQ(standIn.requestsTo("order/detail").size(), 1u);
}

TEST_F(CashierTest, TheClientIsTheOneWhosePayWayWasSent) {
    Value parameters = alipayParameters().mutableCopy();
    parameters.addEntriesFromDictionary(weChatParameters());
    parameters.setObject(Value("201605101234567890"), "traceid");
    const std::string body = jsonOf(payReply(parameters));
    standIn.on("order/pay", [body](const StandInRequest&) { return Reply::json(body).delayedOnClock(1.0); });
    struct Case {
        const char* name;
        bool installedAtTap;
        NSInteger row;
        size_t weChat, alipay, unionPay;
    };
    // With WeChat gone, row 0 would now read as Alipay; with WeChat back, row 1 would read as Alipay.
    const Case cases[] = {{"WeChat gone before the reply", true, 0, 0, 0, 0},
                          {"WeChat back before the reply", false, 1, 0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalAlipay::reset();
        LocalUnionPay::reset();
        LocalWeChat::setInstalled(c.installedAtTap);
        const auto cashier = openCashier();
        standIn.clearRequests();
        ASSERT_TRUE(tapRow(cashier, c.row));
        ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
        LocalWeChat::setInstalled(!c.installedAtTap);
        driver.pump(1.0);
        settle();
        EXPECT_EQ(LocalWeChat::sentRequests().size(), c.weChat);
        EXPECT_EQ(LocalAlipay::payments().size(), c.alipay);
        EXPECT_EQ(LocalUnionPay::payments().size(), c.unionPay);
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(CashierTest, ACouponOrderLeadsToTheUsersCoupons) {
    answerPay(alipayParameters());
    int couponNotifications = 0;
    const uint64_t token = NSNotificationCenter::defaultCenter().addObserverForName(
        kUserCouponsDidChangeNotificationName, nullptr, [&](const NSNotification&) { ++couponNotifications; });

    // A coupon list on the stack is returned to.
    const auto list = makeScreenNamed("MyCouponListViewController_iPhone");
    push(list);
    push(make<BaseViewController_iPhone>());
    auto cashier = openCashier(false, 1);
    ASSERT_TRUE(tapRow(cashier, 1));
    settle();
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(standIn.requestsTo("order/detail").empty());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("has_coupon_in_my_coupons"));
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_SUCCEED"});
    EXPECT_EQ(orderNotifications, 1);
    EXPECT_EQ(couponNotifications, 1);

    // Without one, the stack goes back to its root and a new list is pushed with the cashier's snapshot.
    navigation->popToRootViewControllerAnimated(false);
    push(make<BaseViewController_iPhone>());
    cashier = openCashier(false, 1);
    const auto snapshot = cashier->previousControllerImage();
    ASSERT_TRUE(tapRow(cashier, 1));
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    const auto fresh = std::dynamic_pointer_cast<BaseViewController_iPhone>(navigation->topViewController());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->isKindOfClass("MyCouponListViewController_iPhone"));
    EXPECT_NE(fresh, list);
    EXPECT_TRUE(fresh->hidesBottomBarWhenPushed());
    EXPECT_EQ(fresh->previousControllerImage(), snapshot);
    EXPECT_EQ(couponNotifications, 2);
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

// The screen

TEST_F(CashierTest, TheAmountDueIsExactGroupedAndTrimmed) {
    const std::pair<const char*, const char*> cases[] = {
        {"1234.5", "￥1,234.5"}, {"100", "￥100"}, {"100.00", "￥100"}, {"12345678.91", "￥12,345,678.91"},
        {"0.005", "￥0.01"}, {"0", "￥0"}, {"2.675", "￥2.68"},
    };
    for (const auto& [amount, text] : cases) {
        EXPECT_EQ(CashViewController_iPhone::totalAmountText(MoneyAmount::fromText(amount)), text) << amount;
    }
    const auto cashier = openCashier();
    EXPECT_EQ(cashier->totalLabel()->text(), "￥1,234.5");
    EXPECT_EQ(cashier->title(), localized("CashDesk"));
    EXPECT_TRUE(driver.isOnScreen(driver.findText(localized("TotalAmount") + ": ")));
}

TEST_F(CashierTest, TheBackButtonPopsTheCashier) {
    const auto cashier = openCashier();
    const auto back = navigation->topViewController()->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back && back->customView());
    ASSERT_TRUE(driver.tap(back->customView()));
    driver.pump(0.5);
    EXPECT_EQ(navigation->topViewController(), rootScreen);
}

TEST_F(CashierTest, APaymentPageAnswersAsTheClientsDo) {
    const auto cashier = openCashier();
    answerStatuses({2});
    auto page = make<WebViewController_iPhone>();
    push(page);
    EXPECT_EQ(cashier->shouldStartLoadWithUrl(*page, "http://m.alipay.com/alipay/merchant?x=1"), false);
    driver.pump(0.5);
    EXPECT_EQ(navigation->topViewController(), cashier);
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_CANCEL"});
    EXPECT_EQ(cashier->shouldStartLoadWithUrl(*page, "http://m.alipay.com/other"), true);
    // The page's word of a payment is checked with the server like any other.
    EXPECT_EQ(cashier->shouldStartLoadWithUrl(*page, "http://api.molvanecn.example/alipay/call_back?ok"), true);
    settle();
    EXPECT_EQ(standIn.requestsTo("order/detail").size(), 1u);
    EXPECT_TRUE(successPageShown());
}

// A payment page whose load fails goes back to the cashier as a failed payment; one shown already
// that could not be laid out again later stays, and can still pay.
TEST_F(CashierTest, AFailedPaymentPageGoesBackButAShownOneStays) {
    const auto cashier = openCashier();
    auto page = make<WebViewController_iPhone>();
    push(page);
    cashier->didFailLoadWithError(*page, NSError(WebKitErrorDomain, WebKitErrorPageNotLaidOutAgain));
    driver.pump(0.5);
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_TRUE(events().empty());

    cashier->didFailLoadWithError(*page, NSError(WebKitErrorDomain, WebKitErrorPageNotLaidOut));
    driver.pump(0.5);
    EXPECT_EQ(navigation->topViewController(), cashier);
    EXPECT_EQ(events(), std::vector<std::string>{"EVENT_PAYMENT_FAILED"});
}

TEST_F(CashierTest, TheCashierIsDrawnWithItsWaysAndTheAmountDue) {
    const auto cashier = openCashier();
    const std::string path = driver.savePNG("cashier");
    SavedScreen screen(path);
    ASSERT_TRUE(screen.loaded());
    // The bar lies along the bottom, white, with the amount in red on it.
    const CGRect bar = SavedScreen::frameOf(cashier->operationContainer());
    EXPECT_NEAR(CGRectGetMaxY(bar), 568, 0.5);
    EXPECT_NEAR(bar.size.height, 44, 0.5);
    EXPECT_TRUE(isWhitePixel(screen.at(bar.origin.x + 300, bar.origin.y + 40)));
    const CGRect amount = SavedScreen::frameOf(cashier->totalLabel());
    EXPECT_GT(screen.count(amount, [](const Pixel& p) { return p.red > 180 && p.green < 110 && p.blue < 110; }), 20);
    // Each row shows its way's mark at the left: green, blue, then the cards' red, blue and green.
    const auto iconOf = [&](NSInteger row) {
        return SavedScreen::frameOf(std::dynamic_pointer_cast<CashTableViewCell_iPhone>(
                                        cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)))
                                        ->iconView());
    };
    EXPECT_GT(screen.count(iconOf(0), [](const Pixel& p) { return p.green > 150 && p.red < 100; }), 100);
    EXPECT_GT(screen.count(iconOf(1), [](const Pixel& p) { return p.blue > 180 && p.red < 60; }), 100);
    EXPECT_GT(screen.count(iconOf(2), [](const Pixel& p) { return p.red > 180 && p.green < 60; }), 20);
    EXPECT_NEAR(iconOf(0).origin.x, 15, 0.5);
    // The rows are white and 55 high below an 8-point gap.
    const CGRect first = SavedScreen::frameOf(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_NEAR(first.size.height, 55, 0.5);
    EXPECT_TRUE(isWhitePixel(screen.at(200, first.origin.y + 5)));
}

}  // namespace

namespace {

TEST_F(CashierTest, ACashierGoneDuringTheCheckTakesItsWaitBoxAlong) {
    answerPay(alipayParameters());
    answerStatuses({1});
    std::weak_ptr<CashViewController_iPhone> gone;
    {
        const auto cashier = openCashier();
        gone = cashier;
        ASSERT_TRUE(tapRow(cashier, 1));
        settle();
        ASSERT_TRUE(cashier->isConfirmingPayment());
        EXPECT_TRUE(ProgressHUD_iPhone::sharedHUD()->window());
        navigation->popToRootViewControllerAnimated(false);
    }
    driver.pump(1.0);
    EXPECT_FALSE(gone.lock());
    EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->window());
    // Its later rounds are never asked.
    driver.pump(4.0);
    settle();
    EXPECT_EQ(standIn.requestsTo("order/detail").size(), 1u);
}

}  // namespace
