/*
 * Plays Alipay's part in memory: it keeps the status that payments end with, builds the result
 * dictionary for each one and remembers the payments and URLs it was given. All of it sits in one
 * shared state, which a reset replaces as a whole.
 */
#include "platform/clients/LocalAlipay.h"

#include "platform/foundation/NSString.h"

namespace {

struct State {
    std::string resultStatus = "9000";
    std::vector<AlipayPayment> payments;
    std::vector<NSURL> handedResultURLs;
};

State& state() {
    static State shared;
    return shared;
}

// A paid or unknown status gets an empty memo.
std::string memoFor(const std::string& status) {
    if (status == "8000") return "正在处理中";
    if (status == "4000") return "订单支付失败";
    if (status == "6001") return "用户中途取消";
    if (status == "6002") return "网络连接出错";
    return "";
}

}  // namespace

void LocalAlipay::setResultStatus(std::string resultStatus) { state().resultStatus = std::move(resultStatus); }

std::vector<AlipayPayment> LocalAlipay::payments() { return state().payments; }

std::vector<NSURL> LocalAlipay::handedResultURLs() { return state().handedResultURLs; }

void LocalAlipay::recordHandedResultURL(const NSURL& url) { state().handedResultURLs.push_back(url); }

NSURL LocalAlipay::resultURL(const std::string& scheme, const Value& resultDic) {
    // The whole query is the escaped JSON, not name=value pairs.
    const auto json = NSString::stringByAddingPercentEncodingWithAllowedCharacters(
        resultDic.JSONString(), NSCharacterSet::URLQueryAllowedCharacterSet());
    return *NSURL::URLWithString(scheme + "://safepay/?" + json.value_or(""));
}

void LocalAlipay::reset() { state() = State(); }

Value LocalAlipay::resultFor(const AlipayPayment& payment) {
    // Recorded whatever the outcome, so failed and cancelled payments are listed as well.
    state().payments.push_back(payment);
    // An empty order fails even while the status is set to "9000".
    const std::string status = payment.orderString.empty() ? "4000" : state().resultStatus;
    // When paid, an order string a=1 comes back as a=1&success="true"; otherwise the result is
    // empty.
    const std::string result = status == "9000" ? payment.orderString + "&success=\"true\"" : "";
    return Value::dictionary({{"resultStatus", status}, {"memo", memoFor(status)}, {"result", result}});
}
