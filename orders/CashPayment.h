#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class UIViewController;
class UPPayPluginDelegate;

// One payment handed to a payment client, from the server's parameters to the client's word, for the
// cashier that owns it. The client is the one whose pay-way code went to "order/pay" (1 WeChat Pay,
// 2 Alipay, 3 UnionPay), whatever the cashier shows by the time the parameters arrive. A client's
// word counts once, and only while this payment waits for that client: a WeChat answer meant for
// another screen, a second completion or a word after a newer payment began are not heard. Main
// thread only.
class CashPayment {
public:
    enum class Outcome { Succeeded, Cancelled, Failed };
    using OutcomeBlock = std::function<void(Outcome outcome)>;

    static constexpr NSInteger kPayWayWeChat = 1;
    static constexpr NSInteger kPayWayAlipay = 2;
    static constexpr NSInteger kPayWayUnionPay = 3;

    explicit CashPayment(OutcomeBlock outcome) : outcome_(std::move(outcome)) {}

    // Starts the client of the pay way with the parameters: WeChat Pay's request, Alipay's order
    // string signed for the overseas or the domestic account (with the app's own scheme to come back
    // by), UnionPay's transaction number over the presenter in the service's mode (settings). A client
    // that cannot be started (WeChat gone, no transaction number) is not waited for; Alipay is always
    // handed a string, an empty one when none could be signed, and reports that as a failure.
    void start(NSInteger payWay, const Value& orderInfo, bool isOverSeas,
               const std::shared_ptr<UIViewController>& presenter, const std::weak_ptr<UPPayPluginDelegate>& unionPayDelegate);

    // The clients' words, as the cashier hears them.
    void weChatRequestDidFinish(const Value& info);
    void unionPayDidFinish(const std::string& result);

    // The pay way waited for; 0 when none.
    NSInteger awaitedPayWay() const { return awaitedPayWay_; }

private:
    void alipayDidFinish(uint64_t serial, const Value& resultDic);
    void finish(Outcome outcome);

    OutcomeBlock outcome_;
    NSInteger awaitedPayWay_ = 0;
    // Tells the Alipay completion of this payment from that of an earlier one.
    uint64_t serial_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
