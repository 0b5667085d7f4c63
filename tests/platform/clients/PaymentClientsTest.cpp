/*
 * Checks how Alipay, WeChat Pay and UnionPay report a payment back to the application. The tests
 * set an outcome on the Local classes, start the payment through the public client, and then run
 * the main loop, because the answer comes after the call has returned. Alipay answers through a
 * completion, WeChat through the returning URL and the fixture's recorder, and UnionPay through a
 * delegate. The Local classes also keep what was sent, which shows whether a refused payment left
 * a trace.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientsTestFixture.h"
#include "platform/clients/AlipaySDK.h"
#include "platform/clients/PayReq.h"
#include "platform/clients/UPPayPlugin.h"

namespace {

class PaymentClientsTest : public ClientsTest {};

// The order holds quotes, ampersands, equals signs, non-ASCII text and an already escaped plus
// (%2B). An extra round of encoding or decoding on the way would change it and fail the
// comparisons.
const std::string kOrder =
    R"(partner="2088101568358171"&seller_id="pay@example.com"&out_trade_no="PO2016121200001"&subject="毛巾"&body="毛巾"&total_fee="12.50"&sign="a%2Bb"&sign_type="RSA")";

TEST_F(PaymentClientsTest, AlipayAnswersTheSetOutcomeThroughTheCompletionOnTheMainQueue) {
    struct Case {
        std::string status;
        std::string result;
    };
    // Success alone carries a result, the order with the success field appended. The three other
    // statuses come with an empty one.
    const Case cases[] = {{"9000", kOrder + R"(&success="true")"}, {"6001", ""}, {"4000", ""}, {"8000", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each pass expects exactly one recorded payment, so the payment of the pass before has to
        // go first.
        LocalAlipay::reset();
        LocalAlipay::setResultStatus(c.status);
        std::vector<Value> answers;
        bool onMain = false;
        // The completion writes to locals of this pass by reference, so the loop has to deliver it
        // before the pass ends.
        AlipaySDK::defaultService()->payOrder(kOrder, "molvane-plumora", [&](const Value& result) {
            onMain = NSRunLoop::isMainThread();
            answers.push_back(result);
        });
        EXPECT_TRUE(answers.empty()) << "never inside the call";
        loop.runUntilIdle();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(answers[0]["resultStatus"].stringValue(), c.status);
        EXPECT_EQ(answers[0]["result"].stringValue(), c.result);
        // The memo's type is checked, not its wording.
        EXPECT_TRUE(answers[0]["memo"].isString());
        ASSERT_EQ(LocalAlipay::payments().size(), 1u);
        EXPECT_EQ(LocalAlipay::payments()[0].orderString, kOrder);
        EXPECT_EQ(LocalAlipay::payments()[0].fromScheme, "molvane-plumora");
    }
}

TEST_F(PaymentClientsTest, AlipayFailsAnOrderWithoutOrderString) {
    Value answer;
    // No result status is set here; the empty order string alone leads to 4000, and the failure
    // still comes through the completion.
    AlipaySDK::defaultService()->payOrder("", "molvane-plumora", [&](const Value& result) { answer = result; });
    loop.runUntilIdle();
    EXPECT_EQ(answer["resultStatus"].stringValue(), "4000");
}

TEST_F(PaymentClientsTest, AlipayReadsOnlyItsOwnResultURLs) {
    const Value paid = Value::dictionary({{"resultStatus", "9000"}, {"memo", ""}, {"result", kOrder + "&success=\"true\""}});
    std::vector<Value> standby;
    auto keep = [&](const Value& result) { standby.push_back(result); };
    AlipaySDK::defaultService()->processOrderWithPaymentResult(LocalAlipay::resultURL("molvane-plumora", paid), keep);
    AlipaySDK::defaultService()->processOrderWithPaymentResult(*NSURL::URLWithString("molvane-plumora://goods?id=7"), keep);
    loop.runUntilIdle();
    // Both URLs are handed over, but the goods link is no payment result: two are recorded, one is
    // answered.
    ASSERT_EQ(standby.size(), 1u);
    EXPECT_EQ(standby[0], paid);
    ASSERT_EQ(LocalAlipay::handedResultURLs().size(), 2u);
    EXPECT_EQ(LocalAlipay::handedResultURLs()[1].absoluteString(), "molvane-plumora://goods?id=7");
}

TEST_F(PaymentClientsTest, WeChatPayCarriesTheSignedParametersAndAnswersOnRespThroughTheReturningURL) {
    ASSERT_TRUE(WXApi::registerApp("wx00test00app00id", "Plumora"));
    const int codes[] = {WXSuccess, WXErrCodeUserCancel, WXErrCodeCommon};
    for (int code : codes) {
        SCOPED_TRACE(code);
        LocalWeChat::setErrCode(code);
        auto pay = std::make_shared<PayReq>();
        pay->setPartnerId("1900000109");
        pay->setPrepayId("wx201612121200");
        pay->setNonceStr("5K8264ILTKCH16CQ2502SI8ZNMTM67VS");
        pay->setTimeStamp(1481500800);
        pay->setPackage("Sign=WXPay");
        pay->setSign("C380BEC2BFD727A4B6845133519F3AD6");
        // The recorder is emptied for each code so that index 0 is this pass's answer. The
        // fixture's takenBy and sources keep growing, hence back() below.
        recorder->weChat.clear();
        ASSERT_TRUE(WXApi::sendReq(pay));
        EXPECT_TRUE(recorder->weChat.empty()) << "WeChat answers later, by opening the app";
        loop.runUntilIdle();
        ASSERT_EQ(recorder->weChat.size(), 1u);
        auto resp = std::dynamic_pointer_cast<PayResp>(recorder->weChat[0]);
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->errCode(), code);
        EXPECT_EQ(takenBy.back(), "wechat");
        EXPECT_EQ(sources.back(), "com.tencent.xin");
    }
    auto sent = std::dynamic_pointer_cast<PayReq>(LocalWeChat::sentRequests().back());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->prepayId(), "wx201612121200");
    EXPECT_EQ(sent->timeStamp(), 1481500800u);
    EXPECT_EQ(sent->sign(), "C380BEC2BFD727A4B6845133519F3AD6");
}

TEST_F(PaymentClientsTest, WeChatSendsNothingUnregisteredMissingOrTooOld) {
    struct Case {
        const char* what;
        bool registered, installed, supports;
    };
    const Case cases[] = {{"unregistered", false, true, true}, {"missing", true, false, true}, {"too old", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalWeChat::reset();
        if (c.registered) WXApi::registerApp("wx00test00app00id", "Plumora");
        LocalWeChat::setInstalled(c.installed);
        LocalWeChat::setSupportsApi(c.supports);
        EXPECT_EQ(WXApi::isWXAppInstalled(), c.installed);
        // Support counts only together with installation: the missing case sets supports to true
        // and still expects false.
        EXPECT_EQ(WXApi::isWXAppSupportApi(), c.installed && c.supports);
        EXPECT_FALSE(WXApi::sendReq(std::make_shared<PayReq>()));
        loop.runUntilIdle();
        // Nothing clears takenBy between passes, so an empty list also covers the earlier cases.
        EXPECT_TRUE(takenBy.empty());
        EXPECT_TRUE(LocalWeChat::sentRequests().empty());
    }
}

// Keeps UnionPay's results in order. onMain starts false, so it turns true only through a callback
// on the main thread.
struct PaymentResult : UPPayPluginDelegate {
    void UPPayPluginResult(const std::string& result) override {
        onMain = NSRunLoop::isMainThread();
        results.push_back(result);
    }
    std::vector<std::string> results;
    bool onMain = false;
};

TEST_F(PaymentClientsTest, UnionPayTellsItsDelegateTheSetResult) {
    // The braced list holds C strings, and each is converted to a std::string of its own for the
    // pass.
    for (const std::string result : {"success", "cancel", "fail"}) {
        SCOPED_TRACE(result);
        LocalUnionPay::setResult(result);
        // A new delegate per pass holds that pass's single result, while the recorded payments
        // pile up to three.
        auto delegate = std::make_shared<PaymentResult>();
        ASSERT_TRUE(UPPayPlugin::startPay("201612121200001", "00", nullptr, delegate));
        EXPECT_TRUE(delegate->results.empty());
        loop.runUntilIdle();
        EXPECT_EQ(delegate->results, std::vector<std::string>{result});
        EXPECT_TRUE(delegate->onMain);
    }
    ASSERT_EQ(LocalUnionPay::payments().size(), 3u);
    EXPECT_EQ(LocalUnionPay::payments()[0].tn, "201612121200001");
    EXPECT_EQ(LocalUnionPay::payments()[0].mode, "00");
}

TEST_F(PaymentClientsTest, UnionPayRefusesAPaymentWithoutTransactionOrWithAnUnknownMode) {
    auto delegate = std::make_shared<PaymentResult>();
    EXPECT_FALSE(UPPayPlugin::startPay("", "00", nullptr, delegate));
    EXPECT_FALSE(UPPayPlugin::startPay("201612121200001", "02", nullptr, delegate));
    EXPECT_TRUE(UPPayPlugin::startPay("201612121200001", "01", nullptr, delegate));
    loop.runUntilIdle();
    // Of three calls the two refused ones report through their return value alone: they leave no
    // delegate call and no recorded payment.
    EXPECT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(LocalUnionPay::payments().size(), 1u);
}

}  // namespace
