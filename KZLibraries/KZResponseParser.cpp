/*
 * Turns a response body into a Value: the bytes as they are for any format but 0, otherwise parsed
 * JSON, with an error filled in when parsing gives nil.
 */
#include "KZLibraries/KZResponseParser.h"

namespace {

// The phone's JSON reader reports every unreadable body with this domain and code.
const std::string NSCocoaErrorDomainName = "NSCocoaErrorDomain";
constexpr NSInteger NSPropertyListReadCorruptError = 3840;

}  // namespace

Value KZResponseParser::parsingWith(const NSHTTPURLResponse& /*response*/, const NSData& receiveData,
                                    std::optional<NSError>* error) {
    if (foramt_ != 0) return Value::data(receiveData);
    Value object = Value::JSONObjectWithData(receiveData);
    // *error is written only on failure, so success is judged by the returned Value.
    if (object.isNil() && error) {
        const char* reason = "The data couldn’t be read because it isn’t in the correct format.";
        *error = NSError(NSCocoaErrorDomainName, NSPropertyListReadCorruptError,
                         Value::dictionary({{NSLocalizedDescriptionKey, reason}}));
    }
    return object;
}
