/*
 * Hands a payment to WeChat, Alipay or UnionPay and turns the client's own result codes into one
 * Outcome for the owner. start notes in awaitedPayWay_ which client is waited for; a result
 * handler checks that note first and finish clears it, so a repeated result is dropped. Alipay
 * answers through a completion block that carries the serial of its payment; the other two answer
 * through the public handlers, which the owner has to call.
 */
#include "orders/CashPayment.h"

#include <string>

#include "orders/CashViewController_iPhone.h"
#include "platform/clients/AlipaySDK.h"
#include "platform/clients/PayReq.h"
#include "platform/clients/UPPayPlugin.h"
#include "platform/clients/WXApi.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr NSInteger kAlipayPaid = 9000;
constexpr NSInteger kAlipayCancelled = 6001;
constexpr NSInteger kAlipayFailed = 4000;
constexpr NSInteger kWeChatPaid = 1;
constexpr NSInteger kWeChatCancelled = 2;

}  // namespace

void CashPayment::start(NSInteger payWay, const Value& orderInfo, bool isOverSeas,
                        const std::shared_ptr<UIViewController>& presenter,
                        const std::weak_ptr<UPPayPluginDelegate>& unionPayDelegate) {
    // A new payment: whatever an earlier one still had to say is no longer heard.
    awaitedPayWay_ = 0;
    // If Alipay is started twice, the first completion carries 1 while serial_ is already 2, so
    // alipayDidFinish drops it although the pay way matches.
    ++serial_;
    if (payWay == kPayWayWeChat) {
        auto request = std::make_shared<PayReq>();
        request->setPartnerId(orderInfo["partnerid"].stringValue());
        request->setPrepayId(orderInfo["prepayid"].stringValue());
        request->setNonceStr(orderInfo["noncestr"].stringValue());
        request->setTimeStamp(static_cast<uint32_t>(static_cast<int32_t>(orderInfo["timestamp"].integerValue())));
        request->setPackage(orderInfo["package"].stringValue());
        request->setSign(orderInfo["app_signature"].stringValue());
        // Set before the request goes out, so that an answer arriving during the call would still
        // be heard; a refused request clears it again.
        awaitedPayWay_ = kPayWayWeChat;
        if (!WXApi::sendReq(request)) awaitedPayWay_ = 0;
    } else if (payWay == kPayWayAlipay) {
        const std::string orderString = CashViewController_iPhone::alipayOrderString(orderInfo, isOverSeas).value_or("");
        awaitedPayWay_ = kPayWayAlipay;
        const uint64_t serial = serial_;
        // The block may outlive this object: alive_ dies with it, so lock() then fails and the raw
        // this is not touched.
        const std::weak_ptr<bool> alive = alive_;
        AlipaySDK::defaultService()->payOrder(orderString, Settings::shared().string("app_url_scheme"),
                                              [this, alive, serial](const Value& resultDic) {
                                                  if (alive.lock()) alipayDidFinish(serial, resultDic);
                                              });
    } else if (payWay == kPayWayUnionPay) {
        awaitedPayWay_ = kPayWayUnionPay;
        if (!UPPayPlugin::startPay(orderInfo["traceid"].stringValue(), Settings::shared().string("unionpay_mode"),
                                   presenter, unionPayDelegate)) {
            awaitedPayWay_ = 0;
        }
    }
}

void CashPayment::weChatRequestDidFinish(const Value& info) {
    if (awaitedPayWay_ != kPayWayWeChat || info["method"].stringValue() != "pay") return;
    const NSInteger code = info["code"].integerValue();
    finish(code == kWeChatPaid ? Outcome::Succeeded : code == kWeChatCancelled ? Outcome::Cancelled : Outcome::Failed);
}

void CashPayment::unionPayDidFinish(const std::string& result) {
    if (awaitedPayWay_ != kPayWayUnionPay) return;
    finish(result == "success" ? Outcome::Succeeded : result == "cancel" ? Outcome::Cancelled : Outcome::Failed);
}

void CashPayment::alipayDidFinish(uint64_t serial, const Value& resultDic) {
    if (serial != serial_ || awaitedPayWay_ != kPayWayAlipay) return;
    switch (resultDic["resultStatus"].integerValue()) {
    case kAlipayPaid: finish(Outcome::Succeeded); break;
    case kAlipayCancelled: finish(Outcome::Cancelled); break;
    case kAlipayFailed: finish(Outcome::Failed); break;
    default: break;   // still being processed, no network and the rest tell nothing yet
    }
}

void CashPayment::finish(Outcome outcome) {
    // Cleared before the callback, which may start another payment: clearing afterwards would wipe
    // the pay way that start had just set.
    awaitedPayWay_ = 0;
    if (outcome_) outcome_(outcome);
}
