#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

// What a request builder does to a prepared request: put its headers on it and carry the parameters
// the way its format wants (query, form body, JSON or property-list body).
class KZRequestBindDataProtocol {
public:
    virtual ~KZRequestBindDataProtocol() = default;

    // Changes the request in place and gives the same request back. Parameters may be nil; a
    // failure to write them is stored in *error when error is given, and the request keeps no body.
    virtual std::shared_ptr<NSURLRequest> bindData(std::shared_ptr<NSURLRequest> request, const Value& parameters,
                                                   std::optional<NSError>* error) = 0;
};
