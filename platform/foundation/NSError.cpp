/*
 * Defines the shared error keys and domains and chooses the text that describes an error. The
 * description comes from userInfo first, then from a table of URL error codes, and last from a
 * general sentence built from domain and code.
 */
#include "platform/foundation/NSError.h"

// These strings are constructed during static initialisation, so initialisers of globals in other
// source files must not depend on them.
const std::string NSLocalizedDescriptionKey = "NSLocalizedDescription";
const std::string NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";
const std::string NSURLErrorDomain = "NSURLErrorDomain";
const std::string NSCocoaErrorDomain = "NSCocoaErrorDomain";

namespace {

const char* urlErrorDescription(NSInteger code) {
    switch (code) {
    case NSURLErrorCancelled: return "cancelled";
    case NSURLErrorBadURL: return "bad URL";
    case NSURLErrorTimedOut: return "The request timed out.";
    case NSURLErrorUnsupportedURL: return "unsupported URL";
    case NSURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case NSURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case NSURLErrorResourceUnavailable: return "The requested resource couldn’t be retrieved.";
    case NSURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case NSURLErrorBadServerResponse: return "The server returned a bad response.";
    case NSURLErrorCannotDecodeContentData: return "cannot decode raw data";
    case NSURLErrorCannotParseResponse: return "cannot parse response";
    case NSURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
    case NSURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    case NSURLErrorClientCertificateRejected: return "The server did not accept the certificate.";
    // Null tells localizedDescription to use the general sentence; NSURLErrorUnknown, for one,
    // takes this way.
    default: return nullptr;
    }
}

}  // namespace

std::string NSError::localizedDescription() const {
    Value text = userInfo_[NSLocalizedDescriptionKey];
    // An entry that is not a string is passed over, as if no description had been given.
    if (text.isString()) return text.stringValue();
    // The same number can mean something else in another domain, so the table is consulted for
    // this domain only.
    if (domain_ == NSURLErrorDomain) {
        if (const char* known = urlErrorDescription(code_)) return known;
    }
    // For NSCocoaErrorDomain and code 4864 the part in brackets reads "NSCocoaErrorDomain error
    // 4864."
    return "The operation couldn’t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}
