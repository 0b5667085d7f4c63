/*
 * Hands each payment to the local Alipay and passes result dictionaries to the caller's block.
 * Both routes, the direct answer and the URL that reopens the app, end in an async call on the
 * main queue, so a block never runs inside the call that supplied it.
 */
#include "platform/clients/AlipaySDK.h"

#include "platform/clients/LocalAlipay.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSString.h"

std::shared_ptr<AlipaySDK> AlipaySDK::defaultService() {
    static const auto service = std::make_shared<AlipaySDK>();
    return service;
}

void AlipaySDK::payOrder(const std::string& orderString, const std::string& fromScheme, CompletionBlock completionBlock) {
    // Settled before queueing, so changing the local result status afterwards doesn't alter this
    // answer.
    const Value result = LocalAlipay::resultFor({orderString, fromScheme});
    DispatchQueue::main()->async([completionBlock = std::move(completionBlock), result] {
        if (completionBlock) completionBlock(result);
    });
}

void AlipaySDK::processOrderWithPaymentResult(const NSURL& resultUrl, CompletionBlock standbyCallback) {
    // Recorded before the checks below, so ignored URLs are listed too.
    LocalAlipay::recordHandedResultURL(resultUrl);
    if (resultUrl.host() != "safepay" || !resultUrl.query()) return;
    const auto json = NSString::stringByRemovingPercentEncoding(*resultUrl.query());
    const Value result = json ? Value::JSONObjectWithData(*json) : Value();
    if (!result.isDictionary()) return;
    DispatchQueue::main()->async([standbyCallback = std::move(standbyCallback), result] {
        if (standbyCallback) standbyCallback(result);
    });
}
