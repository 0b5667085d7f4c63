/*
 * Builds URL requests from a text address, parameters and a method. requestWithURLString copies
 * the builder's settings onto a new request and hands it to bindData, which adds the stored
 * headers and then writes the parameters into the query or the body, depending on the method. The
 * multipart path reuses those steps with nil parameters and lets a form object write the body.
 * Settings and headers live in the builder, so a change affects only requests made afterwards.
 */
#include "KZLibraries/KZRequestBuilder.h"

#include <vector>

#include "KZLibraries/KZStreamingMultipartFormData.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Letters, digits and "-._" are the only bytes a parameter value keeps: everything else is either
// not allowed in a URL or one of the delimiters a value must never be mistaken for.
bool staysUnescaped(uint8_t byte) {
    // The ranges are plain ASCII, so bytes of 0x80 and above, as in multi-byte UTF-8 characters,
    // get escaped.
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_';
}

bool carriesParametersInQuery(const std::string& method) {
    // Compared in upper case, so "get" counts as "GET"; methods such as "PUT" and "PATCH" fall
    // through to the body.
    const std::string upper = NSString::uppercaseString(method);
    return upper == "GET" || upper == "HEAD" || upper == "DELETE";
}

std::string headerText(const Value& value) {
    return value.isString() ? value.stringValue() : value.description();
}

}  // namespace

KZRequestBuilder::KZRequestBuilder() {
    headerDictionary_.setObject(defaultUserAgent(), "User-Agent");
}

std::shared_ptr<KZRequestBuilder> KZRequestBuilder::builder() {
    return std::make_shared<KZRequestBuilder>();
}

std::string KZRequestBuilder::defaultUserAgent() {
    const auto bundle = NSBundle::mainBundle();
    // The executable name is preferred and the bundle identifier is used only when it is nil.
    Value name = bundle->objectForInfoDictionaryKey("CFBundleExecutable");
    if (name.isNil()) name = bundle->objectForInfoDictionaryKey("CFBundleIdentifier");
    Value version = bundle->objectForInfoDictionaryKey("CFBundleVersion");
    if (version.isNil()) version = bundle->infoDictionary()["CFBundleVersion"];
    const auto& device = UIDevice::currentDevice();
    // The scale prints with two decimals, so a scale of 2 becomes "Scale/2.00".
    return NSString::stringWithFormat("%@/%@ (%@; iOS %@; Scale/%0.2f QUIL)", name, version, device->model(),
                                      device->systemVersion(), UIScreen::mainScreen()->scale());
}

void KZRequestBuilder::setHTTPHeaderField(const std::string& name, const std::string& value) {
    headerDictionary_.setObject(value, name);
}

void KZRequestBuilder::addHeaders(const Value& headers) {
    headerDictionary_.addEntriesFromDictionary(headers);
}

void KZRequestBuilder::setHeaderDictionary(const Value& headers) {
    // Later setHTTPHeaderField calls must still land, so an immutable dictionary is taken as a copy.
    if (headers.isDictionary() && headers.isMutable()) {
        headerDictionary_ = headers;
    } else if (headers.isDictionary()) {
        headerDictionary_ = headers.mutableCopy();
    } else {
        // Nil or any other non-dictionary value clears the headers, leaving an empty dictionary
        // that still accepts new ones.
        headerDictionary_ = Value::mutableDictionary();
    }
}

void KZRequestBuilder::bindHeaders(NSURLRequest& request) const {
    for (const auto& [name, value] : headerDictionary_.entries()) {
        // Header values that are neither text nor numbers are skipped without an error.
        if (value.isString() || value.isNumber()) request.setValue(headerText(value), name);
    }
}

std::shared_ptr<NSURLRequest> KZRequestBuilder::requestWithURLString(const std::string& urlString,
                                                                     const Value& parameters,
                                                                     const std::string& httpMethod,
                                                                     std::optional<NSError>* error) {
    auto request = std::make_shared<NSURLRequest>(NSURL::URLWithString(urlString));
    request->setHTTPMethod(httpMethod);
    request->setCachePolicy(cachePolicy_);
    request->setTimeoutInterval(timeoutInterval_);
    request->setNetworkServiceType(networkServiceType_);
    request->setAllowsCellularAccess(allowsCellularAccess_);
    request->setHTTPShouldHandleCookies(HTTPShouldHandleCookies_);
    request->setHTTPShouldUsePipelining(HTTPShouldUsePipelining_);
    // bindData is virtual, so a subclass changes the format here. It runs after the settings above
    // and can still alter them. Its result is dereferenced below, so an override must not return
    // null.
    const auto bound = bindData(request, parameters, error);
    // The caller gets a request of its own, never one a binding may still hold.
    return std::make_shared<NSURLRequest>(*bound);
}

std::shared_ptr<NSURLRequest> KZRequestBuilder::multipartFormRequestWithURLString(
    const std::string& urlString, const Value& parameters, const KZMultipartFormDataBlock& appendsFormData,
    const std::string& httpMethod, std::optional<NSError>* error) {
    // Nil parameters make bindData stop after the headers, so neither a form-encoded body nor its
    // Content-Type is set before the multipart form takes over.
    auto request = requestWithURLString(urlString, Value(), httpMethod, error);
    KZStreamingMultipartFormData formData(request, stringEncoding_);
    // The parameters are appended before the callback runs, so their fields come ahead of whatever
    // it adds.
    if (parameters.isDictionary()) formData.appendPartWithParameters(parameters);
    if (appendsFormData) appendsFormData(formData);
    return formData.bindBodyData();
}

std::shared_ptr<NSURLRequest> KZRequestBuilder::bindData(std::shared_ptr<NSURLRequest> request,
                                                         const Value& parameters, std::optional<NSError>* error) {
    // Headers go on before the nil check so that requests without parameters carry them too, and
    // before the Content-Type test below so that a caller's own type is seen there.
    bindHeaders(*request);
    if (parameters.isNil()) return request;

    // A custom block replaces the default text entirely. When it returns nothing, the URL or the
    // body is left as it was.
    const std::optional<std::string> query = queryStringMakeBlock_
                                                 ? queryStringMakeBlock_(*request, parameters, error)
                                                 : std::optional<std::string>(queryStringWithParameters(parameters));
    if (carriesParametersInQuery(request->HTTPMethod())) {
        if (query && request->URL()) {
            const NSURL& url = *request->URL();
            // An existing query is extended: "list?page=2" with "size=10" becomes
            // "list?page=2&size=10", while a plain "list" becomes "list?size=10". The query is
            // passed as an argument, not joined to the format, so its percent escapes are not read
            // as format specifiers.
            const char* format = url.query() ? "&%@" : "?%@";
            request->setURL(NSURL::URLWithString(url.absoluteString() + NSString::stringWithFormat(format, *query)));
        }
        return request;
    }

    // The default type is set only when no header supplied one; its charset names the same
    // encoding that the body below is written in.
    if (!request->valueForHTTPHeaderField("Content-Type")) {
        request->setValue(NSString::stringWithFormat("application/x-www-form-urlencoded; charset=%@",
                                                     KZStringEncoding::IANACharsetName(stringEncoding_)),
                          "Content-Type");
    }
    if (query) {
        // Text that the encoding cannot represent leaves the body unset.
        if (auto body = KZStringEncoding::dataUsingEncoding(*query, stringEncoding_)) {
            request->setHTTPBody(std::move(*body));
        }
    }
    return request;
}

// For a dictionary holding q as "a b" and n as 3, in that order, the result is "q=a%20b&n=3".
// Nested dictionaries and arrays add no pair.
std::string KZRequestBuilder::queryStringWithParameters(const Value& parameters) const {
    std::vector<std::string> pairs;
    for (const auto& [key, value] : parameters.entries()) {
        if (value.isString()) {
            const auto encoded = encodedURLString(value.stringValue());
            pairs.push_back(NSString::stringWithFormat("%@=%@", key, encoded ? Value(*encoded) : Value()));
        } else if (value.isNumber()) {
            pairs.push_back(NSString::stringWithFormat("%@=%@", key, value));
        }
    }
    return NSString::componentsJoinedByString(pairs, "&");
}

std::optional<std::string> KZRequestBuilder::encodedURLString(std::string_view text) const {
    // The text is converted first and escaped byte by byte, so the escapes depend on
    // stringEncoding_: "é" in UTF-8 is the bytes C3 A9 and becomes "%C3%A9".
    const auto bytes = KZStringEncoding::dataUsingEncoding(text, stringEncoding_);
    if (!bytes) return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    // Three characters per byte is the longest possible result, so the string never has to grow.
    escaped.reserve(bytes->size() * 3);
    for (uint8_t byte : *bytes) {
        if (staysUnescaped(byte)) {
            escaped.push_back(static_cast<char>(byte));
        } else {
            escaped.push_back('%');
            // The high four bits give the first digit and the low four the second: a space, 0x20,
            // becomes "%20".
            escaped.push_back(hex[byte >> 4]);
            escaped.push_back(hex[byte & 0x0F]);
        }
    }
    return escaped;
}
