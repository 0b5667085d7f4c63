/*
 * Turns request parameters into a JSON body: headers first, then the content type, then the
 * serialized bytes.
 */
#include "KZLibraries/KZJSONRequestBuilder.h"

#include "platform/foundation/NSString.h"

namespace {

const std::string kCocoaErrorDomain = "NSCocoaErrorDomain";
constexpr NSInteger kJSONWriteInvalidError = 3852;

}  // namespace

std::shared_ptr<KZJSONRequestBuilder> KZJSONRequestBuilder::builder() {
    return builderWithWritingOptions(NSJSONWritingPrettyPrinted);
}

std::shared_ptr<KZJSONRequestBuilder> KZJSONRequestBuilder::builderWithWritingOptions(NSUInteger writingOptions) {
    auto builder = std::make_shared<KZJSONRequestBuilder>();
    builder->setWritingOptions(writingOptions);
    return builder;
}

std::shared_ptr<NSURLRequest> KZJSONRequestBuilder::bindData(std::shared_ptr<NSURLRequest> request,
                                                             const Value& parameters, std::optional<NSError>* error) {
    // Comes before the Content-Type check, so a type set here is kept.
    bindHeaders(*request);
    // Nil parameters leave the request without a body and without a JSON content type.
    if (parameters.isNil()) return request;

    if (!request->valueForHTTPHeaderField("Content-Type")) {
        request->setValue(NSString::stringWithFormat("application/json; charset=%@",
                                                     KZStringEncoding::IANACharsetName(stringEncoding())),
                          "Content-Type");
    }
    const std::string json = parameters.JSONString(writingOptions_);
    // Empty text means the parameters could not be written, since even an empty dictionary gives
    // "{}". The request still comes back, with no body set here, so a caller learns of the failure
    // only through error, which may be null.
    if (json.empty()) {
        if (error) {
            *error = NSError(kCocoaErrorDomain, kJSONWriteInvalidError,
                             Value::dictionary({{"NSDebugDescription", "Invalid type in JSON write"}}));
        }
        return request;
    }
    request->setHTTPBody(NSData(json.begin(), json.end()));
    return request;
}
