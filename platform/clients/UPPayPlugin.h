#pragma once

#include <memory>
#include <string>

#include "platform/clients/UPPayPluginDelegate.h"

class UIViewController;

// The UnionPay plug-in: pays one transaction in UnionPay's own screens, shown over the given
// controller, and tells the delegate the result. Here the local UnionPay (LocalUnionPay) answers
// as it is set, on the main queue, and shows nothing. Main thread.
class UPPayPlugin {
public:
    // mode "00" for the real service, "01" for its test service. NO, with no result to come, for an
    // empty transaction number or another mode.
    static bool startPay(const std::string& tn, const std::string& mode, std::shared_ptr<UIViewController> viewController,
                         std::weak_ptr<UPPayPluginDelegate> delegate);
};
