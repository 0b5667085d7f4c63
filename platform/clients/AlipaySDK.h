#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

// The Alipay client: pays a signed order string and tells how it went.
//
// The answer is a result dictionary: "resultStatus" as text ("9000" paid, "8000" still being
// processed, "4000" failed, "6001" cancelled by the user, "6002" no network), "memo" (Alipay's words
// for the user) and "result" (when paid, the order string with the outcome appended). Here the local
// Alipay answers as LocalAlipay is set, on the main queue.
class AlipaySDK {
public:
    using CompletionBlock = std::function<void(const Value& resultDic)>;

    static std::shared_ptr<AlipaySDK> defaultService();

    // fromScheme: the app's own URL scheme, without "://", by which Alipay would come back. An empty
    // order string fails ("4000").
    void payOrder(const std::string& orderString, const std::string& fromScheme, CompletionBlock completionBlock);
    // A URL by which Alipay opened the app, "<scheme>://safepay/?<escaped JSON of a result dictionary>":
    // its result goes to the standby callback, on the main queue. Any other URL is ignored.
    void processOrderWithPaymentResult(const NSURL& resultUrl, CompletionBlock standbyCallback);
};
