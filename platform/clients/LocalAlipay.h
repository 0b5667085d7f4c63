#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

struct AlipayPayment {
    std::string orderString;
    std::string fromScheme;
};

// The local Alipay that AlipaySDK talks to: how the next payments end, and what was paid. Main thread.
class LocalAlipay {
public:
    // "9000" (paid) until set otherwise.
    static void setResultStatus(std::string resultStatus);
    static std::vector<AlipayPayment> payments();
    // Every URL the app handed the client as a payment result, in order, whether or not it held one.
    static std::vector<NSURL> handedResultURLs();
    // The URL by which Alipay comes back with a result.
    static NSURL resultURL(const std::string& scheme, const Value& resultDic);
    static void reset();

private:
    friend class AlipaySDK;
    static Value resultFor(const AlipayPayment& payment);
    static void recordHandedResultURL(const NSURL& url);
};
