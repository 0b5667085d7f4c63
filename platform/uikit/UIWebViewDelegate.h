#pragma once

#include <optional>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSURLRequest.h"

class UIWebView;

// Why a web view is about to load something (the phone's values).
enum class UIWebViewNavigationType : NSInteger {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// Asked and told by a web view, on the main thread: shouldStartLoad before every navigation, then,
// for one that goes ahead and loads, didStartLoad and exactly one of didFinishLoad or didFailLoad.
// A page shown that cannot be laid out again later is told with one more didFailLoad after its
// finish (WebKitErrorPageNotLaidOutAgain): it stays shown as it was.
class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;

    // No answer lets the navigation go ahead.
    virtual std::optional<bool> shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& /*request*/,
                                                           UIWebViewNavigationType /*navigationType*/) {
        return std::nullopt;
    }
    virtual void webViewDidStartLoad(UIWebView&) {}
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void didFailLoadWithError(UIWebView&, const NSError& /*error*/) {}
};
