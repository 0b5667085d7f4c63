#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSError.h"

class WebViewController_iPhone;

// Told by a web view screen about its page loads, on the main thread; every method is optional.
class WebViewController_iPhoneDelegate {
public:
    virtual ~WebViewController_iPhoneDelegate() = default;

    // Whether the page may go to the address (absolute URL text); no answer lets it. Special links
    // are routed before this is asked.
    virtual std::optional<bool> shouldStartLoadWithUrl(WebViewController_iPhone& /*controller*/,
                                                       const std::string& /*url*/) {
        return std::nullopt;
    }
    virtual void webViewControllerDidLoadSuccess(WebViewController_iPhone& /*controller*/) {}
    virtual void didFailLoadWithError(WebViewController_iPhone& /*controller*/, const NSError& /*error*/) {}
};
