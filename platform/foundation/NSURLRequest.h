#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

// Where a load may take its answer from (the phone's values).
enum NSURLRequestCachePolicy : NSUInteger {
    NSURLRequestUseProtocolCachePolicy = 0,        // a fresh stored answer, else the network
    NSURLRequestReloadIgnoringLocalCacheData = 1,  // always the network
    NSURLRequestReturnCacheDataElseLoad = 2,       // any stored answer, however old, else the network
    NSURLRequestReturnCacheDataDontLoad = 3,       // only a stored answer; never the network
};

// A URL request: what to load and how. A value, mutable through its setters (the app's "mutable
// request" is this same class). A request made from a text that is not a URL has no URL; loading it
// fails with NSURLErrorUnsupportedURL.
//
// Header names compare without regard to case; the name keeps the spelling it was first set with
// and headers go out in the order they were first set.
class NSURLRequest {
public:
    NSURLRequest() = default;
    explicit NSURLRequest(std::optional<NSURL> url,
                          NSURLRequestCachePolicy cachePolicy = NSURLRequestUseProtocolCachePolicy,
                          double timeoutInterval = 60.0)
        : URL_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

    static NSURLRequest requestWithURL(std::optional<NSURL> url) { return NSURLRequest(std::move(url)); }
    static NSURLRequest requestWithURL(std::optional<NSURL> url, NSURLRequestCachePolicy cachePolicy,
                                       double timeoutInterval) {
        return NSURLRequest(std::move(url), cachePolicy, timeoutInterval);
    }

    const std::optional<NSURL>& URL() const { return URL_; }
    void setURL(std::optional<NSURL> url) { URL_ = std::move(url); }

    const std::string& HTTPMethod() const { return HTTPMethod_; }
    void setHTTPMethod(std::string method) { HTTPMethod_ = std::move(method); }

    // Headers.
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // Replaces the field's value; nothing removes the field.
    void setValue(std::optional<std::string> value, std::string_view field);
    // Appends to the field's value with ", ", or sets it when absent.
    void addValue(const std::string& value, std::string_view field);
    // An immutable dictionary of every field, in the order set.
    Value allHTTPHeaderFields() const;
    // Replaces every field with the entries of a dictionary (texts, or numbers by their description).
    void setAllHTTPHeaderFields(const Value& fields);
    const std::vector<std::pair<std::string, std::string>>& headerFields() const { return headers_; }

    const NSData& HTTPBody() const { return HTTPBody_; }
    void setHTTPBody(NSData body) { HTTPBody_ = std::move(body); }

    // Seconds a load may go without any bytes moving, in either direction, before it fails with
    // NSURLErrorTimedOut: connecting, waiting for the answer and every pause in a transfer each get
    // the whole interval; a slow transfer that keeps moving is never cut.
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }

    // Kept so that a request carries what its builder chose. Loading keeps no cookies, has one kind of
    // network and never pipelines, so these change nothing on the wire.
    bool HTTPShouldHandleCookies() const { return HTTPShouldHandleCookies_; }
    void setHTTPShouldHandleCookies(bool handle) { HTTPShouldHandleCookies_ = handle; }
    NSUInteger networkServiceType() const { return networkServiceType_; }
    void setNetworkServiceType(NSUInteger type) { networkServiceType_ = type; }
    bool allowsCellularAccess() const { return allowsCellularAccess_; }
    void setAllowsCellularAccess(bool allows) { allowsCellularAccess_ = allows; }
    bool HTTPShouldUsePipelining() const { return HTTPShouldUsePipelining_; }
    void setHTTPShouldUsePipelining(bool pipelining) { HTTPShouldUsePipelining_ = pipelining; }

    // Ours: the request goes on a connection of its own, opened for it, never on one a loader keeps
    // from an earlier exchange (which may have died without a word, as an ask on it has).
    bool usesFreshConnection() const { return usesFreshConnection_; }
    void setUsesFreshConnection(bool fresh) { usesFreshConnection_ = fresh; }

private:
    std::optional<NSURL> URL_;
    std::string HTTPMethod_ = "GET";
    std::vector<std::pair<std::string, std::string>> headers_;
    NSData HTTPBody_;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestUseProtocolCachePolicy;
    double timeoutInterval_ = 60.0;
    bool HTTPShouldHandleCookies_ = true;
    NSUInteger networkServiceType_ = 0;
    bool allowsCellularAccess_ = true;
    bool HTTPShouldUsePipelining_ = false;
    bool usesFreshConnection_ = false;
};

// The app's code names the mutable kind where it changes a request; both are the one class here.
using NSMutableURLRequest = NSURLRequest;
