#pragma once

#include <optional>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/Value.h"

// Turns a successful answer into the object a request's caller receives.
class KZResponseParsingProtocol {
public:
    virtual ~KZResponseParsingProtocol() = default;

    // Nil when the body cannot be read; the reason goes to *error when error is given.
    virtual Value parsingWith(const NSHTTPURLResponse& response, const NSData& receiveData,
                              std::optional<NSError>* error) = 0;
};
