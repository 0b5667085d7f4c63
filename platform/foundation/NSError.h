#pragma once

#include <string>

#include "platform/foundation/Value.h"

// The keys of an error's userInfo that the app and the URL loading read.
extern const std::string NSLocalizedDescriptionKey;             // "NSLocalizedDescription"
extern const std::string NSURLErrorFailingURLStringErrorKey;    // "NSErrorFailingURLStringKey"

// The domain of every transport failure of URL loading, and its codes (the phone's values).
extern const std::string NSURLErrorDomain;                      // "NSURLErrorDomain"
enum : NSInteger {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorResourceUnavailable = -1008,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorCannotParseResponse = -1017,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
    NSURLErrorClientCertificateRejected = -1205,
};

// The domain of the errors of the platform's own readers and writers, and the code of data that
// cannot be decoded (the phone's values).
extern const std::string NSCocoaErrorDomain;                    // "NSCocoaErrorDomain"
enum : NSInteger { NSCoderReadCorruptError = 4864 };

// An error: a domain, a code within it and a userInfo dictionary. A value; copies share userInfo.
class NSError {
public:
    NSError(std::string domain, NSInteger code, Value userInfo = {})
        : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

    static NSError errorWithDomain(std::string domain, NSInteger code, Value userInfo = {}) {
        return NSError(std::move(domain), code, std::move(userInfo));
    }

    const std::string& domain() const { return domain_; }
    NSInteger code() const { return code_; }
    const Value& userInfo() const { return userInfo_; }

    // userInfo's NSLocalizedDescription; for a URL error without one, the phone's wording for its
    // code; otherwise "The operation couldn’t be completed. (<domain> error <code>.)".
    std::string localizedDescription() const;

private:
    std::string domain_;
    NSInteger code_ = 0;
    Value userInfo_;
};
