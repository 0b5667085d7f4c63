/*
 * Records each accepted payment with the local UnionPay, then queues the configured result for the
 * delegate.
 */
#include "platform/clients/UPPayPlugin.h"

#include "platform/clients/LocalUnionPay.h"
#include "platform/foundation/DispatchQueue.h"

bool UPPayPlugin::startPay(const std::string& tn, const std::string& mode, std::shared_ptr<UIViewController> viewController,
                           std::weak_ptr<UPPayPluginDelegate> delegate) {
    if (tn.empty() || (mode != "00" && mode != "01")) return false;
    auto& unionPay = LocalUnionPay::state();
    unionPay.payments.push_back({tn, mode, viewController});
    // The result is captured now, so changing the setting later doesn't alter this payment; a
    // delegate gone by then hears nothing.
    DispatchQueue::main()->async([delegate = std::move(delegate), result = unionPay.result] {
        if (auto listener = delegate.lock()) listener->UPPayPluginResult(result);
    });
    return true;
}
