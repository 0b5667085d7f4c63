#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

// The head of an HTTP answer: the URL that answered (the last one after redirects), the status and
// the header fields. A value; copies share the header dictionary, which is immutable.
class NSHTTPURLResponse {
public:
    // The fields in the order received; a field that came more than once holds its values joined
    // with ", ".
    NSHTTPURLResponse(NSURL url, NSInteger statusCode, const std::vector<std::pair<std::string, std::string>>& fields);

    const NSURL& URL() const { return URL_; }
    NSInteger statusCode() const { return statusCode_; }
    // Field name to value, names spelled as the server sent them.
    const Value& allHeaderFields() const { return allHeaderFields_; }
    // The value of a field, whatever the case of its name.
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // The directives of Cache-Control in lower case, without the spaces around them ("max-age=60").
    std::vector<std::string> cacheControlDirectives() const;
    // The Content-Length, or -1 when the server did not give one (chunked or closed-ended bodies).
    long long expectedContentLength() const { return expectedContentLength_; }
    // The Content-Type without its parameters, in lower case ("application/json"); empty when absent.
    const std::string& MIMEType() const { return MIMEType_; }
    // The charset parameter of the Content-Type, in lower case; empty when absent.
    const std::string& textEncodingName() const { return textEncodingName_; }

private:
    NSURL URL_;
    NSInteger statusCode_ = 0;
    Value allHeaderFields_;
    // Lower-case name to the spelling allHeaderFields_ keeps it under; shared by copies, like it.
    std::shared_ptr<const std::unordered_map<std::string, std::string>> spellings_;
    long long expectedContentLength_ = -1;
    std::string MIMEType_;
    std::string textEncodingName_;
};
