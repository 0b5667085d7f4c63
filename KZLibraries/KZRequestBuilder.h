#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "KZLibraries/KZMultipartFormDataAppendProtocol.h"
#include "KZLibraries/KZRequestBindDataProtocol.h"
#include "KZLibraries/KZStringEncoding.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

// Fills a multipart body: called once, with the form, before the body is written.
using KZMultipartFormDataBlock = std::function<void(KZMultipartFormDataAppendProtocol& formData)>;
// Makes the query text in place of queryStringWithParameters; nothing leaves the URL or body alone.
using KZQueryStringMakeBlock = std::function<std::optional<std::string>(
    const NSURLRequest& request, const Value& parameters, std::optional<NSError>* error)>;

// Turns a URL text, parameters and an HTTP method into a request with the kit's defaults: UTF-8
// text, no local caching, a 45-second time-out, cookies on, the kit's user agent and whatever
// headers the caller set. "GET", "HEAD" and "DELETE" carry the parameters in the query, every
// other method in a form-encoded body; the multipart variant writes parts instead.
//
// Error arguments follow the platform's convention: nullptr when the caller does not want the error.
class KZRequestBuilder : public KZRequestBindDataProtocol {
public:
    KZRequestBuilder();

    // A new builder with the defaults (always this base class).
    static std::shared_ptr<KZRequestBuilder> builder();

    // Every later request of this builder carries the header.
    void setHTTPHeaderField(const std::string& name, const std::string& value);
    // Stores each entry, keeping the other headers.
    void addHeaders(const Value& headers);
    // Replaces all headers, the kit's "User-Agent" included: without one in the dictionary the
    // requests go out with the platform's own user agent.
    void setHeaderDictionary(const Value& headers);
    const Value& headerDictionary() const { return headerDictionary_; }

    std::shared_ptr<NSURLRequest> requestWithURLString(const std::string& urlString, const Value& parameters,
                                                       const std::string& httpMethod,
                                                       std::optional<NSError>* error = nullptr);
    // A request whose body is the multipart form of the parameters (as fields) and of whatever the
    // callback appends, or the plain text the callback appended, alone.
    std::shared_ptr<NSURLRequest> multipartFormRequestWithURLString(const std::string& urlString,
                                                                    const Value& parameters,
                                                                    const KZMultipartFormDataBlock& appendsFormData,
                                                                    const std::string& httpMethod,
                                                                    std::optional<NSError>* error = nullptr);

    std::shared_ptr<NSURLRequest> bindData(std::shared_ptr<NSURLRequest> request, const Value& parameters,
                                           std::optional<NSError>* error) override;

    // "key=value" pairs joined by "&", in the dictionary's order: texts escaped, numbers as they
    // print, anything else left out.
    std::string queryStringWithParameters(const Value& parameters) const;
    // Percent escapes in stringEncoding of everything a URL does not allow and of the delimiters
    // ":/?#[]@!$ &'()*+,;=\"<>%{}|\\^~`"; nothing when the text cannot be encoded.
    std::optional<std::string> encodedURLString(std::string_view text) const;

    // The kit's user agent for this app and device, as every new builder sets it.
    static std::string defaultUserAgent();

    NSUInteger stringEncoding() const { return stringEncoding_; }
    void setStringEncoding(NSUInteger encoding) { stringEncoding_ = encoding; }
    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    NSUInteger networkServiceType() const { return networkServiceType_; }
    void setNetworkServiceType(NSUInteger type) { networkServiceType_ = type; }
    bool allowsCellularAccess() const { return allowsCellularAccess_; }
    void setAllowsCellularAccess(bool allows) { allowsCellularAccess_ = allows; }
    bool HTTPShouldHandleCookies() const { return HTTPShouldHandleCookies_; }
    void setHTTPShouldHandleCookies(bool handle) { HTTPShouldHandleCookies_ = handle; }
    bool HTTPShouldUsePipelining() const { return HTTPShouldUsePipelining_; }
    void setHTTPShouldUsePipelining(bool pipelining) { HTTPShouldUsePipelining_ = pipelining; }
    const KZQueryStringMakeBlock& queryStringMakeBlock() const { return queryStringMakeBlock_; }
    void setQueryStringMakeBlock(KZQueryStringMakeBlock block) { queryStringMakeBlock_ = std::move(block); }

protected:
    // Puts every stored header on the request.
    void bindHeaders(NSURLRequest& request) const;

private:
    NSUInteger stringEncoding_ = KZUTF8StringEncoding;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestReloadIgnoringLocalCacheData;
    double timeoutInterval_ = 45.0;
    NSUInteger networkServiceType_ = 0;
    bool allowsCellularAccess_ = true;
    bool HTTPShouldHandleCookies_ = true;
    bool HTTPShouldUsePipelining_ = false;
    Value headerDictionary_ = Value::mutableDictionary();
    KZQueryStringMakeBlock queryStringMakeBlock_;
};
